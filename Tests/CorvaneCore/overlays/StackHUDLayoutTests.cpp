/*
 * Checks the stack bar's geometry as plain calculations: a state, an appearance and a screen go
 * into layoutStackHUD, and the resulting rectangles are compared with hand-computed numbers. The
 * hit and reorder functions are then asked about points in such a layout, so they depend on the
 * rectangles the first tests pin down. Coordinates have their origin at the bottom left with y
 * growing upwards, which is why vertical bars start at the largest y. The light bar's helper
 * functions are also tested directly, and the icon cache is tested at its size limit.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/StackHUDIconCache.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvaneCore/overlays/StackHUDLayout.hpp"

namespace corvane {
namespace {

// Items named "1", "2", ... with tracking ids 1, 2, ...; `active` counts from 1.
std::vector<StackHUDItem> numberedItems(int count, int active = 0) {
    std::vector<StackHUDItem> items;
    for (int n = 1; n <= count; ++n) {
        // Numbering starts at 1, so the default `active` of 0 matches no item and leaves the stack
        // without an active window. Equal numbers give equal tracking ids, so a list built again
        // can stand for the same windows.
        items.push_back({.trackingID = testing::stackTestID(n),
                         .pid = 100 + n,
                         .bundleIdentifier = "com.example.app" + std::to_string(n),
                         .appName = "App",
                         .title = std::to_string(n),
                         .isActive = n == active});
    }
    return items;
}

std::vector<std::string> titles(const std::vector<StackHUDItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.title);
    return result;
}

// Both ends are included: range(5, 14) gives ten titles.
std::vector<std::string> range(int first, int last) {
    std::vector<std::string> result;
    for (int n = first; n <= last; ++n) result.push_back(std::to_string(n));
    return result;
}

constexpr Rect kScreen(0, 0, 1920, 1080);

// Lays out an expanded bar on the 1920 x 1080 display, with bounds and screen frame alike so that
// no offset enters the expected numbers.
StackHUDLayout expandedLayout(std::vector<StackHUDItem> items, Rect workArea = Rect(0, 0, 960, 1080), StackBarPosition position = StackBarPosition::bottom,
                              StackBarStyle style = StackBarStyle::integrated) {
    AppearanceSettings appearance;
    // The expected lengths below are those of the small bar, drawn unscaled.
    appearance.stackBarSize = StackBarSize::small;
    appearance.stackBarPosition = position;
    appearance.stackBarStyle = style;
    return layoutStackHUD({.bounds = Rect(0, 0, kScreen.width(), kScreen.height()),
                           .screenFrame = kScreen,
                           .state = StackHUDState{.workAreaID = 1, .frame = workArea, .items = std::move(items)},
                           .appearance = appearance,
                           .isCompact = false,
                           .isResizing = false});
}

TEST(StackHUDLayout, AtMostTenChipsWithTheActiveOneSecondAndOverflowCounts) {
    struct Case {
        int count;
        int active;
        std::vector<std::string> visible;
        std::vector<std::string> overflow;
    };
    // With 15 items and the 6th active, the visible run starts one before it, at 5, and ends at
    // 14, which hides four in front and one behind. With the 25th of 25 active, a start at 24
    // would leave chips unused, so the run is pulled back to 16 through 25. Ten items fit whole,
    // whichever is active.
    const std::vector<Case> cases = {
        {15, 6, range(5, 14), {"4+", "+1"}},
        {11, 1, range(1, 10), {"+1"}},
        {25, 25, range(16, 25), {"15+"}},
        {11, 0, range(1, 10), {"+1"}},
        {10, 10, range(1, 10), {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.count) + " items, active " + std::to_string(test.active));
        const auto layout = expandedLayout(numberedItems(test.count, test.active));
        EXPECT_EQ(titles(layout.projection.items), test.visible);
        std::vector<std::string> overflow;
        for (const auto& chip : layout.chips) {
            // A chip without an item is an overflow count, so its text is collected here in
            // drawing order.
            if (!chip.item) overflow.push_back(chip.text);
        }
        EXPECT_EQ(overflow, test.overflow);
        // Overflow chips get no entry in itemRects, so they cannot be hit or dragged as windows.
        EXPECT_EQ(layout.itemRects.size(), test.visible.size());
    }
}

TEST(StackHUDLayout, TheExpandedTrayLiesAlongItsEdgeAndStaysInsideTheDisplay) {
    // Three chips: length 20 + 3 x 36 + 2 x 10 + 56 = 204, thickness 56.
    const auto bottom = expandedLayout(numberedItems(3, 1), Rect(0, 0, 960, 1080));
    // Centred on the WorkArea's middle at 480, so it starts at 480 - 102 = 378, 5 points above the
    // lower edge.
    EXPECT_EQ(bottom.barRect, Rect(480 - 102, 5, 204, 56));
    EXPECT_EQ(bottom.chips[0].rect, Rect(378 + 10, 15, 36, 36));
    // The hit rectangle is the 36 point chip grown by 4 on each side. Chips are 10 apart, so 2
    // points remain between neighbouring hit rectangles.
    EXPECT_EQ(bottom.itemRects[1].second, Rect(378 + 10 + 46 - 4, 11, 44, 44));
    // The chips end at 378 + 10 + 128 = 516; the control follows 20 points later and ends 10
    // before the bar does. That gap and the control make up the 56 in the length.
    EXPECT_EQ(bottom.resizeControlRect, Rect(378 + 30 + 128, 15, 36, 36));
    EXPECT_EQ(bottom.interactionRect.minY(), bottom.compactIndicatorRect.minY()) << "the light-bar stack below the tray joins the region";

    // A WorkArea reaching below the display: pushed up to stay 4 points inside.
    const auto low = expandedLayout(numberedItems(3, 1), Rect(0, -20, 960, 1100));
    // Five points above the WorkArea's edge would be -15, off the display.
    EXPECT_EQ(low.barRect.minY(), 4);
    // Right edge of a WorkArea past the display's right edge: pulled in.
    const auto right = expandedLayout(numberedItems(3, 1), Rect(1000, 0, 1000, 1080), StackBarPosition::right);
    // The WorkArea ends at 2000, which would put the bar at 1939; the display's edge at 1920
    // limits it to 1860.
    EXPECT_EQ(right.barRect, Rect(1920 - 4 - 56, 540 - 102, 56, 204));
    // Vertical bars fill from the top.
    EXPECT_EQ(right.chips[0].rect, Rect(1860 + 10, 540 + 102 - 10 - 36, 36, 36));

    // Scaled: large bars are one and a half times as big.
    AppearanceSettings large;
    large.stackBarSize = StackBarSize::large;
    const auto scaled = layoutStackHUD({.bounds = Rect(0, 0, 1920, 1080),
                                        .screenFrame = kScreen,
                                        .state = StackHUDState{.workAreaID = 1, .frame = Rect(0, 0, 960, 1080), .items = numberedItems(3, 1)},
                                        .appearance = large,
                                        .isCompact = false,
                                        .isResizing = false});
    // Length and thickness both scale: 204 x 1.5 = 306 and 56 x 1.5 = 84.
    EXPECT_EQ(scaled.barRect.size, (Size{306, 84}));
}

TEST(StackHUDLayout, DropTargetsCountInTheWholeStackAndMarkTheAnchorChip) {
    // A, B, C horizontally, then vertically (left edge): the same answers.
    for (const auto position : {StackBarPosition::bottom, StackBarPosition::left}) {
        SCOPED_TRACE(static_cast<int>(position));
        const auto layout = expandedLayout(numberedItems(3, 1), Rect(0, 0, 960, 1080), position);
        const bool vertical = isVertical(position);
        const Rect a = layout.itemRects[0].second, b = layout.itemRects[1].second, c = layout.itemRects[2].second;
        // Points just before a chip's middle, just after it, and past the last.
        const auto beforeMiddle = [&](const Rect& chip) {
            // A vertical stack runs downwards, so the side before the middle is the one with the
            // larger y.
            return vertical ? Point{chip.minX() + 5, chip.maxY() - 2} : Point{chip.minX() + 2, chip.minY() + 5};
        };
        const auto afterMiddle = [&](const Rect& chip) {
            return vertical ? Point{chip.minX() + 5, chip.minY() + 2} : Point{chip.maxX() - 2, chip.minY() + 5};
        };
        const Uuid idA = layout.itemRects[0].first.trackingID, idC = layout.itemRects[2].first.trackingID;

        EXPECT_EQ(stackHUDReorderTarget(layout, beforeMiddle(a), idC)->index, 0) << "before the first chip";
        // The index is the place among the windows that remain once the dragged one is taken out:
        // without A there are B and C, so the end is 2, not 3.
        EXPECT_EQ(stackHUDReorderTarget(layout, afterMiddle(c), idA)->index, 2) << "past the last chip";
        // After B in the remaining B, C is 1. Counting A as well would give 2 and put it behind C.
        EXPECT_EQ(stackHUDReorderTarget(layout, afterMiddle(b), idA)->index, 1) << "A over B's far half";
        EXPECT_EQ(stackHUDReorderTarget(layout, beforeMiddle(a), idC)->index, 0) << "C before A";
        const auto marker = stackHUDReorderTarget(layout, afterMiddle(c), idA)->marker;
        // The marker is 2 points thick and centred on the far edge of C's hit rectangle: the right
        // edge in a horizontal bar, the lower edge in a vertical one.
        EXPECT_EQ(marker, vertical ? Rect(c.minX(), c.minY() - 1, c.width(), 2) : Rect(c.maxX() - 1, c.minY(), 2, c.height()));
        // The point alone would be a valid target; it is the unknown tracking id that leaves no
        // answer.
        EXPECT_FALSE(stackHUDReorderTarget(layout, beforeMiddle(a), testing::stackTestID(99))) << "a window not in the stack";
        EXPECT_FALSE(stackHUDReorderTarget(layout, Point{1900, 1000}, idA)) << "outside the bar";
    }

    // Hidden items keep their places: with 15 items the first visible chip is the 5th.
    const auto long15 = expandedLayout(numberedItems(15, 6));
    const Rect first = long15.itemRects[0].second;
    // The fifteenth window is itself hidden behind the "+1" chip, yet it can still be placed,
    // since the lookup uses the whole stack.
    const Uuid last = numberedItems(15)[14].trackingID;
    // Four windows are hidden in front, so a drop before the first visible chip is index 4 and not
    // 0.
    EXPECT_EQ(stackHUDReorderTarget(long15, Point{first.minX() + 1, first.minY() + 5}, last)->index, 4);
}

TEST(StackHUDLayout, CompactOrResizingBarsAnswerNoHits) {
    auto layout = expandedLayout(numberedItems(3, 1));
    const Point onFirst = overlay_geometry::midPoint(layout.itemRects[0].second);
    // Shows first that the point does hit a chip; otherwise the empty answers below would prove
    // nothing.
    ASSERT_EQ(stackHUDItemAt(layout, onFirst)->title, "1");
    // Only the flag changes and the rectangles stay filled in, so the hit functions have to look
    // at the flag themselves.
    layout.isResizing = true;
    EXPECT_FALSE(stackHUDItemAt(layout, onFirst));
    EXPECT_FALSE(stackHUDReorderTarget(layout, onFirst, layout.itemRects[1].first.trackingID));
    // Cleared again so that the last check depends on isCompact alone.
    layout.isResizing = false;
    layout.isCompact = true;
    EXPECT_FALSE(stackHUDItemAt(layout, onFirst));
}

TEST(StackHUDLayout, CompactFormsAreTheFloatingStripOrTheStackInsideTheLightBar) {
    const auto compact = [](StackBarStyle style, Rect workArea, int count) {
        AppearanceSettings appearance;
        appearance.stackBarStyle = style;
        return layoutStackHUD({.bounds = Rect(0, 0, 1920, 1080),
                               .screenFrame = kScreen,
                               .state = StackHUDState{.workAreaID = 1, .frame = workArea, .items = numberedItems(count, 1)},
                               .appearance = appearance,
                               .isCompact = true,
                               .isResizing = false});
    };
    // Floating: 14 + 5 + 5, gaps 2 x 5, padding 14: 48 long, 1 point above the edge.
    const auto floating = compact(StackBarStyle::floating, Rect(0, 100, 960, 980), 3);
    // The height of 15 is a 5 point segment with 5 points above and below it.
    EXPECT_EQ(floating.interactionRect, Rect(480 - 24, 101, 48, 15));
    EXPECT_EQ(floating.compactIndicatorRect, Rect());
    ASSERT_EQ(floating.compactSegments.size(), 3u);
    // Half of the 14 points of padding lies at each end, so the active segment starts at 456 + 7 =
    // 463. The next one starts at 463 + 14 + 5 = 482.
    EXPECT_EQ(floating.compactSegments[0], (StackHUDSegment{Rect(463, 106, 14, 5), true}));
    EXPECT_EQ(floating.compactSegments[1].rect, Rect(482, 106, 5, 5));

    // Integrated: the light bar (gap 8) hangs 2 points below the WorkArea;
    // 8 + 3 x 8 + 2 x 3 + 14 = 52 long, cut at the display's bottom edge.
    const auto integrated = compact(StackBarStyle::integrated, Rect(0, 0, 960, 1080), 3);
    // The 4 point strip would span y -2 to 2; the display keeps its upper half, hence a height of
    // 2.
    EXPECT_EQ(integrated.interactionRect, Rect(454, 0, 52, 2));
    EXPECT_EQ(integrated.compactIndicatorRect, integrated.interactionRect);
    EXPECT_TRUE(integrated.itemRects.empty());

    // Longer than the light bar: it takes the light bar's length and the segments shrink.
    const auto narrow = compact(StackBarStyle::integrated, Rect(100, 100, 80, 500), 10);
    EXPECT_EQ(narrow.compactIndicatorRect, Rect(120, 98, 40, 4));
    // The 40 point bar keeps 4 points at each end, leaving 32. Unshrunk, the ten segments need 22
    // + 9 x 8 + 9 x 3 = 121.
    const double factor = 32.0 / 121.0;
    EXPECT_DOUBLE_EQ(narrow.compactSegments[0].rect.width(), 22 * factor);
    // The gaps shrink by the same factor as the segments: 25 is the active segment's 22 and one
    // gap of 3.
    EXPECT_DOUBLE_EQ(narrow.compactSegments[1].rect.minX(), 120 + 4 + 25 * factor);
}

TEST(StackHUDLayout, LightBarSegmentsFitTheirRectangle) {
    // 52 is exactly what three segments need, so nothing shrinks: 4 + 22 + 3 + 8 + 3 + 8 + 4.
    const auto segments = integratedStackSegments(3, 0, Rect(10, 20, 52, 4), StackBarPosition::bottom);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0], (StackHUDSegment{Rect(14, 21, 22, 2), true}));
    EXPECT_EQ(segments[1], (StackHUDSegment{Rect(39, 21, 8, 2), false}));
    EXPECT_EQ(segments[2].rect, Rect(50, 21, 8, 2));
    // Vertical stacks run from the top.
    const auto vertical = integratedStackSegments(2, std::nullopt, Rect(0, 0, 4, 27), StackBarPosition::left);
    // Two inactive segments need 4 + 8 + 3 + 8 + 4 = 27, so these also keep their full size, the
    // first one 4 points below the top.
    EXPECT_EQ(vertical[0].rect, Rect(1, 27 - 4 - 8, 2, 8));
    EXPECT_TRUE(integratedStackSegments(0, std::nullopt, Rect(0, 0, 4, 27), StackBarPosition::left).empty());
    // A rectangle without width gives no segments, just as an empty stack does.
    EXPECT_TRUE(integratedStackSegments(2, std::nullopt, Rect(0, 0, 0, 27), StackBarPosition::left).empty());
}

TEST(StackHUDLayout, TheLightBarStraddlesTheChosenEdgeByHalfTheGapAtMostTwoPoints) {
    const Rect area(100, 200, 400, 800);
    // The strip covers the middle half of its edge: 200 of 400 points here, 400 of 800 on the
    // vertical sides.
    EXPECT_EQ(indicatorFrame(StackBarPosition::bottom, area, 8), Rect(200, 198, 200, 4));
    EXPECT_EQ(indicatorFrame(StackBarPosition::top, area, 8), Rect(200, 998, 200, 4));
    EXPECT_EQ(indicatorFrame(StackBarPosition::left, area, 8), Rect(98, 400, 4, 400));
    EXPECT_EQ(indicatorFrame(StackBarPosition::right, area, 8), Rect(498, 400, 4, 400));
    // Gap 0 sits on the edge, 2 lowers it by 1, odd gaps by a half point, 4 or more by 2.
    for (const auto& [gap, y] : std::vector<std::pair<int, double>>{{0, 200}, {2, 199}, {3, 198.5}, {4, 198}, {40, 198}}) {
        // The offset is half the gap, capped at 2: a gap of 3 gives 200 - 1.5 = 198.5, so the
        // halving must not be done in whole numbers, and a gap of 40 still gives 198.
        EXPECT_EQ(indicatorFrame(StackBarPosition::bottom, area, gap).minY(), y) << gap;
    }
}

TEST(StackHUDIconCache, AFullCacheIsEmptiedByTheNextMiss) {
    int loads = 0;
    StackHUDIconCache<std::string> cache([&](const StackHUDItem& item) {
        // Counts the misses, which is how the test tells a cached icon from one loaded again.
        ++loads;
        return "icon of " + std::to_string(item.pid);
    });
    const auto items = numberedItems(129);
    // Fills the cache to its limit of 128 and leaves the last item out for the miss below.
    for (int n = 0; n < 128; ++n) cache.icon(items[static_cast<std::size_t>(n)]);
    EXPECT_EQ(cache.size(), 128u);
    EXPECT_EQ(cache.icon(items[3]), "icon of 104");
    EXPECT_EQ(loads, 128) << "a hit loads nothing";
    // This miss finds the cache full, so all 128 entries go before the new one is stored, which
    // leaves a size of 1.
    EXPECT_EQ(cache.icon(items[128]), "icon of 229");
    EXPECT_EQ(cache.size(), 1u);
    // A relaunched application (same bundle, new process) is a new entry.
    StackHUDItem relaunched = items[128];
    // Only the process id changes. If entries were kept by bundle or tracking id alone, the size
    // below would stay at 1.
    relaunched.pid = 999;
    cache.icon(relaunched);
    EXPECT_EQ(cache.size(), 2u);
}

}  // namespace
}  // namespace corvane
