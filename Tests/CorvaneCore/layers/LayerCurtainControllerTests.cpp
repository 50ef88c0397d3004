/*
 * Drives the layer curtain controller with recording panels, a scripted window list and a
 * deterministic clock, then checks the drawing functions with plain numbers. Presenting builds a
 * panel from the curtain's content; dismissing hands over the frames that the windows should
 * reach, and the controller compares them with the window list until they match or the wait runs
 * out. It then fades the panel, and for a curtain it logs how long the screen was covered and how
 * long the wait took. Covers for single windows use the same panel interface but have their own
 * present and dismiss calls.
 */
#include "CorvaneCore/layers/LayerCurtainController.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layers/LayerCurtainDrawing.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

namespace corvane {
namespace {

using testing::traceEvents;

struct RecordingCurtainPanel final : LayerCurtainPanel {
    explicit RecordingCurtainPanel(LayerCurtainPanelContent content, std::shared_ptr<DispatchQueue> main) : content(std::move(content)), main(std::move(main)) {}
    void show() override { shown = true; }
    void fadeOut(double seconds, std::function<void()> completion) override {
        fadedOver = seconds;
        shown = false;
        // Queued instead of called, so fadeOut returns before the controller learns that the fade
        // has ended.
        main->async(std::move(completion));
    }
    // Leaves fadedOver unset, which lets a test tell an abrupt end from a fade.
    void close() override {
        closed = true;
        shown = false;
    }
    bool isVisible() const override { return shown; }
    bool isOnActiveSpace() const override { return shown; }
    // Names a screen only while shown, so the presented trace can carry "Built-in" only if it is
    // written after show.
    std::optional<std::string> screenName() const override { return shown ? std::optional<std::string>("Built-in") : std::nullopt; }
    std::int64_t windowNumber() const override { return 77; }

    LayerCurtainPanelContent content;
    std::shared_ptr<DispatchQueue> main;
    bool shown = false;
    bool closed = false;
    std::optional<double> fadedOver;
};

// One window (number 5) that the switch moves to (0, 25, 800, 600).
struct CurtainPanelWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::vector<DebugWindowSnapshot> windows;
    std::vector<std::shared_ptr<RecordingCurtainPanel>> panels;
    // Comes after runtime, log, windows and panels because its services refer to them: they must
    // exist before it and are destroyed after it.
    std::shared_ptr<LayerCurtainController> controller = LayerCurtainController::make({
        .runtime = runtime,
        .log = log,
        .makePanel = [this](const LayerCurtainPanelContent& content) {
            // The world becomes a second owner of the panel, so a test can still inspect it after
            // the controller has let it go.
            panels.push_back(std::make_shared<RecordingCurtainPanel>(content, runtime.mainQueue()));
            return panels.back();
        },
        .windowList = [this] { return windows; },
        .isApplicationRunning = [](std::int32_t pid) { return pid == 300; },
    });

    static LayerCurtain curtain(std::optional<std::string> layerName = "Work") {
        LayerCurtain curtain;
        curtain.frame = Rect(0, 0, 1440, 875);
        curtain.render.activeLayerName = std::move(layerName);
        // The two WorkAreas split the frame in half, from 0 to 720 and from 720 to 1440.
        curtain.render.workAreas = {{.displayNumber = std::nullopt, .id = 1, .frame = Rect(0, 0, 720, 875)},
                                    {.displayNumber = std::nullopt, .id = 2, .frame = Rect(720, 0, 720, 875)}};
        return curtain;
    }
    // Key 5 is the window number that place puts in the list, so the two helpers speak of the same
    // window.
    static LayerCurtainSettle settleAt(Rect frame) { return {.appearingFrames = {{5, frame}}}; }
    void place(Rect bounds) {
        // Replaces the whole list, and the casts drop any fraction of a point.
        windows = {{.order = 0, .windowID = 5, .ownerPID = 300, .layer = 0,
                    .bounds = {static_cast<std::int64_t>(bounds.minX()), static_cast<std::int64_t>(bounds.minY()),
                               static_cast<std::int64_t>(bounds.width()), static_cast<std::int64_t>(bounds.height())}}};
    }
    void settle() { runtime.runUntilIdle(0); }
    std::vector<std::string> traces(const std::string& event) const { return traceEvents(systemLog, event); }
};

TEST(LayerCurtainController, ACurtainWhoseWindowsAreInPlaceFadesAfterOneCheck) {
    CurtainPanelWorld world;
    world.controller->present(CurtainPanelWorld::curtain());
    ASSERT_EQ(world.panels.size(), 1u);
    const auto& panel = *world.panels.front();
    EXPECT_TRUE(panel.shown);
    EXPECT_TRUE(panel.content.isCurtain);
    EXPECT_EQ(panel.content.scene.background, layer_curtain_color::kBackdrop);
    EXPECT_EQ(panel.content.scene.layerName, "Work");
    ASSERT_EQ(panel.content.scene.cards.size(), 2u) << "no cards given: one per WorkArea";
    EXPECT_EQ(panel.content.scene.cards[1].frame, Rect(720, 0, 720, 875));
    EXPECT_EQ(world.traces("layer.curtain.presented"),
              std::vector<std::string>{"event=layer.curtain.presented onActiveSpace=true screen=Built-in visible=true windowNumber=77 workAreaCount=2"});

    world.place(Rect(0, 25, 800, 600));
    // These 0.3 s become coveredMs=300. The window is already in place, so the first check
    // succeeds and settleMs stays 0.
    world.runtime.runMainLoopFor(0.3);
    world.controller->dismiss(CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600)));
    world.settle();
    EXPECT_EQ(world.traces("layer.curtain.dismissed"), std::vector<std::string>{"event=layer.curtain.dismissed coveredMs=300 settleMs=0"});
    EXPECT_TRUE(world.traces("layer.curtain.gave-up-waiting").empty());
    EXPECT_EQ(panel.fadedOver, LayerCurtainController::kCurtainFadeSeconds);
    EXPECT_FALSE(world.controller->hasCurtain());
}

TEST(LayerCurtainController, AWindowThatNeverArrivesEndsTheWaitAfterOneSecond) {
    CurtainPanelWorld world;
    world.controller->present(CurtainPanelWorld::curtain());
    // Window 5 has the right origin but is 160 points too narrow; window 6, added below, is never
    // listed at all.
    world.place(Rect(0, 25, 640, 600));
    LayerCurtainSettle settle = CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600));
    settle.appearingFrames.emplace(6, Rect(10, 20, 30, 40));
    world.controller->dismiss(settle);
    // Stops 0.01 s short of the limit, and the next 0.1 s carries the clock past it.
    world.runtime.runMainLoopFor(0.99);
    EXPECT_TRUE(world.traces("layer.curtain.dismissed").empty()) << "still waiting";
    world.runtime.runMainLoopFor(0.1);

    EXPECT_EQ(world.traces("layer.curtain.gave-up-waiting"),
              std::vector<std::string>{"event=layer.curtain.gave-up-waiting windows=\"5:(0.0, 25.0, 640.0, 600.0)->(0.0, 25.0, 800.0, 600.0);"
                                       "6:off-screen->(10.0, 20.0, 30.0, 40.0)\""});
    const auto dismissed = world.traces("layer.curtain.dismissed");
    ASSERT_EQ(dismissed.size(), 1u);
    // Matches a prefix: 1000 to 1009 ms all contain "settleMs=100", so the exact time of the last
    // check may vary a little.
    EXPECT_NE(dismissed.front().find("settleMs=100"), std::string::npos) << "given up at 1.0 s: " << dismissed.front();
}

TEST(LayerCurtainController, ASecondCurtainClosesTheFirstAndOutlivesItsDismissal) {
    CurtainPanelWorld world;
    world.controller->present(CurtainPanelWorld::curtain());
    // No window is listed yet, so this dismissal is still waiting when the second curtain replaces
    // the panel it was meant for.
    world.controller->dismiss(CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600)));
    world.controller->present(CurtainPanelWorld::curtain(std::nullopt));
    world.settle();

    ASSERT_EQ(world.panels.size(), 2u);
    EXPECT_TRUE(world.panels[0]->closed);
    EXPECT_FALSE(world.panels[0]->fadedOver) << "closed at once, never faded";
    EXPECT_TRUE(world.panels[1]->shown) << "the first dismissal's fade does nothing to the second";
    // Being replaced is not a dismissal, so the first curtain ends without this trace.
    EXPECT_TRUE(world.traces("layer.curtain.dismissed").empty());
    EXPECT_EQ(world.panels[1]->content.scene.layerName, "") << "no name, no pill";

    world.place(Rect(0, 25, 800, 600));
    world.controller->dismiss(CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600)));
    world.settle();
    EXPECT_EQ(world.traces("layer.curtain.dismissed").size(), 1u);
    EXPECT_FALSE(world.controller->hasCurtain());
}

TEST(LayerCurtainController, PresentingOffTheMainThreadWaitsForMainAtMostBriefly) {
    CurtainPanelWorld world;
    const auto handlers = world.controller->handlers();
    const auto model = world.runtime.makeSerialQueue("corvane.layout");
    // Stays negative if the queued block never runs, which the lower bound below would catch.
    double waited = -1;
    model->async([&] {
        const double start = world.runtime.uptime();
        // Called on the model queue, which waits here for main to show the panel. The limit on
        // that wait keeps a busy main thread from holding up the model for longer.
        handlers.present(CurtainPanelWorld::curtain());
        waited = world.runtime.uptime() - start;
    });
    world.settle();
    EXPECT_GE(waited, 0);
    // The small addition absorbs rounding in the difference of two clock readings.
    EXPECT_LE(waited, LayerCurtainController::kPresentHandoffTimeout + 1e-9);
    EXPECT_EQ(world.panels.size(), 1u);
    EXPECT_TRUE(world.panels.front()->shown);
}

TEST(LayerCurtainController, CoversGoWithTheDismissalThatFollowsThemAndNeverStayForGood) {
    CurtainPanelWorld world;
    world.controller->dismissWindows(CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600)));
    world.settle();
    EXPECT_TRUE(world.panels.empty()) << "nothing to dismiss";

    const LayerWindowCover cover{.card = {.frame = Rect(100, 100, 400, 300), .pid = 300, .appName = "Mail", .title = "Inbox"}};
    world.controller->presentWindow(cover);
    ASSERT_EQ(world.panels.size(), 1u);
    const auto& scene = world.panels[0]->content.scene;
    EXPECT_FALSE(world.panels[0]->content.isCurtain);
    // A cover hides one window and not the whole screen, so nothing but its card is painted.
    EXPECT_EQ(scene.background, layer_curtain_color::kClear);
    ASSERT_EQ(scene.cards.size(), 1u);
    EXPECT_EQ(scene.cards[0].frame, Rect(0, 0, 400, 300)) << "the card fills its panel";
    EXPECT_EQ(scene.cards[0].label, "Inbox");

    // Hold 0.05 s once the window is in place; a cover shown meanwhile stays.
    world.place(Rect(0, 25, 800, 600));
    LayerCurtainSettle settle = CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600));
    settle.holdAfterSettle = 0.05;
    world.controller->dismissWindows(settle);
    // Comes after the dismissal, which must take only the covers present when it was asked for;
    // choosing them when the fade starts would take this one too.
    world.controller->presentWindow(cover);
    // 0.04 s lies within the hold, so both covers remain; the next 0.02 s brings the total to 0.06
    // s and ends it.
    world.runtime.runMainLoopFor(0.04);
    EXPECT_EQ(world.controller->windowCoverCount(), 2u);
    world.runtime.runMainLoopFor(0.02);
    EXPECT_TRUE(world.panels[0]->fadedOver);
    EXPECT_FALSE(world.panels[1]->fadedOver) << "presented after the dismissal was asked for";
    EXPECT_EQ(world.controller->windowCoverCount(), 1u);

    // No dismissal follows for the second cover. It was presented 0.06 s before this run, so its
    // lifetime ends within the run, with time left for the fade's completion.
    world.runtime.runMainLoopFor(LayerCurtainController::kUndismissedCoverLifetime);
    EXPECT_EQ(world.panels[1]->fadedOver, LayerCurtainController::kCoverFadeSeconds);
    EXPECT_EQ(world.controller->windowCoverCount(), 0u);
}

// A panel keeps its fade's completion until the fade ends, as the Qt panel's
// animation does; a quit cuts the fade short, and the panel goes with the
// controller all the same rather than being kept by its own completion.
struct UnendingFadePanel final : LayerCurtainPanel {
    void show() override {}
    // Never calls the completion. If that held a strong pointer to this panel, the two would keep
    // each other alive after the controller is gone.
    void fadeOut(double, std::function<void()> completion) override { held = std::move(completion); }
    void close() override {}
    bool isVisible() const override { return true; }
    bool isOnActiveSpace() const override { return true; }
    std::optional<std::string> screenName() const override { return std::nullopt; }
    std::int64_t windowNumber() const override { return 78; }

    std::function<void()> held;
};

TEST(LayerCurtainController, APanelWhoseFadeNeverEndsGoesWithTheController) {
    CurtainPanelWorld world;
    // Weak, so the test is not an owner itself and sees when the last one lets go.
    std::weak_ptr<UnendingFadePanel> made;
    // A separate controller is needed because the world's makePanel stores each panel in panels,
    // which would keep it alive.
    auto controller = LayerCurtainController::make({
        .runtime = world.runtime,
        .log = world.log,
        .makePanel = [&](const LayerCurtainPanelContent&) {
            auto panel = std::make_shared<UnendingFadePanel>();
            made = panel;
            return panel;
        },
        .windowList = [&] { return world.windows; },
        .isApplicationRunning = [](std::int32_t) { return true; },
    });
    controller->present(CurtainPanelWorld::curtain());
    world.place(Rect(0, 25, 800, 600));
    controller->dismiss(CurtainPanelWorld::settleAt(Rect(0, 25, 800, 600)));
    world.settle();
    ASSERT_FALSE(made.expired());
    // Without a stored completion the expiry below would prove nothing about the panel being kept
    // by it.
    ASSERT_TRUE(made.lock()->held) << "the fade began";

    controller.reset();
    // Runs what is still queued, since a pending task could hold the panel past the reset.
    world.settle();
    EXPECT_TRUE(made.expired());
}

TEST(LayerCurtainDrawing, CardsMoveIntoThePanelAndShowIdentityOnlyForRunningApplications) {
    AppearanceSettings appearance;
    appearance.layerCoverStyle = LayerCoverStyle::drawIn;
    const std::vector<LayerCurtainCard> cards{{.frame = Rect(110, 220, 300, 200), .pid = 300, .appName = "Mail", .title = ""},
                                              {.frame = Rect(410, 220, 300, 200), .pid = 301, .appName = "Gone"},
                                              {.frame = Rect(710, 220, 300, 200)}};
    const auto isRunning = [](std::int32_t pid) { return pid == 300; };
    // The panel's origin is subtracted from each card: (110, 220) less (100, 200) gives (10, 20).
    const auto scene = layerCurtainScene(cards, Point{100, 200}, appearance, OverlayColor{0.2, 0.4, 0.6, 1}, isRunning);
    ASSERT_EQ(scene.cards.size(), 3u);
    EXPECT_EQ(scene.cards[0].frame, Rect(10, 20, 300, 200));
    EXPECT_EQ(scene.cards[0].pid, 300);
    EXPECT_EQ(scene.cards[0].label, "Mail") << "an empty title falls back to the application";
    // The card itself stays in the scene, so its area is still covered without the process ID.
    EXPECT_EQ(scene.cards[1].pid, std::nullopt) << "its process quit";
    EXPECT_EQ(scene.cards[2].label, "");
    EXPECT_EQ(scene.cards[0].style, LayerCoverStyle::drawIn);
    EXPECT_EQ(scene.accent, (OverlayColor{0.2, 0.4, 0.6, 1})) << "the system accent";

    appearance.borderColorMode = WorkAreaBorderColorMode::custom;
    appearance.customBorderColor = {1, 0.5, 0};
    // The custom colour has three components; it replaces the system accent and gets an alpha of
    // 1.
    EXPECT_EQ(layerCurtainScene(cards, Point{}, appearance, OverlayColor{0.2, 0.4, 0.6, 1}, isRunning).accent, (OverlayColor{1, 0.5, 0, 1}));
}

TEST(LayerCurtainDrawing, TheIdentitySizesItsIconAndShowsTheLabelOnlyWhereItFits) {
    struct Case {
        const char* name;
        Size card;
        bool hasLabel;
        double iconSize;
        bool showsText;
    };
    // The icon is 22 % of the shorter side, kept between 32 and 72: 800 gives 176 and is cut to
    // 72, 200 gives 44, and 100 gives 22 and is raised to 32. With a label the smallest icon needs
    // 32 + 16 + 12 = 60 points of height; that fits a card of 100 but not one of 80, so some spare
    // room is required too.
    const Case cases[] = {
        {"a large card: the icon at its largest", {1000, 800}, true, 72, true},
        {"a mid-sized card: 22 % of the shorter side", {400, 200}, true, 44, true},
        {"a small card: the icon at its smallest", {100, 100}, true, 32, true},
        {"too low for the label: icon alone", {400, 80}, true, 32, false},
        {"no label", {1000, 800}, false, 72, false},
    };
    for (const auto& c : cases) {
        const auto layout = layerCurtainIdentityLayout(c.card, c.hasLabel, 15.4);
        EXPECT_DOUBLE_EQ(layout.icon.width(), c.iconSize) << c.name;
        EXPECT_EQ(layout.text.has_value(), c.showsText) << c.name;
        // The container is centred on the card with or without a label, while the icon is placed
        // in the container's own coordinates.
        EXPECT_DOUBLE_EQ(layout.container.minX() + layout.container.width() / 2, c.card.width / 2) << c.name;
        EXPECT_DOUBLE_EQ(layout.container.minY() + layout.container.height() / 2, c.card.height / 2) << c.name;
        // Y grows upwards here, so the largest y is the top edge.
        EXPECT_DOUBLE_EQ(layout.icon.maxY(), layout.container.height()) << c.name << ": the icon sits at the container's top";
        if (layout.text) {
            EXPECT_DOUBLE_EQ(layout.text->height(), 16) << c.name << ": rounded up to a whole point";
            // For the mid-sized card this is 44 + 16 + 12 = 72.
            EXPECT_DOUBLE_EQ(layout.container.height(), c.iconSize + 16 + 12) << c.name;
            // The label leaves 48 points of the card's width free, so a card 100 wide gives it 52.
            EXPECT_DOUBLE_EQ(layout.text->width(), c.card.width - 48) << c.name;
        }
    }
}

TEST(LayerCurtainDrawing, ThePillGrowsWithTheNameAndHangsBelowTheTop) {
    const auto pill = layerCurtainPillLayout({1440, 875}, Size{300, 18});
    // The pill is 300 + 32 = 332 wide and 18 + 14 = 32 high. It is centred at (1440 - 332) / 2 =
    // 554, and its top edge lies 28 below the top of the curtain.
    EXPECT_EQ(pill.pill, Rect(554, 875 - 28 - 32, 332, 32));
    // The text box spans the pill's width and is centred in its height: (32 - 18) / 2 = 7.
    EXPECT_EQ(pill.text, Rect(0, 7, 332, 18));
    // Without a measured size the text counts as 0 by 0, which leaves just the 32 and 14 points
    // added around it.
    EXPECT_EQ(layerCurtainPillLayout({1440, 875}, std::nullopt).pill.size, (Size{32, 14})) << "unmeasurable";
}

}  // namespace
}  // namespace corvane
