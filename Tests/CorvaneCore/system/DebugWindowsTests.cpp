/*
 * Checks how window-list answers become snapshots and how snapshots decide whether a window is on
 * the current desktop or visible on a display. Rows are built as property-list values and pass
 * through the real decoder, so the decisions are tested on what decoding keeps. The two memos are
 * checked against a plain decode or a count of reads, and their steps depend on order because each
 * memo carries state from one read to the next.
 */
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/WindowListDecodeMemo.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"
#include "CorvaneCore/system/WindowSnapshotMemo.hpp"
#include "Support/TestClock.hpp"
#include "Support/system/FakeWindowServer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using testing::makeWindow;
using testing::RowSpec;
using testing::windowRow;

// Turns row specs into snapshots by way of the decoder, so each snapshot's order is its row's
// position in the given vector.
std::vector<DebugWindowSnapshot> listed(const std::vector<RowSpec>& rows) {
    PlistList answer;
    for (const auto& row : rows) answer.push_back(windowRow(row));
    return DebugWindows::decodeSnapshots(PlistValue(std::move(answer)));
}

TEST(DebugWindowSnapshots, ReadsTheOnScreenListKeepingTheOrderOfDroppedRows) {
    namespace key = window_list_key;
    // Works on a copy of a well-formed row, so the absent layer is the only reason for the decoder
    // to drop it.
    PlistMap withoutLayer = *windowRow({.windowID = 11}).mapValue();
    withoutLayer.erase(std::string(key::kLayer));
    // A number, a process and a layer are enough to keep a row. The rest falls back field by
    // field: an owner name that is no string reads as empty, and a width that is no number or a
    // height that is absent reads as 0.
    const PlistValue sparse = PlistValue::map({
        {std::string(key::kNumber), 12},
        {std::string(key::kOwnerPID), std::uint64_t{701}},
        {std::string(key::kLayer), 25},
        {std::string(key::kOwnerName), 5},
        {std::string(key::kBounds), PlistValue::map({{"X", -3.7}, {"Y", 10.9}, {"Width", "wide"}})},
    });
    // The number is stored as a floating-point value, and the row is dropped for it even though
    // 13.0 is whole.
    const PlistValue fractionalNumber = PlistValue::map({
        {std::string(key::kNumber), 13.0},
        {std::string(key::kOwnerPID), 700},
        {std::string(key::kLayer), 0},
    });

    testing::FakeWindowServer server;
    // Option 17 is the on-screen-only bit (1) joined with the bit that excludes desktop elements
    // (16).
    server.setWindowList(17, PlistValue(PlistList{windowRow({.windowID = 10, .title = "Notes"}), withoutLayer, "not a row", sparse,
                                                  fractionalNumber}));
    const auto snapshots = DebugWindows::snapshots(server);

    // The whole request history is compared, so a second request or other options would fail.
    EXPECT_EQ(server.requestedOptions(), std::vector<std::uint32_t>{17});
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0], (DebugWindowSnapshot{0, 10, 700, "Editor", "Notes", 0, {0, 0, 800, 600}}));
    // Order 3 is the row's index in the raw list: the rows at 1 and 2 were dropped but still
    // count. The bounds lose their fractions toward zero, -3.7 giving -3 and 10.9 giving 10, where
    // rounding down would have given -4.
    EXPECT_EQ(snapshots[1], (DebugWindowSnapshot{3, 12, 701, "", "", 25, {-3, 10, 0, 0}}));
}

TEST(DebugWindowSnapshots, AMissingOrMalformedListReadsAsEmpty) {
    testing::FakeWindowServer server;
    EXPECT_TRUE(DebugWindows::snapshots(server).empty());
    server.setWindowList(17, PlistValue("not a list"));
    EXPECT_TRUE(DebugWindows::snapshots(server).empty());
}

// The memo knows a list by its identity: an answer is read as its own rows
// whatever was read before it, a list with the same rows made anew
// included, and a server that changes its list is read afresh.
TEST(DebugWindowSnapshots, EveryAnswerReadsAsItsOwnRowsWhicheverListWasDecodedBefore) {
    const PlistValue front(PlistList{windowRow({.windowID = 10, .title = "Notes"}), windowRow({.windowID = 11})});
    const PlistValue moved(PlistList{windowRow({.windowID = 10, .bounds = {40, 0, 800, 600}, .title = "Notes"}), windowRow({.windowID = 11})});
    // Equal to the first list in content but built separately, so a memo that goes by identity has
    // to decode it again and still arrive at the same snapshots.
    const PlistValue sameRowsMadeAnew(PlistList{windowRow({.windowID = 10, .title = "Notes"}), windowRow({.windowID = 11})});
    // The sequence matters: each entry is read with the memo in the state the entries above left
    // behind. The first list returns after a different list and again after answers without rows,
    // which would expose a stale or wrongly cleared memo.
    const struct {
        const char* name;
        std::optional<PlistValue> answer;
    } reads[] = {
        {"a first list", front},
        {"the same list again", front},
        {"another list of the same windows", moved},
        {"the first list once more", front},
        {"no answer", std::nullopt},
        {"an answer that is not a list", PlistValue("not a list")},
        {"an empty list", PlistValue(PlistList{})},
        {"the first list after answers without rows", front},
        {"a list made anew with the first list's rows", sameRowsMadeAnew},
    };
    // One memo serves the whole table; a new one per entry would test nothing but first reads.
    WindowListDecodeMemo memo;
    for (const auto& read : reads) EXPECT_EQ(memo.snapshots(read.answer), DebugWindows::decodeSnapshots(read.answer)) << read.name;

    testing::FakeWindowServer server;
    const std::uint32_t onScreen = window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements;
    server.setWindowList(onScreen, front);
    EXPECT_EQ(DebugWindows::snapshots(server), DebugWindows::decodeSnapshots(front));
    server.setWindowList(onScreen, moved);
    EXPECT_EQ(DebugWindows::snapshots(server), DebugWindows::decodeSnapshots(moved));
}

// A list that shares rows with the list decoded before it takes their
// decoded rows and decodes only the rest: whatever was added, moved, dropped
// or written anew reads as the list itself says.
TEST(DebugWindowSnapshots, ANewListTakesTheDecodedRowsItSharesWithTheListBefore) {
    const PlistValue notes = windowRow({.windowID = 10, .title = "Notes"});
    const PlistValue mail = windowRow({.windowID = 11, .title = "Mail"});
    const PlistValue shell = windowRow({.windowID = 12, .title = "Shell"});
    const PlistValue malformed("not a row");
    // The malformed row makes raw positions and snapshot positions differ: mail is row 2 but
    // snapshot 1, and shell is row 3 but snapshot 2. A decoder that paired rows with snapshots by
    // plain index would take the wrong one.
    const PlistList earlier{notes, malformed, mail, shell};
    const struct {
        const char* name;
        PlistList rows;
    } lists[] = {
        {"the same rows", earlier},
        {"a window opened in front", {windowRow({.windowID = 13}), notes, malformed, mail, shell}},
        {"a window closed", {notes, malformed, shell}},
        {"the stacking changed", {shell, mail, notes}},
        {"a window moved, its row written anew", {notes, windowRow({.windowID = 11, .bounds = {40, 0, 800, 600}, .title = "Mail"}), shell}},
        {"every row made anew", {windowRow({.windowID = 10, .title = "Notes"}), windowRow({.windowID = 11, .title = "Mail"})}},
        {"no rows", {}},
    };
    const auto earlierSnapshots = DebugWindows::decodeSnapshots(PlistValue(earlier));
    // Decoding with and without the earlier list must agree, the order field included. When the
    // malformed row stays and mail goes, for example, shell moves from order 3 to order 2 although
    // its row is shared.
    for (const auto& list : lists) {
        const std::optional<PlistValue> answer = PlistValue(list.rows);
        EXPECT_EQ(DebugWindows::decodeSnapshots(answer, earlier, earlierSnapshots), DebugWindows::decodeSnapshots(answer)) << list.name;
    }

    // The shared rows are taken, not decoded: a marked earlier row shows
    // through, the row written anew does not.
    auto marked = earlierSnapshots;
    // Decoding these rows yields the owner "Editor", so the word "taken" can only come from the
    // earlier snapshots.
    for (auto& snapshot : marked) snapshot.ownerName = "taken";
    const PlistValue movedMail = windowRow({.windowID = 11, .bounds = {40, 0, 800, 600}, .title = "Mail"});
    const struct {
        const char* name;
        PlistList rows;
    } rewritten[] = {
        {"in its place", {notes, movedMail, shell}},
        {"while the stacking changed", {shell, movedMail, notes}},
    };
    for (const auto& list : rewritten) {
        const auto taken = DebugWindows::decodeSnapshots(PlistValue(list.rows), earlier, marked);
        // The size is asserted before the three elements are indexed, so a dropped row ends the
        // test instead of reading past the end.
        ASSERT_EQ(taken.size(), 3u) << list.name;
        EXPECT_EQ((std::vector<std::string>{taken[0].ownerName, taken[1].ownerName, taken[2].ownerName}),
                  (std::vector<std::string>{"taken", "Editor", "taken"}))
            << list.name;
        // A taken snapshot still gets the order of its new place. In the second list shell held
        // order 3 before and must now report 0.
        EXPECT_EQ((std::vector<std::int64_t>{taken[0].order, taken[1].order, taken[2].order}), (std::vector<std::int64_t>{0, 1, 2})) << list.name;
    }
}

// The bounds lookup answers what a search of the decoded rows answers: the
// first kept row of the process in layer 0 with the window number.
TEST(DebugWindowSnapshots, ListedBoundsAnswerAsTheFirstMatchingDecodedRow) {
    namespace key = window_list_key;
    // Shares its window number with a complete row further down. Since it is dropped for its
    // missing layer, the lookup has to pass over it and not answer {1, 1, 1, 1}.
    PlistMap withoutLayer = *windowRow({.windowID = 11, .bounds = {1, 1, 1, 1}}).mapValue();
    withoutLayer.erase(std::string(key::kLayer));
    // Broken bounds do not drop a row. Window 14 is found, with -3.7 cut to -3 and the unreadable
    // or absent parts read as 0, which differs from finding no window.
    const PlistValue malformedBounds = PlistValue::map({
        {std::string(key::kNumber), 14},
        {std::string(key::kOwnerPID), 700},
        {std::string(key::kLayer), 0},
        {std::string(key::kBounds), PlistValue::map({{"X", -3.7}, {"Width", "wide"}})},
    });
    // Window 10 is listed twice to show that the front row wins, window 12 sits outside layer 0,
    // and window 13 belongs to process 701.
    const PlistValue answer(PlistList{"not a row", withoutLayer, windowRow({.windowID = 10, .bounds = {5, 6, 70, 80}}),
                                      windowRow({.windowID = 10, .bounds = {9, 9, 9, 9}}), windowRow({.windowID = 11, .bounds = {2, 3, 40, 50}}),
                                      windowRow({.windowID = 12, .bounds = {4, 4, 4, 4}, .layer = 25}),
                                      windowRow({.windowID = 13, .pid = 701, .bounds = {7, 7, 7, 7}}), malformedBounds});
    const auto decoded = DebugWindows::decodeSnapshots(answer);
    // The reference answer: a plain search over decoded rows, against which the direct lookup is
    // compared.
    const auto searched = [&](std::int64_t pid, std::int64_t windowID) -> std::optional<DebugWindowBounds> {
        for (const auto& row : decoded) {
            if (row.ownerPID == pid && row.layer == 0 && row.windowID == windowID) return row.bounds;
        }
        return std::nullopt;
    };
    // Window 13 is asked for under both processes, so a lookup that ignored the process would be
    // caught by the pair {700, 13}. Window 99 is in no row.
    const std::vector<std::pair<std::int64_t, std::int64_t>> queries{{700, 10}, {700, 11}, {700, 12}, {701, 13}, {700, 13},
                                                                     {700, 14}, {700, 99}};
    for (const auto& [pid, windowID] : queries) {
        SCOPED_TRACE("process " + std::to_string(pid) + ", window " + std::to_string(windowID));
        EXPECT_EQ(DebugWindows::listedBounds(answer, pid, windowID), searched(pid, windowID));
    }
    // Literal values back up the comparison above, which would also pass if the lookup and the
    // decoder misread the bounds in the same way.
    EXPECT_EQ(DebugWindows::listedBounds(answer, 700, 10), (DebugWindowBounds{5, 6, 70, 80}));
    EXPECT_EQ(DebugWindows::listedBounds(answer, 700, 11), (DebugWindowBounds{2, 3, 40, 50}));
    EXPECT_EQ(DebugWindows::listedBounds(answer, 700, 14), (DebugWindowBounds{-3, 0, 0, 0}));
    EXPECT_EQ(DebugWindows::listedBounds(std::nullopt, 700, 10), std::nullopt);
    EXPECT_EQ(DebugWindows::listedBounds(PlistValue("not a list"), 700, 10), std::nullopt);
}

TEST(DebugWindowSnapshots, JSONFormLeavesTheTitleOut) {
    // The title holds a word found in no other field, so searching the serialized text for it
    // shows whether the title leaked under any key.
    const DebugWindowSnapshot snapshot{4, 42, 700, "Editor", "Secret plans", 0, {10, -20, 300, 200}};
    const nlohmann::json expected = {
        {"order", 4}, {"windowID", 42}, {"ownerPID", 700}, {"ownerName", "Editor"}, {"layer", 0},
        {"bounds", {{"x", 10}, {"y", -20}, {"width", 300}, {"height", 200}}},
    };
    EXPECT_EQ(snapshot.toJSON(), expected);
    EXPECT_EQ(snapshot.toJSON().dump().find("Secret"), std::string::npos);
    // Reading the written bounds back must give the same values, the negative y included.
    EXPECT_EQ(DebugWindowBounds::fromJSON(JSONValueReader(expected["bounds"])), snapshot.bounds);
}

TEST(DebugWindowsCurrentDesktop, ABoundWindowNumberInTheListDecidesWhateverTheFrame) {
    // The window is bound to number 42, and the row with that number lies at (900, 900), clear of
    // the candidate's frame. A true result therefore cannot come from the frame.
    const auto window = makeWindow({.number = 1, .windowID = 42});
    const auto snapshots = listed({{.windowID = 42, .bounds = {900, 900, 100, 100}}});
    EXPECT_TRUE(DebugWindows::isOnCurrentDesktop(*window, {{window, Rect{0, 0, 800, 600}}}, snapshots));
}

TEST(DebugWindowsCurrentDesktop, DecidesByFrameThenTitleThenASingleWindowOfTheProcess) {
    const Rect frame{100, 100, 800, 600};
    struct Case {
        std::string name;
        std::string title;
        std::string otherTitle;
        std::optional<Rect> otherFrame;
        std::vector<RowSpec> rows;
        bool expected;
    };
    // The first case differs from the frame by 10, 10, 10 and 15 points and still matches, while
    // 19 points is too far. Where both candidates share the frame, the listed title has to belong
    // to one candidate alone. The last two cases also keep the single-window rule from answering,
    // as the process has two candidates.
    const std::vector<Case> cases{
        {"one listed window at the frame, one candidate there", "Notes", "Draft", Rect{0, 0, 300, 300},
         {{.windowID = 5, .bounds = {110, 90, 790, 615}}, {.windowID = 6, .bounds = {0, 0, 300, 300}}}, true},
        {"two candidates at the frame, one listed: the unique title decides", "Notes", "Draft", frame,
         {{.windowID = 5, .bounds = frame, .title = "Notes"}}, true},
        {"two candidates at the frame, one listed, the other one's title", "Notes", "Draft", frame,
         {{.windowID = 5, .bounds = frame, .title = "Draft"}}, false},
        {"two candidates at the frame with the same title", "Notes", "Notes", frame, {{.windowID = 5, .bounds = frame, .title = "Notes"}},
         false},
        {"frame 19 points off and titles that do not help", "", "", Rect{0, 0, 300, 300},
         {{.windowID = 5, .bounds = {119, 100, 800, 600}}, {.windowID = 6, .bounds = {500, 500, 300, 300}}}, false},
        {"rows of other layers and processes do not count", "", "", Rect{0, 0, 300, 300},
         {{.windowID = 5, .bounds = {119, 100, 800, 600}}, {.windowID = 6, .pid = 701, .bounds = frame},
          {.windowID = 7, .bounds = frame, .layer = 3}},
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto window = makeWindow({.number = 1, .title = testCase.title});
        const auto other = makeWindow({.number = 2, .title = testCase.otherTitle});
        // The candidate list includes the window in question, so the other one is a rival for the
        // same row.
        std::vector<WindowVisibilityCandidate> candidates{{window, frame}};
        if (testCase.otherFrame) candidates.push_back({other, testCase.otherFrame});
        EXPECT_EQ(DebugWindows::isOnCurrentDesktop(*window, candidates, listed(testCase.rows)), testCase.expected);
    }
}

TEST(DebugWindowsCurrentDesktop, ALoneWindowOfAProcessWithOneListedWindowIsOnTheCurrentDesktop) {
    const auto window = makeWindow({.number = 1, .title = ""});
    // With no Accessibility frame and an empty title, neither frame nor title can tie the window
    // to this row; being the only one on both sides decides.
    const auto snapshots = listed({{.windowID = 5, .bounds = {600, 600, 200, 200}}});
    EXPECT_TRUE(DebugWindows::isOnCurrentDesktop(*window, {{window, std::nullopt}}, snapshots));

    // A candidate of another launch of the same pid is not a second window of this process.
    const auto relaunched = makeWindow({.number = 2, .launchDate = Date{2000}});
    EXPECT_TRUE(DebugWindows::isOnCurrentDesktop(*window, {{window, std::nullopt}, {relaunched, std::nullopt}}, snapshots));

    // Same process this time, so the one listed row could belong to either window and the answer
    // turns to false.
    const auto sibling = makeWindow({.number = 3, .title = "Other"});
    EXPECT_FALSE(DebugWindows::isOnCurrentDesktop(*window, {{window, std::nullopt}, {sibling, std::nullopt}}, snapshots));
}

TEST(DebugWindowsCurrentDesktop, AWindowWithDisagreeingWindowNumbersIsNeverOnScreen) {
    // The row agrees with the window's number 42 and its frame, yet the recorded disagreement
    // between 42 and 43 overrules both checks.
    const auto window = makeWindow({.number = 1, .windowID = 42, .mismatch = CGWindowIdentityMismatch{42, 43}});
    const Rect frame{0, 0, 800, 600};
    const auto snapshots = listed({{.windowID = 42, .bounds = frame, .title = "Notes"}});
    EXPECT_FALSE(DebugWindows::isOnCurrentDesktop(*window, {{window, frame}}, snapshots));
    EXPECT_FALSE(DebugWindows::hasVisibleFrameMatch(*window, frame, snapshots, Rect{0, 0, 1920, 1080}, 18, 0.2));
}

TEST(DebugWindowsVisibility, MeaningfullyVisibleByAreaRatio) {
    const Rect display{0, 0, 1000, 1000};
    struct Case {
        std::string name;
        Rect rect;
        bool expected;
    };
    // The ratio is the area inside the display over the rectangle's own area. For {900, 0, 400,
    // 100} it is 100 of 400 points of width, or 0.25; for {950, 0, 250, 100} it is 50 of 250,
    // exactly 0.2, which shows the limit is inclusive; 30 of 200 gives 0.15 and fails. A rectangle
    // without area has no ratio and counts as not visible.
    const std::vector<Case> cases{
        {"wholly inside", {100, 100, 200, 200}, true},
        {"a quarter inside", {900, 0, 400, 100}, true},
        {"a fifth inside", {950, 0, 250, 100}, true},
        {"15% inside", {970, 0, 200, 100}, false},
        {"only touching the edge", {1000, 0, 200, 100}, false},
        {"without area", {100, 100, 0, 100}, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DebugWindows::isMeaningfullyVisible(testCase.rect, display, 0.2), testCase.expected) << testCase.name;
    }
}

TEST(DebugWindowsVisibility, VisibleFrameMatchNeedsAListedWindowOfTheProcessAtTheFrameOnTheDisplay) {
    const auto window = makeWindow({.number = 1});
    const Rect display{0, 0, 1920, 1080};
    const Rect axFrame{100, 100, 800, 600};
    struct Case {
        std::string name;
        Rect axFrame;
        std::vector<RowSpec> rows;
        bool expected;
    };
    // The matching row in the first case is off by exactly 18 points in each of its four values,
    // so the tolerance of 18 passed below includes its limit. The last two cases have rows equal
    // to the Accessibility frame and fail only for lying beyond x 1920 or having no width.
    const std::vector<Case> cases{
        {"the second row matches", axFrame, {{.windowID = 4, .bounds = {0, 0, 10, 10}}, {.windowID = 5, .bounds = {118, 82, 818, 582}}}, true},
        {"only another process is there", axFrame, {{.windowID = 5, .pid = 701, .bounds = axFrame}}, false},
        {"the matching row is off the display", {2000, 100, 800, 600}, {{.windowID = 5, .bounds = {2000, 100, 800, 600}}}, false},
        {"an Accessibility frame without area", {100, 100, 0, 600}, {{.windowID = 5, .bounds = {100, 100, 0, 600}}}, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DebugWindows::hasVisibleFrameMatch(*window, testCase.axFrame, listed(testCase.rows), display, 18, 0.2), testCase.expected)
            << testCase.name;
    }
}

TEST(DebugWindowsVisibility, OnScreenWindowNeedsBothProcessAndWindowNumber) {
    // One row, so each refusal below changes a single part of the key: first the window number,
    // then the process.
    const auto snapshots = listed({{.windowID = 42, .pid = 700}});
    const ProcessInstanceIdentity process{700, Date{1000}};
    EXPECT_TRUE(DebugWindows::containsOnScreenWindow({process, 42}, snapshots));
    EXPECT_FALSE(DebugWindows::containsOnScreenWindow({process, 43}, snapshots));
    EXPECT_FALSE(DebugWindows::containsOnScreenWindow({{701, Date{1000}}, 42}, snapshots));
}

TEST(WindowSnapshotMemo, ReadsTheServerAtMostOncePerIntervalAndAfreshWhenTheClockGoesBack) {
    TestClock clock(10);
    int reads = 0;
    // The reader puts its call count in the snapshot's order, so each answer tells which read
    // produced it. It captures the counter by reference, which is why the counter is declared
    // before the memo.
    WindowSnapshotMemo memo(WindowSnapshotMemo::kDefaultInterval, clock, [&] {
        ++reads;
        return std::vector<DebugWindowSnapshot>{{.order = reads}};
    });

    EXPECT_EQ(memo.snapshots().front().order, 1);
    // At 10.04 the first read is still fresh; at 10.06 it is not, so the interval falls between
    // those ages.
    clock.advance(0.04);
    EXPECT_EQ(memo.snapshots().front().order, 1);
    clock.advance(0.02);
    EXPECT_EQ(memo.snapshots().front().order, 2);
    // Going back to 9 makes the last read's age negative, which a bare "younger than the interval"
    // test would take as fresh until the clock caught up.
    clock.set(9);
    EXPECT_EQ(memo.snapshots().front().order, 3);
    EXPECT_EQ(reads, 3);
}

}  // namespace
}  // namespace corvane
