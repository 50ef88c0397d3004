/*
 * Drives a StackBarHosting through pointer, edit mode, drag and state calls and checks when its
 * bar is compact or expanded, which region it publishes, which moves and reorders it accepts, and
 * which fades and tray slides it asks for. HostWorld records what the host sends out through
 * callbacks, so a test acts on the host, lets simulated time pass with wait and then reads the
 * recordings or the host's current layout. The bar is absent until updateStackBar is given a
 * state. Timer checks stop just before and just after a deadline, since the clock moves by exact
 * amounts.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using testing::stackTestID;
using testing::stackTestItem;
using testing::withoutLastItem;

// One 1920x1080 display at the origin; WorkArea 1 is the left half and
// shows a stack of three, WorkArea 2 the right half.
struct HostWorld {
    // Runs after the members are built, so the host exists. The callbacks capture this, which ties
    // them to this object's address: a HostWorld must not be copied or moved. No state is passed
    // to updateStackBar here, so each test decides how the bar first appears.
    explicit HostWorld(StackBarStyle style = StackBarStyle::integrated) {
        host->callbacks = {.onRegionChanged = [this](std::optional<Rect> region) { regions.push_back(region); },
                           .onSelection = [this](std::int64_t workAreaID, const StackHUDItem& item) { selections.emplace_back(workAreaID, item.trackingID); },
                           .onReorder = {},
                           .onMove = [this](const StackHUDMoveRequest& request) { moves.push_back(request); },
                           .onResizeControl = [this] { ++resizeControls; }};
        AppearanceSettings appearance;
        appearance.stackBarStyle = style;
        host->setAppearance(appearance);
        host->setScreenFrame(Rect(0, 0, 1920, 1080));
        host->setSnapshot(testing::twoWorkAreaSnapshot({1920, 1080}, state));
        host->setTraySlider([this](const StackHUDTraySlide& slide) { slides.push_back(slide); });
    }

    // A reveal opens the bar for a while; without one a new bar starts compact, unless edit mode
    // is on.
    void show(bool reveals = false) { host->updateStackBar(state, /*animated=*/true, reveals); }
    void wait(double seconds) { runtime.runUntilIdle(seconds); }
    // A point inside the first chip of the expanded tray.
    Point firstChip() const { return overlay_geometry::midPoint(host->layout().itemRects.at(0).second); }
    Point compactBar() const { return overlay_geometry::midPoint(host->layout().interactionRect); }

    DeterministicRuntime runtime{deterministicTestOptions(0)};
    StackHUDState state = testing::stackTestState(3, Rect(0, 0, 960, 1080));
    std::vector<std::optional<Rect>> regions;
    std::vector<std::pair<std::int64_t, Uuid>> selections;
    std::vector<StackHUDMoveRequest> moves;
    int resizeControls = 0;
    // The fade is stored rather than played. Its completion runs when a test calls it, which lets
    // a test place other updates between the start of a fade and its end.
    struct Fade {
        double alpha;
        double duration;
        std::function<void()> completion;
    };
    std::vector<Fade> fades;
    std::vector<StackHUDTraySlide> slides;
    std::shared_ptr<SimAccessibilityDisplayPreferences> preferences = std::make_shared<SimAccessibilityDisplayPreferences>();
    // Declared last because its initializer uses the runtime and the preferences, and its fade
    // function appends to fades; members are built in declaration order.
    std::shared_ptr<StackBarHosting> host = std::make_shared<StackBarHosting>(
        runtime.mainQueue(), [this](double alpha, double duration, std::function<void()> completion) { fades.push_back({alpha, duration, std::move(completion)}); },
        preferences);
};

// The steps bring a fresh bar to the moment of interest and may check the state just before a
// deadline; the loop then checks the final state. Floating and integrated bars differ in their
// delays, so the style belongs to the case.
TEST(StackBarHosting, CompactnessFollowsHoverRevealsTimersAndEditMode) {
    struct Case {
        const char* name;
        StackBarStyle style;
        std::function<void(HostWorld&)> steps;
        bool compact;
    };
    const std::vector<Case> cases = {
        {"a new bar is compact", StackBarStyle::integrated, [](HostWorld& w) { w.show(); }, true},
        {"a new bar during edit mode is expanded", StackBarStyle::integrated,
         [](HostWorld& w) {
             // Edit mode starts before there is a bar, so the host has to remember it and apply it
             // when the first state arrives.
             w.host->setResizing(true);
             w.show();
         },
         false},
        {"a reveal expands until 0.8 s later", StackBarStyle::integrated,
         [](HostWorld& w) {
             w.show(true);
             w.wait(0.79);
             EXPECT_FALSE(w.host->isCompact());
             // 0.79 + 0.02 = 0.81 s in total, just past the 0.8 s deadline.
             w.wait(0.02);
         },
         true},
        {"floating expands as the pointer arrives", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
         },
         false},
        {"integrated expands 0.12 s after the pointer arrives", StackBarStyle::integrated,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
             w.wait(0.11);
             EXPECT_TRUE(w.host->isCompact());
             w.wait(0.02);
         },
         false},
        {"integrated stays compact when the pointer leaves first", StackBarStyle::integrated,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
             // The pointer leaves at 0.05 s, before the 0.12 s opening delay is over. The long
             // wait afterwards shows that the pending opening was cancelled and not merely late.
             w.wait(0.05);
             w.host->setHovered(false);
             w.wait(1.0);
         },
         true},
        {"integrated collapses 0.3 s after the pointer leaves", StackBarStyle::integrated,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
             // Long enough for the 0.12 s opening to happen first; otherwise leaving would cancel
             // the opening and there would be no collapse to time.
             w.wait(0.2);
             w.host->setHovered(false);
             w.wait(0.29);
             EXPECT_FALSE(w.host->isCompact());
             w.wait(0.02);
         },
         true},
        {"floating collapses 0.8 s after the pointer leaves", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
             // No wait is needed before leaving, because a floating bar is already open once the
             // pointer has arrived.
             w.host->setHovered(false);
             w.wait(0.79);
             EXPECT_FALSE(w.host->isCompact());
             w.wait(0.02);
         },
         true},
        {"5.0 s at rest folds the bar, the next move opens it", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
             w.wait(4.99);
             EXPECT_FALSE(w.host->isCompact());
             w.wait(0.02);
             EXPECT_TRUE(w.host->isCompact());
             EXPECT_TRUE(w.host->isIdleCollapsed());
             // The pointer has stayed inside the whole time, so no new arrival can reopen the bar;
             // activity alone has to lift the idle fold.
             w.host->notePointerActivity();
             EXPECT_FALSE(w.host->isIdleCollapsed());
         },
         false},
        {"edit mode keeps the bar open when the pointer leaves", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             w.host->setResizing(true);
             w.host->setHovered(true);
             w.host->setHovered(false);
             w.wait(2.0);
         },
         false},
        {"edit mode's end collapses 0.8 s later", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             // Switching edit mode on expands the compact bar, and switching it off without a
             // hovering pointer starts the ordinary collapse delay.
             w.host->setResizing(true);
             w.host->setResizing(false);
             w.wait(0.79);
             EXPECT_FALSE(w.host->isCompact());
             w.wait(0.02);
         },
         true},
        {"edit mode's end leaves a hovered bar open", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             w.host->setResizing(true);
             w.host->setHovered(true);
             // The hover recorded during edit mode still counts once it ends, so no collapse is
             // started and the bar stays open through 2.0 s.
             w.host->setResizing(false);
             w.wait(2.0);
         },
         false},
        {"a drag stops the timers", StackBarStyle::floating,
         [](HostWorld& w) {
             // The reveal starts the 0.8 s collapse before the drag begins. The bar is still open
             // after 2.0 s, so the drag must stop a timer that is already running, not just
             // prevent new ones.
             w.show(true);
             w.host->setDragging(true);
             w.wait(2.0);
         },
         false},
        {"a style change folds the bar", StackBarStyle::floating,
         [](HostWorld& w) {
             w.show();
             w.host->setHovered(true);
             // Relies on default settings having a style other than floating. The hover is dropped
             // together with the expanded state.
             AppearanceSettings integrated;
             w.host->setAppearance(integrated);
             EXPECT_FALSE(w.host->isHovered());
         },
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HostWorld world(test.style);
        test.steps(world);
        EXPECT_EQ(world.host->isCompact(), test.compact);
    }
}

TEST(StackBarHosting, AClickOnTheCompactLightBarStackOpensItAndTheNextOneSelects) {
    HostWorld world;
    world.show();
    // The first click is spent on opening, so nothing is selected even though items exist. The
    // chip's position is looked up afterwards, from the expanded layout.
    world.host->selectItem(world.compactBar());
    EXPECT_FALSE(world.host->isCompact());
    EXPECT_TRUE(world.selections.empty());
    world.host->selectItem(world.firstChip());
    EXPECT_EQ(world.selections, (std::vector<std::pair<std::int64_t, Uuid>>{{1, stackTestID(1)}}));
    // The resize control calls its own callback.
    world.host->selectItem(overlay_geometry::midPoint(world.host->layout().resizeControlRect));
    EXPECT_EQ(world.resizeControls, 1);
    EXPECT_EQ(world.host->resizeTooltip()->text, "Edit layout");
    // No simulated time has passed since the clicks, so their collapse is still pending when edit
    // mode begins; the 0.9 s wait then crosses its 0.8 s deadline.
    world.host->setResizing(true);
    EXPECT_EQ(world.host->resizeTooltip()->text, "Done editing");
    world.wait(0.9);
    EXPECT_FALSE(world.host->isCompact()) << "edit mode holds the bar open past the click's collapse";
}

// The host reports its region through a callback, so the last recorded entry is the region in
// force. An empty entry means that the bar currently claims none.
TEST(StackBarHosting, TheRegionIsWithdrawnWhileExcludedWindowsCoverMostOfAnExpandedBar) {
    HostWorld world(StackBarStyle::floating);
    world.show(true);
    // Measured while expanded. The cutouts below are built from this rectangle, so they cover
    // known fractions of the open tray, not of the compact bar.
    const Rect bar = world.host->layout().interactionRect;
    ASSERT_TRUE(world.regions.back());
    EXPECT_EQ(*world.regions.back(), bar);

    // Two overlapping windows over the same 30 % count 60 %.
    const Rect part(bar.minX(), bar.minY(), bar.width() * 0.3, bar.height());
    world.host->setCutoutFrames({part});
    EXPECT_TRUE(world.regions.back()) << "30 % covered";
    // Coverage is the sum of the single overlaps, not their union: 0.3 + 0.3 = 0.6, which is over
    // half although 70 % of the bar remains visible.
    world.host->setCutoutFrames({part, part});
    EXPECT_FALSE(world.regions.back()) << "counted twice: 60 %";
    // A compact bar is never treated as covered.
    world.host->setCutoutFrames({bar});
    // The reveal's 0.8 s run out during this wait. The cutout stays in place, so the return of the
    // region comes from the bar turning compact.
    world.wait(1.0);
    ASSERT_TRUE(world.host->isCompact());
    EXPECT_TRUE(world.regions.back());
    // An absent bar publishes none.
    world.host->updateStackBar(std::nullopt, false, false);
    EXPECT_FALSE(world.regions.back());
    // A rectangle without area counts as uncovered, which avoids a division by zero.
    EXPECT_DOUBLE_EQ(coveredFraction(Rect(0, 0, 0, 10), {Rect(0, 0, 5, 5)}), 0);
}

// Hovering has its own coverage rule: a compact bar keeps publishing its region under a full
// cutout, but stops counting as hovered once more than half of its indicator is covered.
TEST(StackBarHosting, TheCompactLightBarCountsAsHoveredWhileAtMostHalfCovered) {
    HostWorld world;
    world.show();
    const Rect indicator = world.host->layout().compactIndicatorRect;
    const Point on = world.compactBar();
    EXPECT_TRUE(world.host->hoverContains(on));
    EXPECT_TRUE(world.host->hoverContains(Point{on.x, on.y + 8})) << "10 points of slack";
    // Exactly half is still accepted; the 0.6 below is the first value tried beyond the limit. The
    // tested point stays the same, so the change in the answer comes from the coverage.
    world.host->setCutoutFrames({Rect(indicator.minX(), indicator.minY(), indicator.width() / 2, indicator.height())});
    EXPECT_TRUE(world.host->hoverContains(on));
    world.host->setCutoutFrames({Rect(indicator.minX(), indicator.minY(), indicator.width() * 0.6, indicator.height())});
    EXPECT_FALSE(world.host->hoverContains(on));
    EXPECT_FALSE(world.host->hoverContains(Point{2000, 10})) << "off the display";
}

// The request built in the loop is valid, and a case alters it in one respect, so a refusal can be
// traced to that change.
TEST(StackBarHosting, MovesAreAcceptedOnlyForTheShownStackAndAnotherDestination) {
    struct Case {
        const char* name;
        std::function<void(StackHUDMoveRequest&)> change;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"another WorkArea", [](StackHUDMoveRequest&) {}, true},
        {"the source itself",
         [](StackHUDMoveRequest& q) {
             q.destinationWorkAreaID = 1;
             q.destinationFrame = Rect(0, 0, 960, 1080);
         },
         false},
        {"the source's id on another Desktop's frame",
         [](StackHUDMoveRequest& q) {
             // A destination is the source when both id and frame match. Here the id is still 1
             // but the frame starts at x 1920 instead of 0, so it counts as another place.
             q.destinationWorkAreaID = 1;
             q.destinationFrame = Rect(1920, 0, 960, 1080);
         },
         true},
        {"a window that left the stack", [](StackHUDMoveRequest& q) { q.item = stackTestItem(9); }, false},
        {"the same window of another process", [](StackHUDMoveRequest& q) { q.item.pid = 1; }, false},
        {"a stale source frame", [](StackHUDMoveRequest& q) { q.sourceFrame = Rect(0, 0, 900, 1080); }, false},
        {"an empty destination", [](StackHUDMoveRequest& q) { q.destinationFrame = Rect(960, 0, 0, 1080); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HostWorld world;
        world.show();
        StackHUDMoveRequest request{.item = stackTestItem(2),
                                    .sourceWorkAreaID = 1,
                                    .sourceFrame = Rect(0, 0, 960, 1080),
                                    .destinationWorkAreaID = 2,
                                    .destinationFrame = Rect(960, 0, 960, 1080)};
        test.change(request);
        EXPECT_EQ(world.host->acceptMove(request), test.accepted);
        // A refused request must not reach the onMove callback, so the recorded moves are checked
        // along with the return value.
        EXPECT_EQ(world.moves.size(), test.accepted ? 1u : 0u);
    }
}

// A drag context is a snapshot taken at the press: the possible destinations without the source
// WorkArea, and the order of the stack at that moment. Later previews compare that order with the
// current one.
TEST(StackBarHosting, DragContextsListOtherWorkAreasAndStaleOnesPreviewNothing) {
    HostWorld world;
    world.show(true);
    const auto context = world.host->dragContext(world.firstChip());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->destinations.size(), 1u);
    EXPECT_EQ(context->destinations[0].id, 2);
    EXPECT_EQ(context->destinations[0].displayNumber, 2);
    EXPECT_EQ(context->expectedOrder, (std::vector<Uuid>{stackTestID(1), stackTestID(2), stackTestID(3)}));
    EXPECT_FALSE(world.host->dragContext(Point{1900, 1000})) << "beside the chips";

    const Rect third = world.host->layout().itemRects.at(2).second;
    // One point inside the right edge of the third chip, so the dragged first chip would land
    // last: index 2 in a stack of three.
    const auto request = world.host->previewReorder(Point{third.maxX() - 1, third.minY() + 5}, context);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->destinationIndex, 2);
    EXPECT_TRUE(world.host->insertionMarker());
    // Passing no point is how a drag that left or ended takes the insertion marker away; it also
    // yields no request.
    EXPECT_FALSE(world.host->previewReorder(std::nullopt, std::nullopt));
    EXPECT_FALSE(world.host->insertionMarker()) << "cleared";

    // The stack changed since the press: no preview.
    world.state = withoutLastItem(world.state);
    world.host->updateStackBar(world.state, true, false);
    EXPECT_FALSE(world.host->previewReorder(Point{third.maxX() - 1, third.minY() + 5}, context));
}

// Leaving keeps the old state drawn until the fade's completion runs. If the bar returns in
// between, that late completion must not clear the state now shown.
TEST(StackBarHosting, AnInterruptedFadeOutKeepsTheNewStateAndTheFirstBarFadesIn) {
    HostWorld world;
    world.show();
    ASSERT_EQ(world.fades.size(), 1u);
    EXPECT_EQ(world.fades[0].alpha, 1.0);
    EXPECT_EQ(world.fades[0].duration, StackBarHosting::kFadeInDuration);
    world.show();
    EXPECT_EQ(world.fades.size(), 1u) << "an equal state changes nothing";

    world.host->updateStackBar(std::nullopt, true, false);
    ASSERT_EQ(world.fades.size(), 2u);
    EXPECT_EQ(world.fades[1].duration, StackBarHosting::kFadeOutDuration);
    EXPECT_TRUE(world.host->layout().state) << "drawn while fading";
    world.show();
    // Completes the fade-out that the second show interrupted. A completion that cleared the state
    // regardless would leave an empty layout here.
    world.fades[1].completion();
    EXPECT_EQ(world.host->layout().state, world.state);

    // The same departure without interruption: now the completion does remove the state. The last
    // fade is used because the return above may have recorded one of its own.
    world.host->updateStackBar(std::nullopt, true, false);
    world.fades.back().completion();
    EXPECT_FALSE(world.host->layout().state);
}

TEST(StackBarHosting, EachStateChangeFadesAsItsTransitionAsksAndReduceMotionAppliesItAtOnce) {
    struct Case {
        const char* name;
        bool reducesMotion;
        bool animated;
        bool presentBefore;
        bool presentAfter;
        double alpha;
        double duration;
        bool drawnAfter;
    };
    const std::vector<Case> cases = {
        {"appearing fades in", false, true, false, true, 1.0, 0.15, true},
        {"another state of a shown bar: at once", false, true, true, true, 1.0, 0.0, true},
        {"leaving fades out, drawn meanwhile", false, true, true, false, 0.0, 0.4, true},
        {"leaving unanimated", false, false, true, false, 0.0, 0.0, false},
        {"appearing with reduce motion", true, true, false, true, 1.0, 0.0, true},
        {"leaving with reduce motion: gone at once", true, true, true, false, 0.0, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostWorld world;
        world.preferences->setReducesMotion(c.reducesMotion);
        if (c.presentBefore) world.host->updateStackBar(world.state, false, false);
        // "Another state": one window fewer.
        if (c.presentBefore) world.state = withoutLastItem(world.state);
        world.host->updateStackBar(c.presentAfter ? std::optional(world.state) : std::nullopt, c.animated, false);
        ASSERT_FALSE(world.fades.empty());
        const auto& fade = world.fades.back();
        EXPECT_EQ(fade.alpha, c.alpha);
        EXPECT_DOUBLE_EQ(fade.duration, c.duration);
        // This test never runs a completion. A 0.4 s fade therefore leaves the state drawn, while
        // a departure of zero duration has to clear it by itself, without waiting for one.
        EXPECT_EQ(world.host->layout().state.has_value(), c.drawnAfter);
    }
    EXPECT_EQ(StackBarHosting::kFadeEasing, overlay_animation::kEaseInEaseOut);
}

TEST(StackBarHosting, TheTraySlidesOutOfItsEdgeAsItOpensAndAPictureOfItSlidesBackAsItCloses) {
    // The offset points toward the edge the bar sits on and is as long as the tray is deep. With y
    // growing upward, a bottom tray 60 high would start at (0, -60) and slide to its place.
    const std::vector<std::pair<StackBarPosition, Point (*)(const Rect&)>> positions = {
        {StackBarPosition::bottom, [](const Rect& r) { return Point{0, -r.height()}; }},
        {StackBarPosition::top, [](const Rect& r) { return Point{0, r.height()}; }},
        {StackBarPosition::left, [](const Rect& r) { return Point{-r.width(), 0}; }},
        {StackBarPosition::right, [](const Rect& r) { return Point{r.width(), 0}; }},
    };
    for (const auto& [position, expectedOffset] : positions) {
        SCOPED_TRACE(static_cast<int>(position));
        HostWorld world(StackBarStyle::floating);
        // Changes a copy of the current settings so that the floating style survives; fresh
        // defaults would bring back the default style and its slower opening.
        AppearanceSettings appearance = world.host->appearance();
        appearance.stackBarPosition = position;
        world.host->setAppearance(appearance);
        world.show();
        EXPECT_TRUE(world.slides.empty()) << "a compact bar has no tray";

        world.host->setHovered(true);
        ASSERT_EQ(world.slides.size(), 1u);
        // Copied, not referenced: the closing slide is appended to the same vector later and may
        // move its elements.
        const StackHUDTraySlide opening = world.slides[0];
        EXPECT_EQ(opening.kind, StackHUDTraySlide::Kind::opening);
        EXPECT_FALSE(opening.layout.isCompact);
        EXPECT_EQ(opening.layout.barRect, world.host->layout().barRect);
        EXPECT_EQ(opening.offset, expectedOffset(world.host->layout().interactionRect));
        EXPECT_EQ(opening.animation, overlay_animation::kStackBarTraySlide);

        world.host->setHovered(false);
        world.wait(0.81);
        ASSERT_EQ(world.slides.size(), 2u);
        const StackHUDTraySlide& closing = world.slides[1];
        EXPECT_EQ(closing.kind, StackHUDTraySlide::Kind::closing);
        // The host is compact again by now, so the slide has to carry the earlier expanded layout;
        // the current one has no tray to draw.
        EXPECT_EQ(closing.layout.barRect, opening.layout.barRect) << "the bar as it was expanded";
        EXPECT_EQ(closing.offset, opening.offset);
        EXPECT_TRUE(world.host->isCompact());
    }

    HostWorld still(StackBarStyle::floating);
    // The bar still opens and closes on the same schedule; reduced motion removes the slides and
    // leaves the timing alone.
    still.preferences->setReducesMotion(true);
    still.show();
    still.host->setHovered(true);
    still.host->setHovered(false);
    still.wait(0.81);
    EXPECT_TRUE(still.host->isCompact());
    EXPECT_TRUE(still.slides.empty()) << "reduce motion: no slide, no picture left behind";
}

}  // namespace
}  // namespace corvane
