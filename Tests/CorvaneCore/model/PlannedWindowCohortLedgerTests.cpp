/*
 * Checks the arithmetic that decides how many more windows a cohort can take. The first test
 * records planned enrollments and removals in a ledger and asks for the counts that concern one
 * candidate, with `samePid` deciding who belongs together. The second feeds tracked, visible,
 * enrolled and removed counts straight into the capacity type and compares what it derives.
 */
#include "CorvaneCore/model/PlannedWindowCohortLedger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/model/ModelTestSupport.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::WindowSpec;

bool samePid(const ManagedWindow& planned, const ManagedWindow& candidate) { return planned.pid() == candidate.pid(); }

TEST(PlannedWindowCohortLedger, ProjectsOnlyPlannedWindowsOfTheCandidatesCohort) {
    PlannedWindowCohortLedger ledger;
    const auto candidate = makeWindow(WindowSpec{.number = 10, .pid = 100});
    EXPECT_EQ(ledger.projection(*candidate, samePid), (WindowCohortProjection{0, 0}));

    const auto sameProcess = makeWindow(WindowSpec{.number = 1, .pid = 100});
    ledger.recordEnrollment(sameProcess);
    // The same window again: the ledger must count it once, so with window 2 the enrollments come
    // to two, not three.
    ledger.recordEnrollment(sameProcess);
    ledger.recordEnrollment(makeWindow(WindowSpec{.number = 2, .pid = 200}));
    const auto removed = makeWindow(WindowSpec{.number = 3, .pid = 100});
    ledger.removalsByTrackingID[removed->trackingID()] = removed;

    EXPECT_EQ(ledger.plannedEnrollments().size(), 2u);
    // Enrollment 1 and removal 3 share pid 100 with the candidate; enrollment 2 has pid 200 and
    // drops out.
    EXPECT_EQ(ledger.projection(*candidate, samePid), (WindowCohortProjection{1, 1}));
}

TEST(WindowCohortCapacity, DerivesProjectedCountFreeSlotsAndSaturation) {
    struct Case {
        std::string name;
        WindowCohortCapacity capacity;
        std::int64_t projected;
        std::int64_t slots;
        bool saturated;
    };
    // The projected count is tracked plus enrolled minus removed, not below zero: 1 + 0 - 3 gives
    // 0. Slots are visible minus projected, again not below zero. No slots is not enough for
    // saturation: {0, 0, 0, 0} has none and stays unsaturated, while {1, 0, 0, 0} is saturated.
    const std::vector<Case> cases{
        {"tracked and visible alone", {2, 3, 0, 0}, 2, 1, false},
        {"planned enrollments fill the cohort", {2, 3, 1, 0}, 3, 0, true},
        {"removals above the tracked count", {1, 2, 0, 3}, 0, 2, false},
        {"nothing tracked, nothing visible", {0, 0, 0, 0}, 0, 0, false},
        {"one tracked, none visible", {1, 0, 0, 0}, 1, 0, true},
        {"more tracked than visible", {4, 2, 1, 1}, 4, 0, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.capacity.projectedTrackedCount(), testCase.projected);
        EXPECT_EQ(testCase.capacity.availableSlots(), testCase.slots);
        EXPECT_EQ(testCase.capacity.isSaturated(), testCase.saturated);
    }
}

}  // namespace
}  // namespace corvane
