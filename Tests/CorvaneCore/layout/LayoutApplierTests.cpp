/*
 * Checks how LayoutApplier turns WorkArea ratios, a display's usable frame and the window gap into
 * frames, and how it writes those frames to a stack of windows. The frame tests set the geometry
 * and gap on a LayoutWorld and compare exact numbers. The application tests mostly start from
 * StackWorld, run the applier, then read the write order and window frames next to the returned
 * report. Setup has to come before clearEffects, because writeOrder is meant to hold only what the
 * tested call wrote. The query tests check which stacked windows count as manageable or current.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// The horizontal extent of a frame. The defaulted equality compares the doubles exactly, so an
// expected whole number passes only if the applier has already rounded to whole points.
struct Span {
    double start;
    double end;
    friend bool operator==(const Span&, const Span&) = default;
};

Span horizontal(const Rect& frame) { return {frame.minX(), frame.maxX()}; }

// An edge on the display's border gives up the whole gap and an edge inside it about half, so
// neighbours end up one gap apart. On a display 1000 points wide with gap 10, the halves meet at
// 500 and become 10 to 495 and 505 to 990.
TEST(LayoutApplierFrames, GapsSplitBetweenNeighboursAndOuterEdgesKeepTheWholeGap) {
    struct Case {
        std::string name;
        int gap;
        WorkAreaDefinition area;
        Span expected;
    };
    // A gap of 11 is split into 5 for the area that ends at the shared edge and 6 for the one that
    // starts there: 495 and 506 are still 11 apart. In the last case the area runs from 500 to
    // 505, and 4 points off both sides would turn it inside out (504 to 501), so it becomes one
    // point wide near its centre of 502.5.
    const std::vector<Case> cases{
        {"left half, gap 10", 10, {1, 0, 0, 0.5, 1}, {10, 495}},
        {"right half, gap 10", 10, {2, 0.5, 0, 0.5, 1}, {505, 990}},
        {"left half, odd gap rounds the inner half down", 11, {1, 0, 0, 0.5, 1}, {11, 495}},
        {"right half, odd gap rounds the inner half up", 11, {2, 0.5, 0, 0.5, 1}, {506, 989}},
        {"a gap above 40 acts as 40", 55, {1, 0, 0, 1, 1}, {40, 960}},
        {"a negative gap acts as 0", -3, {1, 0, 0, 1, 1}, {0, 1000}},
        {"x within 0.0001 of the left edge is an outer edge", 10, {1, 0.00009, 0, 0.4, 1}, {10, 395}},
        {"x + w within 0.0001 of the right edge is an outer edge", 10, {1, 0.6, 0, 0.39991, 1}, {605, 990}},
        {"narrower than its insets: one point at the centre", 8, {1, 0.5, 0, 0.005, 1}, {503, 504}},
    };
    LayoutWorld world;
    world.geometry->fixed = testing::squareDisplay("D");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The gap is replaced before the frame is asked for, so one world can serve the whole
        // table.
        world.appearance->replace({.windowGap = testCase.gap});
        const auto area = WorkArea::make(testCase.area.id, testCase.area.xRatio, testCase.area.yRatio, testCase.area.widthRatio, testCase.area.heightRatio);
        EXPECT_EQ(horizontal(world.applier().accessibilityFrameForWorkArea(*area, "D")), testCase.expected);
    }
}

// The top half spans 0 to 500, loses 10 above and 5 below, and keeps 10 to 495, a height of 485.
// The bottom half mirrors it with 505 to 990.
TEST(LayoutApplierFrames, VerticalInsetsFollowTheSameRules) {
    LayoutWorld world;
    world.geometry->fixed = testing::squareDisplay("D");
    world.appearance->replace({.windowGap = 10});
    const auto top = WorkArea::make(1, 0, 0, 1, 0.5);
    const auto bottom = WorkArea::make(2, 0, 0.5, 1, 0.5);
    EXPECT_EQ(world.applier().accessibilityFrameForWorkArea(*top, "D"), Rect(10, 10, 980, 485));
    EXPECT_EQ(world.applier().accessibilityFrameForWorkArea(*bottom, "D"), Rect(10, 505, 980, 485));
}

TEST(LayoutApplierFrames, TheAppKitFrameMeasuresRatiosFromTheTopAndRoundsOnItsOwn) {
    LayoutWorld world;
    // 1001 points high: the top half ends on a half point in both systems,
    // and each system rounds its own half away from zero.
    world.geometry->fixed = DisplayGeometry{"D", Rect(0, 0, 1000, 1001), Rect(0, 0, 1000, 1001), Rect(0, 0, 1000, 1001), Rect(0, 0, 1000, 1001)};
    world.appearance->replace({.windowGap = 0});
    const auto top = WorkArea::make(1, 0, 0, 1, 0.5);

    EXPECT_EQ(world.applier().accessibilityFrameForWorkArea(*top, "D"), Rect(0, 0, 1000, 501));
    EXPECT_EQ(world.applier().appKitFrameForWorkArea(*top, "D"), Rect(0, 501, 1000, 500));
}

// The usable area is 900 - 24 = 876 high, and the starting gap of 8 comes off all four outer
// edges: y is 24 + 8 = 32 and the height 876 - 16 = 860.
TEST(LayoutApplierFrames, FramesUseTheDisplaysVisibleFrameAndAChangedGapAppliesToTheNextFrame) {
    LayoutWorld world;
    const auto whole = WorkArea::make(1, 0, 0, 1, 1);
    // The simulated display is 1440 x 900 with its usable area from y 24.
    EXPECT_EQ(world.applier().accessibilityFrameForWorkArea(*whole, world.displayIdentifier), Rect(8, 32, 1424, 860));
    // The AppKit y is 8, not 32, because the 24 points left out lie at the top while AppKit
    // measures from the bottom.
    EXPECT_EQ(world.applier().appKitFrameForWorkArea(*whole, world.displayIdentifier), Rect(8, 8, 1424, 860));

    world.appearance->replace({.windowGap = 20});
    EXPECT_EQ(world.applier().accessibilityFrameForWorkArea(*whole, world.displayIdentifier), Rect(20, 44, 1400, 836));
}

// Three Notes windows stacked in the left half; the second is in front.
struct StackWorld : LayoutWorld {
    // The last argument of stack is the focused index, so 1 puts Second in front. clearEffects
    // comes last to keep the setup's own effects out of writeOrder.
    StackWorld() {
        layout(testing::halves());
        first = open("Notes", "First");
        second = open("Notes", "Second");
        third = open("Notes", "Third");
        stack(1, {first, second, third}, 1);
        world().clearEffects();
    }
    LayoutApplicationReport apply(LayoutApplier::Application application = {}) { return applier().applyBestEffort(*workArea(1), application); }
    // Asks the applier anew at each call, so the result follows the gap and geometry in force at
    // that moment.
    Rect target() const { return applier().accessibilityFrameForWorkArea(*workArea(1), displayIdentifier); }

    std::shared_ptr<ManagedWindow> first, second, third;
};

// The focused index goes first and the rest follow from index 0 up, so the writes run 1, 0, 2.
TEST(LayoutApplierApplication, TheFrontWindowMovesFirstThenTheOthersInStackOrder) {
    StackWorld world;
    const auto report = world.apply();

    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Second", "First", "Third"}));
    EXPECT_EQ(report.attemptedCount, 3);
    EXPECT_EQ(report.succeededCount, 3);
    EXPECT_TRUE(report.failures.empty());
    for (const char* title : {"First", "Second", "Third"}) EXPECT_EQ(world.frameOf(title), world.target()) << title;
}

// Second stays in the stack but is no longer actionable, so First at index 0 leads and Second is
// not counted as attempted. The choice holds for this application only: the stored focused index
// must remain 1.
TEST(LayoutApplierApplication, AFocusedWindowOnAnotherDesktopMakesTheLowestActionableIndexTheFront) {
    StackWorld world;
    world.world().moveWindowToSpaces(world.windowNumbers.at("Second"), {world.desktop.desktop(2)});
    world.world().clearEffects();

    const auto report = world.apply();

    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(report.attemptedCount, 2);
    EXPECT_EQ(world.workArea(1)->focusedIndex(), 1) << "the model's front stays";
}

// A forced window overrides the focused index: with Third forced, the writes run 2, 0, 1. An
// AXDialog is not manageable, so forcing it falls back to the focused window, and the dialog
// itself is not moved although it is in the stack.
TEST(LayoutApplierApplication, AForcedWindowLeadsOnlyWhenItIsManageable) {
    {
        StackWorld world;
        world.apply({.forcingCurrentWindow = world.third});
        EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Third", "First", "Second"}));
    }
    StackWorld world;
    const auto dialog = world.open("Notes", "Find", Rect(100, 100, 300, 200), 0, "AXDialog");
    world.stack(1, {world.first, world.second, world.third, dialog}, 1);
    world.world().clearEffects();
    world.apply({.forcingCurrentWindow = dialog});
    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Second", "First", "Third"}));
    EXPECT_EQ(world.frameOf("Find"), Rect(100, 100, 300, 200));
}

// A skipped window is left out of the count, so the totals are 2 of 2 and a skip cannot be
// mistaken for a failure. The success callback runs in write order.
TEST(LayoutApplierApplication, ASkippedFrontWindowLeavesTheOthersMovingAndIsNotCounted) {
    StackWorld world;
    std::vector<std::string> succeeded;
    const auto report = world.apply({
        .shouldSkipWindow = [&](const std::shared_ptr<ManagedWindow>& window) { return window == world.second; },
        .onMoveSuccess = [&](const std::shared_ptr<ManagedWindow>& window) { succeeded.push_back(window->title()); },
    });

    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(report.attemptedCount, 2);
    EXPECT_EQ(report.succeededCount, 2);
    EXPECT_EQ(succeeded, (std::vector<std::string>{"First", "Third"}));
}

// The clamp runs from x 300 to 1440 while the left half starts at x 8, so First cannot reach its
// frame. That becomes an entry in the report, and the applier goes on to Third.
TEST(LayoutApplierApplication, ARefusingWindowIsReportedAndTheOthersStillMove) {
    StackWorld world;
    // The application keeps its window right of x 300.
    world.world().configureWindow(world.windowNumbers.at("First"), [](SimWindow& window) { window.clampArea = Rect{300, 0, 1140, 900}; });

    const auto report = world.apply();

    EXPECT_EQ(report.attemptedCount, 3);
    EXPECT_EQ(report.succeededCount, 2);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].window, world.first);
    EXPECT_EQ(report.failures[0].trackingID, world.first->trackingID());
    EXPECT_EQ(report.failures[0].displayName, "Notes - First");
    EXPECT_FALSE(report.failures[0].errorDescription.empty());
    EXPECT_EQ(world.frameOf("Third"), world.target());
}

// A failing lease is not one window's failure: it leaves the call as an exception, although Second
// has already been written. The second check falls after the first write and before the next one.
TEST(LayoutApplierApplication, ALeaseThatFailsAfterTheFirstWindowThrowsWithoutAReport) {
    StackWorld world;
    int checks = 0;
    EXPECT_THROW(world.apply({.validateSpaceLease =
                                  [&] {
                                      if (++checks == 2) throw DesktopProfileError::activeSpaceChangedDuringObservation();
                                  }}),
                 DesktopProfileError);
    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Second"}));
}

// Area 1 holds a window that is on another Desktop and area 2 holds none. Both give a report of
// zeros rather than an exception.
TEST(LayoutApplierApplication, NothingActionableWritesNothing) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto away = world.open("Notes", "Away", Rect(100, 100, 400, 300), 2);
    world.stack(1, {away});
    world.world().clearEffects();

    for (const auto& area : {world.workArea(1), world.workArea(2)}) {
        const auto report = world.applier().applyBestEffort(*area, {});
        EXPECT_EQ(report.attemptedCount, 0);
        EXPECT_EQ(report.succeededCount, 0);
    }
    EXPECT_TRUE(world.writeOrder().empty());
}

// The runner receives the write as a function and has to call it for the window to move. It is
// asked once per window, hence 3 runs.
TEST(LayoutApplierApplication, WritesRunThroughTheEffectRunnerWithTheTransitionOrLayoutContext) {
    StackWorld world;
    int runs = 0;
    world.apply({.executeEffect = [&](const std::function<void()>& write) {
        ++runs;
        write();
    }});
    EXPECT_EQ(runs, 3);

    // A failing effect runner is a failure of that window, not of the call.
    const auto report = world.apply({.executeEffect = [](const std::function<void()>&) { throw std::runtime_error("gate closed"); }});
    // The windows count as attempted although the runner never called their writes, and the
    // exception's text becomes the error description.
    EXPECT_EQ(report.attemptedCount, 3);
    EXPECT_EQ(report.succeededCount, 0);
    EXPECT_EQ(report.failures[0].errorDescription, "gate closed");
}

// Unlike applyBestEffort, this call does not collect failures, so the runner's exception reaches
// the caller.
TEST(LayoutApplierApplication, TheActiveWindowOnlyMovesTheFrontAndThrowsItsError) {
    StackWorld world;
    world.applier().applyActiveWindowOnly(*world.workArea(1), {});
    EXPECT_EQ(world.writeOrder(), (std::vector<std::string>{"Second"}));

    EXPECT_THROW(world.applier().applyActiveWindowOnly(*world.workArea(1),
                                                       {.executeEffect = [](const std::function<void()>&) { throw std::runtime_error("no"); }}),
                 std::runtime_error);
}

// The summary has one entry per window in stack order, joined by semicolons. The record without a
// number is still manageable, but its place on screen is unknown, so it does not count as current.
TEST(LayoutApplierQueries, TheExclusionSummaryTellsWhyEachWindowIsLeftOut) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto shown = world.open("Notes", "Shown");
    const auto away = world.open("Notes", "Away", Rect(100, 100, 400, 300), 2);
    // A record of the window on the other Desktop that never learned its number.
    const auto unbound = testing::recordOf(*away, 99);
    world.stack(1, {shown, unbound});

    const std::string pid = std::to_string(shown->pid());
    const std::string number = std::to_string(*shown->windowID());
    EXPECT_EQ(world.applier().currentDesktopExclusionSummary(*world.workArea(1)),
              "pid=" + pid + ",windowID=" + number + ",mismatch=none,manageable=yes,onScreen=yes,current=true;pid=" + pid +
                  ",windowID=none,mismatch=none,manageable=yes,onScreen=unknown,current=false");
    EXPECT_EQ(world.applier().currentDesktopWindowIndices(*world.workArea(1)), std::vector<int>{0});
}

// The focused index points at the dialog, which is not manageable, so the lowest manageable index
// is presented instead.
TEST(LayoutApplierQueries, StackIndicesNameTheManageableWindowsAndTheOneToPresentWithoutChangingTheStack) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto editor = world.open("Notes", "Editor");
    const auto dialog = world.open("Notes", "Find", Rect(100, 100, 300, 200), 0, "AXDialog");
    const auto other = world.open("Notes", "Other");
    world.stack(1, {editor, dialog, other}, 1);

    const auto indices = world.applier().stackWindowIndices(*world.workArea(1));
    EXPECT_EQ(indices.indices, (std::vector<int>{0, 2}));
    EXPECT_EQ(indices.presentedIndex, 0);
    EXPECT_EQ(world.workArea(1)->focusedIndex(), 1);

    world.stack(1, {dialog});
    // With nothing manageable the list is empty but the presented index is still 0, so a caller
    // has to look at the list before using that index.
    EXPECT_EQ(world.applier().stackWindowIndices(*world.workArea(1)), (LayoutApplier::StackWindowIndices{{}, 0}));
}

}  // namespace
}  // namespace corvane
