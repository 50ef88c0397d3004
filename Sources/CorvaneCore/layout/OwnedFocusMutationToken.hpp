#pragma once

// The one-shot right to make one focus commit: a fresh id and the request
// the closure focus arbiter filed under it. The arbiter consumes the id on
// the first commit attempt, whether or not that attempt commits.

#include "CorvaneCore/layout/FocusMutationRequest.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct OwnedFocusMutationToken {
    Uuid id{};
    FocusMutationRequest request{};

    friend bool operator==(const OwnedFocusMutationToken&, const OwnedFocusMutationToken&) = default;
};

}  // namespace corvane
