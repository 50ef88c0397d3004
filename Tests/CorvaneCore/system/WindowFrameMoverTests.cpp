#include "ControllerTestWorld.hpp"
#include "CorvaneCore/system/SystemAXWindowFrameAccessor.hpp"
#include "CorvaneCore/system/WindowFrameFit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WindowMoveDiagnostics.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameMover.hpp"
#include "CorvaneCore/system/ControllerAdjustment.hpp"

namespace corvane {
namespace {

using testing::ControllerWorld;

std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string describeWrite(const SimEffect& effect) {
    std::string text = effect.name + " ";
    const PlistValue& value = *effect.value;
    if (const auto point = value.pointValue()) return text + number(point->x) + "," + number(point->y);
    if (const auto size = value.sizeValue()) return text + number(size->width) + "x" + number(size->height);
    if (const auto flag = value.boolValue()) return text + (*flag ? "true" : "false");
    return text + describe(value);
}

// An editor application with one window on the shown Desktop.
struct MoverWorld : ControllerWorld {
    MoverWorld() { pid = world().launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"}); }

    // Opens the window, lets the test adjust it, builds its record and
    // clears the effects so that only the move's writes remain.
    std::shared_ptr<ManagedWindow> open(Rect frame, const std::function<void(SimWindow&)>& configure = {}, std::set<SpaceID> spaces = {}) {
        windowNumber = world().openWindow({.pid = pid, .title = "Notes", .frame = frame, .spaces = std::move(spaces)});
        if (configure) world().configureWindow(windowNumber, configure);
        auto record = this->record(windowNumber);
        world().clearEffects();
        return record;
    }

    WindowFrameMover& mover() { return controllerOrMake().frameMover(); }

    std::vector<SimEffect> writeEffects() const {
        std::vector<SimEffect> writes;
        for (const auto& effect : world().effects()) {
            if (effect.kind == SimEffectKind::attributeWrite) writes.push_back(effect);
        }
        return writes;
    }
    std::vector<std::string> writes() const {
        std::vector<std::string> texts;
        for (const auto& effect : writeEffects()) texts.push_back(describeWrite(effect));
        return texts;
    }
    int positionWritesTo(Point origin) const {
        int count = 0;
        for (const auto& effect : writeEffects()) count += effect.name == "AXPosition" && effect.value->pointValue() == origin ? 1 : 0;
        return count;
    }
    std::optional<std::string> firstPositionWrite() const {
        for (const auto& effect : writeEffects()) {
            if (effect.name == "AXPosition") return describeWrite(effect);
        }
        return std::nullopt;
    }
    Rect frame() const { return world().windowFrame(windowNumber); }

    // The diagnostics of the move's failure; fails the test when it succeeds.
    WindowMoveDiagnostics failedMove(const std::shared_ptr<ManagedWindow>& window, const Rect& target) {
        try {
            mover().move(window, target);
        } catch (const WindowError& error) {
            if (const auto* cannotMove = std::get_if<WindowError::CannotMoveWindow>(&error.error())) return cannotMove->diagnostics;
            ADD_FAILURE() << "another window error: " << error.description();
            return {};
        }
        ADD_FAILURE() << "the move succeeded";
        return {};
    }

    ProcessID pid = 0;
    WindowNumber windowNumber = 0;
};

TEST(WindowFrameMover, AWindowAlreadyAtItsTargetIsNotTouched) {
    struct Case {
        std::string name;
        Rect target;
        SimFrameOffset accessibilityOffset;
        bool expectsWrites;
        // Where the window server shows the window.
        Rect shown{100, 100, 800, 600};
    };
    // Shown over every screen, as a window in full screen or maximised is
    // while the system keeps its place for it.
    const Rect overTheScreen{-100, -100, 6000, 4000};
    const std::vector<Case> cases{
        {"within 2 points everywhere", {101, 99, 798, 602}, {}, false},
        {"3 points wider", {100, 100, 803, 600}, {}, true},
        {"Accessibility at the target while the window server shows it 10 points away", {110, 100, 800, 600}, {.dx = 10}, true},
        {"Accessibility at the target while the window server shows it over the whole screen",
         {100, 100, 800, 600},
         {.dx = 200, .dy = 200, .dwidth = 800 - 6000, .dheight = 600 - 4000},
         false,
         overTheScreen},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MoverWorld world;
        const auto window = world.open(testCase.shown, [&](SimWindow& simWindow) {
            simWindow.zoomed = true;
            simWindow.axOffset = testCase.accessibilityOffset;
        });
        world.world().configureApplication(world.pid, [](SimApplication& app) { app.enhancedUserInterface = true; });

        try {
            world.mover().move(window, testCase.target);
        } catch (const WindowError&) {
            // A window that Accessibility and the window server place apart
            // never verifies; only whether it was written matters here.
        }

        EXPECT_EQ(!world.writes().empty(), testCase.expectsWrites);
    }
}

TEST(WindowFrameMover, ShrinksWhereNeededMovesThenGrowsToTheFullSize) {
    struct Case {
        std::string name;
        Rect from;
        Rect target;
        std::vector<std::string> writes;
    };
    const std::vector<Case> cases{
        {"growing", {300, 200, 400, 300}, {100, 100, 800, 600},
         {"AXSize 400x300", "AXPosition 100,100", "AXSize 800x600", "AXPosition 100,100"}},
        {"wider but shorter", {300, 200, 400, 300}, {100, 100, 800, 200},
         {"AXSize 400x200", "AXPosition 100,100", "AXSize 800x200", "AXPosition 100,100"}},
        {"shrinking takes one write of each", {300, 200, 800, 600}, {100, 100, 400, 300}, {"AXSize 400x300", "AXPosition 100,100"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MoverWorld world;
        const auto window = world.open(testCase.from);

        world.mover().move(window, testCase.target);

        EXPECT_EQ(world.writes(), testCase.writes);
        EXPECT_EQ(world.frame(), testCase.target);
    }
}

TEST(WindowFrameMover, WaitsForTheNewPositionBeforeWritingTheFullSize) {
    MoverWorld world;
    // The application shows a written frame only on the third read after it.
    const auto window = world.open({300, 200, 400, 300}, [](SimWindow& simWindow) { simWindow.settleReads = 2; });
    const double start = world.runtime.uptime();

    world.mover().move(window, {100, 100, 800, 600});

    std::vector<double> writeTimes;
    for (const auto& effect : world.writeEffects()) writeTimes.push_back(std::round((effect.uptime - start) * 1000) / 1000);
    // Samples at 0, then after 0.03 and 0.08 more: the position shows at the third.
    EXPECT_EQ(writeTimes, (std::vector<double>{0, 0, 0.11, 0.11}));
    EXPECT_EQ(world.frame(), (Rect{100, 100, 800, 600}));
    EXPECT_NEAR(world.runtime.uptime() - start, 0.22, 1e-9) << "the full frame verified at its third sample too";
}

TEST(WindowFrameMover, AWindowThatKeepsRefusingIsTriedTwiceAndRolledBackWithTheObservedFrames) {
    MoverWorld world;
    // The application keeps its window inside x 0...1000.
    const auto window = world.open({100, 100, 400, 300}, [](SimWindow& simWindow) { simWindow.clampArea = Rect{0, 0, 1000, 800}; });
    const Rect target{800, 100, 400, 300};

    const auto diagnostics = world.failedMove(window, target);

    EXPECT_EQ(world.positionWritesTo(target.origin), 4) << "two attempts of two writes each";
    EXPECT_EQ(world.frame(), (Rect{100, 100, 400, 300}));
    EXPECT_EQ(diagnostics, (WindowMoveDiagnostics{
                               .windowName = "Editor - Notes",
                               .role = "AXWindow",
                               .subrole = "AXStandardWindow",
                               .targetFrame = target,
                               .positionSettable = true,
                               .sizeSettable = true,
                               .positionError = AXError::success,
                               .sizeError = AXError::success,
                               .originalFrame = Rect{100, 100, 400, 300},
                               .failedObservedFrame = Rect{600, 100, 400, 300},
                               .rollbackObservedFrame = Rect{100, 100, 400, 300},
                               .presentationGeometryDiverged = false,
                           }));
}

TEST(WindowFrameMover, AWriteTheApplicationRejectsEndsTheAttemptAtOnce) {
    MoverWorld world;
    const auto window = world.open({100, 100, 400, 300}, [](SimWindow& simWindow) { simWindow.settable["AXSize"] = false; });

    const auto diagnostics = world.failedMove(window, {200, 200, 400, 300});

    EXPECT_EQ(world.positionWritesTo({200, 200}), 1);
    EXPECT_FALSE(diagnostics.sizeSettable);
    EXPECT_EQ(diagnostics.sizeError, AXError::attributeUnsupported);
    EXPECT_EQ(diagnostics.positionError, AXError::success);
    EXPECT_EQ(diagnostics.rollbackObservedFrame, (Rect{100, 100, 400, 300}));
    EXPECT_EQ(world.frame(), (Rect{100, 100, 400, 300}));
}

TEST(WindowFrameMover, TheEnhancedUserInterfaceIsOffDuringTheWriteAndOnAgainAfterIt) {
    struct Case {
        std::string name;
        Rect target;
        bool succeeds;
    };
    const std::vector<Case> cases{{"a move that succeeds", {50, 50, 600, 400}, true}, {"a move that fails", {900, 50, 400, 300}, false}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MoverWorld world;
        const auto window = world.open({100, 100, 400, 300}, [](SimWindow& simWindow) { simWindow.clampArea = Rect{0, 0, 1000, 800}; });
        world.world().configureApplication(world.pid, [](SimApplication& app) { app.enhancedUserInterface = true; });

        if (testCase.succeeds) {
            world.mover().move(window, testCase.target);
        } else {
            world.failedMove(window, testCase.target);
        }

        const auto writes = world.writes();
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(writes.front(), "AXEnhancedUserInterface false");
        EXPECT_EQ(writes.back(), "AXEnhancedUserInterface true");
        EXPECT_EQ(std::count(writes.begin(), writes.end(), "AXEnhancedUserInterface true"), 1);
        EXPECT_TRUE(world.world().snapshot().applications.front().enhancedUserInterface);
    }
}

TEST(WindowFrameMover, AZoomedWindowIsUnzoomedFirstAndStaysUnzoomed) {
    MoverWorld world;
    const auto window = world.open({100, 100, 400, 300}, [](SimWindow& simWindow) { simWindow.zoomed = true; });

    world.mover().move(window, {200, 150, 400, 300});

    const auto writes = world.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), "AXZoomed false");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "AXZoomed true"), 0);
    EXPECT_FALSE(world.world().snapshot().windows.at(world.windowNumber).zoomed);
    EXPECT_EQ(world.frame(), (Rect{200, 150, 400, 300}));
}

// The editor keeps at least 600 x 400 points; the target near the right
// edge asks for 400 x 300.
struct MinimumSizeWorld : MoverWorld {
    MinimumSizeWorld() {
        window = open({100, 100, 700, 500}, [](SimWindow& simWindow) { simWindow.minimumSize = Size{600, 400}; });
    }
    // Moves the window away as a user would, and forgets the writes so far.
    void userMovesWindowAway() {
        world().moveWindow(windowNumber, {0, 24, 600, 400});
        world().clearEffects();
    }

    const Rect target{1100, 500, 400, 300};
    // Centred on the target (x 1000) and kept on the 1440-point screen.
    const Rect fitted{840, 450, 600, 400};
    std::shared_ptr<ManagedWindow> window;
};

TEST(WindowFrameMover, AWindowWithAMinimumSizeGetsACentredFittedFrameThatIsRemembered) {
    MinimumSizeWorld world;

    world.mover().move(world.window, world.target);

    EXPECT_EQ(world.frame(), world.fitted);
    EXPECT_EQ(world.positionWritesTo(world.target.origin), 1) << "the attempt loop stops as soon as the minimum size shows";

    world.userMovesWindowAway();
    world.mover().move(world.window, world.target);
    EXPECT_EQ(world.frame(), world.fitted);
    EXPECT_EQ(world.firstPositionWrite(), "AXPosition 840,450");
    EXPECT_EQ(world.positionWritesTo(world.target.origin), 0);
}

TEST(WindowFrameMover, ARememberedFittedFrameThatFailsIsForgottenAndTheTargetTried) {
    MinimumSizeWorld world;
    world.mover().move(world.window, world.target);
    // The application drops its minimum size and rejects the next position write.
    world.world().configureWindow(world.windowNumber, [](SimWindow& simWindow) { simWindow.minimumSize.reset(); });
    world.world().injectWindowFault(world.windowNumber, {.call = AXCall::write, .name = "AXPosition", .remainingUses = 1});
    world.userMovesWindowAway();

    world.mover().move(world.window, world.target);

    EXPECT_EQ(world.firstPositionWrite(), "AXPosition 840,450");
    EXPECT_EQ(world.frame(), world.target);

    world.userMovesWindowAway();
    world.mover().move(world.window, world.target);
    EXPECT_EQ(world.firstPositionWrite(), "AXPosition 1100,500") << "the fitted frame was forgotten";
}

TEST(WindowFrameMover, RemembersTheNewest256FittedFrames) {
    MinimumSizeWorld world;
    // 257 targets 3 points apart, each given a fitted frame.
    const auto target = [](int index) { return Rect{100 + 3.0 * index, 100, 400, 300}; };
    for (int index = 0; index <= 256; ++index) world.mover().move(world.window, target(index));

    world.userMovesWindowAway();
    world.mover().move(world.window, target(1));
    EXPECT_EQ(world.firstPositionWrite(), "AXPosition 3,50") << "the second is still remembered";

    world.userMovesWindowAway();
    world.mover().move(world.window, target(0));
    EXPECT_EQ(world.firstPositionWrite(), "AXPosition 100,100") << "the first was dropped";
}

// More windows that keep a size of their own than the bound: each one the
// program still holds keeps its fitted frame, or its frame would read as
// drift and its repair push out the next one's. Those of windows nobody
// holds any more go, oldest first.
TEST(WindowFrameMover, EveryWindowStillHeldKeepsItsFittedFrameBeyondTheBound) {
    MinimumSizeWorld world;
    std::vector<std::shared_ptr<ManagedWindow>> windows{world.window};
    while (windows.size() < 300) windows.push_back(world.open({100, 100, 700, 500}, [](SimWindow& simWindow) { simWindow.minimumSize = Size{600, 400}; }));
    for (const auto& window : windows) world.mover().move(window, world.target);
    for (const std::size_t index : {std::size_t{0}, std::size_t{150}, std::size_t{299}}) {
        EXPECT_EQ(world.mover().fittedFrame(*windows[index], world.target), world.fitted) << "window " << index;
    }

    // The first hundred close: only the mover still holds them.
    std::vector<std::weak_ptr<ManagedWindow>> closed(windows.begin(), windows.begin() + 100);
    windows.erase(windows.begin(), windows.begin() + 100);
    world.window.reset();
    const auto next = world.open({100, 100, 700, 500}, [](SimWindow& simWindow) { simWindow.minimumSize = Size{600, 400}; });
    world.mover().move(next, world.target);

    // 301 placements, 45 over the bound: the 45 oldest closed ones go.
    for (std::size_t index = 0; index < closed.size(); ++index) EXPECT_EQ(closed[index].expired(), index < 45) << "closed window " << index;
    EXPECT_EQ(world.mover().fittedFrame(*windows.front(), world.target), world.fitted);
    EXPECT_EQ(world.mover().fittedFrame(*next, world.target), world.fitted);
}

// A terminal tiled while the window manager is busy (many windows starting
// at once on a loaded machine) shows what was written only after the move
// has given up: still at its old place and size, it has told nothing of a
// size of its own. Its old size centred on the target would be kept there
// for good; it is rolled back and its refusal retried instead, and a later
// move takes it to the target.
TEST(WindowFrameMover, AWindowThatShowsNoneOfTheWritesInTimeGetsNoFittedFrame) {
    const Rect from{170, 500, 304, 199};
    const Rect target{11, 29, 622, 758};
    // Reads until a write shows: past the move's samples, yet soon enough
    // that a fitted frame written after them would show in its own samples.
    for (const int settleReads : {5, 6, 7}) {
        SCOPED_TRACE("shows a write after " + std::to_string(settleReads) + " reads");
        MoverWorld world;
        const auto window = world.open(from, [&](SimWindow& simWindow) { simWindow.settleReads = settleReads; });

        const auto diagnostics = world.failedMove(window, target);

        EXPECT_EQ(diagnostics.failedObservedFrame, from);
        EXPECT_EQ(world.frame(), from);
        EXPECT_EQ(world.mover().fittedFrame(*window, target), std::nullopt);

        world.world().configureWindow(world.windowNumber, [](SimWindow& simWindow) { simWindow.settleReads = 0; });
        world.mover().move(window, target);
        EXPECT_EQ(world.frame(), target);
    }
}

TEST(WindowFrameMover, AccessibilityAtTheTargetWhileTheWindowServerShowsItElsewhereIsNotRolledBack) {
    MoverWorld world;
    // Accessibility reports the window 30 points right of where it shows.
    const auto window = world.open({100, 100, 400, 300}, [](SimWindow& simWindow) { simWindow.axOffset = {.dx = 30}; });
    const Rect target{500, 200, 400, 300};

    const auto diagnostics = world.failedMove(window, target);

    EXPECT_TRUE(diagnostics.presentationGeometryDiverged);
    EXPECT_EQ(diagnostics.originalFrame, (Rect{130, 100, 400, 300}));
    EXPECT_EQ(diagnostics.failedObservedFrame, (Rect{470, 200, 400, 300}));
    EXPECT_EQ(diagnostics.rollbackObservedFrame, std::nullopt);
    EXPECT_EQ(world.world().accessibilityFrame(world.windowNumber), target);
    const auto writes = world.writes();
    EXPECT_EQ(writes.back(), "AXPosition 500,200") << "no rollback write";
}

// Reads frames as the system does and shows each one read to `watch`.
class WatchedFrameAccessor final : public WindowFrameAccessing {
public:
    WatchedFrameAccessor(Accessibility& accessibility, std::function<void(const Rect&)> watch)
        : system_(accessibility), watch_(std::move(watch)) {}

    std::optional<Rect> frame(const AXElement& element) override {
        const auto frame = system_.frame(element);
        if (frame) watch_(*frame);
        return frame;
    }
    std::optional<bool> isZoomed(const AXElement& element) override { return system_.isZoomed(element); }
    const Accessibility* framesReadFrom() const override { return system_.framesReadFrom(); }

private:
    SystemAXWindowFrameAccessor system_;
    std::function<void(const Rect&)> watch_;
};

// A terminal takes sizes in whole character cells only, so the half of the
// screen it is tiled into comes out a few points smaller and it is given
// that size centred there. Its Desktop may be switched away while that
// goes on (the user shows another one, or the window manager follows an
// activation there): the window server then shows the window nowhere,
// which says nothing against where Accessibility has placed it.
TEST(WindowFrameMover, ATerminalTakesTheWholeCellsOfItsTargetThoughItsDesktopIsSwitchedAwayMeanwhile) {
    const Rect target{720, 24, 720, 876};
    // 102 cells of 7 points by 67 of 13, centred on the target.
    const Rect wholeCells{723, 27, 714, 871};
    for (const bool switchedAway : {false, true}) {
        SCOPED_TRACE(switchedAway ? "its Desktop switched away once it took its size" : "its Desktop shown throughout");
        MoverWorld world;
        world.makeController([&](auto& parameters) {
            parameters.frameAccessor = std::make_shared<WatchedFrameAccessor>(*world.accessibility, [&](const Rect& read) {
                if (switchedAway && read.size == wholeCells.size) world.world().showSpace(world.desktop.desktop(2));
            });
        });
        const auto window = world.open(
            {760, 60, 366, 263}, [](SimWindow& simWindow) { simWindow.sizeIncrements = Size{7, 13}; }, {world.desktop.desktop(1)});

        EXPECT_NO_THROW(world.mover().move(window, target));

        EXPECT_EQ(world.frame(), wholeCells);
        EXPECT_EQ(world.mover().fittedFrame(*window, target), wholeCells);
        EXPECT_EQ(world.positionWritesTo({760, 60}), 0) << "not rolled back";
    }
}

TEST(WindowFrameMover, AWindowWhoseFrameCannotBeReadFailsWithoutObservedFrames) {
    MoverWorld world;
    // On a Desktop that is not shown, so the window server shows it nowhere.
    const auto window = world.open(
        {100, 100, 400, 300}, [](SimWindow& simWindow) { simWindow.attributeOverrides["AXPosition"] = std::unexpected(AXError::cannotComplete); },
        {world.desktop.desktop(2)});
    const Rect target{200, 200, 500, 350};

    const auto diagnostics = world.failedMove(window, target);

    EXPECT_EQ(world.writes().front(), "AXSize 500x350") << "the current size is unknown, so the target's is written";
    EXPECT_EQ(diagnostics.originalFrame, std::nullopt);
    EXPECT_EQ(diagnostics.failedObservedFrame, std::nullopt);
    EXPECT_EQ(diagnostics.rollbackObservedFrame, std::nullopt);
    EXPECT_FALSE(diagnostics.presentationGeometryDiverged);
}

TEST(WindowFrameMover, WithoutVerificationDelaysNothingCanBeVerified) {
    MoverWorld world;
    const auto window = world.open({100, 100, 400, 300});
    auto accessor = std::make_shared<SystemAXWindowFrameAccessor>(*world.accessibility);
    WindowFrameMover mover(*world.accessibility, accessor, {.verificationDelays = {}}, [&](double seconds) { world.runtime.sleep(seconds); });

    EXPECT_THROW(mover.move(window, {200, 200, 400, 300}), WindowError);

    // The controller never builds such a mover: it samples once instead.
    auto& controller = world.makeController([](auto& parameters) { parameters.moveVerificationDelays = {}; });
    EXPECT_NO_THROW(controller.frameMover().move(window, {300, 250, 400, 300}));
    EXPECT_EQ(world.frame(), (Rect{300, 250, 400, 300}));
}

TEST(WindowFrameFit, CentresTheAcceptedSizeOnTheTargetInsideTheUsableArea) {
    struct Case {
        std::string name;
        Size accepted;
        Rect target;
        std::optional<Rect> area;
        Rect expected;
    };
    const Rect screen{0, 24, 1440, 876};
    const std::vector<Case> cases{
        {"centred without an area", {600, 400}, {100, 100, 400, 300}, std::nullopt, {0, 50, 600, 400}},
        {"halves round away from zero on both sides", {601, 401}, {100, 100, 400, 300}, std::nullopt, {-1, 50, 601, 401}},
        {"kept off the left and top edges", {600, 400}, {0, 0, 200, 100}, screen, {0, 24, 600, 400}},
        {"kept off the right and bottom edges", {600, 400}, {1300, 800, 200, 100}, screen, {840, 500, 600, 400}},
        {"as wide as the area sits at its left edge", {1440, 400}, {400, 300, 400, 300}, screen, {0, 250, 1440, 400}},
        {"taller than the area sits at its top edge", {600, 1000}, {400, 300, 400, 300}, screen, {300, 24, 600, 1000}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WindowFrameFit::fittedFrame(testCase.accepted, testCase.target, testCase.area), testCase.expected);
    }
}

}  // namespace
}  // namespace corvane
