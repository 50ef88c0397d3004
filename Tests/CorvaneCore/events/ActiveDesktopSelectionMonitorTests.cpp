// The active Desktop selection monitor over simulated input: the two
// deliveries of a key-down, keyboard signals and their samples, configured
// shortcuts, adopted selections, pointer input and input tracing.

#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/events/DesktopShortcutEventTapDriver.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

using testing::traceEvents;
using InputSource = ActiveDesktopSelectionMonitor::InputSource;

constexpr std::uint64_t kControl = modifier_flag::kControl;
constexpr std::int64_t kRightArrow = 124;
constexpr std::int64_t kKeyOne = 18;
// The window number that isStackHUDInteractionWindow accepts. Other numbers, such as 5 in the
// click test, count as ordinary windows.
constexpr WindowNumber kStackBarPanel = 77;

// Shares its display with kDesktopB, so the two selections differ in the Desktop alone.
const ActiveDesktopSelection kDesktopA{"desktop-A", "DISPLAY-1"};
const ActiveDesktopSelection kDesktopB{"desktop-B", "DISPLAY-1"};

// A tap the test feeds by hand.
class ScriptedTap final : public DesktopShortcutEventTapControlling {
public:
    // Keeps the context the monitor hands over, through which tapKeyDown() later delivers keys.
    // Returning true reports that the tap is running.
    bool start(std::shared_ptr<DesktopShortcutEventTapContext> started) override {
        context = std::move(started);
        return true;
    }
    void stop() override { ++stops; }
    void reenable(const std::string& reason) override { reenabled.push_back(reason); }

    // Null until the monitor has started the tap, so keys can be fed only after that.
    std::shared_ptr<DesktopShortcutEventTapContext> context;
    int stops = 0;
    std::vector<std::string> reenabled;
};

// One onChange call with its arguments, stamped with the runtime's uptime when it arrived.
struct Change {
    std::optional<ActiveDesktopSelection> previous;
    ActiveDesktopSelection current;
    InputSource source;
    double uptime;
};

struct MonitorWorld {
    // The seed given here replaces the default member initializer of runtime, which lets
    // forEachSeed vary the scheduling. With realTap the event tap reads the simulated input
    // itself, and otherwise the test feeds it by hand.
    explicit MonitorWorld(bool realTap = false, bool traceAll = false, std::uint64_t seed = testSeed()) : runtime(deterministicTestOptions(seed)) {
        ActiveDesktopSelectionMonitor::Parameters parameters{
            .initialSelection = kDesktopA,
            .selectionProvider =
                [this] {
                    // Recorded for every sample, including those that find the same Desktop, so
                    // tests can count samples without a change being published.
                    sampleTimes.push_back(runtime.uptime());
                    return selection;
                },
            .traceAllInputEvents = traceAll,
            .onRawKeyDown =
                [this](const RawDesktopShortcutKeyEvent& event) {
                    // Recorded before the answer is given, so unconfigured keys show up too.
                    // Returning true tells the monitor that the key is a configured shortcut. The
                    // decision looks at the key code alone, without the modifiers.
                    rawKeyDowns.push_back(event);
                    return configuredShortcuts.contains(event.keyCode);
                },
            .onPointingInput = [this](const ActiveDesktopPointingInput& input) { pointingInputs.push_back(input); },
            .onKeyboardInput = [this](const ActiveDesktopKeyboardInput& input) { keyboardInputs.push_back(input); },
            .onKeyboardPreflight = [this](const ActiveDesktopKeyboardInput& input) { keyboardPreflights.push_back(input); },
            .onPointingPreflight = [this](const ActiveDesktopPointingInput& input) { pointingPreflights.push_back(input); },
            .rawKeyDownIsEnabled = [] { return true; },
            .preEventSnapshotProvider = [] { return ConfiguredDesktopShortcutSnapshot{.capturedAtUptime = 1}; },
            .makeKeyboardEventTap = [this, realTap]() -> std::shared_ptr<DesktopShortcutEventTapControlling> {
                // The real driver listens to the same SimInput as the monitor, so one simulated
                // key press arrives by both routes.
                if (realTap) return DesktopShortcutEventTapDriver::make({runtime, *input, log, secureInput});
                return tap;
            },
            .onChange = [this](const std::optional<ActiveDesktopSelection>& previous, const ActiveDesktopSelection& current,
                               InputSource source) { changes.push_back({previous, current, source, runtime.uptime()}); },
        };
        monitor = ActiveDesktopSelectionMonitor::make(
            ActiveDesktopSelectionMonitor::Services{
                .runtime = runtime,
                .input = *input,
                .windowServer = *platform.windowServer,
                .log = log,
                .userInputRevision = userInputRevision,
                .isStackHUDInteractionWindow = [](WindowNumber window) { return window == kStackBarPanel; },
            },
            std::move(parameters));
        // Started in the constructor, so the scripted tap has its context before a test calls
        // tapKeyDown().
        monitor->start();
    }
    ~MonitorWorld() {
        // Stops the monitor first and then runs what is still queued, while the members that the
        // callbacks write to are still alive.
        monitor->stop();
        runtime.runUntilIdle(1);
    }

    void run(double seconds) { runtime.runMainLoopFor(seconds); }
    // The tap's delivery of a key-down, as its thread would hand it over.
    void tapKeyDown(std::int64_t keyCode, std::uint64_t flags, bool repeat = false) {
        const double now = runtime.uptime();
        // Calls the context directly, so the tap's part of the work is done when this returns,
        // without running the main loop. The modifiers are cut down to the shortcut mask, and both
        // times are the current uptime, as if the key arrived without delay.
        tap->context->onKeyDown(DesktopShortcutCGKeyDownSample{.keyCode = static_cast<std::uint16_t>(keyCode),
                                                               .modifierFlagsRawValue = flags & kDesktopShortcutModifierMask,
                                                               .timestamp = now,
                                                               .callbackReceivedAtUptime = now,
                                                               .eventTimestampIsKernelDerived = true,
                                                               .isARepeat = repeat,
                                                               .permitsRawShortcutIntent = true,
                                                               .preEventSnapshot = ConfiguredDesktopShortcutSnapshot{.capturedAtUptime = now}});
    }
    // Counts the input trace lines. Pointer input writes a line of the same event, so a test that
    // also clicks has to include it in the number.
    std::size_t keyboardSignals() const { return traceEvents(systemLog, "workspace.desktop-selection.input").size(); }

    // Comes first because the log, input, desktop and secure input members are built on it, and it
    // has to outlive them.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<SimInput> input = std::make_shared<SimInput>(runtime);
    std::shared_ptr<SimDesktop> world = SimDesktop::make(runtime);
    PlatformServices platform = world->services();
    SecureInputDiagnostics secureInput{runtime, input};
    UserInputRevision userInputRevision;
    std::shared_ptr<ScriptedTap> tap = std::make_shared<ScriptedTap>();
    // What the selection provider reports now. Changing it plays a Desktop switch, which the
    // monitor notices at its next sample or when it is told of one.
    std::optional<ActiveDesktopSelection> selection = kDesktopA;
    std::set<std::uint16_t> configuredShortcuts;
    std::vector<double> sampleTimes;
    std::vector<RawDesktopShortcutKeyEvent> rawKeyDowns;
    std::vector<ActiveDesktopKeyboardInput> keyboardInputs;
    std::vector<ActiveDesktopPointingInput> pointingInputs;
    std::vector<ActiveDesktopKeyboardInput> keyboardPreflights;
    std::vector<ActiveDesktopPointingInput> pointingPreflights;
    std::vector<Change> changes;
    // Declared last and so released first, before the services handed to it by reference.
    std::shared_ptr<ActiveDesktopSelectionMonitor> monitor;
};

TEST(ActiveDesktopSelectionMonitor, TheTwoDeliveriesOfOneKeyDownAreOfferedOnceWhenTheyComeWithinPairingTime) {
    struct Case {
        double gap;
        std::size_t rawKeyDowns;
        bool secondIsDuplicate;
    };
    // At 0.05 s the second delivery is paired with the first and not offered again. At 0.2 s it
    // counts as a key-down of its own, so the raw handler is called twice.
    for (const Case entry : {Case{0.05, 1, true}, Case{0.2, 2, false}}) {
        SCOPED_TRACE(entry.gap);
        MonitorWorld world;
        world.tapKeyDown(kRightArrow, kControl);
        world.run(entry.gap);
        world.input->keyDown(kRightArrow, kControl);
        world.run(0.5);

        ASSERT_EQ(world.rawKeyDowns.size(), entry.rawKeyDowns);
        EXPECT_EQ(world.rawKeyDowns[0].eventSequence, 1u);
        // The snapshot put into the tap's sample reaches the raw handler together with the event.
        EXPECT_TRUE(world.rawKeyDowns[0].preEventSnapshot.has_value());
        // Both deliveries are reported as keyboard input in either case. The duplicate is marked
        // and not dropped.
        ASSERT_EQ(world.keyboardInputs.size(), 2u);
        EXPECT_EQ(world.keyboardInputs[0].deliverySource, ActiveDesktopKeyboardDeliverySource::cgEventTap);
        EXPECT_FALSE(world.keyboardInputs[0].isCrossSourceDuplicate);
        EXPECT_EQ(world.keyboardInputs[1].deliverySource, ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor);
        EXPECT_EQ(world.keyboardInputs[1].isCrossSourceDuplicate, entry.secondIsDuplicate);
        // One keyboard signal, sampled at once and once more 0.08 s later.
        EXPECT_EQ(world.keyboardSignals(), 1u);
        ASSERT_EQ(world.sampleTimes.size(), 2u);
        EXPECT_NEAR(world.sampleTimes[1] - world.sampleTimes[0], 0.08, 1e-9);
    }
}

TEST(ActiveDesktopSelectionMonitor, AKeyPressSeenByTheRealTapAndTheMonitorIsOfferedOnceWhicheverArrivesFirst) {
    // The seeds vary how the tap and the monitor are scheduled, so the test must hold for either
    // order of arrival.
    forEachSeed(10, [](std::uint64_t seed) {
        MonitorWorld world(true, false, seed);
        // Lets the real tap finish starting before the key is pressed.
        world.runtime.runUntilIdle(0.5);

        world.input->pressKey(kRightArrow, kControl);
        world.run(0.5);

        EXPECT_EQ(world.rawKeyDowns.size(), 1u);
        ASSERT_EQ(world.keyboardInputs.size(), 2u);
        // Checks that the sources differ without naming which came first, since that may change
        // with the seed. Whichever is second must carry the duplicate mark.
        EXPECT_NE(world.keyboardInputs[0].deliverySource, world.keyboardInputs[1].deliverySource);
        EXPECT_FALSE(world.keyboardInputs[0].isCrossSourceDuplicate);
        EXPECT_TRUE(world.keyboardInputs[1].isCrossSourceDuplicate);
        EXPECT_EQ(world.keyboardSignals(), 2u);  // the key-down and the key-up, both with Control
    });
}

TEST(ActiveDesktopSelectionMonitor, ControlKeysSampleTheDesktopAtOnceAndAgainAfterEightyMilliseconds) {
    MonitorWorld world;
    world.run(1);
    world.input->changeModifierFlags(59, kControl);
    world.run(0.5);
    EXPECT_TRUE(world.sampleTimes.empty());  // pressing Control is no signal

    // Releasing Control is the signal, and the first sample follows at once.
    world.input->changeModifierFlags(59, 0);
    // At 0.04 s the first sample has already seen Desktop A and the second is still to come. The
    // switch falls between them, so the sample at 0.08 s is the one that finds Desktop B, and one
    // change is published.
    world.run(0.04);
    world.selection = kDesktopB;  // the switch lands a moment later
    world.run(0.5);

    ASSERT_EQ(world.sampleTimes.size(), 2u);
    EXPECT_NEAR(world.sampleTimes[1] - world.sampleTimes[0], 0.08, 1e-9);
    ASSERT_EQ(world.changes.size(), 1u);
    EXPECT_EQ(world.changes[0].previous, kDesktopA);
    EXPECT_EQ(world.changes[0].current, kDesktopB);
    EXPECT_EQ(world.changes[0].source, InputSource::keyboardShortcut);
}

TEST(ActiveDesktopSelectionMonitor, KeyDownsWithoutControlAndRepeatsSampleNothing) {
    MonitorWorld world;
    world.input->keyDown(0, 0);
    KeyEventOptions repeated;
    repeated.isRepeat = true;
    world.input->keyDown(kRightArrow, kControl, repeated);
    world.run(0.5);

    // Both key-downs are offered to the raw handler, but one of them becomes keyboard input and
    // neither causes a signal or a sample.
    EXPECT_EQ(world.keyboardInputs.size(), 1u);
    EXPECT_EQ(world.keyboardSignals(), 0u);
    EXPECT_TRUE(world.sampleTimes.empty());
    EXPECT_EQ(world.rawKeyDowns.size(), 2u);
    EXPECT_TRUE(world.rawKeyDowns[1].isARepeat);
}

TEST(ActiveDesktopSelectionMonitor, AConfiguredShortcutWithControlHeldSuppressesItsSignalsUntilControlIsReleased) {
    MonitorWorld world;
    world.configuredShortcuts = {static_cast<std::uint16_t>(kKeyOne)};

    world.input->keyDown(kKeyOne, kControl);
    // Longer than the 0.08 s to the second sample, so a signal that slipped through would show in
    // sampleTimes.
    world.run(0.2);
    EXPECT_TRUE(world.keyboardInputs.empty());
    // The release belongs to the configured shortcut and is swallowed too. Otherwise handling the
    // app's own shortcut would be followed by a sample as if the system had switched Desktops.
    world.input->changeModifierFlags(59, 0);
    world.run(0.2);
    EXPECT_EQ(world.keyboardSignals(), 0u);
    EXPECT_TRUE(world.sampleTimes.empty());

    // The release ended the suppression: the next Control release is a signal.
    world.input->changeModifierFlags(59, kControl);
    world.input->changeModifierFlags(59, 0);
    world.run(0.2);
    EXPECT_EQ(world.keyboardSignals(), 1u);
}

TEST(ActiveDesktopSelectionMonitor, AKeyDownWithoutControlEndsTheSuppression) {
    MonitorWorld world;
    world.configuredShortcuts = {static_cast<std::uint16_t>(kKeyOne)};
    world.input->keyDown(kKeyOne, kControl);
    // Control is no longer held here although no release was delivered. The suppression must end
    // on this key, or the Control release below would be swallowed.
    world.input->keyDown(0, 0);
    world.input->changeModifierFlags(62, 0);
    world.run(0.2);

    EXPECT_EQ(world.keyboardSignals(), 1u);
}

TEST(ActiveDesktopSelectionMonitor, AnActiveSpaceChangeSoonAfterAControlShortcutIsPublishedAsKeyboardCaused) {
    struct Case {
        const char* name;
        bool clickInBetween;
        std::size_t changes;
    };
    for (const Case entry : {Case{"shortcut explains it", false, 1}, Case{"a click came in between", true, 0}}) {
        SCOPED_TRACE(entry.name);
        MonitorWorld world;
        world.input->keyDown(kRightArrow, kControl);
        world.run(0.3);
        if (entry.clickInBetween) {
            world.input->mouseDown({10, 10});
            world.run(0.1);
        }
        // Runs the rest of the time up to uptime 0.5. With the click 0.4 s have passed and 0.1 s
        // remain, without it 0.3 s and 0.2 s. Both cases therefore synchronize at the same moment
        // and differ in the click alone.
        world.run(0.5 - world.runtime.uptime());

        // The selection provider still reports Desktop A, so Desktop B can come from this call
        // alone.
        world.monitor->synchronizeSelection(kDesktopB, ActiveDesktopSelectionMonitor::SynchronizationSource::activeSpaceChange());

        // The selection is adopted in both cases. The click only decides whether the change is
        // published.
        EXPECT_EQ(world.monitor->lastSelection(), kDesktopB);
        ASSERT_EQ(world.changes.size(), entry.changes);
        if (entry.changes == 1) {
            EXPECT_EQ(world.changes[0].source, InputSource::keyboardShortcut);
        } else {
            // The adoption without a callback is still traced, with synchronization as its source
            // and published=false.
            EXPECT_EQ(traceEvents(world.systemLog, "workspace.desktop-selection.sample").back(),
                      "event=workspace.desktop-selection.sample current=" + kDesktopB.descriptor + " inputSource=synchronization previous=" +
                          kDesktopA.descriptor + " published=false");
        }
    }
}

TEST(ActiveDesktopSelectionMonitor, AnActivationWithControlHeldIsWithheld) {
    MonitorWorld world;
    // The argument says that Control is held. The monitor then keeps Desktop A and traces the
    // reason within this call, so the main loop need not run.
    world.monitor->synchronizeSelection(kDesktopB, ActiveDesktopSelectionMonitor::SynchronizationSource::applicationActivation(true));

    EXPECT_EQ(world.monitor->lastSelection(), kDesktopA);
    EXPECT_EQ(traceEvents(world.systemLog, "workspace.desktop-selection.synchronization-withheld"),
              std::vector<std::string>{"event=workspace.desktop-selection.synchronization-withheld reason=application-activation-control-held selection=" +
                                       kDesktopB.descriptor});
}

TEST(ActiveDesktopSelectionMonitor, MouseUpsSampleTheDesktopAndPressesGoToThePreflightAtOnce) {
    MonitorWorld world;
    world.selection = kDesktopB;
    world.world->addDisplay({.bounds = {0, 0, 1000, 800}});
    // Gives the pointer a known position, which the mouse move without a location falls back to.
    world.world->movePointer({5, 6});

    world.input->mouseDown({40, 50}, 1);
    EXPECT_TRUE(world.pointingPreflights.empty());  // the monitor's handler runs on the main queue
    world.input->post(InputEvent{.type = InputEventType::mouseMoved, .location = std::nullopt});
    world.input->mouseUp({40, 50}, 1);
    world.run(0.2);

    // Of the down, move and up events, two reach the preflight while all three are reported as
    // pointing input.
    ASSERT_EQ(world.pointingPreflights.size(), 2u);
    ASSERT_EQ(world.pointingInputs.size(), 3u);
    // The event type is the platform's number for a right mouse down, which matches button 1.
    EXPECT_EQ(world.pointingInputs[0].eventType, 3u);
    EXPECT_EQ(world.pointingInputs[0].buttonNumber, 1);
    EXPECT_EQ(world.pointingInputs[1].location, (Point{5, 6}));  // a move without a location: where the pointer is
    ASSERT_EQ(world.changes.size(), 1u);
    EXPECT_EQ(world.changes[0].source, InputSource::pointingDevice);
    // The three events raise the user input revision by one in total.
    EXPECT_EQ(world.userInputRevision.current(), 1u);
}

TEST(ActiveDesktopSelectionMonitor, ClicksInTheStackBarAreNotDesktopInput) {
    MonitorWorld world;
    // The provider already reports Desktop B, so a single sample would publish a change. An empty
    // changes list thus shows that none was taken.
    world.selection = kDesktopB;
    world.input->click({10, 10}, 0, InputDestination::thisApplication(kStackBarPanel));
    world.run(0.2);

    EXPECT_TRUE(world.pointingInputs.empty());
    EXPECT_TRUE(world.pointingPreflights.empty());
    EXPECT_TRUE(world.changes.empty());
    // The click is still user input and raises the revision, even though it is kept from the
    // Desktop handling.
    EXPECT_EQ(world.userInputRevision.current(), 1u);

    // Another window of this application is not the stack bar, so the click is sampled and the
    // waiting change to Desktop B is published.
    world.input->click({10, 10}, 0, InputDestination::thisApplication(5));
    world.run(0.2);
    EXPECT_EQ(world.changes.size(), 1u);
}

TEST(ActiveDesktopSelectionMonitor, ABareReturnFromTheTapGoesToThePreflightOnTheTapsThread) {
    MonitorWorld world;
    world.tapKeyDown(36, 0);
    // Neither this key with Shift held nor the repeated Return below counts as a bare Return.
    world.tapKeyDown(76, modifier_flag::kShift);
    world.tapKeyDown(36, 0, true);

    // Checked without running the main loop, so the preflight must have been called inside
    // tapKeyDown(), on the thread that delivered the key.
    ASSERT_EQ(world.keyboardPreflights.size(), 1u);
    EXPECT_EQ(world.keyboardPreflights[0].keyCode, 36);
    EXPECT_EQ(world.keyboardPreflights[0].deliverySource, ActiveDesktopKeyboardDeliverySource::cgEventTap);
}

TEST(ActiveDesktopSelectionMonitor, InputTracingKeepsTypedTextOutAndStaysOutOfTheRecentTraceBuffer) {
    MonitorWorld world(false, true);
    world.input->keyDown(0, 0);                       // typed text: not traced
    world.input->keyDown(1, modifier_flag::kShift);   // typed text: traced without its key
    world.input->keyDown(2, kControl);                // a shortcut: traced with its key
    world.tapKeyDown(3, modifier_flag::kShift);
    world.tapKeyDown(4, modifier_flag::kCommand);
    world.input->click({1, 1});
    world.run(0.2);

    const auto raw = traceEvents(world.systemLog, "workspace.desktop-selection.raw-input");
    // Six lines for six inputs: the plain key 0 leaves none, the click leaves two. The Shift keys,
    // with modifierFlags=131072, appear without keyCode. The Control and Command keys appear with
    // it, as they are shortcuts and not text.
    const std::vector<std::string> expected{
        "event=workspace.desktop-selection.raw-input deliverySource=nsEvent eventType=keyDown modifierFlags=131072 repeat=false",
        "event=workspace.desktop-selection.raw-input deliverySource=nsEvent eventType=keyDown keyCode=2 modifierFlags=262144 repeat=false",
        "event=workspace.desktop-selection.raw-input deliverySource=cgEventTap eventType=keyDown modifierFlags=131072 permitsRawShortcutIntent=true repeat=false",
        "event=workspace.desktop-selection.raw-input deliverySource=cgEventTap eventType=keyDown keyCode=4 modifierFlags=1048576 permitsRawShortcutIntent=true repeat=false",
        "event=workspace.desktop-selection.raw-input deliverySource=nsEvent eventType=leftMouseDown keyCode=none modifierFlags=0 repeat=false",
        "event=workspace.desktop-selection.raw-input deliverySource=nsEvent eventType=leftMouseUp keyCode=none modifierFlags=0 repeat=false",
    };
    auto sorted = raw;
    auto wanted = expected;
    // Compared without regard to order, because the tap's lines are written as the keys are fed
    // while the monitor's events wait for the main queue.
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted);

    // The lines checked above went to the system log. The buffer of recent transitions must hold
    // neither them nor pointer input, which could otherwise crowd out more useful entries.
    for (const auto& line : world.log.recentTransitions()) {
        EXPECT_EQ(line.find("raw-input"), std::string::npos) << line;
        EXPECT_EQ(line.find("pointingDevice"), std::string::npos) << line;
    }
    EXPECT_EQ(world.keyboardSignals(), 2u);  // the Control key-down, and the pointer's input line
}

}  // namespace
}  // namespace corvane
