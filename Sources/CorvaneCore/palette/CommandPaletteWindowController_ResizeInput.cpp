// Resize mode's input besides the keyboard tap: menus opening end the mode,
// clicks on the guide's Done and Cancel are answered even when another
// window saw them first, Shift switches the handles to contracting, and
// dragging a divider moves its edge, coalesced to the newest point while a
// step is running.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include "CorvaneCore/palette/ResizeModeGeometry.hpp"

namespace corvane {

namespace {

// Input monitoring goes up as one set when resize mode begins and comes down when its presentation
// ends. The callbacks hold the controller weakly and turn events into calls on the open session:
// commit, cancel, a change of adjustment or a resize step. Those calls check that a session is
// open, so an event arriving after the end has nothing to act on. Drags also need the frame last
// drawn by the overlays.
constexpr std::uint64_t kResizeGlobalMonitorMask = eventMaskBit(InputEventType::leftMouseDown) | eventMaskBit(InputEventType::flagsChanged);

}  // namespace

// The keyboard tap alone decides the result, and false makes beginResize cancel the session. The
// menu observer, global monitor and local click filter are added where their services exist. A
// repeat call returns true without registering anything twice.
bool CommandPaletteWindowController::installResizeInputMonitoringIfNeeded() {
    if (resizeInputMonitoringInstalled_) return true;
    // A tap still being made is accepted: it is enabled when it exists.
    if (!resizeKeyboardEventTap_ || resizeKeyboardEventTap_->availability() == ResizeModeKeyboardEventTapDriver::Availability::unavailable) return false;
    resizeInputMonitoringInstalled_ = true;
    resizeKeyboardEventTap_->setWanted(true);

    const std::weak_ptr<CommandPaletteWindowController> weak = weak_from_this();
    if (resize_.notifications) {
        resizeMenuObservers_.push_back(
            resize_.notifications->addObserver(std::string(default_notification::kMenuDidBeginTracking), [weak](const Notification&) {
                if (const auto controller = weak.lock()) controller->cancelActiveResizeSession();
            }));
    }
    if (collaborators_.input) {
        resizeGlobalMonitor_ = collaborators_.input->addGlobalMonitor(kResizeGlobalMonitorMask, [weak](const InputEvent& event) {
            const auto controller = weak.lock();
            if (!controller) return;
            if (event.type == InputEventType::flagsChanged) return controller->updateResizeModifierState(event.modifierFlags);
            if (!controller->collaborators_.mouseLocation) return;
            // The click is placed by the current mouse location, not by the event; with no
            // location it is ignored.
            if (const auto location = controller->collaborators_.mouseLocation()) controller->handleResizeClick(*location);
        });
    }
    if (resize_.windows.installLocalMouseDownFilter) {
        resize_.windows.installLocalMouseDownFilter([weak](const Point& point) {
            const auto controller = weak.lock();
            return controller && controller->handleResizeClick(point);
        });
        resizeLocalMouseMonitor_ = true;
    }
    return true;
}

// The tap object stays and is told that it is no longer wanted, so the next session can turn it on
// again. The other registrations are dropped, and clearing the flag lets them be installed anew.
void CommandPaletteWindowController::removeResizeInputMonitoring() {
    for (const auto& token : resizeMenuObservers_) {
        if (resize_.notifications) resize_.notifications->removeObserver(token);
    }
    resizeMenuObservers_.clear();
    if (resizeKeyboardEventTap_) resizeKeyboardEventTap_->setWanted(false);
    resizeInputMonitoringInstalled_ = false;
    if (resizeGlobalMonitor_ && collaborators_.input) collaborators_.input->removeMonitor(*resizeGlobalMonitor_);
    resizeGlobalMonitor_.reset();
    if (resizeLocalMouseMonitor_ && resize_.windows.removeLocalMouseDownFilter) resize_.windows.removeLocalMouseDownFilter();
    resizeLocalMouseMonitor_ = false;
}

// True means Done or Cancel was hit, even if the commit itself still waits for a running step. A
// click elsewhere on the guide gives false.
bool CommandPaletteWindowController::handleResizeClick(const Point& point) {
    if (!isResizeSessionOpen() || !resizeGuidePanel_) return false;
    const Rect guide = resizeGuidePanel_->frame();
    if (!guide.contains(point)) return false;
    // The button test works in the guide's own coordinates: a click at (340, 215) on a guide whose
    // minimum corner is (300, 200) becomes (40, 15).
    switch (ResizeModeGuideContent::confirmButtonAt({point.x - guide.minX(), point.y - guide.minY()})) {
        case ResizeModeGuideContent::ConfirmButton::done:
            commitResize();
            return true;
        case ResizeModeGuideContent::ConfirmButton::cancel:
            cancelActiveResizeSession();
            return true;
        case ResizeModeGuideContent::ConfirmButton::none:
            break;
    }
    return false;
}

void CommandPaletteWindowController::updateResizeModifierState(std::uint64_t modifierFlags) {
    if (!isResizeSessionOpen()) return;
    const bool contracting = (modifierFlags & modifier_flag::kShift) != 0;
    resizeAdjustment_ = contracting ? WorkAreaResizeAdjustment::contract : WorkAreaResizeAdjustment::expand;
    for (const auto& [direction, handle] : resizeHandlePanels_) {
        const bool wasContracting = handle->isContracting();
        handle->setContracting(contracting, wasContracting != contracting);
    }
    // Handles of edges that cannot move in the new mode go, the others come back.
    if (resizeWorkAreaFrame_) updateResizeHandlePanels(*resizeWorkAreaFrame_, resizeAvailableAdjustments_, false);
}

void CommandPaletteWindowController::dragResizeEdge(WorkAreaFocusDirection direction, const Point& point) {
    if (!isResizeSessionOpen() || !resizeWorkAreaFrame_) return;
    if (resizeUpdateInFlight_) {
        // Each new point replaces the parked one: of 500, 510 and 530 arriving during one step,
        // 530 alone is used when finishResizeUpdate calls back here.
        pendingResizeDrag_ = std::make_pair(direction, point);
        return;
    }
    // Measured from the frame as drawn now, so a parked point is compared with the outline the
    // finished step left behind.
    if (const auto drag = ResizeModeGeometry::dragStep(direction, point, *resizeWorkAreaFrame_, resizeReferenceFrame_)) {
        updateResize(direction, drag->adjustment, drag->step);
    }
}

}  // namespace corvane
