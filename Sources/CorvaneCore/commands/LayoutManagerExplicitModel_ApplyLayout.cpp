// Apply layout: every managed window of the active Desktop back into its
// WorkArea's frame, unassigned windows that already sit in a WorkArea taken
// in, a Desktop without a model initialised from the windows on screen.
// The windows move first, as an effect the closure arbiter authorises; the
// resulting model is then committed as one change. Any failure puts the
// model back and, where frames were written, the frames while their
// compensation is still authorised.

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutTransactionError.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// The presence of the import count picks the sentence, not its value, so a Desktop initialised
// from no windows still reports 0. With 4 imported and 1 promoted on Desktop 2 the text is
// "Initialized Desktop 2 with 4 visible window(s). Recovered 1 previously unassigned window(s).
// Layout applied."; without an import it is "Layout applied for Desktop 2." followed by the same
// recovery sentence.
std::string applyLayoutMessage(const DesktopProfile& profile, const std::optional<int>& importedCount, int promotedCount,
                               const LayoutApplicationReport& report) {
    const std::string recovered =
        promotedCount >= 1 ? " Recovered " + std::to_string(promotedCount) + " previously unassigned window(s)." : std::string();
    const std::string number = std::to_string(profile.id());
    const std::string applied = importedCount ? "Initialized Desktop " + number + " with " + std::to_string(*importedCount) +
                                                    " visible window(s)." + recovered + " Layout applied."
                                              : "Layout applied for Desktop " + number + "." + recovered;
    return applied + LayoutModelAccess::layoutWarning(report).value_or("");
}

}  // namespace

// Management and the capability are checked before the queue is entered, so a stale command throws
// without touching a profile. The capability is tested again after the windows have moved, because
// it can lapse meanwhile.
std::string LayoutManagerExplicitModel::explicitApplyLayout(const Capability& capability) {
    LayoutModelAccess& layout = model();
    layout.ensureManagementActive();
    requireCurrentCapability(capability);
    return layout.collaborators().runtime->queue()->syncResult([&] { return applyLayoutOnModelQueue(capability); });
}

// Everything up to the lease only reads, so the throws before the try block need no rollback. From
// the try block on, each failure goes through the catch, which restores the model first and then
// the frames.
std::string LayoutManagerExplicitModel::applyLayoutOnModelQueue(const Capability& capability) {
    LayoutModelAccess& layout = model();
    const auto& components = layout.collaborators().runtime->components();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    const WorkspaceStateStore& stateStore = *components.workspaceStateStore;

    const auto selected = layout.selectedSpace();
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    const std::shared_ptr<DesktopProfile> profile = components.profileStore->profile(*selected);
    std::optional<ExplicitUndoOperation> undo;
    // Captured before anything moves, so the record describes the arrangement the user had. An
    // uninitialised Desktop has no arrangement to return to, and its record stays empty.
    if (profile->isInitialized()) undo = layout.captureUndoSnapshot(kArrangeWindowsUndoName, {profile}, {});
    // Taken ahead of the initialisation below, so restoring it also takes back a model that this
    // command itself built.
    const WorkspaceStateStore::Snapshot before = stateStore.snapshot(*profile);
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    // The lease covers this one Desktop. It is obtained before any model change and authorises the
    // frame writes, and its currency is tested again before the commit.
    const auto effectLease = arbitration.issueExplicitEffectLease(capability.closureIntent, {profile->nativeSpaceID()});
    if (!effectLease) throw DesktopProfileError::focusTransitionSuperseded();

    std::optional<WindowClosureExplicitCompensationLease> compensation;
    // Set just before the write is requested. A failure while frames are still being captured
    // therefore restores the model alone, with no compensation and no update request.
    bool effectAttempted = false;
    CapturedWindowFrames frames;
    try {
        // With publishing off, the new model stays provisional until the commit below. The
        // returned count is empty when nothing was imported, which is what the closing message
        // tests.
        const std::optional<int> imported = layout.enrollment().initializeProfileIfNeeded(profile, std::nullopt, {}, /*publishModel=*/false, capability, std::nullopt, std::nullopt);
        const std::vector<DebugWindowSnapshot> snapshots = layout.currentSnapshots();
        // Tracked windows are reconciled before the promotion, which then works on refreshed
        // window IDs. No revision is published, as the commit later insists on the source
        // revision.
        components.windowIdentityReconciler->reconcileTrackedWindows(
            profile, /*publishesRevision=*/false, [&](const std::shared_ptr<ManagedWindow>& window) { layout.captureCurrentWindowIDIfNeeded(window, profile.get()); });
        const int promoted = layout.promoteVisibleUnassignedWindowsSpatially(profile, snapshots);

        // Read after the promotion, so windows just taken in also have their frames captured and
        // can be put back.
        const auto windows = profile->allWindows();
        std::set<Uuid> trackingIDs;
        for (const auto& window : windows) trackingIDs.insert(window->trackingID());
        frames = layout.collaborators().transactionExecutor.captureFrames(windows);
        // The comparison uses distinct tracking IDs, so a window listed twice counts once. With 6
        // distinct windows and 5 captured frames the command stops here, before any window has
        // moved, because a rollback could not put the sixth one back.
        if (frames.size() != trackingIDs.size()) throw LayoutTransactionError::incompleteFrameSnapshot();

        effectAttempted = true;
        // Runs each write at once on the calling thread, so all of them happen inside the critical
        // section and under the lease.
        const LayoutApplier::EffectRunner runWrite = [](const std::function<void()>& write) { write(); };
        const auto report = layout.collaborators().commitArbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitEffectIfAuthorized<LayoutApplicationReport>(
                *effectLease, compensation, WindowClosureExplicitEffectOperation<LayoutApplicationReport>([&] {
                    return layout.applyAllWorkAreasTransactionally(profile, frames, LayoutApplicationIntent::explicitIntent, runWrite);
                }));
        });
        // An empty result means the arbiter did not authorise the effect, which is reported as a
        // superseded command.
        if (!report) throw DesktopProfileError::focusTransitionSuperseded();

        // The windows stay where the effect put them; the model change is
        // made again below as one commit.
        const WorkspaceStateStore::Snapshot after = stateStore.snapshot(*profile);
        // The commit has to start from the model as it was before the command. The arranged state
        // survives in the snapshot just taken and is put back by the mutation.
        stateStore.restore(before, *profile);

        // Used twice: directly below, and as the commit's own authorisation check, so a capability
        // or lease that lapses between the two is still caught.
        const auto stillAuthorised = [&] { return capabilityIsCurrent(capability) && arbitration.isCurrent(*effectLease); };
        if (!stillAuthorised()) throw DesktopProfileError::focusTransitionSuperseded();
        const auto request = ModelCommitRequest::explicitOperation(profile->nativeSpaceID(), {profile->nativeSpaceID()}, sourceRevision, capability.workspaceOperation.generation,
                                                                  capability.closureIntent);
        // The precondition compares the live revision with the one read at the start, so a change
        // by anyone else refuses the commit instead of being overwritten. The last callback
        // returns the profile to its starting state.
        const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
            request, WorkspaceAutomaticCommitOperation<std::monostate>(
                         stillAuthorised, [&] { return profile->revision() == sourceRevision && layout.explicitOperationIsCurrent(capability); },
                         [&] {
                             stateStore.commitPreparedProfileMutation(after, profile);
                             // Read after the mutation so that it reflects the committed model.
                             // Without a baseline the clear flag is set, so the result carries
                             // either a baseline or the request to clear it.
                             auto baseline = layout.committedFocusBaseline(*profile);
                             const bool clear = !baseline.has_value();
                             return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, profile->revision(), std::move(baseline), clear};
                         },
                         [&] {
                             stateStore.restore(before, *profile);
                         }));
        // A refused commit leaves the windows already moved. Throwing here leads to the catch,
        // which attempts to put their frames back.
        if (!committed) throw DesktopProfileError::focusTransitionSuperseded();

        layout.desktopVisits().scheduleLayoutStabilization(*profile);
        // Stored only once the commit has succeeded, so a failed command does not replace the
        // earlier undo step.
        storeUndo(std::move(undo));
        return applyLayoutMessage(*profile, imported, promoted, *report);
    } catch (...) {
        // Harmless when the commit already rolled back, as the same snapshot is applied again. The
        // canonical records are resynchronised after it, since they have to follow the restored
        // model.
        stateStore.restore(before, *profile);
        layout.geometryTransitions().resynchronizeCanonicalRecordsIgnoringErrors();
        // Both conditions are needed: an attempted effect that left no compensation lease gives no
        // authority to write frames back.
        if (effectAttempted && compensation) {
            try {
                layout.collaborators().commitArbitration.effectApplicationGate().withCriticalSection([&] {
                    return arbitration.performExplicitCompensationIfAuthorized<bool>(*compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                        layout.restoreFrames(frames, "explicit layout rollback", {});
                        return true;
                    }));
                });
            } catch (const std::exception&) {
                rethrowIfRuntimeInterruption(std::current_exception());
            }
            // Also when the compensation did not run: the frames then stay
            // moved while the model went back, and an update reconciles them.
            layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        }
        // Rethrows the failure that began the rollback. A compensation error swallowed above does
        // not replace it.
        throw;
    }
}

}  // namespace corvane
