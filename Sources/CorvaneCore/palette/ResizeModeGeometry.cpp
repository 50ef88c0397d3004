#include "CorvaneCore/palette/ResizeModeGeometry.hpp"

#include <algorithm>
#include <cmath>

#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {

namespace {

double midX(const Rect& frame) { return frame.minX() + frame.width() / 2; }
double midY(const Rect& frame) { return frame.minY() + frame.height() / 2; }

}  // namespace

Rect ResizeModeGeometry::outlinePanelFrame(const Rect& workAreaFrame) {
    return Rect(workAreaFrame.minX() - kOutlineMargin, workAreaFrame.minY() - kOutlineMargin, workAreaFrame.width() + 2 * kOutlineMargin,
                workAreaFrame.height() + 2 * kOutlineMargin);
}

Point ResizeModeGeometry::guideOrigin(const Rect& workAreaFrame, const Rect& referenceFrame) {
    const double x = std::min(std::max(referenceFrame.minX(), midX(workAreaFrame) - kGuideSize.width / 2), referenceFrame.maxX() - kGuideSize.width);
    const double y = std::min(std::max(referenceFrame.minY(), midY(workAreaFrame) - kGuideSize.height / 2), referenceFrame.maxY() - kGuideSize.height);
    return {x, y};
}

Rect ResizeModeGeometry::handleFrame(WorkAreaFocusDirection direction, const Rect& frame) {
    const double halfWidth = kHandleSize.width / 2;
    const double halfHeight = kHandleSize.height / 2;
    Point origin;
    switch (direction) {
        case WorkAreaFocusDirection::left: origin = {frame.minX() + kHandleInset, midY(frame) - halfHeight}; break;
        case WorkAreaFocusDirection::right: origin = {frame.maxX() - kHandleInset - kHandleSize.width, midY(frame) - halfHeight}; break;
        case WorkAreaFocusDirection::up: origin = {midX(frame) - halfWidth, frame.maxY() - kHandleInset - kHandleSize.height}; break;
        case WorkAreaFocusDirection::down: origin = {midX(frame) - halfWidth, frame.minY() + kHandleInset}; break;
    }
    return Rect(origin, kHandleSize);
}

Rect ResizeModeGeometry::dividerStrip(WorkAreaFocusDirection direction, const Rect& frame) {
    const double half = kDividerThickness / 2;
    const double height = std::max(frame.height() - 2 * kDividerEndInset, 0.0);
    const double width = std::max(frame.width() - 2 * kDividerEndInset, 0.0);
    switch (direction) {
        case WorkAreaFocusDirection::left: return Rect(frame.minX() - half, frame.minY() + kDividerEndInset, kDividerThickness, height);
        case WorkAreaFocusDirection::right: return Rect(frame.maxX() - half, frame.minY() + kDividerEndInset, kDividerThickness, height);
        case WorkAreaFocusDirection::up: return Rect(frame.minX() + kDividerEndInset, frame.maxY() - half, width, kDividerThickness);
        case WorkAreaFocusDirection::down: return Rect(frame.minX() + kDividerEndInset, frame.minY() - half, width, kDividerThickness);
    }
    return frame;
}

Rect ResizeModeGeometry::tileFrame(const WorkAreaDefinition& workArea, const Rect& referenceFrame, int windowGap) {
    // The layout's own gap rule, so a tile covers exactly where the
    // WorkArea's windows go.
    return LayoutApplier::appKitFrameForWorkArea(WorkArea(workArea.id, workArea.xRatio, workArea.yRatio, workArea.widthRatio, workArea.heightRatio),
                                                 referenceFrame, windowGap);
}

Rect ResizeModeGeometry::movedOutline(const std::optional<Rect>& drawn, const Rect& updated, WorkAreaFocusDirection moving) {
    if (!drawn) return updated;
    const Rect& old = *drawn;
    switch (moving) {
        case WorkAreaFocusDirection::left: return Rect(updated.minX(), old.minY(), old.maxX() - updated.minX(), old.height());
        case WorkAreaFocusDirection::right: return Rect(old.minX(), old.minY(), updated.maxX() - old.minX(), old.height());
        case WorkAreaFocusDirection::up: return Rect(old.minX(), old.minY(), old.width(), updated.maxY() - old.minY());
        case WorkAreaFocusDirection::down: return Rect(old.minX(), updated.minY(), old.width(), old.maxY() - updated.minY());
    }
    return updated;
}

std::optional<ResizeModeGeometry::DragStep> ResizeModeGeometry::dragStep(WorkAreaFocusDirection direction, const Point& point, const Rect& frame,
                                                                         const Rect& referenceFrame) {
    double distance = 0;
    double extent = 0;
    switch (direction) {
        case WorkAreaFocusDirection::left: distance = frame.minX() - point.x; extent = referenceFrame.width(); break;
        case WorkAreaFocusDirection::right: distance = point.x - frame.maxX(); extent = referenceFrame.width(); break;
        case WorkAreaFocusDirection::up: distance = point.y - frame.maxY(); extent = referenceFrame.height(); break;
        case WorkAreaFocusDirection::down: distance = frame.minY() - point.y; extent = referenceFrame.height(); break;
    }
    const double magnitude = std::abs(distance);
    if (extent <= 0 || magnitude <= kMinimumDragDistance) return std::nullopt;
    return DragStep{distance > 0 ? WorkAreaResizeAdjustment::expand : WorkAreaResizeAdjustment::contract, magnitude / extent};
}

std::string ResizeModeGeometry::handleKeyLetter(WorkAreaFocusDirection direction, bool isContracting) {
    switch (direction) {
        case WorkAreaFocusDirection::left: return isContracting ? "L" : "H";
        case WorkAreaFocusDirection::right: return isContracting ? "H" : "L";
        case WorkAreaFocusDirection::up: return isContracting ? "J" : "K";
        case WorkAreaFocusDirection::down: return isContracting ? "K" : "J";
    }
    return "";
}

std::string ResizeModeGeometry::handleArrow(WorkAreaFocusDirection direction, bool isContracting) {
    constexpr const char* kLeft = "\u2190";
    constexpr const char* kUp = "\u2191";
    constexpr const char* kRight = "\u2192";
    constexpr const char* kDown = "\u2193";
    switch (direction) {
        case WorkAreaFocusDirection::left: return isContracting ? kRight : kLeft;
        case WorkAreaFocusDirection::right: return isContracting ? kLeft : kRight;
        case WorkAreaFocusDirection::up: return isContracting ? kDown : kUp;
        case WorkAreaFocusDirection::down: return isContracting ? kUp : kDown;
    }
    return "";
}

}  // namespace corvane
