/*
 * Settles where focus stands once a window closure has ended, and hands the result to the
 * presentation controller. Reconciliation first checks the token against the live Desktop, then
 * keeps a focus or clear that was already accepted, commits the known successor if the system
 * shows it focused, or clears the accepted focus. A refused check or clear comes back as a retry
 * reason. An accepted focus may also carry overlay content, built from the same window snapshots.
 * Authorization is a separate step that takes the receipt, and the publish calls need the
 * authorizations passed to them. The model is reached through the collaborators in c_.
 */
#include "CorvaneCore/closure/LayoutManagerTerminalReconciliationModel.hpp"

#include <string>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The same reason covers a lost manager, an unknown Desktop, a revision that moved on and a
// closure target no longer current, so a caller cannot tell these apart.
constexpr const char* kReconcileProfileMismatch = "profile-or-space-mismatch";

// The token's revision, or the one step the reconciliation's own commit makes.
bool reconcileRevisionFollows(const WorkspaceProfileRevision& current, const WorkspaceProfileRevision& source) {
    // With a source sequence of 7, a current 7 or 8 passes within the same incarnation, while 6, 9
    // or another incarnation fails. Accepting 8 lets a retry run after this reconciliation has
    // already committed once.
    return current == source || (current.incarnation == source.incarnation && current.sequence == source.sequence + 1);
}

// Wrapped in an optional by the lookup below, so that not found stays distinct from a WorkArea
// whose ID is 0.
struct ReconcileSuccessorLocation {
    std::int64_t workAreaID = 0;
};

// Searches the Desktop's WorkAreas in turn and stops at the first window with this tracking ID. A
// missing ID, or a window no longer placed in a WorkArea, gives none.
std::optional<ReconcileSuccessorLocation> reconcileSuccessorLocation(const DesktopProfile& profile, const std::optional<Uuid>& trackingID) {
    if (!trackingID) return std::nullopt;
    for (const auto& [workAreaID, workArea] : profile.workAreas()) {
        for (const auto& window : workArea->windows()) {
            // Window entries may be null, so each is tested before its ID is read.
            if (window && window->trackingID() == *trackingID) return ReconcileSuccessorLocation{workAreaID};
        }
    }
    return std::nullopt;
}

}  // namespace

// Looks the Desktop up by its Space ID in the runtime's profile store, and gives null when the
// store has no such entry.
std::shared_ptr<DesktopProfile> LayoutManagerTerminalReconciliationModel::profile(const std::string& profileID) const {
    const auto& profiles = c_.runtime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(profileID);
    return found == profiles.end() ? nullptr : found->second;
}

// Returns a focus with an identity when the successor is accepted, one without an identity when
// the outcome is a clear, and a retry reason when neither could be established. The branches go
// from what the model already holds to what the system reports, so a repeated run does not commit
// the same result again.
std::variant<WindowClosureTerminalFocus, WindowClosureTerminalReconciliationModel::RetryReason>
LayoutManagerTerminalReconciliationModel::reconcileTerminalFocus(const WindowClosureTerminalReconciliationToken& token) {
    const auto manager = c_.layoutManager.lock();
    const auto desktop = profile(token.profileID);
    // The order of the tests matters: the null checks come first because the later ones
    // dereference the Desktop.
    if (!manager || !desktop || !reconcileRevisionFollows(desktop->revision(), token.sourceProfileRevision) ||
        !c_.closureTargetIsCurrent(*desktop, token.visibleTarget)) {
        return RetryReason(kReconcileProfileMismatch);
    }
    // Read once, so that locating the focused window and building the overlay work from the same
    // window list.
    const auto snapshots = manager->layoutApplier().snapshots();
    const auto successorLocation = reconcileSuccessorLocation(*desktop, token.knownSuccessorTrackingID);
    const auto& closure = *c_.closureFocus;
    std::optional<NativeWindowIdentity> accepted;
    std::optional<std::int64_t> presentedWorkAreaID;

    // (a) The known successor is already the accepted focus.
    if (token.knownSuccessorNativeIdentity && desktop->focusedWindowTrackingID() == token.knownSuccessorTrackingID &&
        closure.hasExactFocusBaseline(desktop->nativeSpaceID(), desktop->revision(), *token.knownSuccessorNativeIdentity, std::nullopt, std::nullopt)) {
        accepted = token.knownSuccessorNativeIdentity;
        // If the successor is in no WorkArea, its focus is still reported as accepted, but without
        // overlay content.
        if (successorLocation) presentedWorkAreaID = successorLocation->workAreaID;
    } else if (!desktop->focusedWindowTrackingID() && !desktop->activeLayer()->focusedWorkAreaID() &&
               closure.hasAcceptedFocusClear(desktop->nativeSpaceID(), std::nullopt)) {
        // (b) A clear was accepted already.
    } else {
        // (c) The known successor really has focus, or (d) a clear of our own.
        std::shared_ptr<ManagedWindow> focused;
        // Apart from a RuntimeFault, which is passed on, a failed focus read counts as no focused
        // window. No successor can then be confirmed, and the code goes on to the clear.
        try {
            focused = c_.accessibility.focusedWindow();
        } catch (const RuntimeFault&) {
            throw;
        } catch (...) {
        }
        std::shared_ptr<ManagedWindow> window;
        std::optional<FocusedWindowLocation> location;
        if (focused) location = manager->focusLocation().workAreaLocation(*focused, *desktop, snapshots);
        if (location && location->workArea) {
            const auto windows = location->workArea->windows();
            // The signed index is tested for below zero before the cast, since -1 would turn into
            // a huge unsigned value. An index past the end leaves the window null, which fails the
            // successor test.
            if (location->index >= 0 && static_cast<std::size_t>(location->index) < windows.size()) window = windows[location->index];
        }
        const auto frontmost = c_.accessibility.frontmostApplicationProvider() ? c_.accessibility.frontmostApplicationProvider()() : std::nullopt;
        // Tracking ID, native identity and process must all agree. If the successor is the focused
        // window but another process is frontmost, this is false and the accepted focus is cleared
        // instead.
        const bool successorHasFocus = window && token.knownSuccessorTrackingID && window->trackingID() == *token.knownSuccessorTrackingID &&
                                       token.knownSuccessorNativeIdentity && window->nativeWindowIdentity() == token.knownSuccessorNativeIdentity &&
                                       frontmost && *frontmost == window->pid();
        // The location can be dereferenced here because a non-null window was taken from it. When
        // the commit is refused, control falls to the clear below, so a refusal does not end the
        // reconciliation by itself.
        if (successorHasFocus && manager->focusCommits().recordTerminalReconciledFocus(window, *location, desktop, token)) {
            accepted = window->nativeWindowIdentity();
            presentedWorkAreaID = location->workAreaID;
        } else if (!manager->focusCommits().clearAcceptedFocusIfAuthorized(desktop, FocusMutationOwnerKind::terminalReconciliation(token), std::nullopt)) {
            // Neither a focus nor a clear was accepted, so no terminal focus is reported and the
            // caller gets a reason to retry.
            return RetryReason("model-clear-rejected");
        }
    }
    // The revision is read after the commits above, so a change they made to it is included.
    // Starting at sequence 7, a commit that steps to 8 is reported as 8.
    WindowClosureTerminalFocus focus{.acceptedNativeIdentity = accepted, .profileRevision = desktop->revision()};
    if (accepted && presentedWorkAreaID) focus.content = overlayContent(*desktop, token, *presentedWorkAreaID, snapshots);
    return focus;
}

// Builds the overlay for one WorkArea from a fresh presentation snapshot. None means there is
// nothing to show; the accepted focus is still reported.
std::optional<FocusOverlayContent> LayoutManagerTerminalReconciliationModel::overlayContent(const DesktopProfile& profile,
                                                                                           const WindowClosureTerminalReconciliationToken& token,
                                                                                           std::int64_t workAreaID,
                                                                                           const std::vector<DebugWindowSnapshot>& snapshots) const {
    const auto& layer = *profile.activeLayer();
    // The layer's selected ID may name a WorkArea it does not hold, in which case the closure's
    // own WorkArea stands in.
    const std::int64_t selected = layer.workAreas().contains(layer.selectedWorkAreaID()) ? layer.selectedWorkAreaID() : token.workAreaID;
    const auto snapshot = c_.presentationSnapshots->snapshot(profile, snapshots, selected, false);
    if (snapshot.suppressesUnverifiedActiveFocus) return std::nullopt;
    // The WorkArea is looked up by ID in the snapshot, and without an entry there is no
    // restoration state to judge.
    const auto entry = std::find_if(snapshot.workAreas.begin(), snapshot.workAreas.end(), [&](const auto& state) { return state.id == workAreaID; });
    if (entry == snapshot.workAreas.end()) return std::nullopt;
    // A WorkArea still being restored or left unfocused shows no focus yet.
    if (entry->restorationState != WorkAreaRestorationState::none && entry->restorationState != WorkAreaRestorationState::verifiedFocused) {
        return std::nullopt;
    }
    auto content = PresentationStateBuilder{}.workspaceContent(snapshot);
    if (!content) return std::nullopt;
    return FocusOverlayContent::make(std::move(*content), workAreaID, std::nullopt);
}

// Prefers the active Desktop's authorization and otherwise has one issued from the token's visible
// target.
std::optional<DesktopPresentationAuthorization> LayoutManagerTerminalReconciliationModel::terminalPresentationAuthorization(
    const WindowClosureTerminalReconciliationToken& token, const FocusPresentationReceipt& receipt) {
    const auto manager = c_.layoutManager.lock();
    if (!manager) return std::nullopt;
    // An active authorization is reused only if it belongs to the token's Space and is still
    // current.
    if (auto active = manager->presentationCurrency().activeDesktopPresentationAuthorization();
        active && active->nativeSpaceID == token.profileID && manager->isCurrent(*active)) {
        return active;
    }
    if (!token.visibleTarget) return std::nullopt;
    std::optional<VisibleTargetPresentationClaim> claim;
    // The claim follows the receipt's action: an accepted focus must name the successor's tracking
    // ID, and any other action claims a clear in the token's WorkArea.
    if (const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&receipt.action)) {
        if (!token.knownSuccessorTrackingID) return std::nullopt;
        claim = VisibleTargetPresentationClaim{VisibleTargetPresentationClaim::FocusedWindow{*token.knownSuccessorTrackingID, accepted->identity, token.workAreaID}};
    } else {
        claim = VisibleTargetPresentationClaim{VisibleTargetPresentationClaim::AcceptedFocusClear{token.workAreaID}};
    }
    auto authorization = c_.visibleAuthorizations->visibleTargetPresentationAuthorization(
        *token.visibleTarget, receipt.profileRevision, *claim, VisibleTargetPresentationOwner::TerminalReconciliation{token.id}, receipt);
    // Currency is tested on the newly issued authorization too, so a stale one is not handed on.
    if (!manager->isCurrent(authorization)) return std::nullopt;
    return authorization;
}

void LayoutManagerTerminalReconciliationModel::publishFocus(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                                                            const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization,
                                                            Delivered completion) {
    // The completion is moved into the callback, which keeps it alive until the controller reports
    // the outcome.
    c_.runtime->components().workspacePresentationController->publishFocus(applicationAuthorization, content, 0, authorization,
                                                                           [completion = std::move(completion)](const FocusPresentationOutcome& outcome) {
                                                                               completion(outcome);
                                                                           });
}

void LayoutManagerTerminalReconciliationModel::publishClear(const FocusPresentationApplicationAuthorization& applicationAuthorization,
                                                            const DesktopPresentationAuthorization& authorization, Delivered completion) {
    c_.runtime->components().workspacePresentationController->publishClear(applicationAuthorization, authorization,
                                                                           [completion = std::move(completion)](const FocusPresentationOutcome& outcome) {
                                                                               completion(outcome);
                                                                           });
}

// Without an update hook the callback runs at once, inside this call, so a caller waiting for it
// still goes on. With a hook, the hook decides when it runs.
void LayoutManagerTerminalReconciliationModel::requestAutomaticUpdate(WorkspaceEventKind kind, std::function<void()> onRun) {
    if (!c_.requestAutomaticUpdate) {
        onRun();
        return;
    }
    c_.requestAutomaticUpdate(kind, std::move(onRun));
}

}  // namespace corvane
