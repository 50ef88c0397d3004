/*
 * Checks the planner that turns one edit action on one WorkArea into a new configuration, or
 * refuses it with a message. Table-driven tests cover the results of splits, merges and removals,
 * and then the refusals. The remaining tests ask directly for the choices behind those edits:
 * which neighbours can merge, in which direction they lie, and where a removed WorkArea's role
 * goes. The planner is called through static functions, so a case needs nothing beyond its
 * configuration, action and ID.
 */
#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/WorkAreaEditError.hpp"
#include "CorvaneCore/layout/WorkAreaResizeError.hpp"
#include "WorkAreaPlannerTestSupport.hpp"

namespace corvane {
namespace {

using testing::areasNear;
using testing::configurationOf;
using Direction = WorkAreaFocusDirection;
using Action = WorkAreaEditAction;

// Serves as the expected result of splitting a full-screen area to the right and as the starting
// point of the merge back.
const std::vector<WorkAreaDefinition> kEditHalves{{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}};
// Left half 1; right half split into 2 over 3.
const std::vector<WorkAreaDefinition> kHalfAndQuarters{{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 0.5}, {3, 0.5, 0.5, 0.5, 0.5}};

// What a call threw: the description, or "" when it returned.
template <class Call>
std::string refusalOf(Call&& call) {
    // A refusal case expects a non-empty text, so a call that wrongly succeeds shows up as a
    // mismatch with "". Exceptions not derived from std::exception pass through.
    try {
        call();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// One edit with its outcome. The expected areas must be listed by ascending id, since the
// comparison goes position by position.
struct EditCase {
    std::string name;
    std::vector<WorkAreaDefinition> areas;
    std::int64_t primary;
    Action action;
    std::int64_t workAreaID;
    std::vector<WorkAreaDefinition> expected;
    std::int64_t expectedPrimary;
};

TEST(WorkAreaEditPlanner, SplitsMergesAndRemovesIntoValidConfigurationsSortedById) {
    // A split halves the edited area and gives the new half the highest id plus one: ids 1, 2 and
    // 5 lead to 6. Halving 0.1 gives 0.05, the smallest width allowed. A merge keeps the edited
    // id, so joining 3 with primary 2 leaves 3 as primary. Removing 1, centred at (0.25, 0.5),
    // finds 2 at (0.75, 0.25) and 3 at (0.75, 0.75) equally far, and the lower id becomes primary.
    // The space of a removed area is not given to a neighbour.
    const std::vector<EditCase> cases{
        {"split right keeps the left half", {{1, 0, 0, 1, 1}}, 1, Action::split(Direction::right), 1, kEditHalves, 1},
        {"split left gives the left half to the new WorkArea", {{1, 0, 0, 1, 1}}, 1, Action::split(Direction::left), 1,
         {{1, 0.5, 0, 0.5, 1}, {2, 0, 0, 0.5, 1}}, 1},
        {"split up gives the upper half to the new WorkArea", {{1, 0, 0, 1, 1}}, 1, Action::split(Direction::up), 1,
         {{1, 0, 0.5, 1, 0.5}, {2, 0, 0, 1, 0.5}}, 1},
        {"split down keeps the upper half", {{1, 0, 0, 1, 1}}, 1, Action::split(Direction::down), 1, {{1, 0, 0, 1, 0.5}, {2, 0, 0.5, 1, 0.5}},
         1},
        {"a width of 0.1 splits into two of 0.05", {{1, 0, 0, 0.1, 1}, {2, 0.1, 0, 0.9, 1}}, 1, Action::split(Direction::right), 1,
         {{1, 0, 0, 0.05, 1}, {2, 0.1, 0, 0.9, 1}, {3, 0.05, 0, 0.05, 1}}, 1},
        {"a split takes the id above the highest, not the first gap", {{1, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.3, 1}, {5, 0.6, 0, 0.4, 1}}, 1,
         Action::split(Direction::down), 2, {{1, 0, 0, 0.3, 1}, {2, 0.3, 0, 0.3, 0.5}, {5, 0.6, 0, 0.4, 1}, {6, 0.3, 0.5, 0.3, 0.5}}, 1},
        {"two halves merge back into one with the edited id", kEditHalves, 1, Action::merge(1), 2, {{2, 0, 0, 1, 1}}, 2},
        {"merging into the primary makes the edited WorkArea primary", kHalfAndQuarters, 2, Action::merge(2), 3, {{1, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}},
         3},
        {"removing the primary hands it to the nearest", kHalfAndQuarters, 1, Action::remove(), 1, {{2, 0.5, 0, 0.5, 0.5}, {3, 0.5, 0.5, 0.5, 0.5}},
         2},
        {"removing leaves the area empty", kHalfAndQuarters, 1, Action::remove(), 3, {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 0.5}}, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DesktopWorkAreaConfiguration configuration = configurationOf(testCase.areas, testCase.primary);
        const auto result = WorkAreaEditPlanner::apply(testCase.action, configuration, testCase.workAreaID);
        EXPECT_TRUE(areasNear(result.workAreas, testCase.expected));
        EXPECT_EQ(result.primaryWorkAreaID, testCase.expectedPrimary);
        // An edit changes areas and possibly the primary, but the configuration still names the
        // preset it came from.
        EXPECT_EQ(result.sourcePresetID, configuration.sourcePresetID);
    }
}

TEST(WorkAreaEditPlanner, RefusesWithTheReasonTheUserSees) {
    struct Case {
        std::string name;
        std::vector<WorkAreaDefinition> areas;
        Action action;
        std::int64_t workAreaID;
        std::string expected;
    };
    const auto largest = std::numeric_limits<std::int64_t>::max();
    // Half of 0.09 is 0.045, below the minimum of 0.05. In the second case the split halves the
    // height to a valid 0.5, but the width of 0.04 that both halves would keep is too small. With
    // the largest id in use, adding one would overflow, so the split is refused. Area 2 covers y 0
    // to 0.5 of area 1's full-height right side, which is too little for a merge.
    const std::vector<Case> cases{
        {"a width of 0.09 cannot be halved", {{1, 0, 0, 0.09, 1}, {2, 0.09, 0, 0.91, 1}}, Action::split(Direction::left), 1,
         "That divider cannot move any farther."},
        {"the kept extent must be wide enough too", {{1, 0, 0, 0.04, 1}}, Action::split(Direction::down), 1, "That divider cannot move any farther."},
        {"a split when the highest id is the largest there is", {{1, 0, 0, 0.5, 1}, {largest, 0.5, 0, 0.5, 1}}, Action::split(Direction::down), 1,
         "No more workareas can be added to this layout."},
        {"a neighbour along only part of the side is no merge partner", kHalfAndQuarters, Action::merge(2), 1,
         "There is no shared WorkArea divider in that direction."},
        {"the last WorkArea cannot be removed", {{1, 0, 0, 1, 1}}, Action::remove(), 1, "Keep at least one workarea in the layout."},
        {"an unknown edited WorkArea", kEditHalves, Action::remove(), 4, "The active WorkArea is no longer available."},
        {"selecting an unknown WorkArea", kEditHalves, Action::select(4), 1, "The active WorkArea is no longer available."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto configuration = configurationOf(testCase.areas);
        EXPECT_EQ(refusalOf([&] { WorkAreaEditPlanner::apply(testCase.action, configuration, testCase.workAreaID); }), testCase.expected);
    }
}

TEST(WorkAreaEditPlanner, SelectReturnsTheConfigurationUnchecked) {
    // The overlap makes the configuration invalid; selection does not look.
    const auto overlapping = configurationOf({{2, 0, 0, 0.6, 1}, {1, 0.5, 0, 0.5, 1}});
    // Comparing the whole configuration also shows that the areas stay in their given order, 2
    // before 1, where the other edits sort by id.
    EXPECT_EQ(WorkAreaEditPlanner::apply(Action::select(1), overlapping, 2), overlapping);
}

TEST(WorkAreaEditPlanner, MergeCandidatesShareAWholeSide) {
    const auto configuration = configurationOf(kHalfAndQuarters);
    // Area 1 borders both 2 and 3, but each covers half of its right side, so neither qualifies.
    EXPECT_EQ(WorkAreaEditPlanner::mergeCandidates(configuration, 1), std::vector<std::int64_t>{});
    EXPECT_EQ(WorkAreaEditPlanner::mergeCandidates(configuration, 2), std::vector<std::int64_t>{3});
    // An unknown ID gives an empty list here, while removalDestination below throws for one.
    EXPECT_EQ(WorkAreaEditPlanner::mergeCandidates(configuration, 9), std::vector<std::int64_t>{});

    // A column of three, edited in the middle, listed out of order.
    const auto column = configurationOf({{7, 0, 0.6, 1, 0.4}, {2, 0, 0, 1, 0.3}, {4, 0, 0.3, 1, 0.3}}, 2);
    EXPECT_EQ(WorkAreaEditPlanner::mergeCandidates(column, 4), (std::vector<std::int64_t>{2, 7}));
    // Area 4 spans y 0.3 to 0.6. Area 2 ends where it begins and area 7 begins where it ends, and
    // all three have the full width.
    EXPECT_EQ(WorkAreaEditPlanner::directionalMergeCandidates(column, 4), (std::map<Direction, std::int64_t>{{Direction::up, 2}, {Direction::down, 7}}));

    const auto row = configurationOf({{3, 0.5, 0, 0.5, 1}, {1, 0, 0, 0.5, 1}}, 1);
    EXPECT_EQ(WorkAreaEditPlanner::directionalMergeCandidates(row, 1), (std::map<Direction, std::int64_t>{{Direction::right, 3}}));
    EXPECT_EQ(WorkAreaEditPlanner::directionalMergeCandidates(row, 3), (std::map<Direction, std::int64_t>{{Direction::left, 1}}));
}

TEST(WorkAreaEditPlanner, RemovalGoesToTheNearestCentreAndTheLowerIdOnATie) {
    // 2 sits between 4 (left) and 3 (right), both exactly equally far.
    const auto row = configurationOf({{4, 0, 0, 0.25, 1}, {2, 0.25, 0, 0.5, 1}, {3, 0.75, 0, 0.25, 1}}, 4);
    // The centres lie at x 0.125, 0.5 and 0.875, so both neighbours are 0.375 away. Area 3 wins by
    // its lower id, although 4 is listed first and is the primary.
    EXPECT_EQ(WorkAreaEditPlanner::removalDestination(row, 2), 3);
    EXPECT_EQ(WorkAreaEditPlanner::removalDestination(row, 4), 2);
    EXPECT_THROW(WorkAreaEditPlanner::removalDestination(row, 5), WorkAreaResizeError);
}

}  // namespace
}  // namespace corvane
