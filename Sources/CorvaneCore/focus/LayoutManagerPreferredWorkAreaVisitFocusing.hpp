#pragma once

// The last step of a Desktop visit that adopted no outside focus, over the
// layout manager: the visited Desktop's selected WorkArea (else its primary
// one) is focused through the focus executor; a focus command of the user's
// that the visit took over from before it committed wins over both, and
// its window is focused instead; when its window is on the Desktop left,
// it becomes that Desktop's saved front. When that WorkArea is empty
// it becomes the logical WorkArea focus, so that its panel takes the
// keyboard the window manager left with nobody, or gave on its own to
// another WorkArea's window: the panel's keyboard hold is taken at once.

#include <memory>
#include <string>

#include "CorvaneCore/commands/PreferredWorkAreaVisitFocusing.hpp"

namespace corvane {

class EmptyWorkAreaPanelKeyboardHold;
class LayoutModelAccess;
class LogicalWorkAreaFocusStore;
class WorkspaceFocusExecutor;

class LayoutManagerPreferredWorkAreaVisitFocusing final : public PreferredWorkAreaVisitFocusing {
public:
    // The layout manager holds the explicit model that holds this: weak.
    LayoutManagerPreferredWorkAreaVisitFocusing(std::weak_ptr<LayoutModelAccess> layoutManager, std::shared_ptr<WorkspaceFocusExecutor> executor,
                                                std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus,
                                                std::shared_ptr<EmptyWorkAreaPanelKeyboardHold> keyboardHold = nullptr)
        : layoutManager_(std::move(layoutManager)),
          executor_(std::move(executor)),
          logicalFocus_(std::move(logicalFocus)),
          keyboardHold_(std::move(keyboardHold)) {}

    std::string focusPreferredWorkAreaOnVisit(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                              const FocusTransitionOwnerMode& owner) override;
    void keepFocusCommandChoiceOnItsDesktop(const DesktopProfile& visited, FocusTransitionID transactionID) override;

private:
    std::weak_ptr<LayoutModelAccess> layoutManager_;
    std::shared_ptr<WorkspaceFocusExecutor> executor_;
    std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus_;
    // Absent where the window manager never moves the keyboard on its own.
    std::shared_ptr<EmptyWorkAreaPanelKeyboardHold> keyboardHold_;
};

}  // namespace corvane
