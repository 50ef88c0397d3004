#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

// Focus on a Desktop visit when no outside focus was adopted: the Desktop's
// selected WorkArea, or its primary one when the selected one is gone.

namespace corvane {

std::string LayoutManager::focusPreferredWorkAreaOnVisit(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                         const FocusTransitionOwnerMode& owner) {
    const auto layer = profile->activeLayer();
    const bool selectedExists = layer->workAreas().contains(layer->selectedWorkAreaID());
    const std::int64_t preferred = selectedExists ? layer->selectedWorkAreaID() : layer->primaryWorkAreaID();
    const auto executor = focusModelServices_.snapshot().executor;
    if (!layer->workAreas().contains(preferred) || !executor) return "No focusable window found in WorkArea " + std::to_string(preferred) + ".";
    return executor->focusActive(preferred, profile, transactionID, WindowFocusRestoration::desktopVisit, owner, *this).message;
}

}  // namespace corvane
