/*
 * Installs the launcher's input callbacks over a counting callback and checks what different
 * inputs leave behind. A key event built by the fixture goes in through `parameters`, and two
 * recorders show where it went: the system log holds the trace lines, and the registry's read
 * count tells whether the processor looked at the input. The palette flag is read through a
 * lambda, so a test can change it after the installation done in the constructor. The tests call
 * the callbacks directly, without creating a monitor.
 */
#include "CorvaneCore/shell/startup/LauncherInputCallbacks.hpp"

#include "CorvaneCore/launch/WorkAreaLauncherInteractionProcessor.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/launch/RecordingWorkAreaLauncherProcessRegistry.hpp"
#include "Support/system/ManualDispatchQueue.hpp"
#include "TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::traceEvents;
using Source = ActiveDesktopKeyboardDeliverySource;

// The launcher callbacks installed around callbacks that count what reaches
// them; the processor reads its registry once for every input it looks at.
class LauncherInputCallbacksTest : public ::testing::Test {
protected:
    // The body runs after the members below are built, so the log, processor and arbiter handed
    // over here already exist.
    LauncherInputCallbacksTest() {
        // The counting callback has to be in place before the installation, which wraps it.
        // Assigned afterwards, it would replace the launcher's callback and no key would reach the
        // processor.
        parameters.onKeyboardInput = [this](const ActiveDesktopKeyboardInput&) { ++earlierKeyboardCallbacks; };
        installLauncherInputCallbacks(parameters, {.log = log,
                                                   .processor = processor,
                                                   .arbiter = arbiter,
                                                   .secureInput = secureInput,
                                                   .paletteIsUp = [this] { return paletteIsUp; }});
    }

    // Builds a key event with fixed delays: received 4.5 ms and processed 7.5 ms after its
    // timestamp, which the trace shows as 4 and 7.
    ActiveDesktopKeyboardInput keyDown(std::uint16_t keyCode, std::uint64_t modifiers, Source source, bool duplicate = false) {
        // Moves on by one second so that no two events of a test share a timestamp; the first one
        // built is stamped 101.
        timestamp += 1;
        return {.keyCode = keyCode,
                .modifierFlags = modifiers,
                .deliverySource = source,
                .eventTimestampUptime = timestamp,
                .callbackReceivedAtUptime = timestamp + 0.0045,
                .processedAtUptime = timestamp + 0.0075,
                .eventTimestampIsKernelDerived = true,
                .isCrossSourceDuplicate = duplicate};
    }
    static ActiveDesktopPointingInput leftPress() { return {.eventType = 1, .buttonNumber = 0, .location = Point{200, 200}}; }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    // Members are built in the order they are declared, so the runtime, system log and session
    // health have to stay above the log that takes them.
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SecureInputDiagnostics> secureInput = std::make_shared<SecureInputDiagnostics>(runtime, std::make_shared<SimInput>(runtime));
    std::shared_ptr<testing::RecordingLaunchArbiter> arbiter = std::make_shared<testing::RecordingLaunchArbiter>();
    std::shared_ptr<testing::RecordingWorkAreaLauncherProcessRegistry> registry = std::make_shared<testing::RecordingWorkAreaLauncherProcessRegistry>();
    // The real processor, given empty surroundings: no window snapshots, no process identity, and
    // manual queues that no test here runs. The registry read therefore has to happen within the
    // callback itself to be counted.
    std::shared_ptr<WorkAreaLauncherInteractionProcessor> processor = WorkAreaLauncherInteractionProcessor::make(
        {.arbiter = arbiter,
         .registry = registry,
         .invalidateClosureFocusForNewIntent = {},
         .snapshotsProvider = [] { return std::vector<DebugWindowSnapshot>{}; },
         .uptime = [this] { return runtime.uptime(); },
         .currentProcessIdentity = [](std::int32_t) { return std::optional<ProcessInstanceIdentity>(); },
         .queue = std::make_shared<testing::ManualDispatchQueue>("proof"),
         .timeoutQueue = std::make_shared<testing::ManualDispatchQueue>("timeout"),
         .log = log},
        {}, 0.75, 3.0);
    ActiveDesktopSelectionMonitor::Parameters parameters;
    bool paletteIsUp = false;
    double timestamp = 100;
    int earlierKeyboardCallbacks = 0;
};

// Every Return and keypad Enter is traced; only one delivered by an event
// monitor, not seen before, without Shift, Control, Option, Command or
// Function reaches the processor (Caps Lock does not count).
TEST_F(LauncherInputCallbacksTest, ReturnsAreTracedAndOnlyPlainMonitorReturnsReachTheProcessor) {
    struct Case {
        const char* name;
        ActiveDesktopKeyboardInput input;
        bool handedOn;
        const char* source;
        const char* duplicate;
    };
    // The first three inputs are handed on. The other four each differ from the first in one
    // respect, a modifier, the source or the duplicate flag, so a failure points at the condition
    // that broke.
    const Case cases[] = {
        {"Return from the global monitor", keyDown(36, 0, Source::globalNSEventMonitor), true, "global-nsevent-monitor", "false"},
        {"keypad Enter from the local monitor", keyDown(76, 0, Source::localNSEventMonitor), true, "local-nsevent-monitor", "false"},
        {"Return with Caps Lock", keyDown(36, modifier_flag::kCapsLock, Source::globalNSEventMonitor), true, "global-nsevent-monitor", "false"},
        {"Command-Return", keyDown(36, modifier_flag::kCommand, Source::globalNSEventMonitor), false, "global-nsevent-monitor", "false"},
        {"Shift-Return", keyDown(36, modifier_flag::kShift, Source::globalNSEventMonitor), false, "global-nsevent-monitor", "false"},
        {"Return from the event tap", keyDown(36, 0, Source::cgEventTap), false, "cg-event-tap", "false"},
        {"Return seen through the tap already", keyDown(36, 0, Source::globalNSEventMonitor, true), false, "global-nsevent-monitor", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case so that the single trace found below belongs to this
        // input.
        systemLog.clear();
        // The registry's count keeps growing over the cases, so the difference is compared rather
        // than the total.
        const int readsBefore = registry->snapshotReads;

        parameters.onKeyboardInput(c.input);

        EXPECT_EQ(registry->snapshotReads - readsBefore, c.handedOn ? 1 : 0);
        const auto traces = traceEvents(systemLog, "workspace.logical-launch-handoff.launcher-return-observed");
        // Stops the test here if the trace is missing, because the next check indexes the first
        // element.
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0], "event=workspace.logical-launch-handoff.launcher-return-observed callbackLatencyMs=4 deliverySource=" +
                                 std::string(c.source) + " destinationRevision=none duplicate=" + c.duplicate + " eventTimestamp=" +
                                 AppLog::shortestDecimalText(c.input.eventTimestampUptime) +
                                 " eventTimestampSource=kernel processingLatencyMs=7 secureInputEnabled=false secureInputPID=unknown");
    }
    // Seven is the number of cases, including the four that are not handed on. Adding a case means
    // raising it.
    EXPECT_EQ(earlierKeyboardCallbacks, 7) << "the callbacks installed before still run";
}

TEST_F(LauncherInputCallbacksTest, OtherKeysAndAnEventStampedAfterItsCallbackAreHandledAsSuch) {
    // Key code 0 is neither Return (36) nor keypad Enter (76), so it must leave no trace and cause
    // no registry read.
    parameters.onKeyboardInput(keyDown(0, 0, Source::globalNSEventMonitor));
    EXPECT_TRUE(traceEvents(systemLog, "workspace.logical-launch-handoff.launcher-return-observed").empty());
    EXPECT_EQ(registry->snapshotReads, 0);

    ActiveDesktopKeyboardInput late = keyDown(36, 0, Source::globalNSEventMonitor);
    // The callback now seems to come half a second before its event. The plain difference would be
    // -500 ms; the trace has to show 0 instead.
    late.callbackReceivedAtUptime = late.eventTimestampUptime - 0.5;
    parameters.onKeyboardInput(late);
    const auto traces = traceEvents(systemLog, "workspace.logical-launch-handoff.launcher-return-observed");
    ASSERT_EQ(traces.size(), 1u);
    // The spaces on both sides make this match the whole field, so a value such as 0.5 would not
    // pass.
    EXPECT_NE(traces[0].find(" callbackLatencyMs=0 "), std::string::npos) << traces[0];
}

// While the palette is up its input is its own: nothing is traced or handed
// on.
TEST_F(LauncherInputCallbacksTest, NothingReachesTheLauncherSideWhileThePaletteIsUp) {
    paletteIsUp = true;
    // Without the palette this same Return would be handed on, as the first case above shows, so
    // the flag alone accounts for the silence.
    parameters.onKeyboardInput(keyDown(36, 0, Source::globalNSEventMonitor));
    parameters.onKeyboardPreflight(keyDown(36, 0, Source::cgEventTap));
    parameters.onPointingPreflight(leftPress());

    EXPECT_EQ(registry->snapshotReads, 0);
    // No event name is given here, so the check is not tied to the Return trace.
    EXPECT_TRUE(traceEvents(systemLog).empty());
}

}  // namespace
}  // namespace corvane
