/*
 * Checks the geometry and text helpers behind the overlays by passing in fixed rectangles and
 * comparing the results, with no controller or host involved.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"

namespace corvane {
namespace {

TEST(WorkAreaOverlayDrawing, TilesAreNumberedInReadingOrderWithTruncatedPercentages) {
    const Rect screen(0, 0, 1920, 1080);
    // Right half listed first, then the left third: numbers follow the reading order.
    const auto tiles = workAreaPreviewTiles({{4, Rect(960, 0, 960, 1080)}, {9, Rect(0, 540, 640, 540)}}, screen);
    ASSERT_EQ(tiles.size(), 2u);
    // Tiles come back in the order given, and only the number follows the reading order; the ids 4
    // and 9 do not appear. 640 of 1920 points is 33.3 percent, cut to 33.
    EXPECT_EQ(tiles[0].label, "WorkArea 2  50% x 100%");
    EXPECT_EQ(tiles[1].label, "WorkArea 1  33% x 50%");
    EXPECT_EQ(tiles[0].frame, Rect(960, 0, 960, 1080));
    // A display without extent counts as 1 point.
    EXPECT_EQ(workAreaPreviewTiles({{1, Rect(0, 0, 0.5, 0.5)}}, Rect(0, 0, 0, 0))[0].label, "WorkArea 1  50% x 50%");
}

TEST(WorkAreaOverlayDrawing, ThePreviewLightBarNeedsBordersAndAKnownSelection) {
    const Rect screen(100, 0, 1000, 800);
    const std::vector<OverlayWorkAreaFrame> workAreas = {{1, Rect(100, 200, 400, 600)}};
    AppearanceSettings appearance;
    // Relative to the screen's left edge at 100 the area spans 0 to 400, so a bar 200 wide
    // starting at 100 sits in its middle. Its 4 points of height straddle the edge at 200, from
    // 198 to 202.
    EXPECT_EQ(previewLightBar(workAreas, 1, screen, appearance), Rect(100, 198, 200, 4));
    EXPECT_FALSE(previewLightBar(workAreas, 2, screen, appearance));
    EXPECT_FALSE(previewLightBar(workAreas, std::nullopt, screen, appearance));
    appearance.showWorkAreaBorders = false;
    EXPECT_FALSE(previewLightBar(workAreas, 1, screen, appearance));

    const auto stops = lightBarGradient({0.5, 0.25, 1, 1});
    ASSERT_EQ(stops.size(), 4u);
    // The bar fades out at both ends: the first and last stops are transparent, and the full
    // colour is already reached at 0.14.
    EXPECT_EQ(stops[0].color.alpha, 0);
    EXPECT_EQ(stops[1], (GradientStop{0.14, {0.5, 0.25, 1, 1}}));
    EXPECT_EQ(stops[3].color.alpha, 0);
}

TEST(WorkAreaOverlayDrawing, NoticePanelsStaySixteenPointsInside) {
    const Rect bounds(0, 0, 1000, 600);
    // Centred on the notice's frame.
    EXPECT_EQ(noticePanelFrame({200, 20}, Rect(300, 200, 400, 200), bounds), Rect(500 - 122, 300 - 26, 244, 52));
    // Near the bottom-left corner: pulled in.
    EXPECT_EQ(noticePanelFrame({200, 20}, Rect(0, 0, 10, 10), bounds).origin, (Point{16, 16}));
    // Near the top-right corner.
    EXPECT_EQ(noticePanelFrame({200, 20}, Rect(990, 590, 10, 10), bounds).origin, (Point{1000 - 244 - 16, 600 - 52 - 16}));
    // Too small a view: the far limit wins.
    EXPECT_EQ(noticePanelFrame({200, 20}, Rect(0, 0, 10, 10), Rect(0, 0, 100, 40)).origin, (Point{100 - 244 - 16, 40 - 52 - 16}));
}

TEST(WorkAreaOverlayDrawing, EditTilesAndDividers) {
    // The badge is inset by 14 on both sides and capped at 230 wide: 300 - 28 exceeds the cap, 100
    // - 28 gives 72, and 20 - 28 would be negative and becomes 0.
    EXPECT_EQ(editTileBadge({300, 200}), Rect(14, 145, 230, 40));
    EXPECT_EQ(editTileBadge({100, 200}).width(), 72);
    EXPECT_EQ(editTileBadge({20, 200}).width(), 0);
    EXPECT_EQ(editTileNumberText(std::nullopt, 7), "7");
    EXPECT_EQ(editTileNumberText(2, 7), "2");
    EXPECT_EQ(editTileTitle(true), "WorkArea \u00b7 Selected");
    EXPECT_EQ(editTileTitle(false), "WorkArea");

    // Pressed 3 points right of a vertical divider's centre: drags report x - 3.
    const Rect bounds(0, 0, 12, 400);
    const double offset = dividerPressOffset(true, Point{9, 100}, bounds);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(dividerDragTarget(true, offset, Point{503, 300}), (Point{500, 300}));
    // A horizontal divider uses y alone: the press at 4 lies 2 below the centre at 6, so the
    // offset is -2 and 60 becomes 62.
    EXPECT_EQ(dividerDragTarget(false, dividerPressOffset(false, Point{100, 4}, Rect(0, 0, 400, 12)), Point{50, 60}), (Point{50, 62}));
}

}  // namespace
}  // namespace corvane
