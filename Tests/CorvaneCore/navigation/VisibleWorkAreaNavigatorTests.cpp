/*
 * Exercises the geometry that picks the nearest WorkArea in a direction, using plain rectangles
 * and no windows. Candidates lying wholly beyond the source are scored, the lowest score wins, and
 * equal scores are settled by comparing keys as text. The snapshot tests cover the step before
 * that, where candidates and source are accepted only if the keys are unique and the source is
 * present with an area.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/navigation/VisibleWorkAreaNavigation.hpp"

namespace corvane {
namespace {

using Candidate = VisibleWorkAreaNavigationCandidate;

// The numeric ids are the same for every Space made here, so Spaces differ only through the uuid,
// display and Desktop index passed in.
NativeSpaceInfo navigationSpace(const std::string& uuid, const std::string& display = "DISPLAY-1", int desktopIndex = 1) {
    return NativeSpaceInfo{.id64 = 7, .managedSpaceID = 7, .uuid = uuid, .displayIdentifier = display, .desktopIndex = desktopIndex};
}

Candidate candidate(std::int64_t workAreaID, Rect frame, const std::string& uuid = "ONE") {
    return Candidate{.space = navigationSpace(uuid), .workAreaID = workAreaID, .frame = frame};
}

std::optional<std::int64_t> nearestID(const Candidate& source, WorkAreaFocusDirection direction, std::vector<Candidate> others) {
    // The source joins the list as it would in a full set of candidates, so each use also relies
    // on the navigator skipping it.
    others.push_back(source);
    const auto found = VisibleWorkAreaNavigator::nearestCandidate(source, direction, others);
    return found ? std::optional(found->workAreaID) : std::nullopt;
}

// The lower score wins: the touching candidate totals 10200 and the one 5 points away totals 50,
// so WorkArea 3 is chosen despite its gap.
TEST(VisibleWorkAreaNavigator, theSharedCrossAxisExtentOutweighsTouchingEdges) {
    const Candidate source = candidate(1, Rect(0, 0, 100, 100));
    // A touches but shares no y-extent (200 + 0 + 10000); B is 5 points off
    // and shares 50 points (50 + 5000 - 5000).
    EXPECT_EQ(nearestID(source, WorkAreaFocusDirection::right, {candidate(2, Rect(100, 200, 100, 100)), candidate(3, Rect(105, 50, 100, 100))}), 3);
}

TEST(VisibleWorkAreaNavigator, onlyWorkAreasWhollyBeyondTheSourceAreEligible) {
    // The source spans 100 to 200 on both axes, so a left neighbour may end at 100 but not at 101,
    // and a right neighbour may start at 200 but not at 199.
    const Candidate source = candidate(1, Rect(100, 100, 100, 100));
    const struct Case {
        const char* name;
        WorkAreaFocusDirection direction;
        Rect other;
        bool eligible;
    } cases[] = {
        {"touching on the left", WorkAreaFocusDirection::left, Rect(0, 100, 100, 100), true},
        {"one point over the left edge", WorkAreaFocusDirection::left, Rect(1, 100, 100, 100), false},
        {"touching on the right", WorkAreaFocusDirection::right, Rect(200, 100, 100, 100), true},
        {"one point over the right edge", WorkAreaFocusDirection::right, Rect(199, 100, 100, 100), false},
        {"above, y downward", WorkAreaFocusDirection::up, Rect(100, 0, 100, 100), true},
        {"below seen upward", WorkAreaFocusDirection::up, Rect(100, 200, 100, 100), false},
        {"below", WorkAreaFocusDirection::down, Rect(100, 200, 100, 100), true},
        {"no width", WorkAreaFocusDirection::right, Rect(300, 100, 0, 100), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The other WorkArea is the only rival to the source, so finding a result says that it is
        // eligible and nothing about its rank.
        EXPECT_EQ(nearestID(source, testCase.direction, {candidate(2, testCase.other)}).has_value(), testCase.eligible);
    }
}

TEST(VisibleWorkAreaNavigator, equalScoresGoToTheSmallerKeyInAnyOrderAndTheSourceKeyIsNeverChosen) {
    const Candidate source = candidate(1, Rect(0, 0, 100, 100));
    // Mirror images above and below the source's centre line: equal scores.
    std::vector<Candidate> tied{candidate(9, Rect(100, -50, 100, 100)), candidate(10, Rect(100, 50, 100, 100))};
    // The second turn sees the tied pair reversed, so a choice that followed list order would fail
    // in one of the two turns.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(nearestID(source, WorkAreaFocusDirection::right, tied), 10) << "\"work-area:10\" sorts before \"work-area:9\"";
        std::ranges::reverse(tied);
    }
    // Another Space's candidate at the source's own key position is a
    // different key; a copy of the source's key is not.
    const Candidate sameKey = candidate(1, Rect(200, 0, 100, 100));
    EXPECT_EQ(VisibleWorkAreaNavigator::nearestCandidate(source, WorkAreaFocusDirection::right, {source, sameKey}), std::nullopt);
    // The uuid is part of the key, so WorkArea 1 of Space TWO is a real neighbour even though its
    // number equals the source's.
    EXPECT_EQ(nearestID(source, WorkAreaFocusDirection::right, {candidate(1, Rect(200, 0, 100, 100), "TWO")}), 1);
    // The list holds nothing but the source here, and the answer is empty instead of the source
    // itself.
    EXPECT_EQ(nearestID(source, WorkAreaFocusDirection::left, {}), std::nullopt);
}

TEST(VisibleWorkAreaNavigationSnapshot, isFormedOnlyWithUniqueKeysAndASourceWithArea) {
    const std::string key = navigationSpace("ONE").key();
    const struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        std::int64_t sourceID;
        bool formed;
    } cases[] = {
        {"source among unique keys", {candidate(1, Rect(0, 0, 10, 10)), candidate(2, Rect(10, 0, 10, 10))}, 1, true},
        {"duplicate keys", {candidate(1, Rect(0, 0, 10, 10)), candidate(1, Rect(10, 0, 10, 10))}, 1, false},
        {"zero-size source", {candidate(1, Rect(0, 0, 0, 10)), candidate(2, Rect(10, 0, 10, 10))}, 1, false},
        {"source missing", {candidate(2, Rect(10, 0, 10, 10))}, 1, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto snapshot = VisibleWorkAreaNavigationSnapshot::make(key, testCase.sourceID, testCase.candidates);
        // The assertion stops the test on a mismatch, so the comparisons below run only for a
        // snapshot that was expected.
        ASSERT_EQ(snapshot.has_value(), testCase.formed);
        if (snapshot) {
            // Comparing with the first candidate works because the one case that forms a snapshot
            // lists its source first.
            EXPECT_EQ(snapshot->source, testCase.candidates.front());
            EXPECT_EQ(snapshot->candidates, testCase.candidates);
        }
    }
}

}  // namespace
}  // namespace corvane
