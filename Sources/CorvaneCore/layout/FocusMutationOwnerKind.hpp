/*
 * Wraps one of seven alternative authorities in a single value that can be stored, compared and
 * passed along. Callers build it through the named factories, each of which fills the variant with
 * one alternative, and read it back with as(), which tests for a given alternative.
 * FocusMutationRequest carries this value next to the Desktop and window it concerns.
 */
#pragma once

// Who asks to change a Desktop's accepted focus, and under which authority:
// an automatic observation (its generation and known-intent revision), a
// verified pointer click, an explicit operation, a closure transaction, a
// focus callback handed over by closure work, a closure's terminal
// reconciliation, or a plain observation.

#include <cstdint>
#include <variant>

#include "CorvaneCore/layout/ExactPointerFocusAuthority.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

// Both numbers count in equality: generation 4 with revision 7 differs from generation 4 with
// revision 8.
struct FocusMutationAutomaticObservation {
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    friend bool operator==(const FocusMutationAutomaticObservation&, const FocusMutationAutomaticObservation&) = default;
};
struct FocusMutationClosureTransaction {
    Uuid transactionID{};
    friend bool operator==(const FocusMutationClosureTransaction&, const FocusMutationClosureTransaction&) = default;
};
struct FocusMutationCallbackHandoff {
    Uuid handoffID{};
    friend bool operator==(const FocusMutationCallbackHandoff&, const FocusMutationCallbackHandoff&) = default;
};
// Carries no data, so two of these compare equal whatever was observed.
struct FocusMutationOrdinaryObservation {
    friend bool operator==(const FocusMutationOrdinaryObservation&, const FocusMutationOrdinaryObservation&) = default;
};

struct FocusMutationOwnerKind {
    using AutomaticObservation = FocusMutationAutomaticObservation;
    using ClosureTransaction = FocusMutationClosureTransaction;
    using CallbackHandoff = FocusMutationCallbackHandoff;
    using OrdinaryObservation = FocusMutationOrdinaryObservation;

    // The order matters for the default: a value-initialized owner holds the first alternative, an
    // automatic observation with generation 0 and revision 0, not an ordinary observation.
    std::variant<AutomaticObservation, ExactPointerFocusAuthority, ExplicitWorkspaceOperationAuthority, ClosureTransaction, CallbackHandoff,
                 WindowClosureTerminalReconciliationToken, OrdinaryObservation>
        value;

    static FocusMutationOwnerKind automaticObservation(std::uint64_t operationGeneration, std::uint64_t knownIntentRevision) {
        return {AutomaticObservation{operationGeneration, knownIntentRevision}};
    }
    static FocusMutationOwnerKind exactPointerIntent(ExactPointerFocusAuthority authority) { return {std::move(authority)}; }
    static FocusMutationOwnerKind verifiedUserIntent(ExplicitWorkspaceOperationAuthority authority) { return {authority}; }
    static FocusMutationOwnerKind closureTransaction(Uuid transactionID) { return {ClosureTransaction{transactionID}}; }
    static FocusMutationOwnerKind callbackHandoff(Uuid handoffID) { return {CallbackHandoff{handoffID}}; }
    static FocusMutationOwnerKind terminalReconciliation(WindowClosureTerminalReconciliationToken token) { return {std::move(token)}; }
    static FocusMutationOwnerKind ordinaryObservation() { return {OrdinaryObservation{}}; }

    // Returns null when another alternative is held. The pointer refers into this object, so it
    // must not outlive it or a reassignment of value. Kind has to be one of the listed
    // alternatives, or the call does not compile.
    template <class Kind>
    const Kind* as() const {
        return std::get_if<Kind>(&value);
    }

    // The variant compares the alternative before its content, so a closure transaction and a
    // callback hand-off with the same id are unequal.
    friend bool operator==(const FocusMutationOwnerKind&, const FocusMutationOwnerKind&) = default;
};

}  // namespace corvane
