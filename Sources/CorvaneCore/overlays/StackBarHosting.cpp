/*
 * Keeps the wanted state in desired_ and the drawn one in shown_, and routes changes through
 * setState, setCompact and relayout. relayout computes layout_ from the drawn state, appearance,
 * screen frame and flags and publishes the interaction region, so a setter stores its value first
 * and lays out afterwards. Hover, drag and edit flags decide whether the expansion, collapse and
 * idle timers run. Hit tests read layout_, which is local to the screen frame, while pointer
 * positions, cut-outs and published rectangles are global. Reorders and moves are checked against
 * desired_ again, as the stack may change during a drag.
 */
#include "CorvaneCore/overlays/StackBarHosting.hpp"

#include <algorithm>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace geo = overlay_geometry;

namespace {

// How far around the integrated bar the pointer still counts as on it.
constexpr double kIntegratedHoverSlack = 10;

// The order matters: previewReorder compares the whole list, so the same items in another order
// count as a changed stack.
std::vector<Uuid> stackBarTrackingIDs(const std::vector<StackHUDItem>& items) {
    std::vector<Uuid> ids;
    for (const auto& item : items) ids.push_back(item.trackingID);
    return ids;
}

}  // namespace

// The early return avoids dividing by an area of zero. As overlaps are summed, two identical
// frames that each cover 30% of the rectangle give 0.6, which already passes the limit of one half
// below.
double coveredFraction(const Rect& rect, const std::vector<Rect>& frames) {
    if (geo::isEmpty(rect)) return 0;
    double covered = 0;
    for (const Rect& frame : frames) covered += geo::area(geo::intersection(frame, rect));
    return covered / geo::area(rect);
}

// For an expanded 300 by 40 region (12000), a frame hiding 160 by 40 of it (6400) gives 0.53 and
// true; one hiding 150 by 40 gives exactly 0.5 and false.
bool stackBarRegionIsSubstantiallyCovered(const Rect& rect, const std::vector<Rect>& frames, bool compact) {
    return !compact && coveredFraction(rect, frames) > 0.5;
}

// With the origin at the bottom left, outward is negative y at the bottom edge and negative x at
// the left one. A bottom bar 40 high slides by {0, -40}, a right bar 60 wide by {60, 0}.
Point stackHUDTraySlideOffset(StackBarPosition position, const Rect& interactionRect) {
    switch (position) {
        case StackBarPosition::bottom: return {0, -interactionRect.height()};
        case StackBarPosition::top: return {0, interactionRect.height()};
        case StackBarPosition::left: return {-interactionRect.width(), 0};
        case StackBarPosition::right: return {interactionRect.width(), 0};
    }
    return {0, 0};
}

// defaultFader_ has to be copied before the parameter is moved into fader_. Members are
// initialized in declaration order, so defaultFader_ must stay declared ahead of fader_, or the
// fallback would come from a moved-from function. setState calls fader_ unchecked, so the fader
// given here must not be empty.
StackBarHosting::StackBarHosting(std::shared_ptr<DispatchQueue> mainQueue, Fader fader,
                                 std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences)
    : mainQueue_(std::move(mainQueue)), defaultFader_(fader), fader_(std::move(fader)), displayPreferences_(std::move(displayPreferences)) {}

void StackBarHosting::setFader(Fader fader) { fader_ = fader ? std::move(fader) : defaultFader_; }

bool StackBarHosting::reducesMotion() const { return overlayReducesMotion(displayPreferences_); }

// The size sets the layout's local bounds and the origin enters each conversion to global, so even
// a pure move of the screen needs a new publication.
void StackBarHosting::setScreenFrame(const Rect& screenFrame) {
    screenFrame_ = screenFrame;
    relayout();
}

// Cut-outs are no input of the layout, so only the region is published again, from the existing
// layout_. Before the first publication there is nothing to refresh; the next relayout uses the
// new frames.
void StackBarHosting::setCutoutFrames(std::vector<Rect> cutoutFrames) {
    cutoutFrames_ = std::move(cutoutFrames);
    if (lastPublishedRegionCutoutFrames_ && *lastPublishedRegionCutoutFrames_ != cutoutFrames_) {
        publishRegion(geo::isEmpty(layout_.interactionRect) ? std::nullopt : std::optional(layout_.interactionRect));
    }
}

void StackBarHosting::setAppearance(const AppearanceSettings& appearance) {
    const bool styleChanged = appearance.stackBarStyle != appearance_.stackBarStyle;
    appearance_ = appearance;
    relayout();
    if (!styleChanged) return;
    // Hover timing depends on the style, so timers pending under the old one are dropped. Clearing
    // isHovering_ makes the next setHovered(true) count as a change and start over under the new
    // style.
    cancel(expansion_);
    cancel(collapse_);
    cancelHoverIdle();
    isHovering_ = false;
    setCompact(!(isResizing_ || isDragging_));
}

void StackBarHosting::setResizing(bool resizing) {
    if (resizing == isResizing_) return;
    isResizing_ = resizing;
    // Needed even if the bar is already expanded: setCompact returns early then, yet isResizing_
    // is an input of the layout.
    relayout();
    if (resizing) {
        cancel(collapse_);
        expand();
    } else {
        scheduleCollapse(kRevealCollapseDelay);
    }
}

void StackBarHosting::updateStackBar(const std::optional<StackHUDState>& state, bool animated, bool reveals) {
    if (state) {
        if (reveals) {
            expand();
            // This may run before setState stores the state, because the collapse looks at
            // desired_ only when it fires.
            scheduleCollapse(kRevealCollapseDelay);
        } else if (!desired_) {
            // A newly appearing bar is compact unless the layout is being edited.
            setCompact(!isResizing_);
        }
    } else {
        cancel(expansion_);
        cancel(collapse_);
        cancelHoverIdle();
        isHovering_ = false;
        relayout();
        // desired_ still holds the old state here, so the relayout above may have published its
        // region. This call withdraws it at once instead of leaving it up during the fade.
        if (callbacks.onRegionChanged) callbacks.onRegionChanged(std::nullopt);
    }
    setState(state, animated);
}

// Fades in only when a bar appears; replacing one stack by another sets opacity 1 with duration 0.
// Asking again for the wanted state returns early, so it does not restart a running fade.
void StackBarHosting::setState(const std::optional<StackHUDState>& state, bool requestsAnimation) {
    if (state == desired_) return;
    const bool animated = requestsAnimation && !reducesMotion();
    const bool wasPresent = desired_.has_value();
    desired_ = state;
    // Raised for unanimated changes too. A fade-out started as generation 5 finds 6 once a new
    // state has arrived, and its completion then leaves shown_ alone.
    const std::int64_t generation = ++animationGeneration_;
    if (!animated || state) {
        shown_ = state;
        relayout();
        fader_(state ? 1.0 : 0.0, animated && !wasPresent ? kFadeInDuration : 0.0, [] {});
        return;
    }
    // The old state stays drawn while it fades; a newer state wins over the completion.
    fader_(0.0, kFadeOutDuration, [weak = weak_from_this(), generation] {
        const auto self = weak.lock();
        if (!self || self->animationGeneration_ != generation) return;
        self->shown_.reset();
        self->relayout();
    });
}

void StackBarHosting::setCompact(bool compact) {
    if (compact == isCompact_) return;
    // Closing slides a picture of the bar as it was expanded.
    std::optional<StackHUDLayout> expanded;
    // Copied before relayout overwrites layout_ with the compact form. Opening needs no copy,
    // since it slides the layout that relayout has just computed.
    if (compact && traySlider_) expanded = layout_;
    isCompact_ = compact;
    relayout();
    if (compact) {
        if (expanded) slideTray(StackHUDTraySlide::Kind::closing, *expanded);
    } else {
        slideTray(StackHUDTraySlide::Kind::opening, layout_);
    }
}

// setCompact has applied the new form before calling this, so an early return loses only the
// movement.
void StackBarHosting::slideTray(StackHUDTraySlide::Kind kind, const StackHUDLayout& expanded) {
    if (!traySlider_ || reducesMotion() || expanded.isCompact || geo::isEmpty(expanded.interactionRect)) return;
    traySlider_({.kind = kind,
                 .layout = expanded,
                 .offset = stackHUDTraySlideOffset(expanded.position, expanded.interactionRect),
                 .animation = overlay_animation::kStackBarTraySlide});
}

void StackBarHosting::relayout() {
    layout_ = layoutStackHUD({.bounds = Rect(0, 0, screenFrame_.width(), screenFrame_.height()),
                              .screenFrame = screenFrame_,
                              .state = shown_,
                              .appearance = appearance_,
                              .isCompact = isCompact_,
                              .isResizing = isResizing_});
    // There is no comparison with the previous region, so onRegionChanged has to cope with the
    // same value several times in a row.
    publishRegion(geo::isEmpty(layout_.interactionRect) ? std::nullopt : std::optional(layout_.interactionRect));
}

void StackBarHosting::publishRegion(std::optional<Rect> local) {
    // Recorded even if no callback is set or the region ends up withdrawn, so that setCutoutFrames
    // compares with the frames this decision was based on.
    lastPublishedRegionCutoutFrames_ = cutoutFrames_;
    std::optional<Rect> global;
    if (local) global = geo::global(*local, screenFrame_);
    const bool covered = global && stackBarRegionIsSubstantiallyCovered(*global, cutoutFrames_, isCompact_);
    if (!callbacks.onRegionChanged) return;
    // A missing desired_ withdraws the region although layout_ may still describe the bar that is
    // fading out.
    callbacks.onRegionChanged(!desired_ || covered ? std::nullopt : global);
}

// The host must be owned by a shared_ptr: otherwise weak_from_this() is empty and the work never
// runs.
std::shared_ptr<WorkHandle> StackBarHosting::after(double delay, std::function<void(StackBarHosting&)> work) {
    return mainQueue_->asyncAfter(delay, [weak = weak_from_this(), work = std::move(work)] {
        if (const auto self = weak.lock()) work(*self);
    });
}

void StackBarHosting::cancel(Timer& timer) {
    if (timer.handle) timer.handle->cancel();
    timer.handle.reset();
    // Disarms a block that the queue has already begun to deliver, for which cancelling the handle
    // may come too late.
    ++timer.generation;
}

// Ends the idle state but leaves the bar in its current form; a caller that wants it open has to
// expand it.
void StackBarHosting::cancelHoverIdle() {
    if (hoverIdle_) hoverIdle_->cancel();
    hoverIdle_.reset();
    isIdleCollapsed_ = false;
}

void StackBarHosting::scheduleCollapse(double delay) {
    // Comes before the checks, so a refused request also removes an earlier collapse. Callers must
    // store their flag first: setHovered(false) gets its collapse only because isHovering_ is
    // already false.
    cancel(collapse_);
    // Never while the pointer rests on the bar, a drag runs or the layout is edited.
    if (isResizing_ || isHovering_ || isDragging_) return;
    const std::uint64_t generation = ++collapse_.generation;
    collapse_.handle = after(delay, [generation](StackBarHosting& self) {
        if (self.collapse_.generation != generation) return;
        self.collapse_.handle.reset();
        if (self.desired_) self.setCompact(!self.isResizing_);
    });
}

// Uses the current generation without raising it, so expansion_ has to be cancelled beforehand, as
// setHovered does. Leaving within the 0.12 seconds raises it and the bar stays closed.
void StackBarHosting::scheduleExpansion() {
    const std::uint64_t generation = expansion_.generation;
    expansion_.handle = after(kIntegratedExpansionDelay, [generation](StackBarHosting& self) {
        if (self.expansion_.generation != generation || !self.isHovering_ || !self.desired_) return;
        self.expansion_.handle.reset();
        self.expand();
    });
}

// Has no generation and relies on the cancelled handle and on the flags read when it fires.
void StackBarHosting::scheduleHoverIdle() {
    if (hoverIdle_) hoverIdle_->cancel();
    hoverIdle_ = after(hoverIdleTimeout, [](StackBarHosting& self) {
        self.hoverIdle_.reset();
        if (!self.isHovering_ || self.isResizing_ || self.isDragging_ || !self.desired_) return;
        self.cancel(self.expansion_);
        // isHovering_ stays true because the pointer has not left. This flag is what lets
        // notePointerActivity open the bar again on the next movement.
        self.isIdleCollapsed_ = true;
        self.setCompact(true);
    });
}

void StackBarHosting::setHovered(bool hovered) {
    if (hovered == isHovering_) return;
    isHovering_ = hovered;
    relayout();
    cancel(expansion_);
    cancelHoverIdle();
    if (!hovered) {
        if (desired_) scheduleCollapse(integrated() ? kIntegratedLeaveCollapseDelay : kFloatingLeaveCollapseDelay);
        return;
    }
    scheduleHoverIdle();
    if (!desired_) return;
    cancel(collapse_);
    // A compact integrated bar waits, so a pointer that merely crosses it opens nothing. In the
    // other cases expand() runs at once and has no effect on a bar that is already open.
    if (integrated() && isCompact_) {
        scheduleExpansion();
    } else {
        expand();
    }
}

// Each movement starts the idle countdown afresh: with a timeout of 5 seconds, a move at second 4
// puts the collapse at second 9.
void StackBarHosting::notePointerActivity() {
    if (!isHovering_ || !desired_) return;
    if (isIdleCollapsed_) {
        isIdleCollapsed_ = false;
        expand();
    }
    scheduleHoverIdle();
}

// The end of a drag starts one timer, depending on the pointer: the idle countdown if it is on the
// bar, else the collapse.
void StackBarHosting::setDragging(bool dragging) {
    isDragging_ = dragging;
    if (dragging) {
        cancel(collapse_);
        cancelHoverIdle();
    } else if (isHovering_) {
        scheduleHoverIdle();
    } else if (desired_) {
        scheduleCollapse(kRevealCollapseDelay);
    }
}

bool StackBarHosting::hoverContains(Point global) const {
    // Testing the screen frame as well keeps the slack of an integrated bar from reaching onto a
    // neighbouring display.
    if (!desired_ || !screenFrame_.contains(global) || geo::isEmpty(layout_.interactionRect)) return false;
    const double slack = integrated() ? kIntegratedHoverSlack : 0;
    if (!geo::inset(geo::global(layout_.interactionRect, screenFrame_), -slack, -slack).contains(global)) return false;
    if (integrated()) {
        const Rect indicator = geo::global(layout_.compactIndicatorRect, screenFrame_);
        if (!geo::isEmpty(indicator) && geo::inset(indicator, -kIntegratedHoverSlack, -kIntegratedHoverSlack).contains(global)) {
            // Near the indicator its coverage alone decides: a cut-out under the pointer does not
            // matter while at least half of the indicator is free. Elsewhere a single cut-out
            // containing the point refuses it.
            return coveredFraction(indicator, cutoutFrames_) <= 0.5;
        }
    }
    return std::ranges::none_of(cutoutFrames_, [&](const Rect& frame) { return frame.contains(global); });
}

void StackBarHosting::selectItem(Point global) {
    const Point local = geo::local(global, screenFrame_);
    // A click on the compact light-bar stack only opens it.
    if (integrated() && isCompact_ && desired_ && layout_.interactionRect.contains(local)) {
        // The click replaces a pending hover expansion. While the pointer counts as hovering, the
        // collapse requested below is refused, and leaving the bar schedules it instead.
        cancel(expansion_);
        expand();
        scheduleCollapse(kRevealCollapseDelay);
        return;
    }
    if (!isCompact_ && layout_.resizeControlRect.contains(local)) {
        if (callbacks.onResizeControl) callbacks.onResizeControl();
        return;
    }
    if (!desired_) return;
    if (const auto item = stackHUDItemAt(layout_, local); item && callbacks.onSelection) callbacks.onSelection(desired_->workAreaID, *item);
}

std::optional<StackHUDDragContext> StackBarHosting::dragContext(Point global) const {
    if (!desired_ || !snapshot_) return std::nullopt;
    const auto item = stackHUDItemAt(layout_, geo::local(global, screenFrame_));
    if (!item) return std::nullopt;
    std::vector<std::pair<std::int64_t, Rect>> frames;
    for (const auto& workArea : snapshot_->workAreas) frames.emplace_back(workArea.id, workArea.frame);
    // Numbered with the source still included, so that leaving it out below does not shift the
    // others: if the source has number 2 of three, the destinations keep 1 and 3.
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(frames);
    StackHUDDragContext context{.expectedOrder = stackBarTrackingIDs(desired_->items),
                                .item = *item,
                                .sourceWorkAreaID = desired_->workAreaID,
                                .sourceFrame = desired_->frame,
                                .destinations = {},
                                .excludedFrames = cutoutFrames_};
    for (auto workArea : snapshot_->workAreas) {
        if (workArea.id == desired_->workAreaID) continue;
        const auto number = numbers.find(workArea.id);
        workArea.displayNumber = number == numbers.end() ? std::nullopt : std::optional<std::int64_t>(number->second);
        context.destinations.push_back(std::move(workArea));
    }
    return context;
}

std::optional<StackHUDReorderRequest> StackBarHosting::previewReorder(std::optional<Point> global, const std::optional<StackHUDDragContext>& context) {
    // Cleared first, so that each refusal below leaves no marker. Callers use this by passing two
    // empty arguments when a preview ends.
    insertionMarker_.reset();
    if (!global || !context || !desired_) return std::nullopt;
    // A press on another stack than the one shown now is stale.
    if (stackBarTrackingIDs(desired_->items) != context->expectedOrder || desired_->workAreaID != context->sourceWorkAreaID ||
        desired_->frame != context->sourceFrame) {
        return std::nullopt;
    }
    const auto target = stackHUDReorderTarget(layout_, geo::local(*global, screenFrame_), context->item.trackingID);
    if (!target) return std::nullopt;
    insertionMarker_ = target->marker;
    return StackHUDReorderRequest{.item = context->item,
                                  .workAreaID = desired_->workAreaID,
                                  .sourceFrame = desired_->frame,
                                  .expectedOrder = context->expectedOrder,
                                  .destinationIndex = target->index};
}

// Checks the drop against the current state, as the stack may have changed since the press. True
// means that onMove was called, not that the window has moved.
bool StackBarHosting::acceptMove(const StackHUDMoveRequest& request) {
    if (!desired_ || desired_->workAreaID != request.sourceWorkAreaID || desired_->frame != request.sourceFrame) return false;
    const bool stillStacked = std::ranges::any_of(
        desired_->items, [&](const StackHUDItem& item) { return item.trackingID == request.item.trackingID && item.pid == request.item.pid; });
    if (!stillStacked || geo::isEmpty(request.destinationFrame)) return false;
    // Only an identical id and frame together make the move pointless; the same work area with
    // another frame is still passed on.
    if (request.destinationWorkAreaID == request.sourceWorkAreaID && request.destinationFrame == request.sourceFrame) return false;
    if (!callbacks.onMove) return false;
    callbacks.onMove(request);
    return true;
}

std::optional<StackBarHosting::Tooltip> StackBarHosting::resizeTooltip() const {
    if (isCompact_ || geo::isEmpty(layout_.resizeControlRect)) return std::nullopt;
    return Tooltip{geo::global(layout_.resizeControlRect, screenFrame_), isResizing_ ? "Done editing" : "Edit layout"};
}

}  // namespace corvane
