/*
 * Checks the planner that resizes a WorkArea by moving one of its sides, together with the areas
 * that share the divider. A large table runs resize and expects either new areas or an error code.
 * Separate tests look at how areas are grouped along a divider, which adjustments are offered for
 * each side, and that the input stays unchanged. The same small layouts recur throughout, so a
 * group found in one test explains a movement in another.
 */
#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutStoreError.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "WorkAreaPlannerTestSupport.hpp"

namespace corvane {
namespace {

using testing::areasNear;
using testing::configurationOf;
using Direction = WorkAreaFocusDirection;
using Adjustment = WorkAreaResizeAdjustment;
using ErrorCode = WorkAreaResizeError::Code;

// Shared by several tests. configurationOf receives a copy, so no case can alter it for the next.
const std::vector<WorkAreaDefinition> kResizeHalves{{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}};
const std::vector<WorkAreaDefinition> kFullScreen{{1, 0, 0, 1, 1}};
// Left column 1 over 3, right column 2 over 4, with the right column's
// horizontal divider higher than the left one's.
const std::vector<WorkAreaDefinition> kStaggeredColumns{{1, 0, 0, 0.5, 0.6}, {2, 0.5, 0, 0.5, 0.3}, {3, 0, 0.6, 0.5, 0.4}, {4, 0.5, 0.3, 0.5, 0.7}};
// Four quarters that meet in the single point (0.5, 0.5), which decides how far a divider is
// connected.
const std::vector<WorkAreaDefinition> kGrid{{1, 0, 0, 0.5, 0.5}, {2, 0.5, 0, 0.5, 0.5}, {3, 0, 0.5, 0.5, 0.5}, {4, 0.5, 0.5, 0.5, 0.5}};

// A case expects either areas or an error: with an error set, expected stays empty and is not
// compared.
struct ResizeCase {
    std::string name;
    std::vector<WorkAreaDefinition> areas;
    std::int64_t workAreaID;
    Direction direction;
    Adjustment adjustment;
    double step;
    std::vector<WorkAreaDefinition> expected;  // empty when it fails
    std::optional<ErrorCode> error{};
};

// The step is an upper limit. With halves, 0.6 to the right is cut to 0.45, because the neighbour
// must keep 0.05, and the divider stops at 0.95. In the staggered layout 1 touches 2 and 4, and 4
// also touches 3, so the whole line moves to 0.6. In the grid 1 shares its right side with 2
// alone, so 3 and 4 keep their divider at 0.5.
TEST(WorkAreaResizePlanner, MovesConnectedDividersAsFarAsSpaceAndMinimumSizeAllow) {
    // Beside empty space the limit is the next area in the way or the screen edge. From 0.3 a step
    // of 0.5 stops at area 2, which begins at 0.6. If area 2 lies in the lower half instead, the
    // upper area passes it and reaches 0.8. A width of 0.0501 leaves 0.0001 above the minimum,
    // which is too little to count as a move, so the result is an error and not a tiny step.
    const std::vector<ResizeCase> cases{
        {"halves: expanding right moves the shared divider by the step", kResizeHalves, 1, Direction::right, Adjustment::expand, 0.05,
         {{1, 0, 0, 0.55, 1}, {2, 0.55, 0, 0.45, 1}}},
        {"halves: a step past the neighbour's minimum stops at it", kResizeHalves, 1, Direction::right, Adjustment::expand, 0.6,
         {{1, 0, 0, 0.95, 1}, {2, 0.95, 0, 0.05, 1}}},
        {"halves: the step's sign is ignored", kResizeHalves, 1, Direction::right, Adjustment::expand, -0.05,
         {{1, 0, 0, 0.55, 1}, {2, 0.55, 0, 0.45, 1}}},
        {"halves: expanding the right half to the left moves the same divider", kResizeHalves, 2, Direction::left, Adjustment::expand, 0.1,
         {{1, 0, 0, 0.4, 1}, {2, 0.4, 0, 0.6, 1}}},
        {"halves: contracting the left half to the right gives room to the neighbour", kResizeHalves, 1, Direction::right, Adjustment::contract,
         0.1, {{1, 0, 0, 0.4, 1}, {2, 0.4, 0, 0.6, 1}}},
        {"a divider linked through a staggered neighbour moves whole", kStaggeredColumns, 1, Direction::right, Adjustment::expand, 0.1,
         {{1, 0, 0, 0.6, 0.6}, {2, 0.6, 0, 0.4, 0.3}, {3, 0, 0.6, 0.6, 0.4}, {4, 0.6, 0.3, 0.4, 0.7}}},
        {"a grid moves only the half of the divider next to the WorkArea", kGrid, 1, Direction::right, Adjustment::expand, 0.1,
         {{1, 0, 0, 0.6, 0.5}, {2, 0.6, 0, 0.4, 0.5}, {3, 0, 0.5, 0.5, 0.5}, {4, 0.5, 0.5, 0.5, 0.5}}},
        {"a grid moves a horizontal divider down the same way", kGrid, 1, Direction::down, Adjustment::expand, 0.1,
         {{1, 0, 0, 0.5, 0.6}, {2, 0.5, 0, 0.5, 0.5}, {3, 0, 0.6, 0.5, 0.4}, {4, 0.5, 0.5, 0.5, 0.5}}},
        {"full screen contracts from the right into empty space", kFullScreen, 1, Direction::right, Adjustment::contract, 0.1,
         {{1, 0, 0, 0.9, 1}}},
        {"full screen contracts from the top", kFullScreen, 1, Direction::up, Adjustment::contract, 0.2, {{1, 0, 0.2, 1, 0.8}}},
        {"full screen cannot expand past the screen edge", kFullScreen, 1, Direction::left, Adjustment::expand, 0.1, {},
         ErrorCode::minimumSizeReached},
        {"empty space is filled back up to the screen edge", {{1, 0, 0, 0.9, 1}}, 1, Direction::right, Adjustment::expand, 0.5,
         {{1, 0, 0, 1, 1}}},
        {"growth into empty space stops at a third WorkArea", {{1, 0, 0, 0.3, 0.5}, {2, 0.6, 0, 0.4, 0.5}, {3, 0, 0.5, 1, 0.5}}, 1,
         Direction::right, Adjustment::expand, 0.5, {{1, 0, 0, 0.6, 0.5}, {2, 0.6, 0, 0.4, 0.5}, {3, 0, 0.5, 1, 0.5}}},
        {"a WorkArea off the growing path does not limit it", {{1, 0, 0, 0.3, 0.5}, {2, 0.6, 0.5, 0.4, 0.5}}, 1, Direction::right,
         Adjustment::expand, 0.5, {{1, 0, 0, 0.8, 0.5}, {2, 0.6, 0.5, 0.4, 0.5}}},
        {"a WorkArea 0.0501 wide cannot give up its last 0.0001", {{1, 0, 0, 0.0501, 1}, {2, 0.0501, 0, 0.9499, 1}}, 1, Direction::right,
         Adjustment::contract, 0.05, {}, ErrorCode::minimumSizeReached},
        {"an unknown WorkArea", kResizeHalves, 9, Direction::right, Adjustment::expand, 0.05, {}, ErrorCode::unknownWorkArea},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto configuration = configurationOf(testCase.areas);
        try {
            const auto result = WorkAreaResizePlanner::resize(configuration, testCase.workAreaID, testCase.direction, testCase.adjustment,
                                                              testCase.step);
            // Getting here in a case with an error means that resize did not refuse, and the trace
            // names the case.
            EXPECT_FALSE(testCase.error.has_value()) << "resize succeeded";
            EXPECT_TRUE(areasNear(result.workAreas, testCase.expected));
            EXPECT_EQ(result.primaryWorkAreaID, configuration.primaryWorkAreaID);
            EXPECT_EQ(result.sourcePresetID, configuration.sourcePresetID);
        } catch (const WorkAreaResizeError& error) {
            // Stops the test before the empty optional is read below. The cases after it are then
            // not run.
            ASSERT_TRUE(testCase.error.has_value()) << error.what();
            EXPECT_EQ(error.code(), *testCase.error);
        }
    }
}

TEST(WorkAreaResizePlanner, DividerGroupsFollowTheLineButNotCorners) {
    // Asks for the vertical line at x 0.5, starting from area 1. The result lists the areas on its
    // left and those on its right.
    const auto staggered = WorkAreaResizePlanner::connectedDividerGroups(kStaggeredColumns, 0.5, kStaggeredColumns[0], true);
    EXPECT_EQ(staggered, (WorkAreaResizePlanner::DividerGroups{{1, 3}, {2, 4}}));
    // Areas 1 and 4 meet in a point and share no length of the line, so the group does not spread
    // to the lower half.
    const auto grid = WorkAreaResizePlanner::connectedDividerGroups(kGrid, 0.5, kGrid[0], true);
    EXPECT_EQ(grid, (WorkAreaResizePlanner::DividerGroups{{1}, {2}}));
}

TEST(WorkAreaResizePlanner, OffersOnlyTheAdjustmentsThatCanMove) {
    using Map = WorkAreaAdjustmentMap;
    // Each side lies on the screen edge, so it can move inwards but not out.
    const Map contractOnly{{Direction::left, {Adjustment::contract}},
                           {Direction::right, {Adjustment::contract}},
                           {Direction::up, {Adjustment::contract}},
                           {Direction::down, {Adjustment::contract}}};
    EXPECT_EQ(WorkAreaResizePlanner::availableAdjustments(configurationOf(kFullScreen), 1), contractOnly);

    // The right side is the shared divider. Both areas are 0.5 wide, well above 0.05, so it can
    // move either way.
    const Map leftHalf{{Direction::left, {Adjustment::contract}},
                       {Direction::right, {Adjustment::expand, Adjustment::contract}},
                       {Direction::up, {Adjustment::contract}},
                       {Direction::down, {Adjustment::contract}}};
    EXPECT_EQ(WorkAreaResizePlanner::availableAdjustments(configurationOf(kResizeHalves), 1), leftHalf);

    // At its minimum width a WorkArea can still grow but no longer shrink
    // sideways.
    const auto narrow = configurationOf({{1, 0, 0, 0.05, 1}, {2, 0.05, 0, 0.95, 1}});
    // The left side has nothing to offer and is missing from the map, rather than present with an
    // empty set. The height is still 1, so up and down can contract.
    const Map narrowLeft{{Direction::right, {Adjustment::expand}}, {Direction::up, {Adjustment::contract}}, {Direction::down, {Adjustment::contract}}};
    EXPECT_EQ(WorkAreaResizePlanner::availableAdjustments(narrow, 1), narrowLeft);

    EXPECT_THROW(WorkAreaResizePlanner::availableAdjustments(configurationOf(kResizeHalves), 7), WorkAreaResizeError);
}

TEST(WorkAreaResizePlanner, NeverChangesItsInputAndRefusesAnInvalidResult) {
    const auto configuration = configurationOf(kResizeHalves);
    const auto copy = configuration;
    // The result is dropped on purpose, since the comparison with the copy is about the input.
    WorkAreaResizePlanner::resize(configuration, 1, Direction::right, Adjustment::expand, 0.2);
    EXPECT_EQ(configuration, copy);

    // A configuration whose primary names no WorkArea fails validation after
    // an otherwise possible step.
    auto orphanPrimary = configurationOf(kResizeHalves, 5);
    // The same step succeeds in the first table case with primary 1. The error type differs from
    // the planner's own, which shows that the refusal comes from validating the finished
    // configuration.
    EXPECT_THROW(WorkAreaResizePlanner::resize(orphanPrimary, 1, Direction::right, Adjustment::expand, 0.05), LayoutStoreError);
}

}  // namespace
}  // namespace corvane
