/*
 * Runs the resize mode's keyboard tap driver on simulated input and checks which keys it turns
 * into intents and which go on to the application. The driver is made and prepared first, but its
 * tap is created, or refused, when the runtime runs. setWanted then decides whether the resize
 * keys are swallowed, and it may be called before the tap exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/palette/ResizeModeKeyboardEventTapDriver.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Intent = CommandPaletteResizeKeyIntent;

InputEvent key(std::int64_t code, std::string characters, std::uint64_t modifiers = 0) {
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = code;
    event.modifierFlags = modifiers;
    event.charactersIgnoringModifiers = std::move(characters);
    return event;
}

// Holds the runtime by reference, so the runtime has to be declared before the world and outlive
// it.
struct TapWorld {
    explicit TapWorld(DeterministicRuntime& runtime) : runtime(runtime), input(std::make_shared<SimInput>(runtime)) {}
    // The driver's callbacks write to members that are destroyed before the driver's own pointer
    // is released, so it is stopped first. It is null if start was not called.
    ~TapWorld() {
        if (driver) driver->stop();
    }
    void start() {
        driver = ResizeModeKeyboardEventTapDriver::make(
            {runtime, input, [this] { ++unavailableTraces; }}, [this](const Intent& intent) { intents.push_back(intent); },
            [this] { ++unavailableCalls; });
        driver->prepare();
    }
    // The codes of the key-downs that reached the focused application.
    std::vector<std::int64_t> delivered() const {
        std::vector<std::int64_t> codes;
        for (const auto& event : input->keyDownsDeliveredToApplications()) codes.push_back(event.keyCode);
        return codes;
    }

    DeterministicRuntime& runtime;
    std::shared_ptr<SimInput> input;
    std::shared_ptr<ResizeModeKeyboardEventTapDriver> driver;
    std::vector<Intent> intents;
    // Counts a refused tap whether or not it was wanted; unavailableCalls goes up only if it was
    // wanted.
    int unavailableTraces = 0;
    int unavailableCalls = 0;
};

TEST(ResizeModeKeyboardTap, WhileWantedItSwallowsExactlyTheResizeKeysAndOtherwiseEveryKeyPasses) {
    DeterministicRuntime runtime(deterministicTestOptions());
    TapWorld world(runtime);
    world.start();
    runtime.runUntilIdle();
    EXPECT_EQ(world.driver->availability(), ResizeModeKeyboardEventTapDriver::Availability::ready);

    world.input->post(key(4, "h"));
    world.input->post(key(36, "\r"));
    runtime.runUntilIdle();
    EXPECT_EQ(world.delivered(), (std::vector<std::int64_t>{4, 36})) << "not wanted: H and Return reach the application";
    EXPECT_TRUE(world.intents.empty());

    // From here H gives the left intent and Control+Escape the cancel, while Command+H and A add 4
    // and 0 to the delivered codes, which still include 4 and 36 from before.
    world.driver->setWanted(true);
    world.input->post(key(4, "h"));
    world.input->post(key(4, "h", modifier_flag::kCommand));
    world.input->post(key(53, "", modifier_flag::kControl));
    world.input->post(key(0, "a"));
    runtime.runUntilIdle();
    EXPECT_EQ(world.delivered(), (std::vector<std::int64_t>{4, 36, 4, 0})) << "Command+H and A pass; H and Escape do not";
    EXPECT_EQ(world.intents, (std::vector<Intent>{Intent::adjust(WorkAreaFocusDirection::left, WorkAreaResizeAdjustment::expand), Intent::cancel()}));

    // The system switches the tap off: it comes back at once while wanted.
    world.input->disableEventTaps(InputEventType::tapDisabledByTimeout);
    runtime.runUntilIdle();
    // Had the tap stayed off, L would reach the application and the count would stay at 2.
    world.input->post(key(37, "l"));
    runtime.runUntilIdle();
    EXPECT_EQ(world.intents.size(), 3u);

    world.driver->setWanted(false);
    world.input->post(key(37, "l"));
    runtime.runUntilIdle();
    EXPECT_EQ(world.delivered().back(), 37);
    EXPECT_EQ(world.intents.size(), 3u);
}

// The wish is set between start and the first run, so it has to be kept until the tap is made.
TEST(ResizeModeKeyboardTap, WantedBeforeTheTapExistsItIsEnabledWhenMade) {
    DeterministicRuntime runtime(deterministicTestOptions());
    TapWorld world(runtime);
    world.start();
    world.driver->setWanted(true);
    runtime.runUntilIdle();
    world.input->post(key(38, "j"));
    runtime.runUntilIdle();
    EXPECT_EQ(world.intents.size(), 1u);
    EXPECT_TRUE(world.delivered().empty());
}

// The refusal has to be set before the runtime runs. The two worlds differ in whether the tap is
// wanted by then.
TEST(ResizeModeKeyboardTap, ARefusedTapIsUnavailableForGoodAndTellsAModeThatWaitedForIt) {
    DeterministicRuntime runtime(deterministicTestOptions());
    TapWorld idle(runtime);
    idle.input->setFilterEventTapsRefused(true);
    idle.start();
    runtime.runUntilIdle();
    EXPECT_EQ(idle.driver->availability(), ResizeModeKeyboardEventTapDriver::Availability::unavailable);
    EXPECT_EQ(idle.unavailableTraces, 1);
    EXPECT_EQ(idle.unavailableCalls, 0) << "nobody wanted it yet";

    TapWorld waiting(runtime);
    waiting.input->setFilterEventTapsRefused(true);
    waiting.start();
    waiting.driver->setWanted(true);
    runtime.runUntilIdle();
    EXPECT_EQ(waiting.unavailableCalls, 1);
}

}  // namespace
}  // namespace corvane
