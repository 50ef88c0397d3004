#include "CorvaneCore/focus/LayoutManagerPreferredWorkAreaVisitFocusing.hpp"

#include <stdexcept>

#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/EmptyWorkAreaLogicalFocus.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane {

std::string LayoutManagerPreferredWorkAreaVisitFocusing::focusPreferredWorkAreaOnVisit(const std::shared_ptr<DesktopProfile>& profile,
                                                                                       FocusTransitionID transactionID,
                                                                                       const FocusTransitionOwnerMode& owner) {
    const auto layoutManager = layoutManager_.lock();
    if (!layoutManager) throw std::runtime_error("The layout manager is gone.");
    const auto layer = profile->activeLayer();
    const auto& workAreas = layer->workAreas();
    const std::int64_t preferred = workAreas.contains(layer->selectedWorkAreaID()) ? layer->selectedWorkAreaID() : layer->primaryWorkAreaID();
    if (!workAreas.contains(preferred)) return "No focusable window found in WorkArea " + std::to_string(preferred) + ".";
    const WorkspaceFocusExecutionResult result =
        executor_->focusActive(preferred, profile, transactionID, WindowFocusRestoration::desktopVisit, owner, *layoutManager);
    if (result.emptyWorkAreaSelected && logicalFocus_) {
        const LogicalWorkAreaFocus focus = focusEmptyWorkAreaLogically(*logicalFocus_, *profile, preferred, layoutManager->collaborators());
        // The window manager's own pick on arrival, told before the panel
        // is up, is no choice of the user's either.
        if (keyboardHold_) keyboardHold_->take(focus);
    }
    return result.message;
}

}  // namespace corvane
