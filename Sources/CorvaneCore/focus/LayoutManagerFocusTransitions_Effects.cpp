/*
 * Runs a caller's focus effect only after two questions are answered: whether the transition is
 * still the current one, and whether the owner passed with it still holds its authority.
 * withFocusTransitionLease asks the first through the coordinator and hands over to
 * runFocusEffectUnderOwner, which asks the second according to the alternative held in the owner
 * variant. Compensation leaves that route for an explicit capability alone; other owners undo
 * under the same lease as they act. The explicit forward and compensating paths both go through
 * focusEffectTransactions_ with the same transaction ID and capability.
 */
#include "CorvaneCore/focus/LayoutManagerFocusTransitions.hpp"

#include <variant>

#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/shell/Overloaded.hpp"

// Focus effects under a transition's owner: every effect of a focus change
// runs inside the focus transition coordinator's critical section while the
// transition is current and its owner (an explicit operation, closure work,
// an automatic update or a plain observation) still holds its authority.
// Every refusal is the one error "superseded".

namespace corvane {

void LayoutManagerFocusTransitions::withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                             const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) {
    // An effect must name the profiles it touches: an empty set is refused before the coordinator
    // is entered, so the operation does not run.
    if (affectedProfileIDs.empty()) throw DesktopProfileError::focusTransitionSuperseded();
    // The owner is checked inside the lease callback. A lost transition therefore comes back as
    // false, while a refused owner leaves as an exception through this call.
    const bool wasCurrent = collaborators_.focusTransitions.withCurrentLease(
        transactionID, [&] { runFocusEffectUnderOwner(transactionID, owner, affectedProfileIDs, operation); });
    if (!wasCurrent) throw DesktopProfileError::focusTransitionSuperseded();
}

void LayoutManagerFocusTransitions::withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                                    const std::set<std::string>& affectedProfileIDs,
                                                                    const std::function<void()>& operation) {
    if (affectedProfileIDs.empty()) throw DesktopProfileError::focusTransitionSuperseded();
    if (const auto* capability = std::get_if<ExplicitWorkspaceOperationCapability>(&owner.value)) {
        // An explicit effect stays undoable after a newer transition
        // superseded it, until its owner finishes the transition.
        if (!focusEffectTransactions_.performExplicitCompensation(transactionID, *capability, affectedProfileIDs, collaborators_.commitArbitration,
                                                                  operation)) {
            throw DesktopProfileError::focusTransitionSuperseded();
        }
        // Without this return the code would go on to the lease below and run the operation a
        // second time.
        return;
    }
    withFocusTransitionLease(transactionID, owner, affectedProfileIDs, operation);
}

WorkspaceFocusEffectTransactionRegistry& LayoutManagerFocusTransitions::focusEffectTransactions() { return focusEffectTransactions_; }

void LayoutManagerFocusTransitions::runFocusEffectUnderOwner(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                             const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) {
    ModelCommitArbitration& arbitration = collaborators_.commitArbitration;
    // One snapshot serves the explicit, automatic and observation branches, so each judges
    // shutdown, generation and active operations from a single state.
    const WorkspaceOperationCoordinator::State operations = collaborators_.operations.stateSnapshot();
    const bool authorized = std::visit(
        Overloaded{
            [&](const ExplicitWorkspaceOperationCapability& capability) {
                // The token must still be listed as active, not merely match in generation: with
                // generation 5 on both sides, an operation that has already ended is refused.
                if (operations.isShuttingDown || operations.generation != capability.workspaceOperation.generation ||
                    !operations.activeExplicitOperations.contains(capability.workspaceOperation.token)) {
                    return false;
                }
                if (!arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent)) return false;
                return focusEffectTransactions_.performExplicitForwardEffect(transactionID, capability, affectedProfileIDs, arbitration, operation);
            },
            [&](const WindowClosureFocusEffectAuthority& authority) {
                // The gate is entered before the authority is checked, so check and operation
                // share one critical section of it. The generation is read afresh inside the gate
                // rather than taken from the snapshot.
                return arbitration.effectApplicationGate().withCriticalSection([&] {
                    return arbitration.performClosureEffectIfAuthorized(authority, collaborators_.operations.currentGeneration(), affectedProfileIDs,
                                                                        operation);
                });
            },
            [&](const AutomaticFocusTransitionAuthority& authority) {
                // Automatic work gives way to any active explicit operation, even when its own
                // generation still matches.
                if (operations.isShuttingDown || !operations.activeExplicitOperations.empty() ||
                    operations.generation != authority.operationLease.generation) {
                    return false;
                }
                // The revision must be equal, not merely close: authority taken at revision 7 is
                // refused once the known revision is 8.
                if (arbitration.knownIntentRevision() != authority.knownIntentRevision) return false;
                operation();
                return true;
            },
            [&](const FocusTransitionOwnerMode::OrdinaryObservation&) {
                // An observation carries no generation or intent to compare, so a running explicit
                // operation is what refuses it here.
                if (!operations.activeExplicitOperations.empty()) return false;
                operation();
                return true;
            },
        },
        owner.value);
    if (!authorized) throw DesktopProfileError::focusTransitionSuperseded();
}

}  // namespace corvane
