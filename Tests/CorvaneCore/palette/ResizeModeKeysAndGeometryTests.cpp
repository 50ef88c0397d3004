/*
 * Checks the resize mode's pure functions: keys to intents, WorkAreas to frames in points, drags
 * to steps, and a layout to the guide's texts and buttons. WorkAreas are fractions of the display
 * with y counted down from the top, while frames are in points with y counted up, so a top
 * WorkArea has the larger y. The expected numbers are worked out by hand from small displays and
 * frames.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/palette/CommandPaletteResizeKeyIntent.hpp"
#include "CorvaneCore/palette/ResizeModeGeometry.hpp"
#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"
#include "CorvanePlatform/Input.hpp"

namespace corvane {
namespace {

using Direction = WorkAreaFocusDirection;
using Adjustment = WorkAreaResizeAdjustment;
using Intent = CommandPaletteResizeKeyIntent;
namespace flag = modifier_flag;

// Position and size are fractions of the display: (0.5, 0, 0.5, 1) is the right half.
WorkAreaDefinition area(std::int64_t id, double x, double y, double width, double height) { return {id, x, y, width, height}; }
// The first WorkArea's id becomes the leading value, so the list must not be empty. Braced
// initialisers are evaluated from left to right, so front() is read before the list is moved away.
DesktopWorkAreaConfiguration configuration(std::vector<WorkAreaDefinition> workAreas) { return {workAreas.front().id, std::move(workAreas)}; }

// An empty expected value means the key is not one of the mode's and passes on. Letters need
// exactly one character and no Command, Option or Control. Shift is read from the modifiers and
// not from the letter's case, as "j" with Shift contracts the top edge. Return, Enter and Escape
// resolve even without characters or with modifiers held.
TEST(ResizeModeKeys, LettersMoveTheirEdgeShiftTakesTheOppositeOneAndReturnEnterEscapeIgnoreModifiers) {
    struct Case {
        const char* name;
        std::uint16_t keyCode;
        std::optional<std::string> characters;
        std::uint64_t modifiers;
        std::optional<Intent> expected;
    };
    const std::vector<Case> cases{
        {"H expands left", 4, "h", 0, Intent::adjust(Direction::left, Adjustment::expand)},
        {"J expands down", 38, "j", 0, Intent::adjust(Direction::down, Adjustment::expand)},
        {"K expands up", 40, "k", 0, Intent::adjust(Direction::up, Adjustment::expand)},
        {"L expands right", 37, "l", 0, Intent::adjust(Direction::right, Adjustment::expand)},
        {"Shift+H contracts the right edge", 4, "H", flag::kShift, Intent::adjust(Direction::right, Adjustment::contract)},
        {"Shift+L contracts the left edge", 37, "L", flag::kShift, Intent::adjust(Direction::left, Adjustment::contract)},
        {"Shift+K contracts the bottom edge", 40, "K", flag::kShift, Intent::adjust(Direction::down, Adjustment::contract)},
        {"Shift+J contracts the top edge", 38, "j", flag::kShift, Intent::adjust(Direction::up, Adjustment::contract)},
        {"Caps Lock and Function play no part", 4, "h", flag::kCapsLock | flag::kFunction, Intent::adjust(Direction::left, Adjustment::expand)},
        {"Return commits", 36, "\r", 0, Intent::commit()},
        {"keypad Enter commits under Command", 76, std::nullopt, flag::kCommand, Intent::commit()},
        {"Return commits under Control+Option", 36, "\r", flag::kControl | flag::kOption, Intent::commit()},
        {"Escape cancels under Command+Shift", 53, std::nullopt, flag::kCommand | flag::kShift, Intent::cancel()},
        {"Command+H passes", 4, "h", flag::kCommand, std::nullopt},
        {"Option+L passes", 37, "l", flag::kOption, std::nullopt},
        {"Control+K passes", 40, "k", flag::kControl, std::nullopt},
        {"a key without characters passes", 4, std::nullopt, 0, std::nullopt},
        {"several characters pass", 4, "hh", 0, std::nullopt},
        {"another letter passes", 0, "a", 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Intent::resolve(c.keyCode, c.characters, c.modifiers), c.expected) << c.name;
}

TEST(ResizeModeGeometry, TilesKeepAFullGapAtTheDisplaysEdgesAndHalfGapsBetweenWorkAreas) {
    const Rect display(0, 0, 1000, 800);
    // Gap 8: 8 at the display's edge, 4 on each side of the divider.
    EXPECT_EQ(ResizeModeGeometry::tileFrame(area(1, 0, 0, 0.5, 1), display, 8), Rect(8, 8, 488, 784));
    // The right half starts at 500. Half the gap puts its left edge at 504 and the full gap its
    // right edge at 992, which leaves a width of 488.
    EXPECT_EQ(ResizeModeGeometry::tileFrame(area(2, 0.5, 0, 0.5, 1), display, 8), Rect(504, 8, 488, 784));
    // Gap 7: the odd point goes to the right of a vertical divider and below a horizontal one.
    const Rect left = ResizeModeGeometry::tileFrame(area(1, 0, 0, 0.5, 1), display, 7);
    // The divider is at x = 500. Gap 7 splits into 3 and 4, so the left tile ends at 497 and the
    // right one starts at 504, and together they keep the whole gap.
    const Rect right = ResizeModeGeometry::tileFrame(area(2, 0.5, 0, 0.5, 1), display, 7);
    EXPECT_EQ(500 - left.maxX(), 3);
    EXPECT_EQ(right.minX() - 500, 4);
    const Rect top = ResizeModeGeometry::tileFrame(area(1, 0, 0, 1, 0.5), display, 7);
    const Rect bottom = ResizeModeGeometry::tileFrame(area(2, 0, 0.5, 1, 0.5), display, 7);
    EXPECT_EQ(top.minY() - 400, 3) << "3 points above the divider";
    EXPECT_EQ(400 - bottom.maxY(), 4) << "4 points below it";
    // Gaps above 40 count as 40; a WorkArea narrower than its insets is 1 point wide at its centre.
    EXPECT_EQ(ResizeModeGeometry::tileFrame(area(1, 0, 0, 1, 1), display, 100), Rect(40, 40, 920, 720));
    // The area runs from 500 to 505, but its two inner insets of 4 need 8 points. The width
    // becomes 1 instead of negative, and the left edge is expected at 503, by the centre of 502.5.
    const Rect sliver = ResizeModeGeometry::tileFrame(area(3, 0.5, 0, 0.005, 1), display, 8);
    EXPECT_EQ(sliver.width(), 1);
    EXPECT_EQ(sliver.minX(), 503);
}

// The drawn edges are left 100, right 500, bottom 100 and top 400; the new ones are 98, 509, 103
// and 399. Moving the right edge takes just 509, so the width is 409 and the other three edges
// stay put. With nothing drawn yet, the new frame is used whole.
TEST(ResizeModeGeometry, AStepTakesOnlyTheMovedEdgeFromTheNewFrame) {
    const Rect drawn(100, 100, 400, 300);
    const Rect updated(98, 103, 411, 296);
    EXPECT_EQ(ResizeModeGeometry::movedOutline(drawn, updated, Direction::right), Rect(100, 100, 409, 300));
    EXPECT_EQ(ResizeModeGeometry::movedOutline(drawn, updated, Direction::left), Rect(98, 100, 402, 300));
    EXPECT_EQ(ResizeModeGeometry::movedOutline(drawn, updated, Direction::up), Rect(100, 100, 400, 299));
    EXPECT_EQ(ResizeModeGeometry::movedOutline(drawn, updated, Direction::down), Rect(100, 103, 400, 297));
    EXPECT_EQ(ResizeModeGeometry::movedOutline(std::nullopt, updated, Direction::right), updated);
}

// A handle is 58 by 34 points, 10 inside its edge and centred along it: on the right, x is 500 -
// 10 - 58 = 432 and y is 350 - 17 = 333. A divider strip is 12 thick, centred on the edge and 12
// short at each end, so a 300 point edge gives 276.
TEST(ResizeModeGeometry, HandlesDividersAndTheGuideSitWhereTheEdgesAre) {
    const Rect frame(100, 200, 400, 300);
    EXPECT_EQ(ResizeModeGeometry::handleFrame(Direction::left, frame), Rect(110, 333, 58, 34));
    EXPECT_EQ(ResizeModeGeometry::handleFrame(Direction::right, frame), Rect(432, 333, 58, 34));
    EXPECT_EQ(ResizeModeGeometry::handleFrame(Direction::up, frame), Rect(271, 456, 58, 34));
    EXPECT_EQ(ResizeModeGeometry::handleFrame(Direction::down, frame), Rect(271, 210, 58, 34));
    EXPECT_EQ(ResizeModeGeometry::dividerStrip(Direction::right, frame), Rect(494, 212, 12, 276));
    EXPECT_EQ(ResizeModeGeometry::dividerStrip(Direction::down, frame), Rect(112, 194, 376, 12));
    // An edge of 10 points is shorter than the two ends of 12, and the length stops at 0 instead
    // of going negative.
    EXPECT_EQ(ResizeModeGeometry::dividerStrip(Direction::left, Rect(0, 0, 10, 10)).height(), 0);
    // Near the bottom-right corner the guide stays inside the visible frame.
    const Rect display(0, 0, 1440, 900);
    // Both x values lie 320 points left of the display's right edge: 1440 - 320 = 1120 here, and
    // 300 - 320 = -20 on the small display. There y is 200 - 264 = -64, so the guide overhangs on
    // the left and at the bottom.
    EXPECT_EQ(ResizeModeGeometry::guideOrigin(Rect(1300, 10, 130, 80), display), (Point{1120, 0}));
    // A display smaller than the guide: the right and top limits win.
    EXPECT_EQ(ResizeModeGeometry::guideOrigin(Rect(0, 0, 200, 200), Rect(0, 0, 300, 200)), (Point{-20, -64}));
    // J fits the key table, where Shift+J contracts the top edge. The arrow for the left edge
    // points right, the way that edge moves when it contracts.
    EXPECT_EQ(ResizeModeGeometry::handleKeyLetter(Direction::up, true), "J");
    EXPECT_EQ(ResizeModeGeometry::handleArrow(Direction::left, true), "\u2192");
}

// The pointer's distance from the edge is divided by the display's size along that axis. The right
// edge at 500 dragged to 550 gives 50 / 1000 = 0.05 outward, and the top edge at 400 dragged to
// 350 gives 50 / 500 = 0.1 inward.
TEST(ResizeModeGeometry, ADragMovesByItsDistanceOverTheDisplayAndIgnoresHalfAPoint) {
    const Rect frame(100, 100, 400, 300);
    const Rect display(0, 0, 1000, 500);
    EXPECT_EQ(ResizeModeGeometry::dragStep(Direction::right, {550, 200}, frame, display),
              (ResizeModeGeometry::DragStep{Adjustment::expand, 0.05}));
    EXPECT_EQ(ResizeModeGeometry::dragStep(Direction::up, {200, 350}, frame, display),
              (ResizeModeGeometry::DragStep{Adjustment::contract, 0.1}));
    // The left edge is at 100, so this drag covers 0.4 points and gives no step.
    EXPECT_EQ(ResizeModeGeometry::dragStep(Direction::left, {99.6, 200}, frame, display), std::nullopt);
    // A display of zero width would mean a division by zero, so there is no step either.
    EXPECT_EQ(ResizeModeGeometry::dragStep(Direction::left, {50, 200}, frame, Rect(0, 0, 0, 500)), std::nullopt);
}

// Ids and numbers differ on purpose: WorkArea 7 is number 2 and its left neighbour 5 is number 1,
// so a text that printed ids would fail. A merge needs the whole edge in common. 5 and 7 share
// theirs, but 9 spans the full width below and 7 only half of it.
TEST(ResizeModeGuide, ItNamesWorkAreasByTheirNumbersAndSaysWhatEachButtonWouldDo) {
    // Two quarters on top (5, 7), one wide half below (9).
    const auto thirds = configuration({area(5, 0, 0, 0.5, 0.5), area(7, 0.5, 0, 0.5, 0.5), area(9, 0, 0.5, 1, 0.5)});
    const auto content = ResizeModeGuideContent::make(thirds, 7, WorkAreaNumbers{{5, 1}, {7, 2}, {9, 3}});
    EXPECT_EQ(content.title, "Edit WorkArea 2");
    EXPECT_TRUE(content.merge[0].isEnabled);
    EXPECT_EQ(content.merge[0].toolTip, "Merge with WorkArea 1") << "by number, not id";
    EXPECT_EQ(content.merge[0].target, 5);
    EXPECT_FALSE(content.merge[1].isEnabled);
    EXPECT_EQ(content.merge[1].toolTip, "No WorkArea with a matching shared edge in this direction.");
    EXPECT_FALSE(content.merge[3].isEnabled) << "the half below shares only part of the edge";
    EXPECT_TRUE(content.removeEnabled);
    EXPECT_EQ(content.removeToolTip, "Remove this WorkArea and leave its space empty. On Done, its windows join WorkArea 1.");
    EXPECT_TRUE(content.splitEnabled[0]);

    // With no numbers given, the title shows 1, which is the id here. A lone WorkArea has no
    // neighbour to merge with and cannot be removed.
    const auto single = ResizeModeGuideContent::make(configuration({area(1, 0, 0, 1, 1)}), 1, std::nullopt);
    EXPECT_EQ(single.title, "Edit WorkArea 1");
    EXPECT_FALSE(single.removeEnabled);
    EXPECT_EQ(single.removeToolTip, "Keep at least one WorkArea.");
    for (const auto& merge : single.merge) EXPECT_FALSE(merge.isEnabled);
}

// The percentages come from the frame after the gaps are taken off, so a half is not shown as 50%:
// 708 / 1440 is 49% and 884 / 900 is 98%. An empty display gives no text, as there is nothing to
// divide by.
TEST(ResizeModeGuide, DimensionsArePercentagesOfTheDrawnFrame) {
    const Rect display(0, 0, 1440, 900);
    const Rect leftHalf = ResizeModeGeometry::tileFrame(area(1, 0, 0, 0.5, 1), display, 8);
    EXPECT_EQ(leftHalf, Rect(8, 8, 708, 884));
    EXPECT_EQ(ResizeModeGuideContent::dimensionsText(leftHalf, display), "49% \u00d7 98%");
    EXPECT_EQ(ResizeModeGuideContent::dimensionsText(Rect(0, 0, 720, 900), display), "50% \u00d7 100%");
    EXPECT_EQ(ResizeModeGuideContent::dimensionsText(leftHalf, Rect()), std::nullopt);
    using Button = ResizeModeGuideContent::ConfirmButton;
    EXPECT_EQ(ResizeModeGuideContent::confirmButtonAt({230, 30}), Button::done);
    EXPECT_EQ(ResizeModeGuideContent::confirmButtonAt({150, 30}), Button::cancel);
    EXPECT_EQ(ResizeModeGuideContent::confirmButtonAt({20, 30}), Button::none) << "Remove is not reachable this way";
}

}  // namespace
}  // namespace corvane
