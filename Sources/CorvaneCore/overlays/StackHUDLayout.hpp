#pragma once

// The stack bar's geometry, computed the same way for drawing and for hit
// testing: which chips are visible, where the expanded tray, the compact
// strip or the light-bar stack lie, the hit rectangle of every visible
// chip, the resize control, and where a dragged chip would land. All in the
// bar view's own coordinates, which cover one display with the origin at
// its bottom-left corner (y grows upwards).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// At most this many chips of windows are laid out, however long the stack.
inline constexpr std::size_t kStackHUDVisibleItemLimit = 10;

struct StackHUDItemProjection {
    std::vector<StackHUDItem> items;
    std::int64_t hiddenBefore = 0;
    std::int64_t hiddenAfter = 0;
    friend bool operator==(const StackHUDItemProjection&, const StackHUDItemProjection&) = default;
};

// The visible window of ten chips, with the active chip second wherever the
// list allows it.
StackHUDItemProjection stackHUDItemProjection(const std::vector<StackHUDItem>& items);

// One chip of the expanded tray: a window's icon, or an overflow count.
struct StackHUDChip {
    Rect rect;
    // Absent for an overflow chip.
    std::optional<StackHUDItem> item;
    // The overflow chip's text ("3+" before the visible chips, "+2" after).
    std::string text;
    friend bool operator==(const StackHUDChip&, const StackHUDChip&) = default;
};

// One segment of a compact strip or light-bar stack.
struct StackHUDSegment {
    Rect rect;
    bool active = false;
    friend bool operator==(const StackHUDSegment&, const StackHUDSegment&) = default;
};

struct StackHUDLayoutInput {
    // The view's bounds: the display's size, origin zero.
    Rect bounds;
    // The display's frame in screen coordinates.
    Rect screenFrame;
    std::optional<StackHUDState> state;
    AppearanceSettings appearance = AppearanceSettings::defaults();
    bool isCompact = true;
    bool isResizing = false;
};

struct StackHUDLayout {
    bool isCompact = true;
    bool isResizing = false;
    StackBarPosition position = StackBarPosition::bottom;
    StackBarStyle style = StackBarStyle::integrated;
    double scale = 1;
    std::optional<StackHUDState> state;
    StackHUDItemProjection projection;

    // Expanded: the tray, its chips and the control (zero and empty when compact).
    Rect barRect;
    std::vector<StackHUDChip> chips;
    Rect resizeControlRect;
    // The compact strip (floating style), or the light-bar stack (integrated).
    Rect compactRect;
    std::vector<StackHUDSegment> compactSegments;
    // The region that belongs to the bar for hover and clicks.
    Rect interactionRect;
    // The light-bar stack in the integrated style; zero otherwise.
    Rect compactIndicatorRect;
    // Each visible window chip grown by 4s on every side, in order.
    std::vector<std::pair<StackHUDItem, Rect>> itemRects;

    bool isVerticalBar() const { return isVertical(position); }
};

StackHUDLayout layoutStackHUD(const StackHUDLayoutInput& input);

// The window chip under the point: none while compact or resizing.
std::optional<StackHUDItem> stackHUDItemAt(const StackHUDLayout& layout, Point point);

struct StackHUDReorderTarget {
    // Counted after the dragged window was taken out of the stack.
    std::int64_t index = 0;
    // The 2-point insertion marker.
    Rect marker;
    friend bool operator==(const StackHUDReorderTarget&, const StackHUDReorderTarget&) = default;
};

// Where the dragged window would land if dropped at the point; hidden items
// keep their places, only visible chips can be anchors.
std::optional<StackHUDReorderTarget> stackHUDReorderTarget(const StackHUDLayout& layout, Point point, const Uuid& dragging);

// The segments of the light-bar stack drawn into `rect`: shrunk to fit,
// the active one longer and white.
std::vector<StackHUDSegment> integratedStackSegments(std::int64_t count, std::optional<std::int64_t> activeIndex, const Rect& rect,
                                                     StackBarPosition position);

}  // namespace corvane
