/*
 * Drives the stack bar's mouse and drag handling with made-up pointer positions and checks what
 * comes out: selections, reorders, moves, drag states, drop targets and trace lines. Each test
 * builds its own InteractionWorld, in which a real bar host supplies the layout and receives the
 * interaction's callbacks, while vectors record the results. A press either ends as a click,
 * becomes a drag handled inside the bar, or leaves the bar and turns into a drag session named by
 * a token. Later drag calls must carry that token, and dragSessionEnded clears it. The last test
 * covers the tooltip's delay and its placement arithmetic.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvaneCore/overlays/StackHUDInteraction.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

namespace corvane {
namespace {

using testing::stackTestID;

// An expanded bar of A, B, C (WorkArea 1, the left half) wired to the
// interaction as the window host wires them; WorkArea 2 is the right half
// and WorkArea 1 of another Desktop shares the left half's id.
struct InteractionWorld {
    InteractionWorld() {
        state = testing::stackTestState(3, Rect(0, 0, 960, 1080));
        // Requests are recorded at the host's callbacks rather than at the interaction's, so a
        // test sees a result only after it has travelled through the wiring below.
        host->callbacks.onReorder = [this](const StackHUDReorderRequest& request) { reorders.push_back(request.destinationIndex); };
        host->callbacks.onMove = [this](const StackHUDMoveRequest& request) { moves.push_back(request); };
        host->callbacks.onSelection = [this](std::int64_t, const StackHUDItem& selected) { selections.push_back(selected.trackingID); };
        host->setAppearance([] {
            AppearanceSettings floating;
            floating.stackBarStyle = StackBarStyle::floating;
            return floating;
        }());
        host->setScreenFrame(Rect(0, 0, 1920, 1080));
        host->setSnapshot(testing::twoWorkAreaSnapshot({1920, 1080}, state));
        // Revealed: expanded until a collapse the tests never let fire.
        host->updateStackBar(state, false, true);
        // Hover, clicks, previews and moves go to the host, which works on its own layout.
        // Reorders are passed straight to the host's onReorder, and so end up in the reorders
        // vector.
        interaction.callbacks = {.onReorderPreview = [this](std::optional<Point> p,
                                                            const std::optional<StackHUDDragContext>& c) { return host->previewReorder(p, c); },
                                 .onReorder = [this](const StackHUDReorderRequest& request) { host->callbacks.onReorder(request); },
                                 .onHover = [this](bool hovered) { host->setHovered(hovered); },
                                 .onPointerActivity = [this] { host->notePointerActivity(); },
                                 .onClick = [this](Point p) { host->selectItem(p); },
                                 .dragContext = [this](Point p) { return host->dragContext(p); },
                                 .onDragStateChanged = [this](bool dragging) {
                                     // The state is noted before it is forwarded, so dragStates
                                     // keeps the exact sequence of starts and ends that the
                                     // interaction reported.
                                     dragStates.push_back(dragging);
                                     host->setDragging(dragging);
                                 },
                                 .onMove = [this](const StackHUDMoveRequest& request) { return host->acceptMove(request); },
                                 .onDropTargetsChanged = {},
                                 .onTooltipShownChanged = {}};
    }
    // The middle of a chip's hit rectangle in the host's current layout, counted from 0. An index
    // past the visible chips throws from at().
    Point chip(int index) const { return overlay_geometry::midPoint(host->layout().itemRects.at(static_cast<std::size_t>(index)).second); }
    // Drag info as the bar's own session would present it. The token is read at the moment of the
    // call, so this is useful only once mouseDragged has started a session; before that the token
    // is empty.
    StackHUDInteraction::DragInfo own(Point location) const { return {.sourceIsThisView = true, .token = interaction.dragToken(), .location = location}; }

    // Members are initialised in the order they are declared: the runtime comes first because the
    // log, the host and the interaction all take its clock or queue.
    DeterministicRuntime runtime{deterministicTestOptions(0)};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    StackHUDState state;
    // The function handed in discards the callback it is given, so work the host wants done later
    // through it does not happen during a test.
    std::shared_ptr<StackBarHosting> host = std::make_shared<StackBarHosting>(runtime.mainQueue(), [](double, double, std::function<void()>) {});
    int tokens = 0;
    // The counter is raised before use, so the first session gets "token-1" and "token-0" is never
    // issued.
    StackHUDInteraction interaction{log, runtime.mainQueue(), [this] { return "token-" + std::to_string(++tokens); }};
    std::vector<std::int64_t> reorders;
    std::vector<StackHUDMoveRequest> moves;
    std::vector<Uuid> selections;
    std::vector<bool> dragStates;
};

TEST(StackHUDInteraction, AShortPressIsAClickAtThePressPointAndALongerOneWithoutADragNothing) {
    InteractionWorld world;
    const Point a = world.chip(0), b = world.chip(1);
    world.interaction.mouseDown(a, true);
    EXPECT_FALSE(world.interaction.mouseDragged(Point{a.x + 4.9, a.y}, true));
    world.interaction.mouseUp(Point{a.x + 3, a.y + 3}, true, true);
    EXPECT_EQ(world.selections, (std::vector<Uuid>{stackTestID(1)}));
    EXPECT_TRUE(world.dragStates.empty());

    world.interaction.mouseDown(a, true);
    // No mouseDragged comes before this release, so the distance has to be judged again on mouse
    // up: B is neither selected nor is A.
    world.interaction.mouseUp(b, true, true);
    EXPECT_EQ(world.selections.size(), 1u) << "released 46 points away";
    // Without a window a press is ignored.
    world.interaction.mouseDown(a, false);
    EXPECT_FALSE(world.interaction.isPressed());
}

// The pointer moves 100 points, enough to begin a drag, but there is no chip under the press. The
// drag state therefore goes to true and straight back to false, which keeps the host from staying
// in its dragging state.
TEST(StackHUDInteraction, APressBesideTheChipsDragsNothing) {
    InteractionWorld world;
    world.interaction.mouseDown(Point{1800, 900}, true);
    EXPECT_FALSE(world.interaction.mouseDragged(Point{1700, 900}, true));
    EXPECT_EQ(world.dragStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE(world.interaction.dragToken());
}

TEST(StackHUDInteraction, DraggingAlongTheBarReordersAndLeavingItStartsADragSession) {
    InteractionWorld world;
    const Point a = world.chip(0), c = world.chip(2);
    // Along the bar: no session; the release reorders A behind C.
    world.interaction.mouseDown(a, true);
    // No token is returned while the pointer stays over the bar, yet the drag is under way: the
    // insertion marker shows where A would land.
    EXPECT_FALSE(world.interaction.mouseDragged(Point{a.x + 30, a.y}, true));
    EXPECT_TRUE(world.host->insertionMarker());
    world.interaction.mouseUp(Point{c.x + 10, c.y}, true, true);
    // The index counts the stack without the dragged window: with A taken out, B and C remain, and
    // 2 is the place after both.
    EXPECT_EQ(world.reorders, (std::vector<std::int64_t>{2}));
    EXPECT_FALSE(world.host->insertionMarker());

    // Out of the bar: a session with a target for WorkArea 2 only.
    world.interaction.mouseDown(a, true);
    const auto token = world.interaction.mouseDragged(Point{a.x, a.y + 300}, true);
    // This is the first token although it is the second drag, since the drag along the bar did not
    // ask for one.
    ASSERT_EQ(token, "token-1");
    ASSERT_EQ(world.interaction.dropTargets().size(), 1u);
    EXPECT_EQ(world.interaction.dropTargets()[0].label, "Move Editor to WorkArea 2");
    // Coming back over the bar still reorders on drop.
    EXPECT_TRUE(world.interaction.barDragUpdated(world.own(Point{c.x + 10, c.y})));
    EXPECT_FALSE(world.interaction.barDragUpdated({.sourceIsThisView = true, .token = "token-0", .location = Point{c.x + 10, c.y}}))
        << "a stale token";
    // The drop itself delivers the reorder, while the token and the targets last until
    // dragSessionEnded below.
    EXPECT_TRUE(world.interaction.barPerformDrop(world.own(Point{c.x + 10, c.y})));
    EXPECT_EQ(world.reorders, (std::vector<std::int64_t>{2, 2}));
    world.interaction.dragSessionEnded(16, c, true);
    EXPECT_FALSE(world.interaction.dragToken());
    EXPECT_TRUE(world.interaction.dropTargets().empty());
    EXPECT_EQ(world.dragStates.back(), false);
    EXPECT_EQ(testing::traceEvents(world.systemLog, "stack-hud.drag.ended"), (std::vector<std::string>{"event=stack-hud.drag.ended operation=16"}));
}

// The first two destinations share the id 1 and differ only in their frames, so the id alone
// cannot tell the source from a WorkArea on another Desktop. Dropping every entry with id 1 would
// lose a valid target.
TEST(StackHUDInteraction, DropTargetsAcceptOnlyTheirOwnSessionOutsideExcludedWindows) {
    InteractionWorld world;
    // Destinations from the loader: the source itself, its id on another
    // Desktop (unnumbered), and WorkArea 2.
    world.interaction.setDestinations({{std::nullopt, 1, Rect(0, 0, 960, 1080), true, false},
                                       {std::nullopt, 1, Rect(1920, 0, 960, 1080), true, false},
                                       {2, 2, Rect(960, 0, 960, 1080), false, true}});
    world.host->setCutoutFrames({Rect(1000, 100, 200, 200)});
    const Point a = world.chip(0);
    world.interaction.mouseDown(a, true);
    ASSERT_TRUE(world.interaction.mouseDragged(Point{a.x, a.y + 300}, true));
    const auto& targets = world.interaction.dropTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].label, "Move Editor to WorkArea 1");
    EXPECT_EQ(targets[0].workArea.frame, Rect(1920, 0, 960, 1080));
    EXPECT_EQ(targets[1].label, "Move Editor to WorkArea 2");

    // Both points lie in WorkArea 2, target 1. The first is inside the cutout, which spans x 1000
    // to 1200 and y 100 to 300; the second is well clear of it.
    const Point inExcluded{1100, 200}, clear{1500, 700};
    EXPECT_FALSE(world.interaction.targetDragEntered(1, world.own(inExcluded)));
    EXPECT_FALSE(world.interaction.targetPrepareDrop(1, world.own(inExcluded)));
    // The token is the right one here, so the refusal rests on the source flag alone: both have to
    // match.
    EXPECT_FALSE(world.interaction.targetDragEntered(1, {.sourceIsThisView = false, .token = world.interaction.dragToken(), .location = clear}))
        << "another source";
    EXPECT_TRUE(world.interaction.targetDragEntered(1, world.own(clear)));
    EXPECT_TRUE(world.interaction.dropTargets()[1].isTargeted);
    EXPECT_TRUE(world.interaction.targetPrepareDrop(1, world.own(clear)));
    EXPECT_TRUE(world.interaction.targetPerformDrop(1, world.own(clear)));
    // The move reached this vector by way of the host's acceptMove, so the host agreed to it as
    // well.
    ASSERT_EQ(world.moves.size(), 1u);
    EXPECT_EQ(world.moves[0].destinationWorkAreaID, 2);
    EXPECT_EQ(world.moves[0].item.trackingID, stackTestID(1));
    world.interaction.dragSessionEnded(0, clear, false);

    // One line for each targetPrepareDrop call, refused and then accepted. The targetDragEntered
    // calls add none.
    EXPECT_EQ(testing::traceEvents(world.systemLog, "stack-hud.drag.prepared"),
              (std::vector<std::string>{"event=stack-hud.drag.prepared accepted=false", "event=stack-hud.drag.prepared accepted=true"}));
    EXPECT_EQ(testing::traceEvents(world.systemLog, "stack-hud.drag.dropped"), (std::vector<std::string>{"event=stack-hud.drag.dropped accepted=true"}));
    EXPECT_EQ(testing::traceEvents(world.systemLog, "stack-hud.drag.ended"), (std::vector<std::string>{"event=stack-hud.drag.ended operation=0"}));
}

// The two waits add up to 0.46 seconds and bracket the delay: nothing may show after 0.44, and the
// text must show by the end of the second wait.
TEST(StackHUDInteraction, TheResizeTooltipWaitsAndStaysInsideTheVisibleFrame) {
    InteractionWorld world;
    const auto tooltip = world.host->resizeTooltip();
    ASSERT_TRUE(tooltip);
    world.interaction.configureResizeTooltip(tooltip->frame, tooltip->text, StackBarPosition::bottom);
    const Point control = overlay_geometry::midPoint(tooltip->frame);
    world.interaction.mouseEntered(control);
    world.runtime.runUntilIdle(0.44);
    EXPECT_FALSE(world.interaction.isTooltipShown());
    world.runtime.runUntilIdle(0.02);
    EXPECT_TRUE(world.interaction.isTooltipShown());
    EXPECT_EQ(world.interaction.tooltipText(), "Edit layout");
    // Leaving the control hides the tooltip at once, without running the queue again.
    world.interaction.mouseMoved(Point{1, 1});
    EXPECT_FALSE(world.interaction.isTooltipShown());

    const Rect visible(0, 0, 1920, 1050);
    // Centred on the control, 118 - 40 = 78, and 9 points above its top, 236 + 9 = 245.
    EXPECT_EQ(stackHUDTooltipFrame(Rect(100, 200, 36, 36), 80, StackBarPosition::bottom, visible), Rect(78, 245, 80, 28));
    // Centring would give 18 - 40 = -22, so the tooltip is pushed in to 4 points from the left
    // edge.
    EXPECT_EQ(stackHUDTooltipFrame(Rect(0, 200, 36, 36), 80, StackBarPosition::bottom, visible).minX(), 4);
    // Both axes are held back here: 1870 becomes 1836, and 1059 becomes 1018, measured from the
    // visible top at 1050 and not from the display's 1080.
    EXPECT_EQ(stackHUDTooltipFrame(Rect(1900, 1040, 20, 10), 80, StackBarPosition::bottom, visible).origin, (Point{1920 - 84, 1050 - 32}));
    // Beside a right-hand bar the tooltip goes to the control's left, 9 + 80 = 89 points back, and
    // is centred on its height: 510 - 14 = 496.
    EXPECT_EQ(stackHUDTooltipFrame(Rect(1900, 500, 20, 20), 80, StackBarPosition::right, visible), Rect(1900 - 89, 496, 80, 28));
}

}  // namespace
}  // namespace corvane
