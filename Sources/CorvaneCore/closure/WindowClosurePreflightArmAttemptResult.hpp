#pragma once

// What one attempt to arm a preflight focus plan came to: a plan armed by
// it, the live plan the reservation already had, or the traced reason none
// was armed.

#include <string>
#include <utility>
#include <variant>

#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"

namespace corvane {

struct WindowClosurePreflightArmAttemptResult {
    struct Armed {
        WindowClosurePreflightFocusPlanToken token;
        friend bool operator==(const Armed&, const Armed&) = default;
    };
    struct AlreadyArmed {
        WindowClosurePreflightFocusPlanToken token;
        friend bool operator==(const AlreadyArmed&, const AlreadyArmed&) = default;
    };
    struct Declined {
        std::string reason;
        friend bool operator==(const Declined&, const Declined&) = default;
    };
    std::variant<Armed, AlreadyArmed, Declined> value;

    static WindowClosurePreflightArmAttemptResult declined(std::string reason) { return {Declined{std::move(reason)}}; }
    const std::string* declineReason() const {
        const auto* declined = std::get_if<Declined>(&value);
        return declined ? &declined->reason : nullptr;
    }

    friend bool operator==(const WindowClosurePreflightArmAttemptResult&, const WindowClosurePreflightArmAttemptResult&) = default;
};

}  // namespace corvane
