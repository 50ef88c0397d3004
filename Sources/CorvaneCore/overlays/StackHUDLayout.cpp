/*
 * Turns a stack's state, the display's bounds and the appearance settings into one StackHUDLayout
 * of rectangles, which the hit test and the reorder target then read back. layoutStackHUD first
 * narrows the stack to its visible items and moves the WorkArea's frame into view coordinates,
 * then fills in either the compact form or the expanded tray. The helpers write into the layout
 * passed to them and read its position, scale and projection, so those must be set before they
 * run. They also count on at least one item, which layoutStackHUD ensures by returning early for
 * an empty stack.
 */
#include "CorvaneCore/overlays/StackHUDLayout.hpp"

#include <algorithm>

namespace corvane {

namespace geo = overlay_geometry;

namespace {

// Expanded tray, before scaling.
constexpr double kStackHUDChip = 36;
constexpr double kStackHUDChipGap = 10;
constexpr double kStackHUDPadding = 10;
constexpr double kStackHUDThickness = kStackHUDPadding + kStackHUDChip + kStackHUDPadding;
// Unscaled: the bar's distance from the WorkArea's edge, and from the display's.
constexpr double kStackHUDEdgeInset = 5;
constexpr double kStackHUDBoundsInset = 4;
// The floating compact strip.
constexpr double kStripActiveSegment = 14;
constexpr double kStripSegment = 5;
constexpr double kStripGap = 5;
constexpr double kStripPadding = 7;
// Leaves 5 points on either side of a segment 5 thick; the literal 5 and 10 in layoutFloatingStrip
// depend on this value.
constexpr double kStripThickness = 15;

// Keeps a rectangle inside the bounds inset by 4 (the upper limit wins
// when it does not fit).
Rect stackHUDClamped(Rect rect, const Rect& bounds) {
    const Rect inner = geo::inset(bounds, kStackHUDBoundsInset, kStackHUDBoundsInset);
    // The outer max is applied last, so a rectangle wider than the inner area starts at its left
    // edge and runs past the right one. The next line does the same for the y axis.
    rect.origin.x = std::max(inner.minX(), std::min(inner.maxX() - rect.width(), rect.minX()));
    rect.origin.y = std::max(inner.minY(), std::min(inner.maxY() - rect.height(), rect.minY()));
    return rect;
}

// A bar of `length` along the edge of `area`, `inside` points in from it,
// centred on the other axis.
Rect stackHUDAlongEdge(const Rect& area, StackBarPosition position, double length, double thickness, double inside) {
    const Point mid = geo::midPoint(area);
    switch (position) {
        case StackBarPosition::bottom: return Rect(mid.x - length / 2, area.minY() + inside, length, thickness);
        // Rectangles start at their lower left corner, so at the top and right edges the thickness
        // is subtracted as well as the inset.
        case StackBarPosition::top: return Rect(mid.x - length / 2, area.maxY() - inside - thickness, length, thickness);
        case StackBarPosition::left: return Rect(area.minX() + inside, mid.y - length / 2, thickness, length);
        case StackBarPosition::right: return Rect(area.maxX() - inside - thickness, mid.y - length / 2, thickness, length);
    }
    return {};
}

// The first item marked active counts; without one the result is empty, and the callers then
// reserve no room for a longer segment.
std::optional<std::int64_t> stackHUDActiveIndex(const std::vector<StackHUDItem>& items) {
    const auto active = std::ranges::find_if(items, &StackHUDItem::isActive);
    if (active == items.end()) return std::nullopt;
    return active - items.begin();
}

void layoutFloatingStrip(StackHUDLayout& layout, const Rect& area, const Rect& bounds) {
    const auto& items = layout.projection.items;
    // With three items, one of them active, this gives 14 + 10 + 14 + 5 + 5 = 48. The size is
    // unsigned, so an empty list must not get here: subtracting 1 would wrap round to a huge
    // length.
    double length = kStripPadding * 2 + kStripGap * static_cast<double>(items.size() - 1);
    for (const auto& item : items) length += item.isActive ? kStripActiveSegment : kStripSegment;
    layout.compactRect = stackHUDClamped(stackHUDAlongEdge(area, layout.position, length, kStripThickness, 1), bounds);
    // Segments 5 thick, 5 from the strip's outer side; vertical strips run top to bottom.
    const Rect strip = layout.compactRect;
    double offset = kStripPadding;
    for (const auto& item : items) {
        const double segment = item.isActive ? kStripActiveSegment : kStripSegment;
        Rect rect;
        switch (layout.position) {
            case StackBarPosition::bottom: rect = Rect(strip.minX() + offset, strip.minY() + 5, segment, 5); break;
            case StackBarPosition::top: rect = Rect(strip.minX() + offset, strip.maxY() - 10, segment, 5); break;
            // The offset is taken down from maxY because y grows upwards; this puts the first item
            // at the top.
            case StackBarPosition::left: rect = Rect(strip.minX() + 5, strip.maxY() - offset - segment, 5, segment); break;
            case StackBarPosition::right: rect = Rect(strip.maxX() - 10, strip.maxY() - offset - segment, 5, segment); break;
        }
        layout.compactSegments.push_back({rect, item.isActive});
        offset += segment + kStripGap;
    }
}

void layoutLightBarStack(StackHUDLayout& layout, const Rect& area, const Rect& bounds, int windowGap) {
    const auto& items = layout.projection.items;
    const auto count = static_cast<double>(items.size());
    // Uses the same measures as the natural length in integratedStackSegments, plus 4 points of
    // margin at both ends, so the two must change together. Three items with an active one need 8
    // + 24 + 6 + 14 = 52, which leaves exactly the 44 that the segments take unshrunk.
    const double length = 8 + 8 * count + (count >= 2 ? 3 * (count - 1) : 0) + (stackHUDActiveIndex(items) ? 14 : 0);
    const Rect lightBar = indicatorFrame(layout.position, area, windowGap);
    Rect stack;
    if (layout.isVerticalBar()) {
        const double height = std::min(length, lightBar.height());
        stack = Rect(lightBar.minX(), geo::midPoint(lightBar).y - height / 2, lightBar.width(), height);
    } else {
        const double width = std::min(length, lightBar.width());
        stack = Rect(geo::midPoint(lightBar).x - width / 2, lightBar.minY(), width, lightBar.height());
    }
    // Cut off at the bounds instead of being pushed inside, so the stack stays in line with the
    // light bar. The segments are laid out in what remains and shrink with it.
    layout.compactRect = geo::intersection(stack, bounds);
    layout.compactIndicatorRect = layout.compactRect;
    layout.compactSegments = integratedStackSegments(static_cast<std::int64_t>(items.size()), stackHUDActiveIndex(items), layout.compactRect, layout.position);
}

void layoutCompactForm(StackHUDLayout& layout, const Rect& area, const Rect& bounds, int windowGap) {
    if (layout.style == StackBarStyle::integrated) {
        layoutLightBarStack(layout, area, bounds, windowGap);
    } else {
        layoutFloatingStrip(layout, area, bounds);
    }
}

std::string stackHUDOverflowText(std::int64_t hidden, bool before) {
    return before ? std::to_string(hidden) + "+" : "+" + std::to_string(hidden);
}

void layoutExpandedTray(StackHUDLayout& layout, const Rect& area, const Rect& bounds) {
    const double s = layout.scale;
    const auto& projection = layout.projection;
    // An overflow count takes up a full chip, so a long stack can have up to twelve chips: ten
    // windows and one count at either end.
    const auto chipCount = static_cast<double>(projection.items.size() + (projection.hiddenBefore > 0 ? 1 : 0) + (projection.hiddenAfter > 0 ? 1 : 0));
    const double span = kStackHUDChip * s * chipCount + kStackHUDChipGap * s * (chipCount - 1);
    // The last term holds the resize control: 20 points of space and the 36-point control, before
    // scaling. At scale 1 three chips span 128 and the tray is 20 + 128 + 56 = 204 long.
    const double length = 2 * kStackHUDPadding * s + span + (layout.isCompact ? 0 : kStackHUDThickness * s);
    const double thickness = kStackHUDThickness * s;
    layout.barRect = stackHUDClamped(stackHUDAlongEdge(area, layout.position, length, thickness, kStackHUDEdgeInset), bounds);
    const Rect& bar = layout.barRect;
    const bool vertical = layout.isVerticalBar();
    // Maps a distance along the tray to a chip's square, from the left in a horizontal bar and
    // from the top down in a vertical one. It reads the clamped bar, so the chips follow when the
    // tray was pushed inside the bounds.
    const auto slot = [&](double offset) {
        return vertical ? Rect(bar.minX() + kStackHUDPadding * s, bar.maxY() - kStackHUDPadding * s - offset - kStackHUDChip * s, kStackHUDChip * s,
                               kStackHUDChip * s)
                        : Rect(bar.minX() + kStackHUDPadding * s + offset, bar.minY() + kStackHUDPadding * s, kStackHUDChip * s, kStackHUDChip * s);
    };
    double offset = 0;
    const double step = (kStackHUDChip + kStackHUDChipGap) * s;
    if (projection.hiddenBefore > 0) {
        // Overflow chips get no entry in itemRects, so they can be neither hit nor used as an
        // anchor for a reorder.
        layout.chips.push_back({slot(offset), std::nullopt, stackHUDOverflowText(projection.hiddenBefore, true)});
        offset += step;
    }
    for (const auto& item : projection.items) {
        const Rect chip = slot(offset);
        layout.chips.push_back({chip, item, ""});
        // The growth of 4 on each side stays below half the gap of 10, so neighbours don't
        // overlap: at scale 1 the first two hit areas run from 6 to 50 and from 52 to 96.
        layout.itemRects.emplace_back(item, geo::inset(chip, -4 * s, -4 * s));
        offset += step;
    }
    if (projection.hiddenAfter > 0) layout.chips.push_back({slot(offset), std::nullopt, stackHUDOverflowText(projection.hiddenAfter, false)});
    if (!layout.isCompact) {
        // The 30 is the leading padding of 10 plus the 20 between the last chip and the control.
        // In the 204-point tray of three chips the control runs from 158 to 194, which leaves the
        // closing padding of 10.
        layout.resizeControlRect = vertical ? Rect(bar.minX() + kStackHUDPadding * s, bar.maxY() - 30 * s - span - kStackHUDChip * s, kStackHUDChip * s,
                                                   kStackHUDChip * s)
                                            : Rect(bar.minX() + 30 * s + span, bar.minY() + kStackHUDPadding * s, kStackHUDChip * s, kStackHUDChip * s);
    }
}

}  // namespace

StackHUDItemProjection stackHUDItemProjection(const std::vector<StackHUDItem>& items) {
    const auto count = static_cast<std::int64_t>(items.size());
    const auto limit = static_cast<std::int64_t>(kStackHUDVisibleItemLimit);
    if (count <= limit) return {items, 0, 0};
    const std::int64_t active = stackHUDActiveIndex(items).value_or(0);
    // With 25 items and item 12 active the window starts at 11, hiding 11 before and 4 after. Item
    // 0 would give -1, which is raised to 0; item 24 is held at 15, so that ten chips are still
    // shown and the active one comes last.
    const std::int64_t start = std::max<std::int64_t>(0, std::min(count - limit, active - 1));
    return {std::vector<StackHUDItem>(items.begin() + start, items.begin() + start + limit), start, count - start - limit};
}

StackHUDLayout layoutStackHUD(const StackHUDLayoutInput& input) {
    StackHUDLayout layout;
    layout.isCompact = input.isCompact;
    layout.isResizing = input.isResizing;
    layout.position = input.appearance.stackBarPosition;
    layout.style = input.appearance.stackBarStyle;
    layout.scale = stackBarScale(input.appearance.stackBarSize);
    layout.state = input.state;
    // Without items the layout carries only the settings and the state; its rectangles and lists
    // keep their defaults.
    if (!input.state || input.state->items.empty()) return layout;
    layout.projection = stackHUDItemProjection(input.state->items);
    const Rect area = geo::local(input.state->frame, input.screenFrame);
    if (input.isCompact) {
        layoutCompactForm(layout, area, input.bounds, input.appearance.windowGap);
        layout.interactionRect = layout.compactRect;
        return layout;
    }
    layoutExpandedTray(layout, area, input.bounds);
    // The compact form stays part of the region, so that moving between the
    // strip and the tray never leaves the bar.
    StackHUDLayout compact = layout;
    compact.compactSegments.clear();
    // Worked out on a copy, so the strip's rectangle and segments don't appear in the expanded
    // layout; only the region and, in the integrated style, the indicator are taken over.
    layoutCompactForm(compact, area, input.bounds, input.appearance.windowGap);
    layout.interactionRect = geo::unionOf(layout.barRect, compact.compactRect);
    if (layout.style == StackBarStyle::integrated) layout.compactIndicatorRect = compact.compactIndicatorRect;
    return layout;
}

std::optional<StackHUDItem> stackHUDItemAt(const StackHUDLayout& layout, Point point) {
    if (layout.isCompact || layout.isResizing) return std::nullopt;
    for (const auto& [item, rect] : layout.itemRects) {
        if (rect.contains(point)) return item;
    }
    return std::nullopt;
}

// Finds the first visible chip whose middle lies beyond the point and inserts before it, or after
// the last visible chip if there is none. Positions are looked up in the full stack, not among the
// visible chips, so the index stays right when items are hidden.
std::optional<StackHUDReorderTarget> stackHUDReorderTarget(const StackHUDLayout& layout, Point point, const Uuid& dragging) {
    // The check for empty itemRects also protects the call to back() below.
    if (layout.isCompact || layout.isResizing || !layout.interactionRect.contains(point) || !layout.state || layout.itemRects.empty()) return std::nullopt;
    const auto& items = layout.state->items;
    const auto indexOf = [&](const Uuid& id) -> std::optional<std::int64_t> {
        const auto found = std::ranges::find(items, id, &StackHUDItem::trackingID);
        if (found == items.end()) return std::nullopt;
        return found - items.begin();
    };
    const auto source = indexOf(dragging);
    if (!source) return std::nullopt;
    const bool vertical = layout.isVerticalBar();
    const auto before = std::ranges::find_if(layout.itemRects, [&](const auto& entry) {
        const Point mid = geo::midPoint(entry.second);
        // Vertical bars list their items from the top down, so a point above a chip's middle comes
        // before it.
        return vertical ? point.y > mid.y : point.x < mid.x;
    });
    const bool after = before == layout.itemRects.end();
    const auto& [anchorItem, anchor] = after ? layout.itemRects.back() : *before;
    const auto anchorIndex = indexOf(anchorItem.trackingID);
    if (!anchorIndex) return std::nullopt;
    std::int64_t insertion = *anchorIndex + (after ? 1 : 0);
    // Taking the window out moves everything behind it one place forward. In A B C D, dropping A
    // before C gives 2, corrected to 1, for B A C D; dropping D there keeps 2, for A B D C.
    if (*source < insertion) insertion -= 1;
    const Rect marker = vertical ? Rect(anchor.minX(), (after ? anchor.minY() : anchor.maxY()) - 1, anchor.width(), 2)
                                 : Rect((after ? anchor.maxX() : anchor.minX()) - 1, anchor.minY(), 2, anchor.height());
    return StackHUDReorderTarget{insertion, marker};
}

std::vector<StackHUDSegment> integratedStackSegments(std::int64_t count, std::optional<std::int64_t> activeIndex, const Rect& rect,
                                                     StackBarPosition position) {
    std::vector<StackHUDSegment> segments;
    if (count <= 0 || geo::isEmpty(rect)) return segments;
    const bool vertical = isVertical(position);
    const double extent = vertical ? rect.height() : rect.width();
    const auto n = static_cast<double>(count);
    // At least 8 for any count that passed the check above, so the division below is never by
    // zero.
    const double natural = 8 * n + 3 * (n - 1) + (activeIndex ? 14 : 0);
    // Never enlarges. In a 30-point rectangle three items with an active one get (30 - 8) / 44 =
    // 0.5, so lengths of 11, 4 and 4 with gaps of 1.5 fill the space from 4 to 26. An extent of 8
    // or less yields segments of zero length, still one for each item.
    const double factor = std::clamp((extent - 8) / natural, 0.0, 1.0);
    double offset = 4;
    for (std::int64_t index = 0; index < count; ++index) {
        const bool active = activeIndex == index;
        const double length = (active ? 22 : 8) * factor;
        segments.push_back({vertical ? Rect(rect.minX() + 1, rect.maxY() - offset - length, 2, length) : Rect(rect.minX() + offset, rect.minY() + 1, length, 2),
                            active});
        offset += length + 3 * factor;
    }
    return segments;
}

}  // namespace corvane
