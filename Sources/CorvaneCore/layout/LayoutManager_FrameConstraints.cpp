/*
 * Deals with windows that refuse the frame the layout gives them. A confirmed refusal can be kept
 * by writing back the size the window accepted, or settled by making the window unassigned in the
 * profile. Frame writes that belong to a focus transition run under that transition's lease. The
 * model change goes through commit arbitration, with a snapshot taken first so that it can be
 * rolled back. Ordinary failures are logged and returned as false, while runtime interruptions are
 * thrown on.
 */
#include <variant>

#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/layout/AutomaticFrameRejection.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

void LayoutManager::writeConstrainedFrame(const std::shared_ptr<ManagedWindow>& window, const Rect& frame,
                                          const std::optional<FocusTransitionID>& transactionID, const WindowFrameEffectContext& context,
                                          const FrameEffectExecutor& executeEffect, const std::optional<FocusTransitionOwnerMode>& focusEffectOwner,
                                          const std::set<std::string>& affectedProfileIDs) {
    const std::function<void()> write = [&] { collaborators_.frameEffects.execute(window, frame, context); };
    const auto run = [&] {
        // A given executor receives the write as a closure and decides when, or whether, to run
        // it.
        if (executeEffect) {
            executeEffect(window, frame, write);
        } else {
            write();
        }
    };
    // Without a transaction there is no transition to guard, so the write runs directly and the
    // owner and profile IDs are not looked at.
    if (!transactionID) {
        run();
        return;
    }
    // A write inside a transition needs an owner and at least one affected profile for the lease;
    // without them it is treated as superseded and nothing is written.
    if (!focusEffectOwner || affectedProfileIDs.empty()) throw DesktopProfileError::focusTransitionSuperseded();
    // The lease is itself the coordinator's critical section: the
    // transition can neither end nor be replaced while the write runs.
    if (collaborators_.focusTransitions.currentTransitionID() != *transactionID) throw DesktopProfileError::focusTransitionSuperseded();
    collaborators_.focusModel.withFocusTransitionLease(*transactionID, *focusEffectOwner, affectedProfileIDs, run);
}

// Returns true only when the window already has the constrained frame or has just been given it.
// False means that the error was no confirmed constraint, that no usable frame was observed, or
// that the write failed.
bool LayoutManager::preserveConfirmedConstrainedFrame(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                                      const std::optional<FocusTransitionID>& transactionID,
                                                      const std::optional<WindowFrameEffectContext>& effectContext,
                                                      const FrameEffectExecutor& executeEffect,
                                                      const std::optional<FocusTransitionOwnerMode>& focusEffectOwner,
                                                      const std::set<std::string>& affectedProfileIDs) {
    const auto diagnostics = refusedMoveDiagnostics(error);
    // All three must hold: the error carries refusal diagnostics, they verify a frame constraint,
    // and the window already has a confirmed constraint for that same target frame. A first
    // refusal is therefore not enough.
    if (!diagnostics || !diagnostics->isVerifiedFrameConstraint() || !hasConfirmedAutomaticFrameConstraint(*window, diagnostics->targetFrame)) {
        return false;
    }
    if (!diagnostics->failedObservedFrame) return false;
    const Rect constrained = *diagnostics->failedObservedFrame;
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!(constrained.width() > 0) || !(constrained.height() > 0)) return false;

    const auto current = collaborators_.accessibility.frameAccessor().frame(window->element());
    // Within the tolerance no write is made, which spares the window a needless move. An
    // unreadable frame falls through to the write.
    if (current && approximatelySameFrame(*current, constrained, kSameFrameTolerance)) return true;

    try {
        writeConstrainedFrame(window, constrained, transactionID, effectContext.value_or(WindowFrameEffectContext::constraintPreservation(transactionID)),
                              executeEffect, focusEffectOwner, affectedProfileIDs);
    } catch (...) {
        collaborators_.log.layout().error("[layout] Could not preserve confirmed constrained frame for " + window->trackingID().uuidString() + ": " +
                                          describeError(std::current_exception()));
        // Logged first, then thrown on if it is an interruption, so that stopping the runtime is
        // not mistaken for an ordinary failed write.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    collaborators_.log.trace("confirmed-frame-constraint.preserved", transactionID ? TraceTransactionID(transactionID->rawValue) : TraceTransactionID(),
                             {
                                 {"targetPID", std::to_string(window->pid())},
                                 {"trackingID", window->trackingID().uuidString()},
                                 {"constrainedFrame", appKitRectangleText(constrained)},
                             },
                             collaborators_.log.layout());
    return true;
}

// Turns a confirmed constraint into a model change: the window becomes unassigned with the frame
// constraint as its reason. True means that the commit was authorized and made.
bool LayoutManager::finalizeAutomaticEnrollmentFrameConstraint(const std::shared_ptr<ManagedWindow>& window, const Rect& targetFrame,
                                                               const std::shared_ptr<DesktopProfile>& profile,
                                                               const AutomaticWorkspaceOperationLease& operationLease,
                                                               std::uint64_t expectedKnownIntentRevision) {
    if (!hasConfirmedAutomaticFrameConstraint(*window, targetFrame)) return false;
    const WorkspaceStateStore& store = *collaborators_.runtime->components().workspaceStateStore;
    // The revision and the snapshot are both taken before anything changes; the validity test and
    // the rollback below depend on them.
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    const auto snapshot = store.capture(*profile, {});

    // Four steps for the arbiter: whether the operation lease is still current, whether the
    // profile is still at the source revision, the commit itself, and the rollback.
    const WorkspaceAutomaticCommitOperation<std::monostate> operation(
        [this, operationLease] { return collaborators_.operations.isCurrent(operationLease); },
        [profile, sourceRevision] { return profile->revision() == sourceRevision; },
        [this, &store, window, profile] {
            const AutomaticUpdateProposal proposal{
                .eventID = 0,
                .spaceDescriptor = profile->nativeSpaceID(),
                .mutations = {AutomaticMutation::setUnassigned(window->pid(), window->windowID(), UnassignedReason::frameConstraint)},
                .withholdingReason = std::nullopt,
            };
            store.commit(proposal, profile, {{AutomaticWindowKey{window->pid(), window->windowID()}, window}}, {}, {}, true, false);
            const auto baseline = collaborators_.focusModel.currentFocusBaselineSnapshot(*profile);
            // The last field is true when the profile has no focus baseline after the commit.
            return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), baseline, !baseline.has_value()};
        },
        [&store, snapshot, profile, sourceRevision] {
            // Restoring the contents is not enough, as the revision must go back too. If the
            // source was revision 12 and the commit moved it on, the profile reads 12 again, and
            // holders of that revision still match.
            store.restore(snapshot, *profile);
            profile->restoreUnpublishedRevision(sourceRevision);
        });
    // A cheap early exit; the arbiter gets the same operation and the source revision, so a change
    // after this point can still be caught.
    if (!operation.preflightValidation()) return false;

    const ModelCommitRequest request{
        .profileID = profile->nativeSpaceID(),
        .affectedProfileIDs = {profile->nativeSpaceID()},
        .sourceProfileRevision = sourceRevision,
        .operationGeneration = operationLease.generation,
        .expectedKnownIntentRevision = expectedKnownIntentRevision,
        .explicitIntentAuthority = std::nullopt,
        .retirementNativeIdentities = {},
    };
    try {
        // An empty result means that the commit was not authorized, which is reported as false
        // without a log entry.
        return collaborators_.commitArbitration.commitMutationIfAuthorized(request, operation).has_value();
    } catch (...) {
        collaborators_.log.layout().error("[layout] Could not retain frame-constrained window as unassigned: " + describeError(std::current_exception()));
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
}

// Finds the WorkArea whose frame the window is confirmed to have refused. Each WorkArea's frame is
// converted to accessibility coordinates for the profile's display before the test; the first
// match in map order wins, and null means that none matched.
std::shared_ptr<WorkArea> LayoutManager::confirmedFrameConstraintSourceWorkArea(const ManagedWindow& window, const DesktopProfile& profile) const {
    for (const auto& [id, workArea] : profile.workAreas()) {
        if (confirmedAutomaticFrameRejection(window, layoutApplier().accessibilityFrameForWorkArea(*workArea, profile.displayIdentifier()))) {
            return workArea;
        }
    }
    return nullptr;
}

}  // namespace corvane
