/*
 * Pins down what a PlaceholderOverlayModel presents for a given snapshot, appearance and motion
 * preference: the light bar, the labels of empty WorkAreas, the stack bar it hands to its host,
 * and the helpers for captions, text contrast and cutouts. A test edits the model's public inputs,
 * runs a presentation pass and reads the result back, because an edit needs a pass before its
 * effect can be checked. Delayed hides run on the deterministic runtime's main queue, so time
 * moves when a test calls runUntilIdle. The decorated and background roles split the output
 * between them.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

// A display at (1920, 0) showing three WorkAreas side by side; the middle
// one, id 7, is empty and carries the indicator.
struct PlaceholderWorld {
    // The other members have default initializers and are built before the model by declaration
    // order, which makes runtime, host and preferences usable as its arguments.
    explicit PlaceholderWorld(PlaceholderOverlayModel::Role role = PlaceholderOverlayModel::Role::decorated)
        : model(role, runtime.mainQueue(), host, preferences) {
        model.screenFrame = Rect(1920, 0, 1920, 1080);
        // The ids 5, 7 and 9 differ from the positions 1, 2 and 3, so a label that printed an id
        // would stand out. Subtracting the screen's x of 1920 gives local left edges of 0, 640 and
        // 1280.
        model.snapshot = OverlayRenderSnapshot{.selectedWorkAreaID = 7,
                                               .verifiedActiveWorkAreaID = 7,
                                               .indicatorWorkAreaID = 7,
                                               .stackBar = StackHUDState{.workAreaID = 5, .frame = Rect(1920, 0, 640, 1080), .items = {StackHUDItem{}}},
                                               .workAreas = {{std::nullopt, 5, Rect(1920, 0, 640, 1080), true, false},
                                                             {std::nullopt, 7, Rect(2560, 0, 640, 1080), false, true},
                                                             {std::nullopt, 9, Rect(3200, 0, 640, 1080), false, true}},
                                               .activeLayerName = "Writing",
                                               .layerCount = 2};
    }
    void pass(bool animated = true) { model.updatePresentation(animated, false); }

    // Must stay ahead of host and model, which take its main queue while they are constructed.
    DeterministicRuntime runtime{deterministicTestOptions(0)};
    std::shared_ptr<SimAccessibilityDisplayPreferences> preferences = std::make_shared<SimAccessibilityDisplayPreferences>();
    // The fade function drops its completion, so no stack bar fade finishes in these tests; they
    // check whether the host is present, not its opacity.
    std::shared_ptr<StackBarHosting> host = std::make_shared<StackBarHosting>(runtime.mainQueue(), [](double, double, std::function<void()>) {});
    PlaceholderOverlayModel model;
};

TEST(PlaceholderOverlayModel, EachLightBarChangeSaysHowItAnimates) {
    struct Case {
        const char* name;
        std::function<void(PlaceholderWorld&)> change;
        std::optional<OverlayAnimation> animation;
        bool visible;
    };
    const std::vector<Case> cases = {
        {"a move to another WorkArea", [](PlaceholderWorld& w) { w.model.snapshot->indicatorWorkAreaID = 9; }, overlay_animation::kIndicatorMove, true},
        {"a move while the window is hidden",
         [](PlaceholderWorld& w) {
             w.model.snapshot->indicatorWorkAreaID = 9;
             // Runs its own unanimated pass. The loop must not add an animated one, which would
             // replace the empty animation with kIndicatorMove.
             w.pass(false);
         },
         std::nullopt, true},
        {"borders switched off", [](PlaceholderWorld& w) { w.model.appearance.showWorkAreaBorders = false; }, overlay_animation::kIndicatorMove, false},
        {"nothing left to show", [](PlaceholderWorld& w) { w.model.snapshot.reset(); }, overlay_animation::kIndicatorFadeOut, false},
        {"its WorkArea gone: hidden 0.15 s later, at once",
         [](PlaceholderWorld& w) {
             // No WorkArea in the snapshot has id 42. The pass keeps the bar and starts the delay,
             // and running 0.2 s carries the clock past it, so the final hide comes from the timer
             // and not from a pass.
             w.model.snapshot->indicatorWorkAreaID = 42;
             w.pass();
             w.runtime.runUntilIdle(0.2);
         },
         std::nullopt, false},
        {"a move with reduce motion",
         [](PlaceholderWorld& w) {
             // Set after the first pass, so the model has to notice a preference that changes
             // during its lifetime.
             w.preferences->setReducesMotion(true);
             w.model.snapshot->indicatorWorkAreaID = 9;
         },
         std::nullopt, true},
        {"nothing left to show with reduce motion",
         [](PlaceholderWorld& w) {
             w.preferences->setReducesMotion(true);
             w.model.snapshot.reset();
         },
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceholderWorld world;
        int changes = 0;
        world.model.onChange = [&] { ++changes; };
        world.pass();
        c.change(world);
        // The first pass is expected to report one change. A count still at 1 means the case has
        // just edited inputs and needs a pass; a higher count means it ran its own, and another
        // would overwrite the animation being checked.
        if (changes == 1) world.pass();
        EXPECT_EQ(world.model.lightBarAnimation(), c.animation);
        EXPECT_EQ(world.model.lightBar().visible, c.visible);
        EXPECT_GE(changes, 2) << "the view hears of every change";
    }
}

TEST(PlaceholderOverlayModel, TheLightBarFollowsTheIndicatorAndLingersBrieflyOnceShown) {
    PlaceholderWorld world;
    world.pass();
    EXPECT_EQ(world.model.lightBarAnimation(), std::nullopt) << "the first light bar never animates";
    EXPECT_TRUE(world.model.lightBar().visible);
    // Bottom edge of WorkArea 7, made local: x 640...1280, lowered by 2 (gap 8).
    EXPECT_EQ(world.model.lightBar().frame, Rect(800, -2, 320, 4));
    // The inputs are unchanged, yet the animation is now the move: what counts is that a bar was
    // already shown.
    world.pass();
    EXPECT_EQ(world.model.lightBarAnimation(), overlay_animation::kIndicatorMove);

    world.model.snapshot->indicatorWorkAreaID = 42;
    world.pass();
    // The two runs add up: 0.14 s is short of the delay, 0.16 s is past it.
    world.runtime.runUntilIdle(0.14);
    EXPECT_TRUE(world.model.lightBar().visible) << "kept for 0.15 s";
    world.runtime.runUntilIdle(0.02);
    EXPECT_FALSE(world.model.lightBar().visible);

    // A view that never showed one hides it at once.
    PlaceholderWorld fresh;
    fresh.model.snapshot->indicatorWorkAreaID = 42;
    fresh.pass();
    EXPECT_FALSE(fresh.model.lightBar().visible);

    // Borders off: gone in the same pass; a returning indicator cancels a pending hide.
    PlaceholderWorld off;
    off.pass();
    off.model.appearance.showWorkAreaBorders = false;
    off.pass();
    EXPECT_FALSE(off.model.lightBar().visible);
    off.model.appearance.showWorkAreaBorders = true;
    off.pass();
    off.model.snapshot->indicatorWorkAreaID = 42;
    off.pass();
    off.model.snapshot->indicatorWorkAreaID = 7;
    off.pass();
    // Waits far longer than 0.15 s: a hide left over from id 42 would fire here and blank the bar
    // that belongs to id 7 again.
    off.runtime.runUntilIdle(1.0);
    EXPECT_TRUE(off.model.lightBar().visible);
}

// The custom colour is given as three components and the bar shows it with alpha 1.0. A stack bar
// on the left edge also makes the light bar vertical.
TEST(PlaceholderOverlayModel, TheLightBarTakesTheCustomColourOpaque) {
    PlaceholderWorld world;
    world.model.appearance.borderColorMode = WorkAreaBorderColorMode::custom;
    world.model.appearance.customBorderColor = {0.9, 0.2, 0.1};
    world.model.appearance.stackBarPosition = StackBarPosition::left;
    world.pass();
    EXPECT_EQ(world.model.lightBar().color, (OverlayColor{0.9, 0.2, 0.1, 1.0}));
    EXPECT_TRUE(world.model.lightBar().vertical);
}

// Numbers come from the place in the snapshot's list, counted from 1 and including occupied
// WorkAreas: id 5 is number 1 but not empty, so the labels start at 2.
TEST(PlaceholderOverlayModel, EmptyWorkAreasAreLabelledByNumberWithTheLayerCaption) {
    PlaceholderWorld world(PlaceholderOverlayModel::Role::background);
    world.pass();
    const auto& labels = world.model.emptyWorkAreas();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "WorkArea 2 \u00b7 empty");
    EXPECT_EQ(labels[1].text, "WorkArea 3 \u00b7 empty");
    EXPECT_EQ(labels[0].frame, Rect(640, 0, 640, 1080));
    EXPECT_EQ(labels[0].fill, world.model.accentColor) << "the active one";
    EXPECT_EQ(labels[1].fill, OverlayColor::black(0.58));
    EXPECT_EQ(labels[1].textColor, OverlayColor::white(0.88));
    EXPECT_EQ(labels[0].caption, "Writing");
    // The background view never shows a light bar or a stack bar.
    EXPECT_FALSE(world.model.lightBar().visible);
    EXPECT_FALSE(world.host->isPresent());

    // Identical inputs repaint nothing; a changed one does.
    const int passes = world.model.emptyWorkAreaPasses();
    world.pass();
    world.pass(false);
    EXPECT_EQ(world.model.emptyWorkAreaPasses(), passes);
    world.model.snapshot->workAreas[2].isModelEmpty = false;
    world.pass();
    EXPECT_EQ(world.model.emptyWorkAreas().size(), 1u);

    // The decorated view draws no empty WorkAreas.
    PlaceholderWorld decorated;
    decorated.pass();
    EXPECT_TRUE(decorated.model.emptyWorkAreas().empty());
    EXPECT_TRUE(decorated.host->isPresent());
}

// The limit is 32 characters including the ellipsis, so 33 letters become 31 plus the ellipsis. 32
// flags are 64 code points and 256 UTF-8 bytes yet stay whole; a count of bytes or code points
// would cut them.
TEST(PlaceholderOverlayModel, CaptionsAreShortenedByCharactersAsReadersCountThem) {
    const std::string flag = "\U0001F1F3\U0001F1F4";  // one character, two code points
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {std::string(32, 'a'), std::string(32, 'a')},
        {std::string(33, 'a'), std::string(31, 'a') + "\u2026"},
        {[&] {
             std::string flags;
             for (int n = 0; n < 32; ++n) flags += flag;
             return flags;
         }(),
         ""},
        {[&] {
             std::string flags;
             for (int n = 0; n < 33; ++n) flags += flag;
             return flags;
         }(),
         [&] {
             std::string flags;
             for (int n = 0; n < 31; ++n) flags += flag;
             return flags + "\u2026";
         }()},
    };
    for (const Case& test : cases) {
        // A case without a shown text expects its input back unchanged.
        const std::string expected = test.shown.empty() ? test.text : test.shown;
        EXPECT_EQ(layerCaptionDisplayText(test.text), expected) << test.text;
    }
    PlaceholderWorld world(PlaceholderOverlayModel::Role::background);
    world.model.snapshot->activeLayerName = std::string(40, 'b');
    world.pass();
    EXPECT_EQ(world.model.emptyWorkAreas()[0].captionName, std::string(40, 'b')) << "the full text is kept as its name";
}

// The greys 0.63 and 0.62 lie on either side of the brightness at which the text flips from black
// to white, so a threshold moved past either one fails a case.
TEST(PlaceholderOverlayModel, LightFillsGetDarkText) {
    const std::vector<std::pair<OverlayColor, OverlayColor>> cases = {
        {{1, 1, 1, 1}, OverlayColor::black(0.82)},
        {{0.63, 0.63, 0.63, 1}, OverlayColor::black(0.82)},
        {{0.62, 0.62, 0.62, 1}, OverlayColor::white(0.96)},
        {{0.0, 0.48, 1.0, 1}, OverlayColor::white(0.96)},
        {{1.0, 0.9, 0.0, 1}, OverlayColor::black(0.82)},
    };
    for (const auto& [fill, text] : cases) EXPECT_EQ(contrastingTextColor(fill), text) << fill.red << " " << fill.green << " " << fill.blue;
}

TEST(PlaceholderOverlayModel, OnlyTheOnDisplayPartOfAnExcludedWindowIsCut) {
    const Rect screen(1920, 0, 1920, 1080), bounds(0, 0, 1920, 1080);
    // The first window spans x 1800 to 2100 and reaches 180 points into the display; it is moved
    // to local x -120 at full size, not clipped. The second ends at x 500 and the third starts
    // above y 1080, so both are dropped.
    const auto kept = visibleCutouts({Rect(1800, 100, 300, 200), Rect(0, 0, 500, 500), Rect(2000, 2000, 10, 10), Rect(2100, 50, 100, 100)}, screen, bounds);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], Rect(-120, 100, 300, 200)) << "what lies off the display clears nothing there";
    EXPECT_EQ(kept[1], Rect(180, 50, 100, 100));
}

}  // namespace
}  // namespace corvane
