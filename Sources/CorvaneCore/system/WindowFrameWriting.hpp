#pragma once

// What the frame-effect boundary needs of the Accessibility window
// controller: the focus-path move, the window-rule decision and the frame
// mover.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/WindowFrameMover.hpp"
#include "CorvaneCore/system/WindowRulePolicy.hpp"
#include "CorvanePlatform/Geometry.hpp"

#include <memory>

namespace corvane {

class WindowFrameWriting {
public:
    virtual ~WindowFrameWriting() = default;

    // A frame write that belongs to focus transition `transactionID`. It runs
    // synchronously on the focus-transition queue, refuses a transition that
    // is no longer current (DesktopProfileError focusTransitionSuperseded) and
    // a window the rules keep out (WindowRuleError excluded), then moves the
    // window with the frame mover. Never call it from the focus-transition queue.
    virtual void move(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, FocusTransitionID transactionID) = 0;
    virtual WindowRulePolicy::Decision ruleDecision(const ManagedWindow& window) = 0;
    virtual WindowFrameMover& frameMover() = 0;
};

}  // namespace corvane
