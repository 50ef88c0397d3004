/*
 * Runs the overlay hosts against recorded windows, simulated input and a deterministic runtime. A
 * test presents a snapshot, finds the resulting windows by kind or by order of creation, lets the
 * main loop run for a time and checks what is on screen, hidden or closed. The first presentation
 * makes the persistent window, then the background, then the interaction panel, and many tests
 * reach their views as made.front(), made.at(1) and made.at(2). Mouse handling is driven directly
 * on the panel's interaction object, or through the simulated input for pointer monitors.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/OverlayLayoutPreviewHost.hpp"
#include "CorvaneCore/overlays/OverlayNoticeHost.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvaneCore/overlays/StackHUDInteraction.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/overlays/RecordingOverlayWindows.hpp"

namespace corvane {
namespace {

using testing::RecordingOverlayWindow;

// Two 1920x1080 displays side by side: 1 at the origin, 2 to its right.
const OverlayScreenResolution kDisplay1{1, Rect(0, 0, 1920, 1080)};
// Starts where display 1 ends, so a frame that was not moved to its display shows up as wrong by
// 1920 points.
const OverlayScreenResolution kDisplay2{2, Rect(1920, 0, 1920, 1080)};

// The style is the only setting that varies, so differences between presentations come from the
// bar's style.
AppearanceSettings appearanceWith(StackBarStyle style) {
    AppearanceSettings appearance = AppearanceSettings::defaults();
    appearance.stackBarStyle = style;
    return appearance;
}

// A Desktop of two WorkAreas, the right one empty, with a stack of three on the left.
OverlayRenderSnapshot snapshotOn(const OverlayScreenResolution& display) {
    auto snapshot = testing::twoWorkAreaSnapshot({1920, 1080}, testing::stackTestState(3, Rect(0, 0, 960, 1080)));
    // The fixture is laid out at the origin, so each WorkArea is moved to the display's own
    // origin.
    for (auto& workArea : snapshot.workAreas) workArea.frame = overlay_geometry::offset(workArea.frame, display.frame.minX(), display.frame.minY());
    // Has to follow the loop: the bar takes the left WorkArea's frame after the move, otherwise it
    // would stay on display 1.
    snapshot.stackBar->frame = snapshot.workAreas[0].frame;
    return snapshot;
}

// With no WorkArea empty, nothing calls for the background window. The frames are those of display
// 1.
OverlayRenderSnapshot occupiedSnapshot() {
    auto snapshot = snapshotOn(kDisplay1);
    for (auto& workArea : snapshot.workAreas) workArea.isModelEmpty = false;
    return snapshot;
}

// One host with all it depends on. The environment holds a pointer to `log` and a callback that
// captures `this`, so a world must stay where it was built and not be copied or moved.
// `persistent` is declared last and is therefore destroyed before the parts it uses.
struct HostsWorld {
    HostsWorld() {
        windows = std::make_shared<testing::RecordingOverlayWindowFactory>();
        // `pointerLocation` reads the member at each call, so a test moves the pointer by
        // assigning it, without an event. `visibleFrameAt` stays unset; the tooltip test fills it
        // in.
        environment = {.mainQueue = runtime.mainQueue(),
                       .windows = windows,
                       .input = input,
                       .pointerLocation = [this] { return pointer; },
                       .log = &log,
                       .makeDragToken = [] { return std::string("token"); },
                       .visibleFrameAt = {}};
        persistent = std::make_shared<OverlayPersistentHost>(environment);
    }

    // `index` counts windows of this kind in the order they were made, hidden and closed ones
    // included. A missing window throws through at() instead of giving a null pointer.
    std::shared_ptr<RecordingOverlayWindow> window(OverlayWindowKind kind, std::size_t index = 0) const { return windows->windows(kind).at(index); }
    // The default duration 0 means that the presentation stays until something else removes it.
    void apply(const OverlayScreenResolution& display, double duration = 0, StackBarStyle style = StackBarStyle::floating) {
        persistent->apply(snapshotOn(display), display, overlay_collection_behavior::kAllDesktops, appearanceWith(style), false, duration);
    }
    // The callback reads the flag through the pointer, so a test can make a background stale after
    // handing it over. The flag must live as long as the host may ask.
    OverlayPersistentHostBackground background(const OverlayScreenResolution& display, bool* current) {
        return {.presentation = {.render = snapshotOn(display), .managedWindowIDs = {}, .isCurrent = [current] { return *current; }},
                .resolution = display,
                .collectionBehavior = overlay_collection_behavior::kAllDesktops};
    }
    void wait(double seconds) { runtime.runMainLoopFor(seconds); }

    // Declared before `log` and `input`, which are built from it; members are initialized in order
    // of declaration.
    DeterministicRuntime runtime{deterministicTestOptions(0)};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SimInput> input = std::make_shared<SimInput>(runtime);
    std::optional<Point> pointer;
    std::shared_ptr<testing::RecordingOverlayWindowFactory> windows;
    OverlayHostEnvironment environment;
    std::shared_ptr<OverlayPersistentHost> persistent;
};

// Uses display 2 because its origin is not zero, so a frame given relative to the display would be
// noticed.
TEST(OverlayPersistentHost, APresentationShowsItsDisplaysWindowsAtItsFrame) {
    HostsWorld world;
    world.apply(kDisplay2);

    const auto overlay = world.window(OverlayWindowKind::persistent);
    EXPECT_TRUE(overlay->isOnScreen());
    EXPECT_EQ(overlay->frame(), kDisplay2.frame);
    EXPECT_EQ(overlay->collectionBehavior(), overlay_collection_behavior::kAllDesktops);
    EXPECT_EQ(world.persistent->currentResolution(), kDisplay2);
    EXPECT_EQ(world.persistent->currentCollectionBehavior(), overlay_collection_behavior::kAllDesktops);
    // made.front() is the view of the persistent window, the first one a presentation creates.
    const auto& view = *world.windows->made.front().placeholder;
    EXPECT_EQ(view.screenFrame, kDisplay2.frame);
    EXPECT_TRUE(view.lightBar().visible);
    EXPECT_TRUE(view.drawsDecorations());

    // The empty right WorkArea puts up the background behind application windows.
    const auto background = world.window(OverlayWindowKind::background);
    EXPECT_TRUE(background->isOnScreen());
    EXPECT_EQ(background->frame(), kDisplay2.frame);
    EXPECT_EQ(background->configuration().level, kOverlayBelowNormalWindowLevel);

    // Without an empty WorkArea the background leaves.
    world.persistent->apply(occupiedSnapshot(), kDisplay2, overlay_collection_behavior::kActiveDesktop,
                            appearanceWith(StackBarStyle::floating), false, 0);
    // The background is only taken off screen here. The same call switches to the active Desktop,
    // which shows that an existing window's collection behavior is updated and no new window is
    // made.
    EXPECT_FALSE(background->isOnScreen());
    EXPECT_EQ(world.persistent->currentCollectionBehavior(), overlay_collection_behavior::kActiveDesktop);
    EXPECT_EQ(world.windows->windows(OverlayWindowKind::persistent).size(), 1u) << "the display's record is reused";
}

// A timed presentation hides itself, but its timer must not hide one that came later.
TEST(OverlayPersistentHost, ADurationHidesThePresentationUnlessAnotherComesFirst) {
    // `waited` is the total time since the first presentation, also when another one comes in
    // between.
    struct Case {
        const char* name;
        double duration;
        double waited;
        bool presentedAgainMidway;
        bool visibleAfter;
    };
    // 1.49 s and 1.5 s stand on either side of the limit, so hiding too early and too late would
    // both fail.
    const std::vector<Case> cases = {
        {"duration 0 stays", 0, 60, false, true},
        {"1.5 s is still up just before", 1.5, 1.49, false, true},
        {"1.5 s hides after 1.5 s", 1.5, 1.5, false, false},
        {"another presentation first keeps it up", 1.5, 1.5, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostsWorld world;
        world.apply(kDisplay1, c.duration);
        // The second presentation comes at 1.0 s and has no duration. Waiting the remaining 0.5 s
        // reaches the moment the first timer would fire; if it were still running, the overlay
        // would vanish.
        if (c.presentedAgainMidway) {
            world.wait(1.0);
            world.apply(kDisplay1, 0);
            world.wait(c.waited - 1.0);
        } else {
            world.wait(c.waited);
        }
        EXPECT_EQ(world.persistent->hasVisiblePresentation(), c.visibleAfter);
    }
}

// Hiding discards the windows for good, unlike the background that merely leaves the screen when
// no WorkArea is empty.
TEST(OverlayPersistentHost, HidingClosesEveryWindowAndTheNextPresentationMakesNewOnes) {
    HostsWorld world;
    world.apply(kDisplay1);
    // The shared pointers keep the closed windows available for checking after the host has let go
    // of them.
    const auto first = world.window(OverlayWindowKind::persistent);
    const auto firstPanel = world.window(OverlayWindowKind::interactionPanel);
    ASSERT_TRUE(firstPanel->hasParentWindow()) << "the stack bar's region attached the panel";

    world.persistent->hidePersistent();
    EXPECT_TRUE(first->isClosed);
    EXPECT_TRUE(world.window(OverlayWindowKind::background)->isClosed);
    EXPECT_TRUE(firstPanel->isClosed);
    // Closing also has to undo the attachment, or the panel would still point to a parent window
    // that is closed.
    EXPECT_FALSE(firstPanel->hasParentWindow());
    EXPECT_FALSE(world.persistent->hasVisiblePresentation());
    EXPECT_EQ(world.persistent->currentResolution(), std::nullopt);

    world.apply(kDisplay1);
    ASSERT_EQ(world.windows->windows(OverlayWindowKind::persistent).size(), 2u);
    // Index 1 is the window from after the hiding; index 0 is still the closed one.
    const auto second = world.window(OverlayWindowKind::persistent, 1);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isOnScreen());
    const auto secondPanel = world.window(OverlayWindowKind::interactionPanel, 1);
    // A panel attached to the old window would follow a closed parent and never appear with the
    // new bar.
    EXPECT_EQ(secondPanel->parent, second.get()) << "the new panel is attached to the new window";
    EXPECT_TRUE(secondPanel->isOnScreen());
    // The panel must take the mouse, since the persistent window under it lets clicks through.
    EXPECT_FALSE(secondPanel->configuration().ignoresMouseEvents);
}

// Both displays get a background, but display 1 also holds the presentation, and that decides who
// survives when both turn stale.
TEST(OverlayPersistentHost, StaleBackgroundsLeaveUnlessOnThePersistentDisplay) {
    HostsWorld world;
    bool display1Current = true, display2Current = true;
    world.apply(kDisplay1);
    // Display 1 is listed too although it already has its presentation, so the host must not treat
    // that entry as the owner of the windows there.
    world.persistent->replaceBackgrounds({world.background(kDisplay1, &display1Current), world.background(kDisplay2, &display2Current)},
                                         appearanceWith(StackBarStyle::floating));
    // Display 1 holds the presentation; display 2 shows its background.
    const auto overlay1 = world.window(OverlayWindowKind::persistent, 0);
    const auto overlay2 = world.window(OverlayWindowKind::persistent, 1);
    const auto background2 = world.window(OverlayWindowKind::background, 1);
    ASSERT_TRUE(overlay2->isOnScreen());
    EXPECT_EQ(overlay2->frame(), kDisplay2.frame);
    EXPECT_TRUE(background2->isOnScreen());

    // An unchanged refresh draws nothing again.
    const int drawn = overlay2->displayRequests;
    world.persistent->replaceBackgrounds({world.background(kDisplay1, &display1Current), world.background(kDisplay2, &display2Current)},
                                         appearanceWith(StackBarStyle::floating));
    EXPECT_EQ(overlay2->displayRequests, drawn);

    // Turning the flags does not tell the host anything; validateBackgrounds asks the callbacks
    // again and acts on the answers.
    display1Current = display2Current = false;
    world.persistent->validateBackgrounds();
    EXPECT_TRUE(overlay1->isOnScreen()) << "the persistent display keeps its windows";
    EXPECT_FALSE(overlay2->isOnScreen());
    EXPECT_FALSE(background2->isOnScreen());
}

// One call names display 2 twice and display 3 without a way to tell whether it is current.
TEST(OverlayPersistentHost, BackgroundsOfOneDisplayKeepTheFirstAndAbsentCurrencyIsStale) {
    HostsWorld world;
    bool current = true;
    auto first = world.background(kDisplay2, &current);
    auto second = world.background(kDisplay2, &current);
    // The layer count serves as a mark: 7 in the record would mean that the second entry had
    // replaced the first.
    second.presentation.render.layerCount = 7;
    auto unknown = world.background({3, Rect(0, 1080, 800, 600)}, &current);
    // Without a callback the background cannot be shown to be current, so it counts as stale and
    // display 3 gets no record.
    unknown.presentation.isCurrent = nullptr;
    world.persistent->replaceBackgrounds({first, second, unknown}, appearanceWith(StackBarStyle::floating));
    ASSERT_EQ(world.persistent->records().size(), 1u);
    // Records are found by display number, here 2, and not by position.
    EXPECT_EQ(world.persistent->records().at(2)->view->snapshot->layerCount, 1);
}

// Cut-outs are kept by the host and handed to its views, so they have to outlast the presentation
// during which they arrived.
TEST(OverlayPersistentHost, CutOutsReachEveryViewOnlyWhenTheyChange) {
    HostsWorld world;
    world.apply(kDisplay1);
    const auto overlay = world.window(OverlayWindowKind::persistent);
    const auto& view = *world.windows->made.front().placeholder;
    const std::vector<Rect> cutouts{Rect(100, 100, 300, 200)};
    world.persistent->updateCutoutFrames(cutouts);
    EXPECT_EQ(view.cutoutFrames, cutouts);
    // Taken after the first update, so the counter tells whether repeating the same list causes
    // another drawing.
    const int drawn = overlay->displayRequests;
    world.persistent->updateCutoutFrames(cutouts);
    EXPECT_EQ(overlay->displayRequests, drawn);
    // A later presentation carries them too; the background is never cut out.
    world.apply(kDisplay1);
    EXPECT_EQ(view.cutoutFrames, cutouts);
    // made.at(1) is the background's view, which stays whole while the persistent view carries the
    // cut-out.
    EXPECT_TRUE(world.windows->made.at(1).placeholder->cutoutFrames.empty());
}

// The monitors follow the bar's style and not just its presence: floating has none, integrated has
// them, and both a change of style and hiding take them away.
TEST(OverlayPersistentHost, PointerMonitorsExistOnlyWhileAnIntegratedBarIsPresented) {
    HostsWorld world;
    world.apply(kDisplay1, 0, StackBarStyle::floating);
    EXPECT_FALSE(world.persistent->hasHoverMonitors());

    world.apply(kDisplay1, 0, StackBarStyle::integrated);
    EXPECT_TRUE(world.persistent->hasHoverMonitors());
    // A pointer move over the bar hovers it.
    auto& stackBar = *world.windows->made.front().placeholder->stackBar();
    // The host asks `pointerLocation` where the pointer is. The coordinates in the simulated move
    // below do not matter; the move only triggers the check.
    world.pointer = overlay_geometry::midPoint(stackBar.layout().interactionRect);
    world.input->moveMouse({0, 0});
    // The event is delivered through the main loop, so the hover state changes only once that has
    // run.
    world.wait(0.01);
    EXPECT_TRUE(stackBar.isHovered());
    // This point is in the right WorkArea, well away from the bar in the left one.
    world.pointer = Point{1500, 500};
    world.input->moveMouse({0, 0});
    world.wait(0.01);
    EXPECT_FALSE(stackBar.isHovered());

    world.apply(kDisplay1, 0, StackBarStyle::floating);
    EXPECT_FALSE(world.persistent->hasHoverMonitors());
    world.apply(kDisplay1, 0, StackBarStyle::integrated);
    world.persistent->hidePersistent();
    EXPECT_FALSE(world.persistent->hasHoverMonitors());
}

// The pointer may already rest where the bar appears: no move tells of it,
// yet the bar must count as hovered, or it collapses under the pointer.
TEST(OverlayPersistentHost, ABarThatAppearsUnderAStillPointerIsHovered) {
    HostsWorld world;
    // The first presentation only serves to learn where the bar will be, since its rectangle comes
    // from the layout.
    world.apply(kDisplay1, 0, StackBarStyle::integrated);
    // Only the answer to a question about the pointer changes; no move is sent, so the monitors
    // have nothing to report.
    world.pointer = overlay_geometry::midPoint(world.windows->made.front().placeholder->stackBar()->layout().interactionRect);
    world.persistent->hidePersistent();
    // The closed windows stay in the factory's list, so its present length is the index of the
    // next window made.
    const std::size_t made = world.windows->made.size();

    // Its window is the first made for the new presentation.
    world.apply(kDisplay1, 0, StackBarStyle::integrated);
    ASSERT_GT(world.windows->made.size(), made);
    EXPECT_TRUE(world.windows->made.at(made).placeholder->stackBar()->isHovered());
}

// Follows the callbacks from the bar's panel through the host to the outside, and then checks that
// they stop when the host is destroyed.
TEST(OverlayPersistentHost, StackBarGesturesReachTheHostsCallbacksWhileItLives) {
    HostsWorld world;
    std::vector<std::int64_t> selected;
    world.persistent->setOnStackBarSelection([&](std::int64_t workAreaID, const StackHUDItem&) { selected.push_back(workAreaID); });
    std::vector<std::vector<std::int64_t>> loaded;
    // Each request adds an entry to `loaded` and is answered at once, before the call returns,
    // with WorkArea 2 as the one destination.
    world.persistent->setLoadDragDestinations([&](std::function<void(std::vector<OverlayRenderWorkArea>)> completion) {
        loaded.emplace_back();
        completion({{std::nullopt, 2, kDisplay1.frame, false, true}});
    });
    // Set before anything is presented, so the record made next has to pick the mode up from the
    // host.
    world.persistent->setResizing(true);
    world.apply(kDisplay1);
    const auto& made = world.windows->made;
    auto& stackBar = *made.front().placeholder->stackBar();
    EXPECT_TRUE(stackBar.isResizing()) << "a new record takes the host's resize mode";
    EXPECT_FALSE(stackBar.isCompact());

    // The other direction: a change of mode must also reach a view that already exists.
    world.persistent->setResizing(false);
    EXPECT_FALSE(stackBar.isResizing());

    // The third object made is the interaction panel; the bar it controls is drawn by the first.
    auto& interaction = *made.at(2).interaction;
    interaction.mouseEntered(overlay_geometry::midPoint(stackBar.layout().interactionRect));
    EXPECT_TRUE(stackBar.isHovered());
    EXPECT_EQ(loaded.size(), 1u) << "hovering loads the drop destinations";
    // Each entry of `itemRects` is a pair whose second part is the rectangle; index 1 is the
    // second chip of the three.
    const Point chip = overlay_geometry::midPoint(stackBar.layout().itemRects.at(1).second);
    interaction.mouseDown(chip, true);
    interaction.mouseUp(chip, true, true);
    // Press and release on the same chip make one selection, reported with the bar's own WorkArea,
    // 1.
    EXPECT_EQ(selected, (std::vector<std::int64_t>{1}));

    // This copy keeps the interaction alive after the host is gone, so the panel can still receive
    // a click that comes late.
    const auto panel = made.at(2).interaction;
    world.persistent.reset();
    // The same click selected a window before. Now it must end without reaching the destroyed host
    // or the callback.
    panel->mouseDown(chip, true);
    panel->mouseUp(chip, true, true);
    EXPECT_EQ(selected.size(), 1u) << "nothing after the host is gone";
}

// A drop target is a real window placed over each destination for as long as a drag session runs,
// and the list may change in the middle of it.
TEST(OverlayPersistentHost, ADragSessionPutsUpADropTargetWindowPerDestinationUntilItEnds) {
    HostsWorld world;
    // The source itself, its id on another Desktop on display 2, and WorkArea 2.
    std::vector<OverlayRenderWorkArea> destinations = {{std::nullopt, 1, Rect(0, 0, 960, 1080), true, false},
                                                       {std::nullopt, 1, Rect(1920, 0, 960, 1080), true, false},
                                                       {std::nullopt, 2, Rect(960, 0, 960, 1080), false, true}};
    // Captures the list by reference, so an entry erased later is missing from the next load
    // without setting the callback again.
    world.persistent->setLoadDragDestinations(
        [&](std::function<void(std::vector<OverlayRenderWorkArea>)> completion) { completion(destinations); });
    world.apply(kDisplay1);
    const auto& made = world.windows->made;
    auto& stackBar = *made.front().placeholder->stackBar();
    auto& interaction = *made.at(2).interaction;
    const auto panel = world.window(OverlayWindowKind::interactionPanel);
    // Hovering expands the floating bar and loads the destinations.
    interaction.mouseEntered(overlay_geometry::midPoint(stackBar.layout().interactionRect));
    const Point chip = overlay_geometry::midPoint(stackBar.layout().itemRects.at(0).second);
    interaction.mouseDown(chip, true);
    EXPECT_TRUE(world.windows->windows(OverlayWindowKind::dropTarget).empty()) << "none before the session";
    // 400 points away from the chip is far enough to turn the press into a drag session, and only
    // that puts up the targets.
    ASSERT_TRUE(interaction.mouseDragged(Point{chip.x, chip.y + 400}, true));

    const auto targets = world.windows->windows(OverlayWindowKind::dropTarget);
    // Three destinations give two windows. The first one is the source itself and is left out; the
    // second has the same WorkArea number but lies on display 2, so the number alone must not
    // exclude it.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0]->frame(), Rect(1920, 0, 960, 1080));
    EXPECT_EQ(targets[1]->frame(), Rect(960, 0, 960, 1080));
    for (const auto& target : targets) {
        EXPECT_TRUE(target->isOnScreen());
        EXPECT_EQ(target->configuration().level, kOverlayDropTargetWindowLevel);
        // Unlike most overlay windows a target must take the mouse, or no drop would arrive.
        EXPECT_FALSE(target->configuration().ignoresMouseEvents);
    }
    // Targets are numbered in the order of the windows, so the last one made carries index 1.
    EXPECT_EQ(made.back().dropTarget, 1u);
    EXPECT_EQ(made.back().dragSourcePanel, panel.get()) << "it takes only the panel's own drags";
    EXPECT_EQ(interaction.dropTargets().at(1).label, "Move Editor to WorkArea 2");

    // A refresh with the same list keeps the windows; one without display 2 closes its target.
    interaction.mouseEntered(chip);
    // Entering again loads the same list; replacing equal targets would pull windows away from
    // under a running drag.
    EXPECT_EQ(world.windows->windows(OverlayWindowKind::dropTarget).size(), 2u);
    // Removes the entry at index 1, the one on display 2, whose window is targets[0] because the
    // source got none.
    destinations.erase(destinations.begin() + 1);
    interaction.mouseEntered(chip);
    EXPECT_TRUE(targets[0]->isClosed);
    ASSERT_EQ(interaction.dropTargets().size(), 1u);

    // The end of the session must close the target that is left, even though its destination is
    // still in the list.
    interaction.dragSessionEnded(16, chip, true);
    for (const auto& target : world.windows->windows(OverlayWindowKind::dropTarget)) {
        EXPECT_TRUE(target->isClosed);
        EXPECT_FALSE(target->isOnScreen());
    }
}

// The tooltip passes through its whole life here: delay, placement, leaving, reuse and closing.
TEST(OverlayPersistentHost, TheResizeTooltipShowsAfterItsDelayInsideTheVisibleFrameAndIsReused) {
    HostsWorld world;
    Rect visible;
    // Reads `visible` at the time of the call, so the frame can be chosen once the control's
    // position is known.
    world.environment.visibleFrameAt = [&visible](Point) { return std::optional<Rect>(visible); };
    // The host from the constructor was given the environment before `visibleFrameAt` was set, so
    // a new one is made with the changed environment.
    world.persistent = std::make_shared<OverlayPersistentHost>(world.environment);
    world.apply(kDisplay1);
    const auto& made = world.windows->made;
    auto& interaction = *made.at(2).interaction;
    const auto panel = world.window(OverlayWindowKind::interactionPanel);
    auto& stackBar = *made.front().placeholder->stackBar();
    // Hovering comes first because the tooltip's control belongs to the expanded bar.
    interaction.mouseEntered(overlay_geometry::midPoint(stackBar.layout().interactionRect));
    const auto control = interaction.tooltipControl();
    ASSERT_TRUE(control) << "the region publication configures the tooltip";
    const Point inside = overlay_geometry::midPoint(*control);
    // The visible frame starts at the control's centre: the tooltip is pulled 4 points inside.
    visible = Rect(inside.x, 0, 1000, 1080);

    interaction.mouseMoved(inside);
    // 0.44 s is just short of the 0.45 s delay, and the further 0.02 s brings the total to 0.46 s.
    world.wait(0.44);
    EXPECT_TRUE(world.windows->windows(OverlayWindowKind::tooltip).empty()) << "none before 0.45 s";
    world.wait(0.02);
    const auto tooltip = world.window(OverlayWindowKind::tooltip);
    EXPECT_TRUE(tooltip->isOnScreen());
    // The tooltip hangs on the panel and not on the persistent window, so it moves and leaves
    // together with the panel.
    EXPECT_EQ(tooltip->parent, panel.get());
    EXPECT_EQ(tooltip->configuration().level, kOverlayTooltipWindowLevel);
    EXPECT_EQ(made.back().tooltip->text, "Edit layout");
    // \"Edit layout\" has 11 characters; the recording factory gives each the same width, and 16
    // points are added to their sum.
    const double width = testing::RecordingOverlayWindowFactory::kTooltipCharacterWidth * 11 + 16;
    EXPECT_EQ(tooltip->frame().minX(), visible.minX() + 4);
    EXPECT_EQ(tooltip->frame().size, (Size{width, 28}));

    // Leaving hides the tooltip at once, without a delay like the one before it appears.
    interaction.mouseExited(inside, false);
    EXPECT_FALSE(tooltip->isOnScreen());
    EXPECT_FALSE(tooltip->hasParentWindow()) << "detached, so the panel does not bring it back";

    interaction.mouseMoved(inside);
    // The delay starts over with the new move, so 0.5 s is again enough to pass it.
    world.wait(0.5);
    EXPECT_TRUE(tooltip->isOnScreen());
    EXPECT_EQ(world.windows->windows(OverlayWindowKind::tooltip).size(), 1u) << "the window is reused";
    // Until now the tooltip was only hidden for reuse; hiding the presentation closes it for good.
    world.persistent->hidePersistent();
    EXPECT_TRUE(tooltip->isClosed);
}

// Adds the two hosts for short-lived windows. They share the base's queue and window factory,
// which exist by then because a base is constructed before the members of the derived type.
struct TransientWorld : HostsWorld {
    std::shared_ptr<OverlayLayoutPreviewHost> preview = std::make_shared<OverlayLayoutPreviewHost>(runtime.mainQueue(), windows);
    std::shared_ptr<OverlayNoticeHost> notice = std::make_shared<OverlayNoticeHost>(runtime.mainQueue(), windows);
};

// For a notice, duration 0 means gone on the next turn of the queue, the opposite of a
// presentation or preview, where 0 means that it stays.
TEST(OverlayNoticeHost, ANoticeGoesAfterItsDurationAndOneOfDurationZeroOnTheNextTurn) {
    TransientWorld world;
    world.notice->show({Rect(100, 100, 400, 300), "Layer · Work"}, kDisplay2, 0);
    const auto window = world.window(OverlayWindowKind::notice);
    EXPECT_TRUE(window->isOnScreen());
    EXPECT_EQ(window->frame(), kDisplay2.frame);
    EXPECT_EQ(world.windows->made.back().notice->state->message, "Layer · Work");
    // Runs what is already due without letting time pass, so only an immediate hide can take the
    // notice away here.
    world.runtime.runUntilIdle(0);
    EXPECT_FALSE(window->isOnScreen());

    // The second notice uses the same window, which must come back on screen and follow its own
    // duration: still up at 2.4 s, gone at 2.5 s.
    world.notice->show({Rect(100, 100, 400, 300), "Saved"}, kDisplay2, 2.5);
    world.wait(2.4);
    EXPECT_TRUE(window->isOnScreen());
    world.wait(0.1);
    EXPECT_FALSE(window->isOnScreen());
    EXPECT_EQ(world.windows->windows(OverlayWindowKind::notice).size(), 1u) << "the window is reused";
}

// A preview belongs to one display at a time, while the cut-outs belong to the host and move along
// with it.
TEST(OverlayLayoutPreviewHost, APreviewOfDurationZeroStaysAndOneDisplayShowsAtATime) {
    TransientWorld world;
    const std::vector<WorkAreaGeometry> geometries{{1, Rect(0, 0, 960, 1080)}, {2, Rect(960, 0, 960, 1080)}};
    world.preview->show(geometries, 2, kDisplay1, AppearanceSettings::defaults(), 0);
    // A full minute passes to show that no timer was started for duration 0.
    world.wait(60);
    const auto first = world.window(OverlayWindowKind::layoutPreview, 0);
    EXPECT_TRUE(first->isOnScreen());
    // Nothing else has been presented in this world, so the preview's window is the first one
    // made.
    const auto& view = *world.windows->made.front().layoutPreview;
    EXPECT_EQ(view.geometries.size(), 2u);
    EXPECT_EQ(view.selectedWorkAreaID, 2);

    world.preview->updateCutoutFrames({Rect(10, 10, 10, 10)});
    EXPECT_EQ(view.cutoutFrames.size(), 1u);

    // Moving to display 2 hides the window on display 1 and makes a second one, now with a
    // duration of one second.
    world.preview->show(geometries, 1, kDisplay2, AppearanceSettings::defaults(), 1.0);
    const auto second = world.window(OverlayWindowKind::layoutPreview, 1);
    EXPECT_FALSE(first->isOnScreen());
    EXPECT_TRUE(second->isOnScreen());
    // The cut-outs were set before this view existed, so the host must have passed them on when it
    // made it.
    EXPECT_EQ(world.windows->made.back().layoutPreview->cutoutFrames.size(), 1u);
    world.wait(1.0);
    EXPECT_FALSE(second->isOnScreen());
}

// Fixes the numbers themselves and not the named constants, so a changed constant is noticed here.
TEST(OverlayWindowConfiguration, EachKindHasItsLevelAndClickThrough) {
    struct Case {
        OverlayWindowKind kind;
        int level;
        bool ignoresMouse;
    };
    // The order of levels matters: the background at -1 lies behind normal windows, the overlays
    // share 3, a drop target at 4 lies above the panel, and the tooltip at 101 is above them all.
    // Only the panel and the drop targets take the mouse.
    for (const auto& c : std::vector<Case>{{OverlayWindowKind::persistent, 3, true},
                                           {OverlayWindowKind::background, -1, true},
                                           {OverlayWindowKind::interactionPanel, 3, false},
                                           {OverlayWindowKind::layoutPreview, 3, true},
                                           {OverlayWindowKind::notice, 3, true},
                                           {OverlayWindowKind::dropTarget, 4, false},
                                           {OverlayWindowKind::tooltip, 101, true}}) {
        const auto configuration = overlayWindowConfiguration(c.kind);
        EXPECT_EQ(configuration.level, c.level);
        EXPECT_EQ(configuration.ignoresMouseEvents, c.ignoresMouse);
        // A drag session's targets and the tooltip join every Desktop.
        const bool joinsEveryDesktop = c.kind == OverlayWindowKind::dropTarget || c.kind == OverlayWindowKind::tooltip;
        // These are the values a window starts with. The persistent host later replaces the
        // behavior with the one given for a presentation, so a window on screen may differ from
        // this table.
        EXPECT_EQ(configuration.collectionBehavior,
                  joinsEveryDesktop ? overlay_collection_behavior::kAllDesktops : overlay_collection_behavior::kActiveDesktop);
    }
}

}  // namespace
}  // namespace corvane
