#pragma once

// Who owns the right to present on a visible target, and so what must still
// hold for the presentation to stay current: the accepted focus of an
// operation generation, a focus transition, a logical launch handoff, or a
// window closure's transaction, preflight plan or terminal reconciliation.

#include <cstdint>
#include <variant>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct VisibleTargetPresentationOwner {
    struct AcceptedFocus {
        std::uint64_t operationGeneration = 0;
        std::uint64_t knownIntentRevision = 0;
        friend bool operator==(const AcceptedFocus&, const AcceptedFocus&) = default;
    };
    struct FocusTransition {
        FocusTransitionID id{};
        friend bool operator==(const FocusTransition&, const FocusTransition&) = default;
    };
    struct LogicalLaunch {
        FocusTransitionID transactionID{};
        Uuid claimID{};
        Uuid sessionID{};
        Uuid destinationRevision{};
        friend bool operator==(const LogicalLaunch&, const LogicalLaunch&) = default;
    };
    struct ClosureTransaction {
        Uuid id{};
        friend bool operator==(const ClosureTransaction&, const ClosureTransaction&) = default;
    };
    struct ClosurePreflight {
        Uuid id{};
        friend bool operator==(const ClosurePreflight&, const ClosurePreflight&) = default;
    };
    struct TerminalReconciliation {
        Uuid id{};
        friend bool operator==(const TerminalReconciliation&, const TerminalReconciliation&) = default;
    };

    using Value = std::variant<AcceptedFocus, FocusTransition, LogicalLaunch, ClosureTransaction, ClosurePreflight, TerminalReconciliation>;
    Value value;

    template <class Case>
    VisibleTargetPresentationOwner(Case value) : value(std::move(value)) {}

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const VisibleTargetPresentationOwner&, const VisibleTargetPresentationOwner&) = default;
};

}  // namespace corvane
