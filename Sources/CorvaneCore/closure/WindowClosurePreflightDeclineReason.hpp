#pragma once

// Why a preflight claim does not handle a closing window. Two reasons carry
// window retirement's own sub-reason; each reason has one fixed text that
// traces show as both the terminal reason and the failure code.

#include <string>
#include <variant>

#include "CorvaneCore/identity/WindowRetirementObservationDisposition.hpp"

namespace corvane {

struct WindowClosurePreflightDeclineReason {
    enum class Kind {
        retirementRecovered,
        retirementInvalidated,
        invalidDestructionEvent,
        reservationUnavailable,
        reservationExpired,
        generationChanged,
        explicitOperationActive,
        knownIntentChanged,
        managementUnavailable,
        activeProfileUnavailable,
        activeSpaceChanged,
        canonicalIdentityChanged,
        placementChanged,
        processEpochChanged,
        focusAuthorizationUnavailable,
        onlyParkedSuccessors,
        localFocusCorrelationChanged,
        fallbackCorrelationUnreconciled,
        leaseRejected,
    };

    Kind kind = Kind::invalidDestructionEvent;
    // Only for the two retirement kinds: the sub-reason window retirement gave.
    std::variant<std::monostate, WindowRetirementRecoveryReason, WindowRetirementInvalidationReason> retirementReason{};

    WindowClosurePreflightDeclineReason() = default;
    WindowClosurePreflightDeclineReason(Kind k) : kind(k) {}
    static WindowClosurePreflightDeclineReason retirementRecovered(WindowRetirementRecoveryReason reason) {
        WindowClosurePreflightDeclineReason result{Kind::retirementRecovered};
        result.retirementReason = reason;
        return result;
    }
    static WindowClosurePreflightDeclineReason retirementInvalidated(WindowRetirementInvalidationReason reason) {
        WindowClosurePreflightDeclineReason result{Kind::retirementInvalidated};
        result.retirementReason = reason;
        return result;
    }

    // The text traces carry.
    std::string diagnosticValue() const;

    friend bool operator==(const WindowClosurePreflightDeclineReason&, const WindowClosurePreflightDeclineReason&) = default;
};

}  // namespace corvane
