// The listen-only key-down tap on its own run loop, over simulated input.

#include "CorvaneCore/events/DesktopShortcutEventTapDriver.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::traceEvents;

struct TapWorld {
    TapWorld() {
        context->rawKeyDownIsEnabled = [this] { return permitsRawKeyDowns; };
        context->preEventSnapshot = [] { return ConfiguredDesktopShortcutSnapshot{.capturedAtUptime = 4, .spaceGeneration = 2}; };
        context->onKeyDown = [this](const DesktopShortcutCGKeyDownSample& sample) {
            samples.withLock([&](auto& list) { list.push_back(sample); });
        };
        context->onDisabled = [this](const std::string& reason) {
            disabledReasons.withLock([&](auto& list) { list.push_back(reason); });
            driver->reenable(reason);
        };
    }
    ~TapWorld() {
        driver->stop();
        runtime.runUntilIdle(1);
    }

    std::vector<DesktopShortcutCGKeyDownSample> received() const { return samples.snapshot(); }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SimInput> input = std::make_shared<SimInput>(runtime);
    SecureInputDiagnostics secureInput{runtime, input};
    std::shared_ptr<DesktopShortcutEventTapDriver> driver = DesktopShortcutEventTapDriver::make({runtime, *input, log, secureInput});
    std::shared_ptr<DesktopShortcutEventTapContext> context = std::make_shared<DesktopShortcutEventTapContext>();
    bool permitsRawKeyDowns = true;
    StateLocked<std::vector<DesktopShortcutCGKeyDownSample>> samples{{}, "tap-test-samples"};
    StateLocked<std::vector<std::string>> disabledReasons{{}, "tap-test-reasons"};
};

TEST(DesktopShortcutEventTap, ARefusedTapAnswersFalseWithinASecondAndSaysItOnce) {
    TapWorld world;
    world.input->setEventTapsRefused(true);

    const double before = world.runtime.uptime();
    EXPECT_FALSE(world.driver->start(world.context));
    EXPECT_LE(world.runtime.uptime() - before, DesktopShortcutEventTapDriver::kStartTimeout);
    world.runtime.runUntilIdle(2);

    EXPECT_EQ(traceEvents(world.systemLog), std::vector<std::string>{"event=workspace.desktop-shortcut-event-tap.unavailable mode=listen-only-dedicated-thread"});
}

TEST(DesktopShortcutEventTap, ATapWithoutARunLoopSourceIsNotRunningAndSaysNothing) {
    TapWorld world;
    world.input->setRunLoopSourceCreationFails(true);

    EXPECT_FALSE(world.driver->start(world.context));
    world.runtime.runUntilIdle(2);

    EXPECT_TRUE(traceEvents(world.systemLog).empty());
    EXPECT_EQ(world.input->eventTapCount(), 0u);
}

TEST(DesktopShortcutEventTap, KeyDownsBecomeSamplesOnTheTapsThread) {
    TapWorld world;
    ASSERT_TRUE(world.driver->start(world.context));
    world.runtime.runUntilIdle(0.5);
    EXPECT_EQ(traceEvents(world.systemLog), std::vector<std::string>{"event=workspace.desktop-shortcut-event-tap.started mode=listen-only-dedicated-thread"});

    world.runtime.advance(1);
    world.input->keyDown(0, modifier_flag::kShift | modifier_flag::kCapsLock | modifier_flag::kNumericPad);
    world.runtime.runUntilIdle(0.5);
    world.permitsRawKeyDowns = false;
    KeyEventOptions repeated;
    repeated.isRepeat = true;
    repeated.withoutTimestamp = true;
    world.input->keyDown(36, 0, repeated);
    world.input->keyUp(36, 0);
    InputEvent malformed;
    malformed.timestamp = 2;
    malformed.keyCode = 70000;
    world.input->post(malformed);
    world.runtime.runUntilIdle(0.5);

    const auto samples = world.received();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].keyCode, 0);
    EXPECT_EQ(samples[0].modifierFlagsRawValue, modifier_flag::kShift);
    EXPECT_EQ(samples[0].timestamp, 1);
    EXPECT_TRUE(samples[0].eventTimestampIsKernelDerived);
    EXPECT_TRUE(samples[0].permitsRawShortcutIntent);
    EXPECT_EQ(samples[0].preEventSnapshot->spaceGeneration, 2u);
    EXPECT_EQ(samples[1].keyCode, 36);
    EXPECT_TRUE(samples[1].isARepeat);
    EXPECT_FALSE(samples[1].eventTimestampIsKernelDerived);
    EXPECT_EQ(samples[1].timestamp, samples[1].callbackReceivedAtUptime);
    EXPECT_FALSE(samples[1].permitsRawShortcutIntent);
}

TEST(DesktopShortcutEventTap, ATapTheSystemDisabledIsReenabledAtOnceAndSeesKeyDownsAgain) {
    TapWorld world;
    world.input->setSecureEventInput(false, 321);
    ASSERT_TRUE(world.driver->start(world.context));
    world.runtime.runUntilIdle(0.5);
    world.systemLog.clear();

    world.input->disableEventTaps(InputEventType::tapDisabledByTimeout);
    world.runtime.runUntilIdle(0.5);
    world.input->keyDown(1, 0);
    world.runtime.runUntilIdle(0.5);

    EXPECT_EQ(traceEvents(world.systemLog),
              (std::vector<std::string>{
                  "event=workspace.desktop-shortcut-event-tap.disabled reason=timeout secureInputEnabled=false secureInputPID=321",
                  "event=workspace.desktop-shortcut-event-tap.reenabled enabled=true mode=listen-only-dedicated-thread reason=timeout"}));
    EXPECT_EQ(world.disabledReasons.snapshot(), std::vector<std::string>{"timeout"});
    EXPECT_EQ(world.received().size(), 1u);
}

TEST(DesktopShortcutEventTap, AStoppedTapSeesNothingMoreAndStaysStopped) {
    TapWorld world;
    ASSERT_TRUE(world.driver->start(world.context));
    world.runtime.runUntilIdle(0.5);

    world.driver->stop();
    world.driver->stop();
    world.runtime.runUntilIdle(0.5);
    world.input->keyDown(1, 0);
    world.driver->reenable("user-input");
    world.runtime.runUntilIdle(0.5);

    EXPECT_TRUE(world.received().empty());
    EXPECT_EQ(world.input->eventTapCount(), 0u);
    EXPECT_TRUE(traceEvents(world.systemLog, "workspace.desktop-shortcut-event-tap.reenabled").empty());
}

}  // namespace
}  // namespace corvane
