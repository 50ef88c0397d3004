#include "CorvaneCore/system/AccessibilityWindowController.hpp"

// Raising the windows that must stay directly behind a focused window, in
// their order, and then the window itself.

namespace corvane {

AXError AccessibilityWindowController::raise(const ManagedWindow& window) {
    if (focusParameters_.windowRaiser) return focusParameters_.windowRaiser(window);
    return accessibility().performAction(window.element(), ax_action::kRaise);
}

FrontWindowRaiseResult AccessibilityWindowController::restoreFrontWindowZOrder(const ManagedWindow& focusedWindow,
                                                                              const std::vector<std::shared_ptr<ManagedWindow>>& preservingFrontWindows,
                                                                              FocusTransitionID transactionID) {
    // Every raise is made once, even after a failure: a window left out
    // would end up behind the others for good.
    std::optional<AXError> firstFailure;
    for (const auto& window : preservingFrontWindows) {
        const AXError result = raise(*window);
        traceFocus("ax.raise.preserved-front", transactionID,
                   {{"result", name(result)}, {"targetPID", std::to_string(window->pid())}, {"trackingID", window->trackingID().uuidString()}});
        if (result != AXError::success && !firstFailure) firstFailure = result;
    }
    const AXError target = raise(focusedWindow);
    traceFocus("ax.raise.target", transactionID,
               {{"result", name(target)}, {"targetPID", std::to_string(focusedWindow.pid())}, {"trackingID", focusedWindow.trackingID().uuidString()}});
    const AXError combined = target != AXError::success ? target : firstFailure.value_or(AXError::success);
    return {combined, target};
}

}  // namespace corvane
