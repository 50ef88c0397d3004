/*
 * Turns plain geometry and ids into the frames, labels and gradient stops the small overlays show,
 * without drawing and without state between calls. The preview's tiles and light bar go through
 * geo::local with the same screen frame, so both land in one local space. The two divider
 * functions form a pair: the offset taken at the press is the one to pass in during the drag.
 */
#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"

#include <algorithm>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/overlays/OverlayGeometry.hpp"

namespace corvane {

namespace geo = overlay_geometry;

namespace {

constexpr double kNoticeMargin = 16;

// A whole below 1 counts as 1, so an empty screen frame causes no division by zero. The cast drops
// the fraction: three tiles of 640 on a 1920 wide screen each read 33.
int previewPercent(double part, double whole) { return static_cast<int>(part / std::max(whole, 1.0) * 100); }

}  // namespace

std::vector<WorkAreaPreviewTile> workAreaPreviewTiles(const std::vector<OverlayWorkAreaFrame>& workAreas, const Rect& screenFrame) {
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(workAreas);
    std::vector<WorkAreaPreviewTile> tiles;
    for (const auto& [id, frame] : workAreas) {
        const auto number = numbers.find(id);
        const std::int64_t shown = number == numbers.end() ? id : number->second;
        tiles.push_back({id, geo::local(frame, screenFrame),
                         "WorkArea " + std::to_string(shown) + "  " + std::to_string(previewPercent(frame.width(), screenFrame.width())) + "% x " +
                             std::to_string(previewPercent(frame.height(), screenFrame.height())) + "%"});
    }
    return tiles;
}

std::optional<Rect> previewLightBar(const std::vector<OverlayWorkAreaFrame>& workAreas, std::optional<std::int64_t> selectedWorkAreaID,
                                    const Rect& screenFrame, const AppearanceSettings& appearance) {
    if (!appearance.showWorkAreaBorders || !selectedWorkAreaID) return std::nullopt;
    const auto selected = std::ranges::find(workAreas, *selectedWorkAreaID, &OverlayWorkAreaFrame::first);
    if (selected == workAreas.end()) return std::nullopt;
    // Always along the bottom edge in the preview.
    return indicatorFrame(StackBarPosition::bottom, geo::local(selected->second, screenFrame), appearance.windowGap);
}

std::vector<GradientStop> lightBarGradient(const OverlayColor& color) {
    return {{0, color.withAlpha(0)}, {0.14, color}, {0.86, color}, {1, color.withAlpha(0)}};
}

Rect noticePanelFrame(Size textSize, const Rect& noticeFrame, const Rect& bounds) {
    const double width = textSize.width + 44, height = textSize.height + 32;
    const Point centre = geo::midPoint(noticeFrame);
    // The far limit is applied last and so decides in cramped bounds: width 244 within 0 to 200
    // gives 200 - 244 - 16 = -60. std::clamp would be undefined there, its lower limit lying above
    // its upper one.
    const double x = std::min(std::max(centre.x - width / 2, bounds.minX() + kNoticeMargin), bounds.maxX() - width - kNoticeMargin);
    const double y = std::min(std::max(centre.y - height / 2, bounds.minY() + kNoticeMargin), bounds.maxY() - height - kNoticeMargin);
    return Rect(x, y, width, height);
}

// With y pointing up, the badge's top edge lies 15 below the top of the bounds. Bounds 200 wide
// give a badge of 172; from 258 on it stays at 230.
Rect editTileBadge(Size bounds) { return Rect(14, bounds.height - 55, std::min(std::max(bounds.width - 28, 0.0), 230.0), 40); }

std::string editTileNumberText(std::optional<std::int64_t> displayNumber, std::int64_t workAreaID) {
    return std::to_string(displayNumber.value_or(workAreaID));
}

std::string editTileTitle(bool selected) { return selected ? "WorkArea \u00b7 Selected" : "WorkArea"; }

double dividerPressOffset(bool vertical, Point localPress, const Rect& bounds) {
    const Point mid = geo::midPoint(bounds);
    return vertical ? localPress.x - mid.x : localPress.y - mid.y;
}

// A press at x 7 on a divider spanning 0 to 10 gave offset 2, so a pointer at x 500 yields 498 and
// the divider does not jump under the pointer.
Point dividerDragTarget(bool vertical, double offset, Point screenPoint) {
    return vertical ? Point{screenPoint.x - offset, screenPoint.y} : Point{screenPoint.x, screenPoint.y - offset};
}

}  // namespace corvane
