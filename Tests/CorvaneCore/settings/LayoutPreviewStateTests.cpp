/*
 * Feeds mouse and key input to a LayoutPreviewState and checks the ratios, selection, drag mode
 * and callbacks that result. Presses go through mouseDown, mouseDragged and mouseUp in that order,
 * while arrow keys act on the selected WorkArea. Both callbacks append to vectors in the fixture,
 * so a test can compare the state held with the state reported. Expected ratios depend on the
 * bounds set in the fixture's constructor.
 */
#include "CorvaneCore/settings/LayoutPreviewState.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

// A 224 x 124 view: a 200 x 100 drawing area from (12, 12), so a ratio of
// 0.01 is 2 points across and 1 point down.
class LayoutPreviewStateTest : public ::testing::Test {
protected:
    LayoutPreviewStateTest() {
        preview.setBounds(Rect(0, 0, 224, 124));
        preview.onWorkAreasChanged = [this](const std::vector<WorkAreaDefinition>& areas) { changes.push_back(areas); };
        preview.onSelectionChanged = [this](std::optional<std::int64_t> id) { selections.push_back(id); };
    }
    // Turns ratios into view points, margin included: at(0.5, 0.5) is (112, 62). Values past 1 are
    // allowed and land outside the drawing area.
    Point at(double x, double y) const { return {12 + 200 * x, 12 + 100 * y}; }
    const WorkAreaDefinition& area(std::size_t index) const { return preview.workAreas().at(index); }

    LayoutPreviewState preview;
    std::vector<std::vector<WorkAreaDefinition>> changes;
    std::vector<std::optional<std::int64_t>> selections;
};

TEST_F(LayoutPreviewStateTest, ShowsNoWorkAreasOrTheMessageInTheirPlace) {
    EXPECT_EQ(preview.centredText(), "No WorkAreas");
    preview.setWorkAreas({{1, 0, 0, 1, 1}});
    EXPECT_EQ(preview.centredText(), std::nullopt);
    preview.message = "Invalid WorkAreas JSON";
    EXPECT_EQ(preview.centredText(), "Invalid WorkAreas JSON");
}

TEST_F(LayoutPreviewStateTest, LabelsUseReadingOrderAndSurviveHugeRatios) {
    // Labels count by position, not by id or list index: id 3 is stored first but starts at x 0.5,
    // so it is WorkArea 2.
    preview.setWorkAreas({{3, 0.5, 0, 0.5, 1}, {7, 0, 0, 0.5, 1}});
    EXPECT_EQ(preview.label(area(1)), "WorkArea 1\n50% \u00D7 100%");
    EXPECT_EQ(preview.label(area(0)), "WorkArea 2\n50% \u00D7 100%");
    EXPECT_EQ(layoutPreviewPercent(0.125), "13");
    // The largest double times 100 is infinity, which no integer can hold, so the result is held
    // at the 64-bit limits.
    EXPECT_EQ(layoutPreviewPercent(std::numeric_limits<double>::max()), std::to_string(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(layoutPreviewPercent(-std::numeric_limits<double>::max()), std::to_string(std::numeric_limits<std::int64_t>::min()));
}

TEST_F(LayoutPreviewStateTest, ClickSelectsTheTopMostWorkAreaAndEmptySpaceClearsIt) {
    preview.setWorkAreas({{1, 0, 0, 1, 1}, {2, 0.25, 0.25, 0.5, 0.5}});
    // The centre lies in both WorkAreas; the later one in the list counts as the upper one.
    preview.mouseDown(at(0.5, 0.5));
    EXPECT_EQ(preview.selectedWorkAreaID(), 2);
    preview.mouseUp();
    ASSERT_EQ(changes.size(), 1u);  // a click without motion still reports the list
    EXPECT_EQ(changes[0], preview.workAreas());
    // (1, 1) is in the margin, left of and above the drawing area at (12, 12), so no WorkArea is
    // hit.
    preview.mouseDown({1, 1});
    EXPECT_EQ(preview.selectedWorkAreaID(), std::nullopt);
    EXPECT_EQ(selections, (std::vector<std::optional<std::int64_t>>{2, std::nullopt}));
}

TEST_F(LayoutPreviewStateTest, TheHandleZoneResizesEvenAnUnselectedWorkArea) {
    preview.setWorkAreas({{1, 0, 0, 0.5, 0.5}});
    // 14 points left of and above the bottom-right corner (112, 62): inside the 18 x 18 zone.
    preview.mouseDown({98, 48});
    EXPECT_EQ(preview.dragMode(), LayoutPreviewState::DragMode::resize);
    // 40 points across are 0.2 and 10 down are 0.1, so 0.5 x 0.5 grows to 0.7 x 0.6.
    preview.mouseDragged({98 + 40, 48 + 10});
    EXPECT_EQ(area(0), (WorkAreaDefinition{1, 0, 0, 0.7, 0.6}));
    preview.mouseUp();
    preview.mouseDown({96, 46});  // 16 points away: outside the zone
    EXPECT_EQ(preview.dragMode(), LayoutPreviewState::DragMode::move);
}

TEST_F(LayoutPreviewStateTest, MovingAndResizingStayInsideTheEdges) {
    preview.setWorkAreas({{1, 0.2, 0.2, 0.3, 0.3}});
    preview.mouseDown(at(0.3, 0.3));
    preview.mouseDragged(at(2, 0.3));
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.7);  // held at 1 - w
    preview.mouseUp();

    preview.setWorkAreas({{1, 0.97, 0.2, 0.03, 0.3}});
    // The WorkArea ends at (1, 0.5), so this press is 0.2 points left of its corner and 0.1 above
    // it.
    preview.mouseDown(at(0.999, 0.499));
    ASSERT_EQ(preview.dragMode(), LayoutPreviewState::DragMode::resize);
    preview.mouseDragged({-500, -500});
    // 5 % is the least, unless the right edge is nearer: then the edge wins.
    EXPECT_DOUBLE_EQ(area(0).widthRatio, 0.03);
    // The bottom edge is 0.8 away from the top of this WorkArea, so here the 5 % minimum holds.
    EXPECT_DOUBLE_EQ(area(0).heightRatio, 0.05);
}

TEST_F(LayoutPreviewStateTest, SnappingMayEndHalfAPercentPastTheEdge) {
    preview.setWorkAreas({{1, 0, 0, 0.3125, 1}});
    preview.mouseDown(at(0.1, 0.1));
    // The pull of 1.4 is first held at 1 - 0.3125 = 0.6875 and then rounded to a whole percent.
    // The sum becomes 1.0025, so code reading these ratios must accept a slight overshoot.
    preview.mouseDragged(at(1.5, 0.1));
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.69);  // snap(0.6875)
    EXPECT_GT(area(0).xRatio + area(0).widthRatio, 1.0);
}

TEST_F(LayoutPreviewStateTest, AStepOntoANeighbourIsDroppedButTouchingIsFine) {
    preview.setWorkAreas({{1, 0, 0, 0.25, 1}, {2, 0.75, 0, 0.25, 1}});
    preview.mouseDown(at(0.1, 0.5));
    preview.mouseDragged(at(0.6, 0.5));  // x 0.5: touches WorkArea 2
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.5);
    // The right edge would reach 0.8, past the neighbour's 0.75. The WorkArea stays at the last
    // accepted step, and that is what mouseUp reports.
    preview.mouseDragged(at(0.65, 0.5));  // x 0.55 would overlap
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.5);
    preview.mouseUp();
    EXPECT_DOUBLE_EQ(changes.back()[0].xRatio, 0.5);
}

TEST_F(LayoutPreviewStateTest, ArrowKeysStepTheSelectedWorkArea) {
    preview.setWorkAreas({{1, 0, 0, 0.4, 1}, {2, 0.6, 0, 0.4, 1}});
    preview.setSelectedWorkAreaID(1);
    // With true as the second argument a step is 5 %, with false it is 1 %: 0, then 0.05, then
    // 0.06.
    EXPECT_TRUE(preview.keyDown(LayoutPreviewState::kRightArrow, true));
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.05);
    EXPECT_TRUE(preview.keyDown(LayoutPreviewState::kRightArrow, false));
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.06);
    // Refused for overlap, yet reported.
    preview.setWorkAreas({{1, 0.2, 0, 0.4, 1}, {2, 0.6, 0, 0.4, 1}});
    // Drops earlier reports so that the count below belongs to the refused step alone, which would
    // have ended at 0.61 over a neighbour at 0.6.
    changes.clear();
    EXPECT_TRUE(preview.keyDown(LayoutPreviewState::kRightArrow, false));
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0.2);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_FALSE(preview.keyDown(36, false));  // Return goes on
}

TEST_F(LayoutPreviewStateTest, AReadOnlyPreviewOnlySelects) {
    preview.isEditable = false;
    preview.setWorkAreas({{1, 0, 0, 0.5, 1}});
    preview.mouseDown(at(0.2, 0.5));
    EXPECT_EQ(preview.selectedWorkAreaID(), 1);
    // Without a drag mode the following drag and release have nothing to act on, so no list is
    // reported.
    EXPECT_EQ(preview.dragMode(), std::nullopt);
    preview.mouseDragged(at(0.4, 0.5));
    preview.mouseUp();
    EXPECT_DOUBLE_EQ(area(0).xRatio, 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(preview.keyDown(LayoutPreviewState::kRightArrow, false));
}

}  // namespace
}  // namespace corvane
