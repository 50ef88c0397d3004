/*
 * Gives focus execution one interface to the layout manager's parts: calls are passed to the
 * collaborator that owns the work, and the arguments fixed here choose the variant. A
 * FocusTransitionID runs through validation, phases, leases, window effects, commits and
 * presentation and ties them to one transition. Snapshots are mostly handed in by the caller, so
 * that several questions can be answered from the same view of the windows. Commits come in a
 * staged form, which takes a snapshot captured earlier, and an unpublished form, which changes the
 * model without publishing a revision. Publishers may be absent, and execution then continues
 * without them.
 */
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusExecutionModel.hpp"

#include "CorvaneCore/automatic/LayerHiddenWindowOperations.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/FocusZOrderConvergence.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusFailureReconciliation.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/ObservedFocusPresentationPublishing.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectContext.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

const AppLog& LayoutManagerFocusExecutionModel::log() const { return manager_.collaborators().log; }

// Returns nothing, so a failed check can reach the caller only as an exception.
// awaitFocusZOrderConvergence passes this same check into its wait.
void LayoutManagerFocusExecutionModel::validateActiveSpaceLease(const DesktopProfile& profile, FocusTransitionID transactionID) {
    manager_.collaborators().desktopTracking.validateActiveSpaceLease(profile, transactionID);
}

// Looks at the transition alone. The space check above also takes the profile, so neither call
// replaces the other.
void LayoutManagerFocusExecutionModel::validateFocusTransition(FocusTransitionID transactionID) {
    manager_.collaborators().focusTransitions.validate(transactionID);
}

// Unlike the two validations, this answers with a bool, so the caller has to look at the result to
// learn that the phase was not taken.
bool LayoutManagerFocusExecutionModel::advanceFocusTransition(FocusTransitionID transactionID, FocusTransitionPhase phase) {
    return manager_.collaborators().focusTransitions.coordinator().advance(transactionID, phase);
}

void LayoutManagerFocusExecutionModel::updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) {
    manager_.modelFocusTransitions().updateFocusTransitionTarget(transactionID, window);
}

// The affected profiles are named by native space ID, the form the observed-focus commit passes
// with profile->nativeSpaceID(), and not by the numeric Desktop ID used in messages. The operation
// is borrowed for the call and writes its results through its own captures, since nothing is
// returned.
void LayoutManagerFocusExecutionModel::withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                                const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) {
    manager_.modelFocusTransitions().withFocusTransitionLease(transactionID, owner, affectedProfileIDs, operation);
}

void LayoutManagerFocusExecutionModel::withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                                       const std::set<std::string>& affectedProfileIDs,
                                                                       const std::function<void()>& operation) {
    manager_.modelFocusTransitions().withFocusTransitionCompensation(transactionID, owner, affectedProfileIDs, operation);
}

// Asks the manager anew on each call, so two calls may see different window states. Code that
// needs answers that agree should take one set and pass it along.
WorkspaceFocusExecutionModel::Snapshots LayoutManagerFocusExecutionModel::currentSnapshots() { return manager_.currentSnapshots(); }

std::shared_ptr<ManagedWindow> LayoutManagerFocusExecutionModel::focusedWindow() {
    try {
        // A failed accessibility read ends as null, just like having no focused window, so callers
        // have one case to handle and cannot tell the two apart. Exceptions not derived from
        // std::exception still pass through.
        return manager_.collaborators().accessibility.focusedWindow();
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<std::int32_t> LayoutManagerFocusExecutionModel::frontmostApplicationPID() {
    const auto& provider = manager_.collaborators().accessibility.frontmostApplicationProvider();
    // With no provider installed the PID is simply unknown, the same answer the provider itself
    // can give.
    return provider ? provider() : std::nullopt;
}

void LayoutManagerFocusExecutionModel::captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                      const Snapshots& snapshots) {
    manager_.captureCurrentWindowIDIfNeeded(window, &profile, snapshots);
}

bool LayoutManagerFocusExecutionModel::isActionableOnCurrentDesktop(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                    const Snapshots& snapshots) {
    // The window is weighed against the whole profile's windows, the same candidates that
    // currentDesktopWindowIndices uses, which keeps the two answers on one basis.
    return manager_.layoutApplier().isActionableOnCurrentDesktop(window, profile.allWindows(), snapshots);
}

// Both windows have the same type, so swapping them would compile without complaint: the system's
// reported window goes first and the model's window second.
bool LayoutManagerFocusExecutionModel::isObservedFocusedWindow(const std::shared_ptr<ManagedWindow>& observed, const std::shared_ptr<ManagedWindow>& tracked,
                                                               const DesktopProfile& profile, const Snapshots& snapshots) {
    return manager_.exactFocusProof().isObservedFocusedWindow(observed, tracked, profile, snapshots);
}

// The caller decides applicationActivationRequired here, whereas frontOrderDelta fixes it at
// false. The two can therefore list different windows for the same target.
WorkspaceFocusExecutionModel::Windows LayoutManagerFocusExecutionModel::frontWindowsToPreserve(const std::shared_ptr<ManagedWindow>& focusing,
                                                                                               const DesktopProfile& profile, const Snapshots& snapshots,
                                                                                               WindowFocusRestoration restoration,
                                                                                               bool applicationActivationRequired) {
    return manager_.focusLocation().frontWindowsToPreserve(focusing, profile, snapshots, restoration, applicationActivationRequired);
}

bool LayoutManagerFocusExecutionModel::targetFrontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                         const Snapshots& snapshots) {
    return manager_.focusLocation().targetFrontWindowNeedsRestoration(window, profile, snapshots);
}

std::optional<FocusedWindowLocation> LayoutManagerFocusExecutionModel::workAreaLocation(const ManagedWindow& window, const DesktopProfile& profile,
                                                                                        const Snapshots& snapshots) {
    return manager_.focusLocation().workAreaLocation(window, profile, snapshots);
}

// Both halves of the delta come from one snapshot set and so describe the same moment. Reading
// snapshots separately for each could pair a list of windows from before a change with a
// restoration flag from after it.
FocusZOrderDelta LayoutManagerFocusExecutionModel::frontOrderDelta(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                   WindowFocusRestoration restoration) {
    const Snapshots snapshots = currentSnapshots();
    return FocusZOrderDelta{manager_.focusLocation().frontWindowsToPreserve(window, profile, snapshots, restoration, false),
                            manager_.focusLocation().targetFrontWindowNeedsRestoration(window, profile, snapshots)};
}

FocusZOrderDelta LayoutManagerFocusExecutionModel::awaitFocusZOrderConvergence(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                               WindowFocusRestoration restoration, FocusTransitionID transactionID,
                                                                               const FocusVerificationPacing& pacing) {
    // The corvane:: qualifier is required, because inside the class the member of the same name
    // hides the free function. The first lambda measures the delta with new snapshots at each
    // call; a set taken once outside it could not show the windows settling. The second lets the
    // helper check during the wait that the transition still has its space.
    return corvane::awaitFocusZOrderConvergence(
        pacing, [&] { return frontOrderDelta(window, profile, restoration); }, [&] { validateActiveSpaceLease(profile, transactionID); });
}

bool LayoutManagerFocusExecutionModel::visitYieldsToUserChoice(const std::shared_ptr<ManagedWindow>& target, FocusTransitionID transactionID) {
    return manager_.collaborators().accessibility.visitYieldsToUserChoice(target, transactionID);
}

// Takes no target, unlike visitYieldsToUserChoice, so the answer has to come from what is already
// held for this transition.
bool LayoutManagerFocusExecutionModel::visitYieldedToUserChoice(FocusTransitionID transactionID) {
    return manager_.collaborators().accessibility.visitYieldedToUserChoice(transactionID);
}

// Takes the same arguments as focus but returns no WindowFocusAttempt, so it gives the caller no
// outcome to judge. Pass both calls the same plan, restoration and transaction ID, or the
// remembered target will not match the attempt.
void LayoutManagerFocusExecutionModel::rememberFocusTarget(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                                                           WindowFocusRestoration restoration, FocusTransitionID transactionID) {
    manager_.collaborators().accessibility.rememberFocusTarget(window, preservation, restoration, transactionID);
}

WindowFocusAttempt LayoutManagerFocusExecutionModel::focus(const std::shared_ptr<ManagedWindow>& window, const WindowFocusPreservationPlan& preservation,
                                                           WindowFocusRestoration restoration, FocusTransitionID transactionID) {
    return manager_.collaborators().accessibility.focus(window, preservation, restoration, transactionID);
}

bool LayoutManagerFocusExecutionModel::waitForFocusTransition(FocusTransitionID transactionID, double timeout) {
    return manager_.collaborators().accessibility.waitForFocusTransition(transactionID, timeout);
}

bool LayoutManagerFocusExecutionModel::publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window,
                                                                                   const DesktopProfile& profile, FocusTransitionID transactionID,
                                                                                   FocusPresentationKind kind) {
    const auto publisher = manager_.spaceChangeServices().observedFocusPresentation;
    // With no publisher the && stops before the call and the answer is false, so false alone does
    // not prove that the focus was unconfirmed.
    return publisher && publisher->publishObservedFocusPresentationIfConfirmed(window, profile, transactionID, kind);
}

void LayoutManagerFocusExecutionModel::publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                                        const Snapshots& snapshots, const DesktopProfile& profile,
                                                                        FocusTransitionID transactionID, FocusPresentationKind kind) {
    // A different publisher from the confirming variant above, and here the caller supplies the
    // location and snapshots. The result is discarded and the completion is empty, so the caller
    // cannot learn whether anything was presented, and a missing publisher is equally silent.
    if (const auto publisher = manager_.focusModelServices().presentation) {
        static_cast<void>(publisher->publishObservedFocusPresentation(window, location, snapshots, profile, transactionID, kind, {}));
    }
}

void LayoutManagerFocusExecutionModel::publishStructuralPresentation(const DesktopProfile& profile, const Snapshots& snapshots,
                                                                     FocusTransitionID transactionID) {
    // The callback is optional and gives nothing back, so later steps must not depend on its
    // having run.
    if (structuralPublication_) structuralPublication_(profile, snapshots, transactionID);
}

// Take this before focus work changes the profile. The result is what
// restoreFocusExecutionSnapshot and the two staged commits expect as source, and it must go back
// to the profile it came from.
WorkspaceFocusExecutionSnapshot LayoutManagerFocusExecutionModel::captureFocusExecutionSnapshot(const DesktopProfile& profile) {
    return manager_.focusCommits().captureFocusExecutionSnapshot(profile);
}

void LayoutManagerFocusExecutionModel::restoreFocusExecutionSnapshot(const WorkspaceFocusExecutionSnapshot& source, DesktopProfile& profile) {
    manager_.focusCommits().restoreFocusSource(source, profile);
}

void LayoutManagerFocusExecutionModel::refreshCanonicalRuntimeWrappers(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots,
                                                                       FocusTransitionID transactionID) {
    manager_.exactFocusProof().refreshCanonicalRuntimeWrappers(profile, snapshots, transactionID);
}

void LayoutManagerFocusExecutionModel::reconcileTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots) {
    const auto reconciler = manager_.collaborators().runtime->components().windowIdentityReconciler;
    // Without a reconciler the tracked windows stay as they are and no window IDs are captured.
    if (!reconciler) return;
    // No revision is published, so this refresh does not look like a model change to code that
    // compares revisions, such as a commit validation that demands an unchanged one. Windows the
    // reconciler hands to the callback get their current ID captured against the caller's
    // snapshots, not against newer ones.
    reconciler->reconcileTrackedWindows(profile, /*publishesRevision=*/false,
                                        [&](const std::shared_ptr<ManagedWindow>& window) { manager_.captureCurrentWindowIDIfNeeded(window, profile.get(), snapshots); });
}

std::vector<int> LayoutManagerFocusExecutionModel::currentDesktopWindowIndices(const WorkArea& workArea, const DesktopProfile& profile,
                                                                               const Snapshots& snapshots) {
    return manager_.layoutApplier().currentDesktopWindowIndices(workArea, profile.allWindows(), snapshots);
}

// Takes the same inputs as currentDesktopWindowIndices. Use the same snapshots for both when the
// text is to explain a short or empty index list, or it may describe another moment.
std::string LayoutManagerFocusExecutionModel::currentDesktopExclusionSummary(const WorkArea& workArea, const DesktopProfile& profile,
                                                                             const Snapshots& snapshots) {
    return manager_.layoutApplier().currentDesktopExclusionSummary(workArea, profile.allWindows(), snapshots);
}

// The display comes from the profile and not from the WorkArea, so the two must belong together; a
// mismatched pair would place the frame by the wrong display.
Rect LayoutManagerFocusExecutionModel::workAreaFrame(const WorkArea& workArea, const DesktopProfile& profile) {
    return manager_.layoutApplier().accessibilityFrameForWorkArea(workArea, profile.displayIdentifier());
}

// Capture before the first frame change, since restoreFrames can only put windows back to the
// frames recorded here.
CapturedWindowFrames LayoutManagerFocusExecutionModel::captureFrames(const Windows& windows) {
    return manager_.collaborators().transactionExecutor.captureFrames(windows);
}

void LayoutManagerFocusExecutionModel::applyActiveWindowOnly(const WorkArea& workArea, const std::shared_ptr<ManagedWindow>& forcingCurrentWindow,
                                                             const DesktopProfile& profile, FocusTransitionID transactionID,
                                                             const EffectRunner& executeEffect) {
    LayoutApplier::Application application;
    application.forcingCurrentWindow = forcingCurrentWindow;
    // The candidates are the windows of the whole profile and not just those of workArea, so
    // visibility is judged over the entire Desktop.
    application.visibilityCandidates = profile.allWindows();
    application.displayIdentifier = profile.displayIdentifier();
    application.transactionID = transactionID;
    // The caller's runner travels with the transaction ID, which lets the caller wrap the
    // applier's effects in checks of that same transition.
    application.executeEffect = executeEffect;
    manager_.layoutApplier().applyActiveWindowOnly(workArea, application);
}

bool LayoutManagerFocusExecutionModel::hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) {
    return manager_.hasConfirmedAutomaticFrameConstraint(window, targetFrame);
}

// With false, a single verified rejection is not promoted to a confirmed constraint at once, so
// hasConfirmedAutomaticFrameConstraint should not be expected to answer true right after this
// call. The error comes as an exception_ptr, so it can be examined outside the catch block that
// saw it.
bool LayoutManagerFocusExecutionModel::recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error) {
    return manager_.recordAutomaticFrameRejection(window, error, /*confirmVerifiedConstraintImmediately=*/false);
}

// Uses the same pair of window and target frame as the constraint query, so pass the frame that
// was requested and not one the window settled on by itself.
void LayoutManagerFocusExecutionModel::clearAutomaticFrameRejection(const ManagedWindow& window, const Rect& targetFrame) {
    manager_.clearAutomaticFrameRejection(window, targetFrame);
}

// The transaction ID goes in twice, as the transition and inside the effect context, and both must
// be the same one for the write to count as that transition's work. The affected set names just
// this profile's native space.
bool LayoutManagerFocusExecutionModel::preserveConfirmedFocusConstraint(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                                                        const DesktopProfile& profile, FocusTransitionID transactionID,
                                                                        const FocusTransitionOwnerMode& owner) {
    // The frame constraint's own preservation, written as this transition's owner effect.
    return manager_.preserveConfirmedConstrainedFrame(window, error, transactionID, WindowFrameEffectContext::constraintPreservation(transactionID), {}, owner,
                                                      {profile.nativeSpaceID()});
}

// The selection must already be staged on profile, with source captured before the staging. The
// bool is the only report of a commit that did not go through, so the caller has to check it.
bool LayoutManagerFocusExecutionModel::commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>& profile,
                                                                  const WorkspaceFocusExecutionSnapshot& source, const FocusTransitionOwnerMode& owner,
                                                                  FocusTransitionID transactionID) {
    return manager_.focusCommits().commitStagedFocusSelection(profile, source, owner, transactionID);
}

VerifiedFocusCommitOutcome LayoutManagerFocusExecutionModel::commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>& window,
                                                                                       const FocusedWindowLocation& location,
                                                                                       const std::shared_ptr<DesktopProfile>& profile,
                                                                                       const WorkspaceFocusExecutionSnapshot& source,
                                                                                       const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID) {
    // Selection moves together with focus here, unlike the commit for terminal reconciliation,
    // which passes false and leaves the selection where it was.
    return manager_.focusCommits().commitStagedVerifiedFocus(window, location, profile, source, /*updateSelection=*/true, owner, transactionID);
}

// Gives a yes or no that the caller can branch on, where validateActiveSpaceLease returns nothing.
bool LayoutManagerFocusExecutionModel::focusDestinationMatches(const DesktopProfile& profile, FocusTransitionID transactionID) {
    return manager_.collaborators().desktopTracking.focusDestinationMatches(profile, transactionID);
}

void LayoutManagerFocusExecutionModel::restoreFrames(const CapturedWindowFrames& frames, const std::string& context) {
    manager_.restoreFrames(frames, context, {});
}

void LayoutManagerFocusExecutionModel::reconcileModelWithObservedFocusAfterFailure(const std::shared_ptr<DesktopProfile>& profile,
                                                                                   FocusTransitionID transactionID, const std::string& context,
                                                                                   const FocusTransitionOwnerMode& owner) {
    manager_.focusFailureReconciliation().reconcileModelWithObservedFocusAfterFailure(profile, transactionID, context, owner);
}

// Stack cycling.

std::optional<FocusedWindowLocation> LayoutManagerFocusExecutionModel::focusedWindowLocation(const DesktopProfile& profile) {
    return manager_.focusLocation().focusedWindowLocation(profile);
}

// Changes focus, selection and activation recency in the profile without publishing a revision.
// Observers that go by revisions do not see this step, so a caller that wants it seen needs a
// later commit that publishes.
bool LayoutManagerFocusExecutionModel::commitFocusUnpublished(const ManagedWindow& window, std::int64_t workAreaID,
                                                              const std::shared_ptr<DesktopProfile>& profile) {
    const WorkspaceStateStore& store = *manager_.collaborators().runtime->components().workspaceStateStore;
    return store.commitFocus(window, workAreaID, profile, /*updateSelection=*/true, /*recordsActivation=*/true, /*publishesRevision=*/false);
}

void LayoutManagerFocusExecutionModel::commitAcceptedFocusClearUnpublished(const std::shared_ptr<DesktopProfile>& profile) {
    // The store's result is dropped, so this void call says nothing about the outcome; a caller
    // that needs it has to read the profile.
    static_cast<void>(manager_.collaborators().runtime->components().workspaceStateStore->commitAcceptedFocusClear(profile, /*publishesRevision=*/false));
}

std::vector<int> LayoutManagerFocusExecutionModel::parkedStackIndices(const WorkArea& workArea, const DesktopProfile& profile) {
    return manager_.layerHiddenWindows().parkedStackIndices(workArea, profile);
}

// Takes a window and its WorkArea, while parkedStackIndices yields indices, so the caller has to
// resolve the index first. It should do so before the stack changes, or the index may stand for
// another window.
bool LayoutManagerFocusExecutionModel::restoreParkedStackWindow(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<WorkArea>& workArea,
                                                                const DesktopProfile& profile) {
    return manager_.layerHiddenWindows().restoreParkedStackWindow(window, workArea, profile);
}

// Takes no arguments, so the hidden-window operations must know by themselves which restore is
// ending. Finish one restore before starting the next.
void LayoutManagerFocusExecutionModel::finishParkedStackWindowRestore() { manager_.layerHiddenWindows().finishParkedStackWindowRestore(); }

bool LayoutManagerFocusExecutionModel::publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile,
                                                                FocusTransitionID transactionID) {
    // False covers both a missing outlet and an intent that was not published, so the focus work
    // must be able to go on without it.
    return focusVisualIntents_ && focusVisualIntents_->publishFocusVisualIntent(target, profile, transactionID);
}

// WorkArea return focus.

WindowLiveness LayoutManagerFocusExecutionModel::liveness(const ManagedWindow& window) { return manager_.collaborators().accessibility.liveness(window); }

bool LayoutManagerFocusExecutionModel::isManageable(const std::shared_ptr<ManagedWindow>& window) {
    // Keeps the yes or no and drops the rest of the manageability result. The pointer is
    // dereferenced unchecked, so window must not be null.
    return manager_.collaborators().accessibility.manageability(*window).isManageable;
}

// Searches the active layer alone, so a window placed only in another layer of the same Desktop
// gives nullopt. The placement is returned as a copy and stays valid when the registry changes
// later.
std::optional<WindowPlacement> LayoutManagerFocusExecutionModel::activeLayerPlacement(const Uuid& trackingID, const DesktopProfile& profile) {
    const auto registry = profile.activeLayer()->runtimeWindowRegistry();
    // A layer without a registry is answered like a registry that lacks the ID, so nullopt does
    // not tell the two apart.
    if (!registry) return std::nullopt;
    const auto& placements = registry->placementsByID();
    const auto found = placements.find(trackingID);
    if (found == placements.end()) return std::nullopt;
    return found->second;
}

// Copies the shared pointers out of the store's map, so a caller can walk the list while the store
// gains or loses profiles, and the listed profiles stay alive as long as the list does. Later
// additions do not appear in it. The order is that of the map's iteration, and an empty store
// gives an empty list.
std::vector<std::shared_ptr<DesktopProfile>> LayoutManagerFocusExecutionModel::desktopProfiles() {
    std::vector<std::shared_ptr<DesktopProfile>> profiles;
    for (const auto& [spaceID, profile] : manager_.collaborators().runtime->components().profileStore->profilesBySpaceID()) profiles.push_back(profile);
    return profiles;
}

// The caller supplies visibleIndices, which should come from the same workArea and snapshots, as
// currentDesktopWindowIndices returns them. Indices worked out from older snapshots may no longer
// match what is visible, and the answer would then rest on two different moments.
bool LayoutManagerFocusExecutionModel::frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const WorkArea& workArea,
                                                                   const std::vector<int>& visibleIndices, const Snapshots& snapshots) {
    return manager_.focusLocation().frontWindowNeedsRestoration(window, workArea, visibleIndices, snapshots);
}

}  // namespace corvane
