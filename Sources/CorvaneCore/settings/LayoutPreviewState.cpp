/*
 * Turns mouse and key input into changes of a list of rectangles held as ratios of a drawing area.
 * A press selects a rectangle and, in an editable view, remembers where the gesture began; each
 * drag step builds a candidate from that start, and replace takes it or refuses it whole.
 * Releasing the mouse ends the gesture and hands the list to onWorkAreasChanged, while an arrow
 * key does step and report in one call. The setters ask for a redraw but do not report a
 * selection, so an owner can load new values without hearing them back.
 */
#include "CorvaneCore/settings/LayoutPreviewState.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"

namespace corvane {

namespace {

double clampPreviewRatio(double value, double low, double high) { return std::min(std::max(value, low), high); }

bool previewAreasOverlap(const WorkAreaDefinition& c, const WorkAreaDefinition& o) {
    return c.xRatio < o.xRatio + o.widthRatio && o.xRatio < c.xRatio + c.widthRatio && c.yRatio < o.yRatio + o.heightRatio &&
           o.yRatio < c.yRatio + c.heightRatio;
}

}  // namespace

std::string layoutPreviewPercent(double ratio) {
    const double percent = std::round(ratio * 100);
    // NaN fails both limit tests below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(percent)) return "0";
    // The largest double below 2^63 converts safely; anything past it shows the limit.
    constexpr double limit = 9223372036854774784.0;
    if (percent >= limit) return std::to_string(std::numeric_limits<std::int64_t>::max());
    if (percent <= -limit) return std::to_string(std::numeric_limits<std::int64_t>::min());
    return std::to_string(static_cast<std::int64_t>(percent));
}

double layoutPreviewSnap(double ratio) { return std::round(ratio * 100) / 100; }

// The selected id is left as it was, even if the new list lacks it; callers set the selection
// afterwards.
void LayoutPreviewState::setWorkAreas(std::vector<WorkAreaDefinition> workAreas) {
    workAreas_ = std::move(workAreas);
    needsDisplay();
}

void LayoutPreviewState::setSelectedWorkAreaID(std::optional<std::int64_t> id) {
    selectedWorkAreaID_ = id;
    needsDisplay();
}

void LayoutPreviewState::needsDisplay() const {
    // The callbacks are optional, and calling an empty std::function throws.
    if (onNeedsDisplay) onNeedsDisplay();
}

void LayoutPreviewState::reportSelection() const {
    if (onSelectionChanged) onSelectionChanged(selectedWorkAreaID_);
}

Rect LayoutPreviewState::drawingArea() const {
    // The inset comes off both sides: bounds of 200 by 100 leave an area of 176 by 76 that starts
    // 12 in from the corner.
    return Rect(bounds_.minX() + kDrawingInset, bounds_.minY() + kDrawingInset, bounds_.width() - 2 * kDrawingInset, bounds_.height() - 2 * kDrawingInset);
}

Rect LayoutPreviewState::frameFor(const WorkAreaDefinition& workArea) const {
    const Rect area = drawingArea();
    return Rect(area.minX() + area.width() * workArea.xRatio, area.minY() + area.height() * workArea.yRatio, area.width() * workArea.widthRatio,
                area.height() * workArea.heightRatio);
}

Rect LayoutPreviewState::handleRect(const WorkAreaDefinition& workArea) const {
    const Rect frame = frameFor(workArea);
    // An offset of 10 with a size of 8 keeps the handle 2 inside the frame's lower right corner.
    return Rect(frame.maxX() - kHandleOffset, frame.maxY() - kHandleOffset, kHandleSize, kHandleSize);
}

std::optional<std::string> LayoutPreviewState::centredText() const {
    // The message goes before the test for an empty list, because invalid JSON empties the list
    // and sets a message as well.
    if (message) return message;
    if (workAreas_.empty()) return std::string("No WorkAreas");
    return std::nullopt;
}

std::string LayoutPreviewState::label(const WorkAreaDefinition& workArea) const {
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(workAreas_);
    const auto number = numbers.find(workArea.id);
    return "WorkArea " + std::to_string(number == numbers.end() ? 0 : number->second) + "\n" + layoutPreviewPercent(workArea.widthRatio) + "% \u00D7 " +
           layoutPreviewPercent(workArea.heightRatio) + "%";
}

void LayoutPreviewState::mouseDown(Point point) {
    // Searched from the back, so where frames overlap the last one in the list is hit.
    const auto hit = std::find_if(workAreas_.rbegin(), workAreas_.rend(), [&](const WorkAreaDefinition& area) { return frameFor(area).contains(point); });
    if (hit == workAreas_.rend()) {
        selectedWorkAreaID_.reset();
        needsDisplay();
        reportSelection();
        return;
    }
    selectedWorkAreaID_ = hit->id;
    needsDisplay();
    // The iterator hit is used again below, so the redraw and selection callbacks must not replace
    // the list.
    reportSelection();
    if (!isEditable) return;
    const Rect handle = handleRect(*hit);
    // The zone that starts a resize is larger than the drawn handle: 8 plus 5 on each side makes
    // 18 by 18.
    const Rect zone(handle.minX() - kHandleZoneGrowth, handle.minY() - kHandleZoneGrowth, handle.width() + 2 * kHandleZoneGrowth,
                    handle.height() + 2 * kHandleZoneGrowth);
    // Drag steps are measured from this copy and not from the last position. Added up one by one,
    // movements under half a percent would each be snapped away and the area would never follow.
    originalArea_ = *hit;
    dragStart_ = point;
    dragMode_ = zone.contains(point) ? DragMode::resize : DragMode::move;
}

void LayoutPreviewState::mouseDragged(Point point) {
    if (!isEditable || !dragMode_ || !dragStart_ || !originalArea_) return;
    const Rect area = drawingArea();
    const double dx = (point.x - dragStart_->x) / area.width();
    const double dy = (point.y - dragStart_->y) / area.height();
    const WorkAreaDefinition& o = *originalArea_;
    WorkAreaDefinition candidate = o;
    if (*dragMode_ == DragMode::move) {
        // The upper limit keeps the far edge inside the layout: an area 0.3 wide stops at x 0.7
        // however far the mouse goes.
        candidate.xRatio = layoutPreviewSnap(clampPreviewRatio(o.xRatio + dx, 0, 1 - o.widthRatio));
        candidate.yRatio = layoutPreviewSnap(clampPreviewRatio(o.yRatio + dy, 0, 1 - o.heightRatio));
    } else {
        candidate.widthRatio = layoutPreviewSnap(clampPreviewRatio(o.widthRatio + dx, kMinimumRatio, 1 - o.xRatio));
        candidate.heightRatio = layoutPreviewSnap(clampPreviewRatio(o.heightRatio + dy, kMinimumRatio, 1 - o.yRatio));
    }
    // A refused candidate leaves the area at its last accepted place. Only the candidate itself is
    // tested, so a drag can cross a neighbour and land on free space beyond it.
    replace(candidate);
}

void LayoutPreviewState::mouseUp() {
    // Read before the reset, which comes before the callback so that the listener finds no gesture
    // under way. A click on an area of an editable view counts too, even without movement.
    const bool wasDragging = dragMode_.has_value();
    dragMode_.reset();
    dragStart_.reset();
    originalArea_.reset();
    if (wasDragging && onWorkAreasChanged) onWorkAreasChanged(workAreas_);
}

bool LayoutPreviewState::keyDown(std::uint32_t keyCode, bool shift) {
    if (!isEditable || !selectedWorkAreaID_) return false;
    if (keyCode != kLeftArrow && keyCode != kRightArrow && keyCode != kDownArrow && keyCode != kUpArrow) return false;
    const auto selected = std::find_if(workAreas_.begin(), workAreas_.end(), [&](const WorkAreaDefinition& area) { return area.id == *selectedWorkAreaID_; });
    if (selected == workAreas_.end()) return false;
    const double step = shift ? 0.05 : 0.01;
    double x = selected->xRatio;
    double y = selected->yRatio;
    switch (keyCode) {
        case kLeftArrow: x = std::max(x - step, 0.0); break;
        case kRightArrow: x = std::min(x + step, 1 - selected->widthRatio); break;
        // y grows downward, so the down arrow raises it.
        case kDownArrow: y = std::min(y + step, 1 - selected->heightRatio); break;
        default: y = std::max(y - step, 0.0); break;
    }
    replace({selected->id, layoutPreviewSnap(x), layoutPreviewSnap(y), selected->widthRatio, selected->heightRatio});
    if (onWorkAreasChanged) onWorkAreasChanged(workAreas_);
    // The key counts as taken, and the list is reported, even if a neighbour or the edge kept the
    // area where it was.
    return true;
}

void LayoutPreviewState::replace(const WorkAreaDefinition& candidate) {
    const auto index = std::find_if(workAreas_.begin(), workAreas_.end(), [&](const WorkAreaDefinition& area) { return area.id == candidate.id; });
    if (index == workAreas_.end()) return;
    const auto position = index - workAreas_.begin();
    for (std::size_t other = 0; other < workAreas_.size(); ++other) {
        // The area's own old rectangle must not count, or it would block nearly every small step.
        if (static_cast<std::ptrdiff_t>(other) == position) continue;
        if (workAreas_[other].id == candidate.id) continue;
        if (previewAreasOverlap(candidate, workAreas_[other])) return;
    }
    workAreas_[static_cast<std::size_t>(position)] = candidate;
    needsDisplay();
    // The id is the same as before; the call tells the listener that the rectangle has changed.
    if (onSelectionChanged) onSelectionChanged(candidate.id);
}

}  // namespace corvane
