/*
 * Checks how saved window slots are paired with the windows of a census, and from when an
 * application counts as settled. Everything runs on plain values: a planner row hands slots,
 * census, settled bundles and previous matches to one call of plan and compares the whole outcome
 * map, while the tracker tests feed one tracker rising times and watch when the editor enters its
 * set. The two meet in the set of settled bundles: the tracker returns one and plan takes one,
 * where it decides whether an undecided slot keeps waiting or gets a final answer.
 */
#include "CorvaneCore/restore/RestartRestorePlanner.hpp"
#include "CorvaneCore/restore/RestartRestoreSettleTracker.hpp"
#include "CorvaneCore/restore/RestartRestoreTestSupport.hpp"

#include <gtest/gtest.h>

// Named apart: the restore tests share one unity batch.
namespace corvane::testing::restore_planner {
namespace {

using namespace restart_restore_outcome;

const std::string kEditor = "com.example.editor";
const std::string kFullScreen = "display:any|space-uuid:FULL";
// Appears in neither space list below, so a slot naming it ends as MissingDesktop. The unplugged
// Desktop is saved on a display that has no live Space, and its slot ends as DisplayAbsent.
const std::string kGoneDesktop = "display:any|space-uuid:GONE";
const std::string kUnpluggedDesktop = "display:any|space-uuid:UNPLUGGED";
const Rect kFrame{100, 50, 800, 600};

// Passing nullopt as the Desktop describes a window on no single Desktop; the planner passes it
// over even when its frame equals the slot's.
RestartRestoreCensusWindow windowOf(std::int64_t id, const std::string& bundle, std::optional<std::string> desktop, Rect frame = kFrame) {
    return {.windowID = id, .pid = 400, .bundleIdentifier = bundle, .frame = frame, .desktopKey = std::move(desktop)};
}

const std::vector<RestartRestoreSavedSpace> kSavedSpaces{
    {kDesktopA, "DISPLAY-1", 1}, {kDesktopB, "DISPLAY-1", 2}, {kFullScreen, "DISPLAY-1", 3}, {kUnpluggedDesktop, "DISPLAY-9", 1}};
// The last field is false for the full-screen Space: it is live but no Desktop, so a frame match
// for it reports no move although the window is on kDesktopB.
const std::vector<RestartRestoreLiveSpace> kLiveSpaces{
    {kDesktopA, "DISPLAY-1", 1, true}, {kDesktopB, "DISPLAY-1", 2, true}, {kFullScreen, "DISPLAY-1", 3, false}};

// Outcomes are keyed by the slot's index within its row, not by its stack order; in the first row
// the two run in opposite directions.
TEST(RestartRestorePlannerTest, EachSlotIsDecidedByTheStrongestEvidenceTheApplicationAllows) {
    struct Case {
        const char* name;
        std::vector<RestartRestoreSlot> slots;
        std::vector<RestartRestoreCensusWindow> census;
        bool settled;
        RestartRestoreOutcomes expected;
        RestartRestoreMatches previous{};
    };
    // In the first row both windows fit both slots, so order decides: index 1 has stack order 0
    // and takes the first census window, 11, which leaves 12 for index 0. The frame tolerance
    // includes its limit: x 102 against 100 is in place, while 103 is not and has to wait for the
    // sole-window tier, which needs a settled application.
    const Case cases[] = {
        {"equal frames in one WorkArea match by frame in stack order",
         {slotOf(kEditor, kDesktopA, kFrame, 1, 1), slotOf(kEditor, kDesktopA, kFrame, 1, 0)},
         {windowOf(11, kEditor, kDesktopB), windowOf(12, kEditor, kDesktopB)},
         true,
         {{1, RestartRestoreMatch{11, RestartRestoreMatchTier::frame, true}}, {0, RestartRestoreMatch{12, RestartRestoreMatchTier::frame, true}}}},
        {"equal frames in two WorkAreas are ambiguous",
         {slotOf(kEditor, kDesktopA, kFrame, 1, 0), slotOf(kEditor, kDesktopA, kFrame, 2, 0)},
         {windowOf(11, kEditor, kDesktopB), windowOf(12, kEditor, kDesktopB)},
         true,
         {{0, Ambiguous{}}, {1, Ambiguous{}}}},
        {"3 pt off, settled: the sole window",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {windowOf(11, kEditor, kDesktopA, Rect(103, 50, 800, 600))},
         true,
         {{0, RestartRestoreMatch{11, RestartRestoreMatchTier::soleWindow, false}}}},
        {"3 pt off, not settled: waiting",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {windowOf(11, kEditor, kDesktopA, Rect(103, 50, 800, 600))},
         false,
         {{0, WaitingForApp{}}}},
        {"exactly 2.0 pt off on its Desktop: in place before settling",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {windowOf(11, kEditor, kDesktopA, Rect(102, 52, 802, 598))},
         false,
         {{0, RestartRestoreMatch{11, RestartRestoreMatchTier::inPlace, false}}}},
        {"a slot without a frame beside two windows is unmatched",
         {slotOf(kEditor, kDesktopA, std::nullopt)},
         {windowOf(11, kEditor, kDesktopA), windowOf(12, kEditor, kDesktopA)},
         true,
         {{0, Unmatched{}}}},
        {"the display is tested before the Desktop",
         {slotOf(kEditor, kUnpluggedDesktop), slotOf(kEditor, kGoneDesktop), slotOf(kEditor, kDesktopA)},
         {windowOf(11, kEditor, kDesktopA, Rect(0, 0, 800, 600))},
         true,
         {{0, DisplayAbsent{}}, {1, MissingDesktop{}}, {2, RestartRestoreMatch{11, RestartRestoreMatchTier::inPlace, false}}}},
        {"a previous match now exactly placed is planned again without its window",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {[] {
              auto placed = windowOf(11, kEditor, kDesktopA);
              // An exactly placed window is no longer a candidate, even for the slot it was
              // matched to before. That leaves 12 as the sole window in spite of its distant
              // frame, and because it is on kDesktopB the new match needs a move.
              placed.hasExactPlacement = true;
              return placed;
          }(),
          windowOf(12, kEditor, kDesktopB, Rect(400, 400, 300, 300))},
         true,
         {{0, RestartRestoreMatch{12, RestartRestoreMatchTier::soleWindow, true}}},
         {{0, RestartRestoreMatch{11, RestartRestoreMatchTier::inPlace, false}}}},
        {"a previous match is kept with its move recomputed",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {windowOf(12, kEditor, kDesktopA, Rect(400, 400, 300, 300))},
         false,
         {{0, RestartRestoreMatch{12, RestartRestoreMatchTier::soleWindow, false}}},
         {{0, RestartRestoreMatch{12, RestartRestoreMatchTier::soleWindow, true}}}},
        {"a window on no single Desktop is no candidate",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {windowOf(11, kEditor, std::nullopt)},
         true,
         {{0, Unmatched{}}}},
        {"a live Space that is no Desktop never needs a move",
         {slotOf(kEditor, kFullScreen, kFrame)},
         {windowOf(11, kEditor, kDesktopB)},
         true,
         {{0, RestartRestoreMatch{11, RestartRestoreMatchTier::frame, false}}}},
        {"another application's window is never taken",
         {slotOf(kEditor, kDesktopA, kFrame)},
         {windowOf(11, "com.example.viewer", kDesktopA)},
         true,
         {{0, Unmatched{}}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Settling gates new weak matches, not kept ones: with an empty set the 3 pt row has to
        // wait, while the row that brings a previous sole-window match keeps it and its tier.
        const std::set<std::string> settled = row.settled ? std::set<std::string>{kEditor} : std::set<std::string>{};
        EXPECT_EQ(RestartRestorePlanner::plan(row.slots, kSavedSpaces, row.census, kLiveSpaces, settled, row.previous), row.expected);
    }
}

TEST(RestartRestoreSettleTrackerTest, AnApplicationSettlesOnceItRanLongEnoughAndItsCountHeldOrReachedItsSlots) {
    struct Case {
        const char* name;
        int expected;
        std::map<std::string, double> runTimes;
        double settlesAt;
    };
    // The census grows from two windows to three at 2. Without a given running time the editor's
    // age counts from the first sighting at 1, and the 4 s reached at 5 are too few, so the second
    // row waits until 6 although its count was reached at 2. With 30 s given, the third window
    // settles it at once.
    for (const auto& row : {Case{"expecting 4: the count must hold 3 s", 4, {}, 6}, Case{"expecting 3: limited by the running time", 3, {}, 6},
                            Case{"expecting 3, launched 30 s ago", 3, {{kEditor, 30}}, 2}}) {
        SCOPED_TRACE(row.name);
        RestartRestoreSettleTracker tracker;
        const std::map<std::string, int> expected{{kEditor, row.expected}};
        const std::vector<RestartRestoreCensusWindow> two{windowOf(1, kEditor, kDesktopA), windowOf(2, kEditor, kDesktopA)};
        auto three = two;
        three.push_back(windowOf(3, kEditor, kDesktopA));
        const auto settledAt = [&](double now) {
            const auto& census = now < 2 ? two : three;
            return tracker.observe(census, row.runTimes, expected, now).contains(kEditor);
        };
        double firstSettled = -1;
        for (double now : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}) {
            // settledAt stands first in the condition so that the tracker observes at each step.
            // If the editor never settles, -1 remains and fails the comparison.
            if (settledAt(now) && firstSettled < 0) firstSettled = now;
        }
        EXPECT_EQ(firstSettled, row.settlesAt);
    }
}

TEST(RestartRestoreSettleTrackerTest, AnApplicationWhoseWindowsAllWentIsNotSettledAndCountsAgainFromItsReturn) {
    RestartRestoreSettleTracker tracker;
    const std::vector<RestartRestoreCensusWindow> one{windowOf(1, kEditor, kDesktopA)};
    EXPECT_FALSE(tracker.observe(one, {}, {}, 0).contains(kEditor));
    EXPECT_TRUE(tracker.observe(one, {}, {}, 5).contains(kEditor));
    EXPECT_FALSE(tracker.observe({}, {}, {}, 6).contains(kEditor));
    EXPECT_FALSE(tracker.observe(one, {}, {}, 7).contains(kEditor)) << "the count changed 1 s ago";
    // Three seconds after the return suffice, although an age of 4 s was too short in the test
    // above: the age still goes back to the sighting at 0, and just the count starts afresh.
    EXPECT_TRUE(tracker.observe(one, {}, {}, 10).contains(kEditor));
}

}  // namespace
}  // namespace corvane::testing::restore_planner
