/*
 * Injects synthetic keys, clicks, scrolls and modifier changes into SimInput and checks which taps
 * and monitors receive them, on which thread and with which fields. The base fixture attaches a
 * key-down tap to a run loop on its own thread and adds a global and a local monitor, whose
 * callbacks are expected on the main queue. Tests inject input, drain the runtime with
 * runUntilIdle(), then compare the three recorded lists. A derived fixture adds a filter tap that
 * can swallow keys before the others see them. Injection updates session state immediately, while
 * delivery to taps and monitors waits for the runtime.
 */
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimInput.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr std::int64_t kRightArrow = 124;
constexpr std::int64_t kLeftControl = 59;
// Eleven event types, one mask bit apiece. The two tap-disabled notices are not among them, as
// they concern taps and not monitors.
constexpr std::uint64_t kEveryMonitoredType =
    eventMaskBit(InputEventType::leftMouseDown) | eventMaskBit(InputEventType::leftMouseUp) | eventMaskBit(InputEventType::rightMouseDown) |
    eventMaskBit(InputEventType::rightMouseUp) | eventMaskBit(InputEventType::mouseMoved) | eventMaskBit(InputEventType::keyDown) |
    eventMaskBit(InputEventType::keyUp) | eventMaskBit(InputEventType::flagsChanged) | eventMaskBit(InputEventType::scrollWheel) |
    eventMaskBit(InputEventType::otherMouseDown) | eventMaskBit(InputEventType::otherMouseUp);

// Leaves the destination at its default, which routes the key to another application and so to the
// global monitor.
KeyEventOptions repeating() {
    KeyEventOptions options;
    options.isRepeat = true;
    return options;
}

// Makes the event report a timestamp of 0.0, the value that hasKernelTimestamp() treats as absent.
KeyEventOptions withoutTimestamp() {
    KeyEventOptions options;
    options.withoutTimestamp = true;
    return options;
}

// Routes the event to the local monitor instead of the global one.
KeyEventOptions toThisApplication() {
    KeyEventOptions options;
    options.destination = InputDestination::thisApplication();
    return options;
}

// One callback as recorded by a tap or monitor. The type is stored apart from the event because a
// tap callback receives it as a separate argument, which is also how disable notices arrive.
struct Seen {
    InputEventType type;
    InputEvent event;
    // The meaning depends on the recorder: the tap's run loop for tap entries, the main queue for
    // monitor entries.
    bool onExpectedThread = false;
};

// A simulated input with a key-down tap running on its own run-loop thread
// and a global and a local monitor for every monitored type.
class SimInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Start away from uptime 0, where a kernel time stamp would read as none.
        runtime.advance(10);
        tap = input.createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), [this](InputEventType type, const InputEvent& event) {
            tapSeen.push_back({type, event, tapLoop->isCurrent()});
        });
        ASSERT_TRUE(tap);
        // The tap is attached before the thread starts, so the loop has it from its first turn.
        ASSERT_TRUE(tap->addToRunLoop(tapLoop));
        // The thread body copies the loop pointer and stays inside run() until the loop is
        // stopped, which TearDown() does.
        tapThread = runtime.startThread("corvane.desktop-input-event-tap", QualityOfService::userInteractive, [loop = tapLoop] { loop->run(); });
        global = input.addGlobalMonitor(kEveryMonitoredType, [this](const InputEvent& event) { globalSeen.push_back(onMain(event)); });
        local = input.addLocalMonitor(kEveryMonitoredType, [this](const InputEvent& event) { localSeen.push_back(onMain(event)); });
        // An empty token means installation was refused; a later test dereferences the global
        // token and relies on this check.
        ASSERT_TRUE(global && local);
    }

    void TearDown() override {
        // Stopping has to come before join(), which waits for the thread that is inside run(). One
        // test has already stopped the loop by now, so a repeated stop must be harmless.
        tapLoop->stop();
        tapThread->join();
    }

    // Has to be called from within the monitor callback, since it samples the current queue at
    // that moment.
    Seen onMain(const InputEvent& event) { return {event.type, event, runtime.mainQueue()->isCurrent()}; }

    static std::vector<InputEventType> types(const std::vector<Seen>& seen) {
        std::vector<InputEventType> result;
        for (const auto& entry : seen) result.push_back(entry.type);
        return result;
    }

    // The input and the run loop are both initialised from the runtime, so it is declared first.
    // Reverse destruction releases the tap before the input it came from.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimInput input{runtime};
    std::shared_ptr<RunLoop> tapLoop = runtime.makeRunLoop("corvane.desktop-input-event-tap");
    std::shared_ptr<Thread> tapThread;
    std::shared_ptr<EventTap> tap;
    std::optional<EventMonitorToken> global;
    std::optional<EventMonitorToken> local;
    std::vector<Seen> tapSeen;
    std::vector<Seen> globalSeen;
    std::vector<Seen> localSeen;
};

TEST_F(SimInputTest, AKeyDownReachesTheTapOnItsRunLoopThreadAndTheGlobalMonitorOnTheMainQueue) {
    // One pressKey() produces a key-down and a key-up.
    input.pressKey(kRightArrow, modifier_flag::kControl | modifier_flag::kCapsLock, repeating());
    runtime.runUntilIdle();

    ASSERT_EQ(tapSeen.size(), 1u) << "the key-down mask keeps the key-up away from the tap";
    EXPECT_TRUE(tapSeen[0].onExpectedThread);
    const InputEvent& event = tapSeen[0].event;
    EXPECT_EQ(event.type, InputEventType::keyDown);
    EXPECT_EQ(event.keyCode, kRightArrow);
    EXPECT_EQ(event.modifierFlags, modifier_flag::kControl | modifier_flag::kCapsLock) << "raw flags, every bit";
    EXPECT_TRUE(event.isRepeat);
    // The clock was moved to 10 in SetUp() and has not advanced since.
    EXPECT_EQ(event.timestamp, 10.0);
    EXPECT_TRUE(event.hasKernelTimestamp());

    EXPECT_EQ(types(globalSeen), (std::vector<InputEventType>{InputEventType::keyDown, InputEventType::keyUp}));
    EXPECT_EQ(globalSeen[0].event, event) << "both deliveries carry the same key-down";
    // The repeat option applies to the key-down half and not to the key-up.
    EXPECT_FALSE(globalSeen[1].event.isRepeat);
    for (const auto& seen : globalSeen) EXPECT_TRUE(seen.onExpectedThread);
    EXPECT_TRUE(localSeen.empty()) << "the key went to another application";
}

TEST_F(SimInputTest, ClicksCarryTheirButtonTypesAndLocationAndGoToTheMonitorOfTheirDestination) {
    struct Case {
        std::int64_t button;
        InputEventType down;
        InputEventType up;
    };
    // Button 0 is left, 1 is right, and both 2 and 4 map to the "other" types, where the button
    // number alone tells them apart.
    const std::vector<Case> cases{
        {0, InputEventType::leftMouseDown, InputEventType::leftMouseUp},
        {1, InputEventType::rightMouseDown, InputEventType::rightMouseUp},
        {2, InputEventType::otherMouseDown, InputEventType::otherMouseUp},
        {4, InputEventType::otherMouseDown, InputEventType::otherMouseUp},
    };
    const Point location{640.5, 12};
    for (const auto& testCase : cases) {
        // Cleared per button so that the exact list comparisons below cover one case. The tap's
        // list is left to accumulate for the final check.
        globalSeen.clear();
        localSeen.clear();
        input.click(location, testCase.button);
        // The same click again, now aimed at window 77 of this application: the local monitor gets
        // this pair and the global monitor the previous one.
        input.click(location, testCase.button, InputDestination::thisApplication(77));
        runtime.runUntilIdle();

        ASSERT_EQ(types(globalSeen), (std::vector<InputEventType>{testCase.down, testCase.up})) << testCase.button;
        ASSERT_EQ(types(localSeen), (std::vector<InputEventType>{testCase.down, testCase.up})) << testCase.button;
        for (const auto& seen : globalSeen) {
            EXPECT_EQ(seen.event.buttonNumber, testCase.button);
            EXPECT_EQ(seen.event.location, location);
            EXPECT_EQ(seen.event.windowNumber, 0u);
        }
        for (const auto& seen : localSeen) EXPECT_EQ(seen.event.windowNumber, 77u);
    }

    input.scroll({5, 6});
    runtime.runUntilIdle();
    EXPECT_EQ(globalSeen.back().type, InputEventType::scrollWheel);
    EXPECT_EQ(globalSeen.back().event.location, (Point{5, 6}));
    // Covers every click of the loop as well as the scroll, because this list was not cleared.
    EXPECT_TRUE(tapSeen.empty()) << "a key-down tap sees no pointer events";
}

TEST_F(SimInputTest, ADisabledTapIsToldWhyAndSeesNothingUntilEnabledAgain) {
    // The notice reaches the callback although the tap's mask names key-downs alone. The key sent
    // after it is dropped, not saved up: re-enabling the tap below does not bring it back.
    input.disableEventTaps(InputEventType::tapDisabledByTimeout);
    input.keyDown(kRightArrow, 0);
    runtime.runUntilIdle();
    ASSERT_EQ(types(tapSeen), (std::vector<InputEventType>{InputEventType::tapDisabledByTimeout}));
    EXPECT_TRUE(tapSeen[0].onExpectedThread);
    EXPECT_FALSE(tap->isEnabled());

    tap->setEnabled(true);
    input.keyDown(kRightArrow, 0);
    // Sent after a key-down that has not been delivered yet. That key still arrives, and the
    // notice follows it.
    input.disableEventTaps(InputEventType::tapDisabledByUserInput);
    runtime.runUntilIdle();
    EXPECT_EQ(types(tapSeen), (std::vector<InputEventType>{InputEventType::tapDisabledByTimeout, InputEventType::keyDown,
                                                           InputEventType::tapDisabledByUserInput}));
}

TEST_F(SimInputTest, SecureEventInputHidesKeysFromTheTapAndGlobalMonitorsButNotClicks) {
    input.setSecureEventInput(true, 4242);
    // This key goes to another application, so the tap and the global monitor would both see it if
    // secure input were off.
    input.pressKey(kRightArrow, modifier_flag::kControl);
    input.keyDown(kRightArrow, 0, toThisApplication());
    input.click({1, 1});
    runtime.runUntilIdle();

    EXPECT_TRUE(tapSeen.empty());
    EXPECT_EQ(types(globalSeen), (std::vector<InputEventType>{InputEventType::leftMouseDown, InputEventType::leftMouseUp}));
    EXPECT_EQ(types(localSeen), (std::vector<InputEventType>{InputEventType::keyDown})) << "this application's own keys still reach it";
    EXPECT_TRUE(input.isSecureEventInputEnabled());
    const auto dictionary = input.copySessionDictionary();
    ASSERT_TRUE(dictionary);
    ASSERT_TRUE(dictionary->find(session_key::kSecureInputPID));
    // The dictionary names the process given to setSecureEventInput() as a 64-bit integer.
    EXPECT_EQ(*dictionary->find(session_key::kSecureInputPID), PlistValue(std::int64_t{4242}));

    input.setSecureEventInput(false);
    input.keyDown(kRightArrow, 0);
    runtime.runUntilIdle();
    EXPECT_EQ(tapSeen.size(), 1u);
    // Once secure input is off the entry is absent, not zero, while the session dictionary itself
    // still exists.
    EXPECT_FALSE(input.copySessionDictionary()->find(session_key::kSecureInputPID));
}

TEST_F(SimInputTest, ARemovedMonitorOrInvalidatedTapMissesEvenAnEventAlreadyOnItsWay) {
    input.pressKey(kRightArrow, 0);
    // Removal and invalidation happen after the key was injected but before the runtime runs, so
    // both deliveries are still pending and must be dropped.
    input.removeMonitor(*global);
    tap->invalidate();
    runtime.runUntilIdle();

    EXPECT_TRUE(globalSeen.empty());
    EXPECT_TRUE(tapSeen.empty());
    EXPECT_FALSE(tap->isEnabled());
    // Invalidation is final: the tap cannot be attached again, unlike a disabled one, which can be
    // re-enabled.
    EXPECT_FALSE(tap->addToRunLoop(tapLoop));
    EXPECT_EQ(input.eventTapCount(), 0u);
    // The local monitor is the one left.
    EXPECT_EQ(input.monitorCount(), 1u);
}

TEST_F(SimInputTest, AfterTapDeliveriesWaitsForWhatTheTapsWereHandedAndNeverForARunLoopThatStopped) {
    std::vector<std::size_t> tapSawWhenDone;
    // Stores how many events the tap had seen when the callback ran, so an entry shows both that
    // it ran and what had been delivered before it.
    const auto noteDone = [&] { tapSawWhenDone.push_back(tapSeen.size()); };
    input.pressKey(kRightArrow, 0);
    input.pressKey(kRightArrow, 0);
    input.afterTapDeliveries(noteDone);
    EXPECT_TRUE(tapSawWhenDone.empty()) << "the tap's run loop has not run yet";
    runtime.runUntilIdle();
    EXPECT_EQ(tapSawWhenDone, (std::vector<std::size_t>{2})) << "once, after both key-downs";

    tapLoop->stop();
    runtime.runUntilIdle();
    input.pressKey(kRightArrow, 0);
    input.afterTapDeliveries(noteDone);
    runtime.runUntilIdle();
    // The second entry is 2 and not 3: the key pressed after the stop was not delivered, yet the
    // wait still completed.
    EXPECT_EQ(tapSawWhenDone, (std::vector<std::size_t>{2, 2})) << "a stopped run loop lets the call go unrun";

    tap->invalidate();
    input.afterTapDeliveries(noteDone);
    // Checked without draining the runtime, so the callback ran inside the call.
    EXPECT_EQ(tapSawWhenDone.size(), 3u) << "at once without a tap";
}

TEST_F(SimInputTest, TheSessionStateFollowsTheInput) {
    EXPECT_EQ(input.secondsSinceLastInputEvent(), 10.0) << "idle since the session began";
    input.changeModifierFlags(kLeftControl, modifier_flag::kControl);
    EXPECT_EQ(input.modifierFlags(), modifier_flag::kControl);
    runtime.advance(2.5);
    EXPECT_EQ(input.secondsSinceLastInputEvent(), 2.5);
    input.click({3, 4});
    // Read straight after the click with nothing drained, which shows that idle time resets at
    // injection and not at delivery.
    EXPECT_EQ(input.secondsSinceLastInputEvent(), 0.0);
    input.changeModifierFlags(kLeftControl, 0);
    EXPECT_EQ(input.modifierFlags(), 0u);
    runtime.runUntilIdle();

    ASSERT_FALSE(globalSeen.empty());
    EXPECT_EQ(globalSeen.front().type, InputEventType::flagsChanged);
    EXPECT_EQ(globalSeen.front().event.keyCode, kLeftControl);
    // By the time this click is delivered the modifier has been released again. The flag is still
    // set because the event captured its state when it was injected.
    EXPECT_EQ(globalSeen[1].event.modifierFlags, modifier_flag::kControl) << "a click carries the modifiers held";
}

TEST_F(SimInputTest, AnEventWithoutKernelTimeStampSaysSo) {
    input.keyDown(kRightArrow, 0, withoutTimestamp());
    runtime.runUntilIdle();
    ASSERT_EQ(tapSeen.size(), 1u);
    // The clock stands at 10 in this fixture, so the zero comes from the option and not from the
    // current time.
    EXPECT_EQ(tapSeen[0].event.timestamp, 0.0);
    EXPECT_FALSE(tapSeen[0].event.hasKernelTimestamp());
}

TEST_F(SimInputTest, PointerEventsMoveTheSimulatedPointer) {
    std::vector<Point> pointer;
    input.setPointerMovedHandler([&](Point location) { pointer.push_back(location); });
    input.moveMouse({1, 2});
    input.click({3, 4});
    input.pressKey(kRightArrow, 0);
    // The move reports once, the click reports its location for button-down and button-up, and the
    // key press adds nothing: 1 + 2 + 0 = 3 entries. They are there without draining the runtime.
    EXPECT_EQ(pointer, (std::vector<Point>{{1, 2}, {3, 4}, {3, 4}}));
}

TEST(SimInputInterleavings, KeysPressedFromAnotherQueueReachTheTapInOrderWhileItRuns) {
    forEachSeed(25, [](DeterministicRuntime& runtime, uint64_t) {
        SimInput input(runtime);
        auto loop = runtime.makeRunLoop("corvane.desktop-input-event-tap");
        std::vector<std::int64_t> keys;
        // Combined with a logical and on each delivery, so a single one off the loop leaves it
        // false for good.
        bool alwaysOnLoop = true;
        auto tap = input.createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType, const InputEvent& event) {
            alwaysOnLoop = alwaysOnLoop && loop->isCurrent();
            keys.push_back(event.keyCode);
        });
        ASSERT_TRUE(tap->addToRunLoop(loop));
        auto thread = runtime.startThread("corvane.desktop-input-event-tap", QualityOfService::userInteractive, [loop] { loop->run(); });
        auto keyboard = runtime.makeSerialQueue("test.keyboard");
        // Presses come from a queue of their own and can interleave with the tap's thread
        // differently for different seeds.
        keyboard->async([&input] {
            for (std::int64_t key = 0; key < 8; ++key) input.pressKey(key, 0);
        });
        runtime.runUntilIdle();
        loop->stop();
        thread->join();

        EXPECT_EQ(keys, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(alwaysOnLoop);
    });
}

TEST(SimInputRefusals, RefusedTapsSourcesAndMonitorsAreReportedAsAbsentOrFalse) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimInput input(runtime);
    auto ignore = [](InputEventType, const InputEvent&) {};

    input.setEventTapsRefused(true);
    EXPECT_EQ(input.createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), ignore), nullptr);
    input.setEventTapsRefused(false);

    input.setRunLoopSourceCreationFails(true);
    auto tap = input.createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), ignore);
    ASSERT_TRUE(tap);
    // Here creation succeeds and attaching fails, so a caller has to check both the returned
    // pointer and this result.
    EXPECT_FALSE(tap->addToRunLoop(runtime.makeRunLoop("loop")));

    input.setMonitorInstallationFails(true);
    EXPECT_EQ(input.addGlobalMonitor(kEveryMonitoredType, [](const InputEvent&) {}), std::nullopt);
    EXPECT_EQ(input.addLocalMonitor(kEveryMonitoredType, [](const InputEvent&) {}), std::nullopt);
    EXPECT_EQ(input.monitorCount(), 0u);

    // SimInput does not keep the tap alive. Whoever creates one must hold the returned pointer for
    // as long as events are wanted, as the fixture does with its member.
    tap.reset();
    EXPECT_EQ(input.eventTapCount(), 0u) << "dropping the tap ends it";
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A filter tap on the listen-only tap's run loop that swallows key code 4
// (H) and passes everything else.
class SimFilterTapTest : public SimInputTest {
protected:
    // Returns null when the input refuses the filter. Otherwise the filter shares the loop of the
    // listen-only tap, so its callback runs on that same thread.
    std::shared_ptr<EventTap> makeFilter() {
        auto filter = input.createFilterEventTap(eventMaskBit(InputEventType::keyDown), [this](InputEventType type, const InputEvent& event) {
            filterSeen.push_back({type, event, tapLoop->isCurrent()});
            return event.keyCode == 4 ? EventFilterDecision::swallow : EventFilterDecision::pass;
        });
        if (filter) filter->addToRunLoop(tapLoop);
        return filter;
    }
    // Reads the input's own record of key-downs that got through to applications, which is
    // independent of what taps and monitors saw.
    std::vector<std::int64_t> deliveredCodes() const {
        std::vector<std::int64_t> codes;
        for (const auto& event : input.keyDownsDeliveredToApplications()) codes.push_back(event.keyCode);
        return codes;
    }
    std::vector<Seen> filterSeen;
};

TEST_F(SimFilterTapTest, ASwallowedKeyReachesNoOtherTapMonitorOrApplicationAndAPassedOneArrivesAsBefore) {
    const auto filter = makeFilter();
    ASSERT_TRUE(filter);
    // Both keys reach the filter, which swallows 4 and passes 37. The listen-only tap, the global
    // monitor and the application record should hold 37 alone.
    input.keyDown(4, 0);
    input.keyDown(37, modifier_flag::kShift);
    runtime.runUntilIdle();

    ASSERT_EQ(filterSeen.size(), 2u);
    EXPECT_TRUE(filterSeen[0].onExpectedThread);
    ASSERT_EQ(tapSeen.size(), 1u);
    EXPECT_EQ(tapSeen[0].event.keyCode, 37);
    ASSERT_EQ(globalSeen.size(), 1u);
    EXPECT_EQ(globalSeen[0].event.modifierFlags, modifier_flag::kShift);
    EXPECT_EQ(deliveredCodes(), std::vector<std::int64_t>{37});

    // Disabled, the filter sees nothing and takes nothing; the system's
    // notice of disabling it is passed whatever it answers.
    filter->setEnabled(false);
    input.keyDown(4, 0);
    runtime.runUntilIdle();
    EXPECT_EQ(deliveredCodes(), (std::vector<std::int64_t>{37, 4}));
    filter->setEnabled(true);
    input.disableEventTaps(InputEventType::tapDisabledByUserInput);
    runtime.runUntilIdle();
    // Two keys from the first part plus the notice make three; the key sent while the filter was
    // disabled would have made it four.
    ASSERT_EQ(filterSeen.size(), 3u);
    EXPECT_EQ(filterSeen[2].type, InputEventType::tapDisabledByUserInput);
    EXPECT_FALSE(filter->isEnabled());
}

TEST_F(SimFilterTapTest, FilterTapsCanBeRefusedWhileListeningTapsAreStillMade) {
    input.setFilterEventTapsRefused(true);
    EXPECT_FALSE(makeFilter());
    EXPECT_TRUE(input.createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), [](InputEventType, const InputEvent&) {}));
    // Lifted first, so that the refusal below is due to the general switch alone.
    input.setFilterEventTapsRefused(false);
    input.setEventTapsRefused(true);
    EXPECT_FALSE(makeFilter()) << "refusing every tap refuses filters too";
}

}  // namespace
}  // namespace corvane
