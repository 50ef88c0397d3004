/*
 * Checks the two ways WorkAreas are numbered: by position, in reading order from 1, and by
 * history, where a numbering is carried from one configuration to the next. Positions may come as
 * ratios, as a layout fingerprint or as frames whose y axis points upwards, and all three must
 * agree on the order. The history test applies its updates in sequence to one numbering, so each
 * expectation depends on the steps before it.
 */
#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorkAreaPlannerTestSupport.hpp"

namespace corvane {
namespace {

using testing::configurationOf;

TEST(WorkAreaDisplayNumbering, NumbersRatiosInReadingOrderWhateverTheIds) {
    struct Case {
        std::string name;
        std::vector<WorkAreaDefinition> areas;
        WorkAreaNumbers expected;
    };
    // The order is by y, then x, then id. In the second case 3 at (0, 0) comes first, 2 at (0.5,
    // 0) second and 1 at (0, 0.5) last. In the last case 0.30000001 is below 0.3, so area 1 comes
    // second despite its smaller x; a tolerance would put both in one row and swap them.
    const std::vector<Case> cases{
        {"two columns", {{9, 0.5, 0, 0.5, 1}, {4, 0, 0, 0.5, 1}}, {{4, 1}, {9, 2}}},
        {"a top row of two over a full-width bottom", {{1, 0, 0.5, 1, 0.5}, {2, 0.5, 0, 0.5, 0.5}, {3, 0, 0, 0.5, 0.5}}, {{3, 1}, {2, 2}, {1, 3}}},
        {"the same corner is ordered by id", {{8, 0, 0, 0.5, 0.5}, {5, 0, 0, 0.4, 0.4}}, {{5, 1}, {8, 2}}},
        {"y is compared exactly", {{1, 0, 0.30000001, 0.5, 0.5}, {2, 0.5, 0.3, 0.5, 0.5}}, {{2, 1}, {1, 2}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WorkAreaDisplayNumbering::spatialNumbers(testCase.areas), testCase.expected);
    }
}

TEST(WorkAreaDisplayNumbering, NumbersAFingerprintLikeItsRatios) {
    // The type is local to the test, so the numbering has to work with any type that offers these
    // fields.
    struct Fingerprint {
        struct Area {
            std::int64_t id;
            double x, y, width, height;
        };
        std::vector<Area> areas;
    };
    const Fingerprint layout{{{1, 0, 0.5, 1, 0.5}, {2, 0.5, 0, 0.5, 0.5}, {3, 0, 0, 0.5, 0.5}}};
    EXPECT_EQ(WorkAreaDisplayNumbering::spatialNumbersOfLayout(layout), (WorkAreaNumbers{{3, 1}, {2, 2}, {1, 3}}));
}

TEST(WorkAreaDisplayNumbering, NumbersFramesFromTheHighestTopEdge) {
    // Frames with y growing upwards: the upper one has the larger maximum y.
    const std::vector<std::pair<std::int64_t, Rect>> frames{
        {1, Rect(0, 0, 800, 400)},      // bottom, full width
        {2, Rect(400, 400, 400, 400)},  // top right
        {3, Rect(0, 400, 400, 400)},    // top left
        {4, Rect(0, 400, 400, 400)},    // the same frame as 3
    };
    // Top edges are 800 for 2, 3 and 4 and 400 for 1. Within the upper row x decides, and 3 and 4
    // with equal frames fall back to the id.
    EXPECT_EQ(WorkAreaDisplayNumbering::spatialNumbers(frames), (WorkAreaNumbers{{3, 1}, {4, 2}, {2, 3}, {1, 4}}));
}

TEST(WorkAreaDisplayNumbering, CarriesNumbersForwardAndNeverReusesOne) {
    auto numbering = WorkAreaDisplayNumbering::starting(configurationOf({{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}));
    // The last value is the next number to hand out, 3 after two areas.
    EXPECT_EQ(numbering, (WorkAreaDisplayNumbering{{{1, 1}, {2, 2}}, 3}));

    numbering.update(configurationOf({{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 0.5}, {3, 0.5, 0.5, 0.5, 0.5}}));
    EXPECT_EQ(numbering.numbers, (WorkAreaNumbers{{1, 1}, {2, 2}, {3, 3}}));

    numbering.update(configurationOf({{1, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}}));
    EXPECT_EQ(numbering.numbers, (WorkAreaNumbers{{1, 1}, {3, 3}}));

    // Number 2 became free in the step before, yet the new area gets 4 and the next number rises
    // to 5.
    numbering.update(configurationOf({{1, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 0.5}, {4, 0.5, 0.5, 0.5, 0.5}}));
    EXPECT_EQ(numbering, (WorkAreaDisplayNumbering{{{1, 1}, {3, 3}, {4, 4}}, 5}));

    // Two new WorkAreas at once are numbered in id order, not by position.
    numbering.update(configurationOf({{1, 0, 0, 0.5, 1}, {6, 0.5, 0, 0.5, 0.5}, {5, 0.5, 0.5, 0.5, 0.5}}));
    // Area 6 lies above area 5, at y 0 against 0.5, and still gets the later number.
    EXPECT_EQ(numbering.numbers, (WorkAreaNumbers{{1, 1}, {5, 5}, {6, 6}}));
}

}  // namespace
}  // namespace corvane
