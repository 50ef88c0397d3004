// A Desktop switched to a new set of WorkAreas (another layout, a resized
// WorkArea, the outcome of resize mode) as one explicit transaction: the
// windows move first, then the new layout is committed under the closure
// arbiter and the Desktop's layer set saved. Any failure rolls back from
// the furthest state reached: a published commit through the arbiter, an
// unpublished one by restoring the captured layout; the windows only while
// their compensation is still authorised.

#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectOperation.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"

namespace corvane {

namespace {

// The wait before the second pass on a Desktop that is not the selected
// Space, so the windows have settled after the first.
constexpr double kGeometryTransitionSettleDelay = 0.1;

}  // namespace

// Both members are references, so the model and its collaborators must outlive this object.
LayoutManagerGeometryTransitions::LayoutManagerGeometryTransitions(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

void LayoutManagerGeometryTransitions::setVisibleProfileLayoutStabilizationWaiter(StabilizationWaiter waiter) {
    // Setting an empty waiter brings the runtime wait back.
    stabilizationWaiter_.withLock([&](StabilizationWaiter& current) { current = std::move(waiter); });
}

void LayoutManagerGeometryTransitions::waitForVisibleProfileLayoutStabilization(double seconds) {
    // The waiter is called on a snapshot, outside the lock, so replacing it during a wait affects
    // later waits only.
    if (const auto waiter = stabilizationWaiter_.snapshot()) {
        waiter(seconds);
        return;
    }
    // Nothing signals this semaphore, so the wait ends by its timeout and acts as a plain pause.
    collaborators_.dispatch.makeSemaphore(0)->wait(seconds);
}

void LayoutManagerGeometryTransitions::validateGeometryTransitionLease(const DesktopProfile& profile, const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease) const {
    // With a lease the active Space is not consulted, which lets a Desktop that is not the active
    // one pass. The lease must cover this Desktop and also still be current.
    const bool valid = visibleProfileLease
                           ? visibleProfileLease->profiles.contains(profile.nativeSpaceID()) && model_.explicitUndoCaptureLeaseIsCurrent(*visibleProfileLease)
                           : collaborators_.desktopTracking.activeSpaceMatches(profile);
    if (!valid) throw DesktopProfileError::activeSpaceChangedDuringObservation();
}

void LayoutManagerGeometryTransitions::synchronizeCanonicalRecordsOfLoadedProfiles() {
    const auto& components = collaborators_.runtime->components();
    const WorkspaceStateStore& store = *components.workspaceStateStore;
    // Does nothing when canonical identity is not enforced or there is no registry, so callers
    // need not test for either.
    if (!store.enforceCanonicalIdentity() || !components.canonicalWindowRegistry) return;
    const auto profiles = components.profileStore->loadedProfiles();
    // All loaded profiles are synchronised and then checked together, not just the Desktop being
    // switched. The check must come second because it compares the profiles with the registry the
    // synchronisation has just used.
    store.synchronizeCanonicalRecords(profiles, *components.canonicalWindowRegistry, 0);
    const auto violations = WorkspaceInvariantValidator::violations(profiles, *components.canonicalWindowRegistry, true);
    if (!violations.empty()) throw WorkspaceStateStoreCommitError::invariantViolation(violations);
}

void LayoutManagerGeometryTransitions::resynchronizeCanonicalRecordsIgnoringErrors() {
    // Used while undoing, where a second exception would replace the error being reported or cut
    // the remaining undo steps short.
    try {
        synchronizeCanonicalRecordsOfLoadedProfiles();
    } catch (const std::exception&) {
    }
}

// Commits `state` as the Desktop's active layout; the result the arbiter publishes.
WorkspaceAutomaticCommitResult<std::monostate> LayoutManagerGeometryTransitions::commitGeometryLayoutState(const std::shared_ptr<DesktopProfile>& profile,
                                                                                         const DesktopProfile::LayoutState& state) {
    // Serves both directions: the forward commit passes the new layout, the rollback the previous
    // one. An exception from the store passes through to the arbiter's caller.
    collaborators_.runtime->components().workspaceStateStore->commitLayoutTransitions({{profile->nativeSpaceID(), state}}, {profile});
    auto baseline = model_.committedFocusBaseline(*profile);
    const bool clear = !baseline.has_value();
    // The revision is read after the commit, so it is the one the Desktop now has. The last field
    // is true exactly when there is no focus baseline.
    return {std::monostate{}, profile->revision(), std::move(baseline), clear};
}

// The new layout enters the profile twice: provisionally, so that window frames can be worked out
// from it, and then for good through the commit. In between, the previous layout is put back.
// Every exception after the provisional change goes through rollBackGeometryTransition and is then
// rethrown.
LayoutApplicationReport LayoutManagerGeometryTransitions::setGeometryTransitionTransactionally(const DesktopProfile::LayoutState& state, const std::shared_ptr<DesktopProfile>& profile,
                                                                            const ExplicitWorkspaceOperationCapability& capability, bool requiresCompleteApplication,
                                                                            const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease) {
    ModelCommitArbitration& arbitration = collaborators_.commitArbitration;
    // Nothing has changed yet, so a superseded command can leave here without a rollback.
    if (!model_.explicitOperationIsCurrent(capability) || !arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent)) {
        throw DesktopProfileError::focusTransitionSuperseded();
    }
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, {profile->nativeSpaceID()});
    if (!effectLease) throw DesktopProfileError::focusTransitionSuperseded();

    // Layout, frames and revision must be captured before the new state enters the profile;
    // afterwards the profile no longer describes what a rollback has to return to.
    const DesktopProfile::LayoutState previousState = profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID());
    const CapturedWindowFrames frames = collaborators_.transactionExecutor.captureFrames(profile->allWindows());
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    // These two tell the rollback how far the transition got. Without a compensation lease no
    // window is moved back; a committed lease means the layout was published and must be undone
    // through the arbiter.
    std::optional<WindowClosureExplicitCompensationLease> compensation;
    std::optional<WindowClosureAutomaticEffectLease> committedLease;
    bool settlePass = false;
    if (visibleProfileLease) {
        const auto selected = model_.selectedSpace();
        // With a lease for Desktop 9 while Space 7 is selected, a second pass follows; with Space
        // 9 selected it does not. An unknown selected Space counts as different.
        settlePass = !selected || selected->key() != profile->nativeSpaceID();
    }
    const auto currencyTest = [this, capability] { return model_.explicitOperationIsCurrent(capability); };

    // applyAllWorkAreas is given only the profile, so the new layout has to be in it before any
    // window moves.
    profile->restoreLayoutState(state);
    try {
        const LeaseValidator leaseValidator = [&] { validateGeometryTransitionLease(*profile, visibleProfileLease); };
        const LayoutApplier::EffectRunner runWrite = [](const std::function<void()>& write) { write(); };
        // The critical section spans both passes and the settle wait between them, so the gate
        // stays held during the pause.
        const auto report = collaborators_.commitArbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitEffectIfAuthorized<LayoutApplicationReport>(
                *effectLease, compensation, WindowClosureExplicitEffectOperation<LayoutApplicationReport>([&] {
                    // The lease is tested before the first write, handed to the applier, and
                    // tested again after the last write, so losing it midway ends in a rollback
                    // instead of a commit.
                    leaseValidator();
                    LayoutApplicationReport applied = model_.applyAllWorkAreas(profile, std::nullopt, LayoutApplicationIntent::explicitIntent, runWrite, leaseValidator);
                    if (settlePass) {
                        waitForVisibleProfileLayoutStabilization(kGeometryTransitionSettleDelay);
                        // The command or its effect lease may have been overtaken during the wait;
                        // a second pass would then write frames nobody wants any more.
                        if (!currencyTest() || !arbitration.isCurrent(*effectLease)) throw DesktopProfileError::focusTransitionSuperseded();
                        const LayoutApplicationReport settled = model_.applyAllWorkAreas(profile, std::nullopt, LayoutApplicationIntent::automatic, runWrite, leaseValidator);
                        // The report counts attempts, not windows: with 5 windows, a first pass of
                        // 4 successes and a second of 5 give 10 attempted, 9 succeeded and 1
                        // failure. That first failure still counts when complete application is
                        // required.
                        applied.attemptedCount += settled.attemptedCount;
                        applied.succeededCount += settled.succeededCount;
                        applied.failures.insert(applied.failures.end(), settled.failures.begin(), settled.failures.end());
                    }
                    if (requiresCompleteApplication && !applied.failures.empty()) throw LayoutTransactionError::incompleteWindowApplication();
                    leaseValidator();
                    return applied;
                }));
        });
        // An empty result means the arbiter refused the effect.
        if (!report) throw DesktopProfileError::focusTransitionSuperseded();

        // The commit has to start from the published layout, with the canonical records matching
        // it. An invariant violation found here stops the transition before anything is committed.
        profile->restoreLayoutState(previousState);
        synchronizeCanonicalRecordsOfLoadedProfiles();
        const auto request = ModelCommitRequest::explicitOperation(profile->nativeSpaceID(), {profile->nativeSpaceID()}, sourceRevision, capability.workspaceOperation.generation,
                                                                  capability.closureIntent);
        const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         [&] { return currencyTest() && arbitration.isCurrent(*effectLease); },
                         [&] { return profile->revision() == sourceRevision && currencyTest(); },
                         [&] { return commitGeometryLayoutState(profile, state); },
                         [&] {
                             // The layout goes back before the records, because the
                             // synchronisation reads the profiles. Restoring the revision leaves a
                             // failed attempt without a trace in the numbering.
                             profile->restoreLayoutState(previousState);
                             resynchronizeCanonicalRecordsIgnoringErrors();
                             profile->restoreUnpublishedRevision(sourceRevision);
                         }));
        if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
        // Recorded before the layers are saved, so that a failure in any later step undoes the
        // published commit.
        committedLease = committed->effectLease;

        collaborators_.runtime->components().profileStore->spaceLayoutStore().setLayers(profile->persistedLayers(), profile->nativeSpaceID());
        if (const auto navigation = model_.spaceChangeServices().navigation) navigation->rebaseDirectionalIntentAfterLayoutChange(*profile);
        model_.enrollment().invalidateAutomaticEnrollmentStateAfterLayoutChange(profile);
        return *report;
    } catch (...) {
        rollBackGeometryTransition(profile, previousState, frames, capability, compensation, committedLease, visibleProfileLease);
        throw;
    }
}

void LayoutManagerGeometryTransitions::rollBackGeometryTransition(const std::shared_ptr<DesktopProfile>& profile, const DesktopProfile::LayoutState& previousState,
                                               const CapturedWindowFrames& frames, const ExplicitWorkspaceOperationCapability& capability,
                                               const std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                               const std::optional<WindowClosureAutomaticEffectLease>& committedLease,
                                               const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease) {
    ModelCommitArbitration& arbitration = collaborators_.commitArbitration;
    bool compensateFrames = true;
    // The commit is undone by a commit in the other direction. The committed layout is captured
    // first, as the state to return to if that reverse commit fails.
    if (committedLease) {
        const DesktopProfile::LayoutState committedState = profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID());
        const WorkspaceProfileRevision committedRevision = profile->revision();
        compensateFrames = arbitration.rollbackCoordinatedMutationIfAuthorized(
            *committedLease, capability.workspaceOperation.generation,
            WorkspaceAutomaticCommitOperation<std::monostate>(
                [&] { return model_.explicitOperationIsCurrent(capability); },
                [&] { return profile->revision() == committedRevision && model_.explicitOperationIsCurrent(capability); },
                [&] { return commitGeometryLayoutState(profile, previousState); },
                [&] {
                    profile->restoreLayoutState(committedState);
                    resynchronizeCanonicalRecordsIgnoringErrors();
                    profile->restoreUnpublishedRevision(committedRevision);
                }));
    } else {
        // Nothing was published, so the layout is restored directly. After a late failure it may
        // already be back, and this sets the same state again.
        profile->restoreLayoutState(previousState);
        resynchronizeCanonicalRecordsIgnoringErrors();
    }
    // When the arbiter refuses the reverse commit, the new layout stays in force and the windows
    // must stay where it put them.
    if (!compensateFrames) return;
    if (!compensation) return;
    std::optional<bool> restored;
    {
        try {
            restored = collaborators_.commitArbitration.effectApplicationGate().withCriticalSection([&] {
                return arbitration.performExplicitCompensationIfAuthorized<bool>(*compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                    // Only a leased transition is tested again here; without a lease the frames go
                    // back even if the active Space has changed since.
                    if (visibleProfileLease) validateGeometryTransitionLease(*profile, visibleProfileLease);
                    model_.restoreFrames(frames, "layout switch rollback", {});
                    return true;
                }));
            });
        } catch (const std::exception&) {
            // A failed restore is treated like a refused one, so the error that began the rollback
            // still reaches the caller.
            restored.reset();
        }
    }
    // Windows may now disagree with the restored layout, so an automatic update is requested. A
    // leased transition leaves that out.
    if (!restored && !visibleProfileLease) model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
}

}  // namespace corvane
