/*
 * Chooses the WorkArea that a Desktop visit ends on and hands it to the focus executor, preferring
 * the window of a superseded focus command over the layer's own selection. One entry point focuses
 * on the visited Desktop; the other looks through the remaining profiles for the holder of that
 * window and saves it there as the front, without calling the executor. Both look the command up
 * by transaction ID, so they need the ID of the visit itself. The layout manager is locked for
 * each call: when it is gone, saving returns quietly and focusing throws.
 */
#include "CorvaneCore/focus/LayoutManagerPreferredWorkAreaVisitFocusing.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/EmptyWorkAreaLogicalFocus.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// The WorkArea of the active layer that holds the window, which becomes its
// front; none when no WorkArea holds it.
std::optional<std::int64_t> makeFrontOfItsWorkArea(const DesktopLayer& layer, const Uuid& trackingID) {
    for (const auto& [workAreaID, workArea] : layer.workAreas()) {
        const auto stack = workArea->windows();
        const auto found = std::ranges::find_if(stack, [&](const auto& window) { return window->trackingID() == trackingID; });
        if (found == stack.end()) continue;
        // The position in the stack becomes the focused index, so a window found third gives index
        // 2. Without a registry the front stays as it was, yet the WorkArea ID is still returned.
        if (const auto registry = workArea->registry()) registry->setFocusedIndex(static_cast<int>(found - stack.begin()), workAreaID);
        return workAreaID;
    }
    return std::nullopt;
}

// Whether the active layer of the Desktop holds the window.
bool activeLayerHolds(const DesktopProfile& profile, const Uuid& trackingID) {
    for (const auto& [workAreaID, workArea] : profile.activeLayer()->workAreas()) {
        const auto stack = workArea->windows();
        if (std::ranges::any_of(stack, [&](const auto& window) { return window->trackingID() == trackingID; })) return true;
    }
    return false;
}

}  // namespace

void LayoutManagerPreferredWorkAreaVisitFocusing::keepFocusCommandChoiceOnItsDesktop(const DesktopProfile& visited, FocusTransitionID transactionID) {
    const auto layoutManager = layoutManager_.lock();
    if (!layoutManager) return;
    const std::optional<Uuid> chosen = layoutManager->modelFocusTransitions().focusCommandTargetSupersededBy(transactionID);
    // A window on the visited Desktop is left alone here, because focusPreferredWorkAreaOnVisit
    // finds it in that layer and brings it to the front itself.
    if (!chosen || activeLayerHolds(visited, *chosen)) return;
    const LayoutModelCollaborators& collaborators = layoutManager->collaborators();
    for (const auto& [spaceID, profile] : collaborators.runtime->components().profileStore->profilesBySpaceID()) {
        if (!profile || profile.get() == &visited) continue;
        // This lookup changes the model only where it finds the window, so profiles that do not
        // hold it pass through the loop untouched.
        const std::optional<std::int64_t> workAreaID = makeFrontOfItsWorkArea(*profile->activeLayer(), *chosen);
        if (!workAreaID) continue;
        // The registry index names the front only within its WorkArea. The profile's selected
        // WorkArea, focused WorkArea and focused window are set along with it so that all of them
        // agree on the chosen window.
        profile->setSelectedWorkAreaID(*workAreaID);
        profile->setFocusedWorkAreaID(*workAreaID);
        profile->setFocusedWindowTrackingID(*chosen);
        collaborators.log.trace("space.visit.focus-command-saved", transactionID.traceText(),
                                {{"profileID", profile->nativeSpaceID()}, {"trackingID", chosen->uuidString()}, {"workArea", std::to_string(*workAreaID)}},
                                collaborators.log.desktop());
        return;
    }
}

std::string LayoutManagerPreferredWorkAreaVisitFocusing::focusPreferredWorkAreaOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                                                       FocusTransitionID transactionID,
                                                                                       const FocusTransitionOwnerMode& owner) {
    const auto layoutManager = layoutManager_.lock();
    if (!layoutManager) throw std::runtime_error("The layout manager is gone.");
    const auto layer = profile->activeLayer();
    const auto& workAreas = layer->workAreas();
    // A focus key (or click) of the user's that this visit took over from
    // before it could commit is the user's latest choice: its window is
    // brought back, not the saved front the model still names.
    const std::optional<Uuid> chosen = layoutManager->modelFocusTransitions().focusCommandTargetSupersededBy(transactionID);
    // The chosen window has to be at the front before the executor runs, because focusActive is
    // given a WorkArea ID and no window.
    const std::optional<std::int64_t> chosenWorkArea = chosen ? makeFrontOfItsWorkArea(*layer, *chosen) : std::nullopt;
    if (chosenWorkArea) {
        const AppLog& log = layoutManager->collaborators().log;
        log.trace("space.visit.focus-command-kept", transactionID.traceText(),
                  {{"trackingID", chosen->uuidString()}, {"workArea", std::to_string(*chosenWorkArea)}}, log.desktop());
    }
    // With the chosen window in WorkArea 3, selection 2 and primary 1, the result is 3. Without a
    // chosen window it is 2, and if the layer no longer has a WorkArea 2 it is 1.
    const std::int64_t preferred = chosenWorkArea.value_or(workAreas.contains(layer->selectedWorkAreaID()) ? layer->selectedWorkAreaID()
                                                                                                         : layer->primaryWorkAreaID());
    // Only the primary fallback can fail this test: a chosen WorkArea came out of this same map,
    // and the selected one was just looked up in it. The failure is reported as the returned
    // message, not as an exception.
    if (!workAreas.contains(preferred)) return "No focusable window found in WorkArea " + std::to_string(preferred) + ".";
    const WorkspaceFocusExecutionResult result =
        executor_->focusActive(preferred, profile, transactionID, WindowFocusRestoration::desktopVisit, owner, *layoutManager);
    // Whether the WorkArea is empty is known only from the executor's result, so logical focus is
    // set after it. Without a logical focus store, the keyboard hold is not taken either.
    if (result.emptyWorkAreaSelected && logicalFocus_) {
        const LogicalWorkAreaFocus focus = focusEmptyWorkAreaLogically(*logicalFocus_, *profile, preferred, layoutManager->collaborators());
        // The window manager's own pick on arrival, told before the panel
        // is up, is no choice of the user's either.
        if (keyboardHold_) keyboardHold_->take(focus);
    }
    return result.message;
}

}  // namespace corvane
