#pragma once

// What consuming a focus presentation receipt for application gave: the
// right to apply it, or why not.

#include <variant>

#include "CorvaneCore/presentation/FocusPresentationApplicationAuthorization.hpp"

namespace corvane {

struct TerminalFocusPresentationConsumeResult {
    struct AlreadyConsumedOrInFlight {};
    struct Rejected {};
    std::variant<FocusPresentationApplicationAuthorization, AlreadyConsumedOrInFlight, Rejected> value = Rejected{};

    const FocusPresentationApplicationAuthorization* authorized() const { return std::get_if<FocusPresentationApplicationAuthorization>(&value); }
};

}  // namespace corvane
