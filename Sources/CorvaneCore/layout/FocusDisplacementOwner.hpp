#pragma once

// Who owns the record that the system's fallback focus displaced a closed
// window: the closure object that currently answers for it, by kind and id.
// Ownership passes from the reservation to a preflight plan, a closure
// transaction or a callback hand-off, and ends with a terminal
// reconciliation. And how a displacement was settled.

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct FocusDisplacementOwner {
    enum class Kind { reservation, preflightPlan, closureTransaction, callbackHandoff, terminalReconciliation };

    Kind kind = Kind::reservation;
    Uuid id{};

    static FocusDisplacementOwner reservation(const Uuid& id) { return {Kind::reservation, id}; }
    static FocusDisplacementOwner preflightPlan(const Uuid& id) { return {Kind::preflightPlan, id}; }
    static FocusDisplacementOwner closureTransaction(const Uuid& id) { return {Kind::closureTransaction, id}; }
    static FocusDisplacementOwner callbackHandoff(const Uuid& id) { return {Kind::callbackHandoff, id}; }
    static FocusDisplacementOwner terminalReconciliation(const Uuid& id) { return {Kind::terminalReconciliation, id}; }

    friend bool operator==(const FocusDisplacementOwner&, const FocusDisplacementOwner&) = default;
};

enum class FocusDisplacementProvenance {
    // A closure object withheld the fallback's focus callback.
    withheldCallback,
    // The focus model accepted the fallback as an ordinary focus change.
    reconciledOrdinarily,
};

}  // namespace corvane
