/*
 * Turns pointer events on the stack bar, and the drag session they can start, into hover, click,
 * reorder and move callbacks. mouseDown records the point and the context under it. mouseDragged
 * first tries a reorder within the bar and, where that yields nothing, issues a token and puts up
 * drop targets. The bar and target handlers then accept drags that carry this token and work from
 * targetContext_, a copy that outlives the press, until dragSessionEnded clears it all. A delayed
 * tooltip runs alongside and is hidden by a press, an exit or the end of the session.
 */
#include "CorvaneCore/overlays/StackHUDInteraction.hpp"

#include <algorithm>
#include <cmath>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace geo = overlay_geometry;

namespace {

constexpr double kTooltipGap = 9;
constexpr double kTooltipMargin = 4;

double interactionDistance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Places the tooltip on the side of the control that faces away from the bar's edge. For a bottom
// bar, a control spanning x 100 to 120 with its top at y 30 and a width of 80 give the origin {70,
// 39}.
Rect stackHUDTooltipFrame(const Rect& control, double width, StackBarPosition position, const Rect& visibleFrame) {
    const double height = StackHUDInteraction::kTooltipHeight;
    const Point mid = geo::midPoint(control);
    Point origin;
    switch (position) {
        case StackBarPosition::bottom: origin = {mid.x - width / 2, control.maxY() + kTooltipGap}; break;
        case StackBarPosition::top: origin = {mid.x - width / 2, control.minY() - height - kTooltipGap}; break;
        case StackBarPosition::left: origin = {control.maxX() + kTooltipGap, mid.y - height / 2}; break;
        case StackBarPosition::right: origin = {control.minX() - width - kTooltipGap, mid.y - height / 2}; break;
    }
    // Keeps the tooltip 4 inside the visible frame: a wanted x of -30 becomes 4 when the frame
    // starts at 0. The outer max wins if the tooltip does not fit, so it then runs over the far
    // edge.
    origin.x = std::max(visibleFrame.minX() + kTooltipMargin, std::min(origin.x, visibleFrame.maxX() - width - kTooltipMargin));
    origin.y = std::max(visibleFrame.minY() + kTooltipMargin, std::min(origin.y, visibleFrame.maxY() - height - kTooltipMargin));
    return Rect(origin, Size{width, height});
}

// self_ holds a pointer to this object and shares its lifetime. Delayed blocks take a weak
// reference to it and so notice when the object is gone, without the object itself being owned by
// a shared_ptr.
StackHUDInteraction::StackHUDInteraction(const AppLog& log, std::shared_ptr<DispatchQueue> mainQueue, std::function<std::string()> makeToken)
    : log_(log), mainQueue_(std::move(mainQueue)), makeToken_(std::move(makeToken)), self_(std::make_shared<StackHUDInteraction*>(this)) {}

StackHUDInteraction::~StackHUDInteraction() {
    if (tooltipTask_) tooltipTask_->cancel();
}

void StackHUDInteraction::trace(std::string_view event, const std::string& key, const std::string& value) const {
    log_.trace(event, std::nullopt, {{key, value}}, log_.desktop());
}

void StackHUDInteraction::mouseEntered(Point global) {
    if (callbacks.onHover) callbacks.onHover(true);
    updateTooltip(global, true);
}

void StackHUDInteraction::mouseMoved(Point global) {
    if (callbacks.onPointerActivity) callbacks.onPointerActivity();
    updateTooltip(global, true);
}

void StackHUDInteraction::mouseExited(Point, bool panelContainsPointer) {
    hideTooltip();
    // Leaving into a child of the panel (the tooltip) is no exit.
    if (!panelContainsPointer && callbacks.onHover) callbacks.onHover(false);
}

// Until setDestinations has been called, the context keeps the destinations it came with.
// Afterwards the list is rebuilt from the cache, even from an empty one, so repeated calls give
// the same result.
void StackHUDInteraction::filterForPress(StackHUDDragContext& context) const {
    if (!cachedDestinations_) return;
    context.destinations.clear();
    for (const auto& workArea : *cachedDestinations_) {
        // Both id and frame must match to drop the source; an entry with the same id but another
        // frame remains a destination.
        if (workArea.id == context.sourceWorkAreaID && workArea.frame == context.sourceFrame) continue;
        context.destinations.push_back(workArea);
    }
}

void StackHUDInteraction::mouseDown(Point global, bool hasWindow) {
    if (callbacks.onPointerActivity) callbacks.onPointerActivity();
    hideTooltip();
    if (!hasWindow) return;
    pressedPoint_ = global;
    // Taken at the press, so a later drag refers to the stack that was under the pointer then,
    // even if the bar shows another one by now.
    pressedContext_ = callbacks.dragContext ? callbacks.dragContext(global) : std::nullopt;
    if (pressedContext_) filterForPress(*pressedContext_);
    hasDragged_ = false;
}

// Returns a token once, on the event that should start a drag session. Empty results mean no
// session: the pointer has not moved far enough, a reorder is being previewed in the bar, or a
// session already exists.
std::optional<std::string> StackHUDInteraction::mouseDragged(Point global, bool hasWindow) {
    if (dragToken_ || !pressedPoint_ || !hasWindow) return std::nullopt;
    if (!hasDragged_) {
        // Applies only until the first real movement; once hasDragged_ is set, moving back near
        // the press point does not make it a click again.
        if (interactionDistance(global, *pressedPoint_) < kDragThreshold) return std::nullopt;
        if (callbacks.onDragStateChanged) callbacks.onDragStateChanged(true);
    }
    hasDragged_ = true;
    if (!pressedContext_) {
        // A press beside the chips drags nothing.
        if (callbacks.onDragStateChanged) callbacks.onDragStateChanged(false);
        return std::nullopt;
    }
    if (callbacks.onReorderPreview && callbacks.onReorderPreview(global, pressedContext_)) return std::nullopt;
    // The pointer has left the places where a reorder is possible, so the marker of the last
    // preview is removed before the session starts.
    if (callbacks.onReorderPreview) callbacks.onReorderPreview(std::nullopt, std::nullopt);
    if (pressedContext_->expectedOrder.empty() && pressedContext_->destinations.empty()) return std::nullopt;
    dragToken_ = makeToken_();
    // Copied because mouseUp clears pressedContext_, while the drop targets still need the source
    // and the item. It has to be set before showDropTargets, which does nothing without it.
    targetContext_ = pressedContext_;
    if (callbacks.onDragStateChanged) callbacks.onDragStateChanged(true);
    showDropTargets();
    return dragToken_;
}

// Settles a press that started no session: a reorder if it was dragged, a click if it stayed
// within the threshold. With a token it only forgets the press and leaves the rest to
// dragSessionEnded.
void StackHUDInteraction::mouseUp(Point global, bool hasWindow, bool panelContainsRelease) {
    if (pressedPoint_ && hasWindow) {
        if (hasDragged_ && !dragToken_) {
            if (callbacks.onReorderPreview) {
                // The preview is computed anew at the release point, so the reorder follows that
                // position and not the last movement.
                if (const auto request = callbacks.onReorderPreview(global, pressedContext_); request && callbacks.onReorder) callbacks.onReorder(*request);
                callbacks.onReorderPreview(std::nullopt, std::nullopt);
            }
            if (callbacks.onDragStateChanged) callbacks.onDragStateChanged(false);
            if (callbacks.onHover) callbacks.onHover(panelContainsRelease);
        } else if (!hasDragged_ && interactionDistance(global, *pressedPoint_) < kDragThreshold && callbacks.onClick) {
            // The press location, not the release's.
            callbacks.onClick(*pressedPoint_);
        }
    }
    pressedPoint_.reset();
    pressedContext_.reset();
}

// Ties a drag to the session that mouseDragged started last. Once cancelDragTargets has cleared
// the token, late events of that session are refused.
bool StackHUDInteraction::ownsDrag(const DragInfo& info) const { return info.sourceIsThisView && dragToken_ && info.token == dragToken_; }

// Asking for the request also updates the preview, so barDragUpdated moves the marker as a side
// effect of its answer.
std::optional<StackHUDReorderRequest> StackHUDInteraction::barRequest(const DragInfo& info) {
    if (!ownsDrag(info) || !targetContext_ || !callbacks.onReorderPreview) return std::nullopt;
    return callbacks.onReorderPreview(info.location, targetContext_);
}

bool StackHUDInteraction::barDragUpdated(const DragInfo& info) { return barRequest(info).has_value(); }

void StackHUDInteraction::barDragExited() {
    if (callbacks.onReorderPreview) callbacks.onReorderPreview(std::nullopt, std::nullopt);
}

bool StackHUDInteraction::barPerformDrop(const DragInfo& info) {
    const auto request = barRequest(info);
    if (!request || !callbacks.onReorder) return false;
    callbacks.onReorder(*request);
    // onReorderPreview needs no check here, because barRequest returns a request only if it is
    // set.
    callbacks.onReorderPreview(std::nullopt, std::nullopt);
    return true;
}

// The answer does not depend on the target itself, only on the session and on whether the pointer
// lies over a frame that was excluded when the press was recorded.
bool StackHUDInteraction::acceptsDrop(const DropTarget&, const DragInfo& info) const {
    if (!ownsDrag(info) || !info.hasDestinationWindow || !targetContext_) return false;
    return std::ranges::none_of(targetContext_->excludedFrames, [&](const Rect& frame) { return frame.contains(info.location); });
}

// Goes through targetDragUpdated so that the highlight is set as well; only the entry is traced,
// not each movement.
bool StackHUDInteraction::targetDragEntered(std::size_t target, const DragInfo& info) {
    const bool accepted = targetDragUpdated(target, info);
    trace("stack-hud.drag.entered", "accepted", accepted ? "true" : "false");
    return accepted;
}

bool StackHUDInteraction::targetDragUpdated(std::size_t target, const DragInfo& info) {
    // The index may come from an earlier list, since setDestinations can replace the targets and
    // cancelDragTargets can empty them during a session.
    if (target >= dropTargets_.size()) return false;
    dropTargets_[target].isTargeted = acceptsDrop(dropTargets_[target], info);
    return dropTargets_[target].isTargeted;
}

void StackHUDInteraction::targetDragExited(std::size_t target) {
    if (target < dropTargets_.size()) dropTargets_[target].isTargeted = false;
}

bool StackHUDInteraction::targetPrepareDrop(std::size_t target, const DragInfo& info) {
    const bool accepted = target < dropTargets_.size() && acceptsDrop(dropTargets_[target], info);
    trace("stack-hud.drag.prepared", "accepted", accepted ? "true" : "false");
    return accepted;
}

bool StackHUDInteraction::targetPerformDrop(std::size_t target, const DragInfo& info) {
    // Tested again at the drop, because the pointer may have moved over an excluded frame since.
    // It also guarantees that targetContext_ is set for the request below.
    if (target >= dropTargets_.size() || !acceptsDrop(dropTargets_[target], info)) return false;
    // Refers into dropTargets_, so it must not be used after onMove: a callback that leads to
    // setDestinations replaces that vector.
    const OverlayRenderWorkArea& destination = dropTargets_[target].workArea;
    bool accepted = false;
    if (callbacks.onMove) {
        accepted = callbacks.onMove(StackHUDMoveRequest{.item = targetContext_->item,
                                                        .sourceWorkAreaID = targetContext_->sourceWorkAreaID,
                                                        .sourceFrame = targetContext_->sourceFrame,
                                                        .destinationWorkAreaID = destination.id,
                                                        .destinationFrame = destination.frame});
    }
    trace("stack-hud.drag.dropped", "accepted", accepted ? "true" : "false");
    return accepted;
}

// The operation is only traced. The targets are cleared whatever it was, so a cancelled session
// ends in the same state as a completed drop.
void StackHUDInteraction::dragSessionEnded(int operation, Point, bool panelContainsEnd) {
    trace("stack-hud.drag.ended", "operation", std::to_string(operation));
    cancelDragTargets();
    pressedPoint_.reset();
    pressedContext_.reset();
    if (callbacks.onHover) callbacks.onHover(panelContainsEnd);
    if (callbacks.onDragStateChanged) callbacks.onDragStateChanged(false);
}

void StackHUDInteraction::cancelDragTargets() {
    if (callbacks.onReorderPreview) callbacks.onReorderPreview(std::nullopt, std::nullopt);
    hideTooltip();
    dragToken_.reset();
    targetContext_.reset();
    // Reports a change only if targets were up. The list is emptied before the callback, so a
    // listener that reads it sees no targets.
    if (dropTargets_.empty()) return;
    dropTargets_.clear();
    if (callbacks.onDropTargetsChanged) callbacks.onDropTargetsChanged();
}

// Updates both contexts, since a press that has not become a session and a running session each
// hold their own list of destinations.
void StackHUDInteraction::setDestinations(std::vector<OverlayRenderWorkArea> destinations) {
    cachedDestinations_ = std::move(destinations);
    if (pressedContext_) filterForPress(*pressedContext_);
    if (targetContext_) filterForPress(*targetContext_);
    // Destinations that arrive after the session began still get their targets.
    if (dragToken_) showDropTargets();
}

void StackHUDInteraction::showDropTargets() {
    if (!targetContext_) return;
    std::vector<DropTarget> targets;
    for (const auto& workArea : targetContext_->destinations) {
        // Matched by frame and not by index, so a target under the pointer keeps its highlight
        // when the list is rebuilt in another order or length.
        const auto kept = std::ranges::find_if(dropTargets_, [&](const DropTarget& target) { return target.workArea.frame == workArea.frame; });
        // An area with id 7 and display number 2 is labelled WorkArea 2; without a display number
        // the label falls back to 7.
        const std::int64_t number = workArea.displayNumber.value_or(workArea.id);
        targets.push_back({workArea, "Move " + targetContext_->item.appName + " to WorkArea " + std::to_string(number),
                           kept != dropTargets_.end() && kept->isTargeted});
    }
    dropTargets_ = std::move(targets);
    if (callbacks.onDropTargetsChanged) callbacks.onDropTargetsChanged();
}

void StackHUDInteraction::configureResizeTooltip(std::optional<Rect> control, const std::string& text, StackBarPosition position) {
    // Repeating the same values must not hide a visible tooltip or restart its delay. After a real
    // change it stays hidden until the pointer is reported over the control again.
    if (control == tooltipRect_ && text == tooltipText_ && position == tooltipPosition_) return;
    hideTooltip();
    tooltipRect_ = control;
    tooltipText_ = text;
    tooltipPosition_ = position;
}

void StackHUDInteraction::updateTooltip(Point global, bool windowVisible) {
    if (!windowVisible || !tooltipRect_ || !tooltipRect_->contains(global)) {
        hideTooltip();
        return;
    }
    // One delay runs per visit to the control: further movement inside it neither restarts the
    // timer nor shows the tooltip again.
    if (tooltipIsHovered_) return;
    tooltipIsHovered_ = true;
    tooltipTask_ = mainQueue_->asyncAfter(kTooltipDelay, [weak = std::weak_ptr(self_)] {
        const auto self = weak.lock();
        // The pointer may have left, or the control may have been removed, while the delay ran.
        if (!self || !(*self)->tooltipIsHovered_ || !(*self)->tooltipRect_) return;
        (*self)->tooltipShown_ = true;
        if ((*self)->callbacks.onTooltipShownChanged) (*self)->callbacks.onTooltipShownChanged(true);
    });
}

// Resets the hover flag even if nothing was visible yet, so a tooltip still waiting for its delay
// does not appear. The callback runs only if it was shown, which makes repeated calls harmless for
// listeners.
void StackHUDInteraction::hideTooltip() {
    if (tooltipTask_) tooltipTask_->cancel();
    tooltipTask_.reset();
    tooltipIsHovered_ = false;
    if (!tooltipShown_) return;
    tooltipShown_ = false;
    if (callbacks.onTooltipShownChanged) callbacks.onTooltipShownChanged(false);
}

}  // namespace corvane
