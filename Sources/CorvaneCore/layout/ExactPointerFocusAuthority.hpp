#pragma once

// The closure focus arbiter's permission to commit a verified pointer click
// as focus: one window of one Desktop at one revision, under the known
// intent it was issued in. Used by at most one focus-mutation token.

#include <cstdint>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct ExactPointerFocusAuthority {
    Uuid id{};
    std::string profileID{};
    WorkspaceProfileRevision profileRevision{};
    NativeWindowIdentity nativeIdentity{};
    std::uint64_t knownIntentRevision = 0;

    friend bool operator==(const ExactPointerFocusAuthority&, const ExactPointerFocusAuthority&) = default;
};

}  // namespace corvane
