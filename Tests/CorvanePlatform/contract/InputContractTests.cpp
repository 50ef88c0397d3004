// The input part of the platform contract: hot keys, listen-only taps and
// monitors, held modifiers and idle time, the same on every backend.

#include "CorvanePlatform/contract/ContractDesktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace corvane::testing {

namespace {

using InputDesktopFactory = std::unique_ptr<ContractDesktop> (*)();

// Sent with every registration made through take() and expected back with each press, so the
// handler notices a press that carries another signature.
constexpr std::uint32_t kContractSignature = 0x56495641;
// L is kept for the marker in settle(); the tests type A, H and J, so their presses cannot be
// mistaken for it.
constexpr std::uint32_t kContractKeyA = 0x00, kContractKeyH = 0x04, kContractKeyJ = 0x26, kContractKeyL = 0x25;

// One delivery of a press. The thread is noted inside the handler, as it can't be found out
// afterwards.
struct ContractPress {
    std::uint32_t id = 0;
    bool onMainThread = false;
};

// The parameter is a factory, so every test gets a newly made desktop and the same bodies run
// against each backend.
class InputContract : public ::testing::TestWithParam<InputDesktopFactory> {
protected:
    void SetUp() override {
        desktop = GetParam()();
        // The handler appends to `presses` without a lock. That relies on delivery on the main
        // queue, which waitFor runs, so handler and test take turns on one thread.
        ASSERT_EQ(hotKeys().installPressHandler([this](HotKeyID pressed) {
            EXPECT_EQ(pressed.signature, kContractSignature);
            presses.push_back({pressed.id, desktop->runtime().isMainThread()});
        }),
                  hot_key_status::kSuccess);
    }
    void TearDown() override {
        // hotKeys() reaches through `desktop`, so registrations and handler have to go before the
        // desktop is reset.
        for (auto registration : registrations) hotKeys().unregisterHotKey(registration);
        hotKeys().removePressHandler();
        desktop.reset();
    }

    HotKeyService& hotKeys() { return *desktop->services().hotKeys; }

    // Remembers a successful registration for TearDown and hands a refusal back unchanged. A test
    // that unregisters one itself has to erase it from `registrations` too.
    std::expected<HotKeyRegistration, std::int32_t> take(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) {
        auto registration = hotKeys().registerHotKey(keyCode, modifiers, {kContractSignature, id});
        if (registration) registrations.push_back(*registration);
        return registration;
    }

    std::size_t pressesOf(std::uint32_t id) const { return std::ranges::count_if(presses, [&](const ContractPress& press) { return press.id == id; }); }

    // Presses a marker hot key and waits for it: every delivery of a press
    // made before it has arrived by then, since presses arrive in order.
    void settle() {
        // Counted before typing, so markers from earlier calls don't end the wait: with two
        // already seen, this call waits for the third.
        const auto before = pressesOf(kMarkerID);
        // Registered on the first call and kept, since taking the same combination again would be
        // refused as already held.
        if (!marker) marker = take(kContractKeyL, hot_key_modifier::kControl | hot_key_modifier::kOption, kMarkerID).value();
        desktop->typeKey(kContractKeyL, hot_key_modifier::kControl | hot_key_modifier::kOption);
        ASSERT_TRUE(desktop->waitFor([&] { return pressesOf(kMarkerID) == before + 1; }));
    }

    // Must differ from the ids the tests use (6, 7, 12 and 31), or their counts would include
    // marker presses.
    static constexpr std::uint32_t kMarkerID = 99;
    std::unique_ptr<ContractDesktop> desktop;
    std::vector<ContractPress> presses;
    std::vector<HotKeyRegistration> registrations;
    std::optional<HotKeyRegistration> marker;
};

TEST_P(InputContract, aHotKeyFiresOncePerPressOnTheMainQueueWhateverLockIsOn) {
    ASSERT_TRUE(take(kContractKeyH, hot_key_modifier::kOption, 6).has_value());
    struct Locks {
        const char* name;
        bool numLock;
        bool capsLock;
    };
    std::size_t expected = 0;
    for (const auto& locks : {Locks{"no lock", false, false}, Locks{"Num Lock", true, false}, Locks{"Caps Lock", false, true},
                              Locks{"both locks", true, true}}) {
        SCOPED_TRACE(locks.name);
        desktop->setLocks(locks.numLock, locks.capsLock);
        desktop->typeKey(kContractKeyH, hot_key_modifier::kOption);
        ++expected;
        // Waits for at least the expected count; a surplus delivery is caught by the exact
        // comparison after settle(), when four presses must have given exactly four.
        EXPECT_TRUE(desktop->waitFor([&] { return pressesOf(6) >= expected; }));
    }
    desktop->setLocks(false, false);
    // Another modifier held makes it another combination.
    desktop->typeKey(kContractKeyH, hot_key_modifier::kOption | hot_key_modifier::kShift);
    // A press that must not arrive can't be waited for. The marker typed after it shows that its
    // delivery would have come by now.
    settle();
    EXPECT_EQ(pressesOf(6), expected);
    EXPECT_TRUE(std::ranges::all_of(presses, [](const ContractPress& press) { return press.onMainThread; }));
}

TEST_P(InputContract, aCombinationHeldElsewhereIsRefusedAndTheOthersStillWork) {
    desktop->holdInAnotherApplication(kContractKeyJ, hot_key_modifier::kOption);
    // The refusal concerns one combination: the handler and later registrations go on working, as
    // the next lines check.
    EXPECT_EQ(take(kContractKeyJ, hot_key_modifier::kOption, 12), std::unexpected(hot_key_status::kAlreadyHeld));
    ASSERT_TRUE(take(kContractKeyH, hot_key_modifier::kOption, 6).has_value());
    // Our own combination cannot be taken twice either.
    EXPECT_EQ(take(kContractKeyH, hot_key_modifier::kOption, 7), std::unexpected(hot_key_status::kAlreadyHeld));

    desktop->typeKey(kContractKeyH, hot_key_modifier::kOption);
    desktop->typeKey(kContractKeyJ, hot_key_modifier::kOption);
    settle();
    // H was registered as 6 and refused as 7, so its one press may count for 6 alone; J belongs to
    // the other application and must not reach 12.
    EXPECT_EQ(pressesOf(6), 1u);
    EXPECT_EQ(pressesOf(7), 0u);
    EXPECT_EQ(pressesOf(12), 0u);

    desktop->releaseInAnotherApplication(kContractKeyJ, hot_key_modifier::kOption);
    EXPECT_TRUE(take(kContractKeyJ, hot_key_modifier::kOption, 12).has_value());
}

TEST_P(InputContract, unregisteringStopsDeliveryAndFreesTheCombination) {
    auto registration = take(kContractKeyH, hot_key_modifier::kOption | hot_key_modifier::kShift, 31);
    ASSERT_TRUE(registration.has_value());
    desktop->typeKey(kContractKeyH, hot_key_modifier::kOption | hot_key_modifier::kShift);
    EXPECT_TRUE(desktop->waitFor([&] { return pressesOf(31) == 1; }));

    EXPECT_EQ(hotKeys().unregisterHotKey(*registration), hot_key_status::kSuccess);
    // Already given back, so TearDown must not unregister it a second time.
    std::erase(registrations, *registration);
    // A registration is good for one release; using it again is an error, not a silent success.
    EXPECT_EQ(hotKeys().unregisterHotKey(*registration), hot_key_status::kInvalidParameter);
    desktop->typeKey(kContractKeyH, hot_key_modifier::kOption | hot_key_modifier::kShift);
    settle();
    EXPECT_EQ(pressesOf(31), 1u);
    EXPECT_TRUE(take(kContractKeyH, hot_key_modifier::kOption | hot_key_modifier::kShift, 31).has_value());
}

TEST_P(InputContract, badCombinationsAreRefused) {
    // The two refusals differ: a bad modifier mask is an invalid parameter, a bad key code an
    // invalid hot key.
    EXPECT_EQ(take(kContractKeyH, 0x0400, 6), std::unexpected(hot_key_status::kInvalidParameter));
    EXPECT_EQ(take(kTranslatedKeyCodeCount, hot_key_modifier::kOption, 6), std::unexpected(hot_key_status::kInvalidHotKey));
}

TEST_P(InputContract, aTapAndAGlobalMonitorSeeKeysTheyDoNotTake) {
    auto& input = *desktop->services().input;
    // Guards `tapped` alone, which the tap fills on its own run loop's thread. `monitored` has no
    // lock because the monitor is expected on the main queue, where the test reads it.
    std::mutex seenLock;
    std::vector<InputEvent> tapped;
    std::vector<InputEvent> monitored;
    const auto keys = eventMaskBit(InputEventType::keyDown) | eventMaskBit(InputEventType::keyUp);
    auto tap = input.createListenOnlyEventTap(keys, [&](InputEventType, const InputEvent& event) {
        std::lock_guard guard(seenLock);
        tapped.push_back(event);
    });
    ASSERT_NE(tap, nullptr);
    auto runLoop = desktop->runtime().makeRunLoop("contract.tap");
    auto thread = desktop->runtime().startThread("contract.tap", QualityOfService::userInteractive, [runLoop] { runLoop->run(); });
    ASSERT_TRUE(tap->addToRunLoop(runLoop));
    auto monitor = input.addGlobalMonitor(keys, [&](const InputEvent& event) { monitored.push_back(event); });
    ASSERT_TRUE(monitor.has_value());

    desktop->typeKey(kContractKeyA, 0);
    const auto sawPressAndRelease = [&](const std::vector<InputEvent>& events) {
        const auto has = [&](InputEventType type) {
            // Asks whether a matching event is present anywhere, so other key events in between do
            // no harm.
            return std::ranges::any_of(events, [&](const InputEvent& event) { return event.type == type && event.keyCode == kContractKeyA; });
        };
        return has(InputEventType::keyDown) && has(InputEventType::keyUp);
    };
    EXPECT_TRUE(desktop->waitFor([&] {
        // Taken anew at each poll and released between polls, so the tap's thread can go on
        // appending while the test waits.
        std::lock_guard guard(seenLock);
        return sawPressAndRelease(tapped);
    }));
    EXPECT_TRUE(desktop->waitFor([&] { return sawPressAndRelease(monitored); }));

    // Both callbacks hold references to locals, so they are ended before those go out of scope.
    // The loop is stopped before the join, which otherwise would wait for run() to return.
    input.removeMonitor(*monitor);
    tap->invalidate();
    runLoop->stop();
    thread->join();
}

TEST_P(InputContract, aGlobalMonitorSeesClicksWithTheirButtonsAndPlace) {
    auto& input = *desktop->services().input;
    std::vector<InputEvent> seen;
    const auto buttons = eventMaskBit(InputEventType::leftMouseDown) | eventMaskBit(InputEventType::leftMouseUp) |
                         eventMaskBit(InputEventType::rightMouseDown) | eventMaskBit(InputEventType::rightMouseUp);
    auto monitor = input.addGlobalMonitor(buttons, [&](const InputEvent& event) { seen.push_back(event); });
    ASSERT_TRUE(monitor.has_value());
    struct Case {
        const char* name;
        std::int64_t button;
        Point location;
        InputEventType down;
        InputEventType up;
    };
    for (const auto& row : {Case{"left", 0, {700, 500}, InputEventType::leftMouseDown, InputEventType::leftMouseUp},
                            Case{"right", 1, {710, 520}, InputEventType::rightMouseDown, InputEventType::rightMouseUp}}) {
        SCOPED_TRACE(row.name);
        // Each row starts from nothing, so the first two events seen are this click's press and
        // release.
        seen.clear();
        desktop->click(row.location, row.button);
        // Fatal on failure, because the next lines index the first two events.
        ASSERT_TRUE(desktop->waitFor([&] { return seen.size() >= 2; }));
        EXPECT_EQ(seen[0].type, row.down);
        EXPECT_EQ(seen[1].type, row.up);
        for (const auto& event : seen) {
            EXPECT_EQ(event.buttonNumber, row.button);
            EXPECT_EQ(event.location, row.location);
        }
    }
    input.removeMonitor(*monitor);
}

TEST_P(InputContract, modifierFlagsFollowTheHeldKeys) {
    auto& input = *desktop->services().input;
    // Keys are pressed with hot-key masks but read back as modifier flags, two separate sets of
    // constants. Masking with `wanted` ignores other bits that may be set.
    constexpr auto wanted = modifier_flag::kControl | modifier_flag::kCommand;
    desktop->holdModifiers(hot_key_modifier::kControl | hot_key_modifier::kCommand);
    EXPECT_TRUE(desktop->waitFor([&] { return (input.modifierFlags() & wanted) == wanted; })) << input.modifierFlags();
    EXPECT_EQ(input.modifierFlags() & (modifier_flag::kShift | modifier_flag::kOption), 0u);
    desktop->releaseModifiers(hot_key_modifier::kControl | hot_key_modifier::kCommand);
    EXPECT_TRUE(desktop->waitFor([&] { return (input.modifierFlags() & wanted) == 0; })) << input.modifierFlags();
}

TEST_P(InputContract, idleTimeGrowsWithoutInputAndStartsAgainAfterAPress) {
    auto& input = *desktop->services().input;
    desktop->typeKey(kContractKeyA, 0);
    // Read after the press, as the base for the growth: with a start of 0.1 s the wait ends at 0.4
    // s or later.
    const double start = input.secondsSinceLastInputEvent();
    double grown = start;
    // The condition stores each reading, so `grown` holds the last one for the comparison after
    // the second press.
    EXPECT_TRUE(desktop->waitFor([&] { return (grown = input.secondsSinceLastInputEvent()) >= start + 0.3; }, 5.0)) << grown;
    desktop->typeKey(kContractKeyA, 0);
    // A clock that merely ran on could never fall below `grown`. From a reading of 0.35 s, the
    // press must bring it under 0.15 s.
    EXPECT_TRUE(desktop->waitFor([&] { return input.secondsSinceLastInputEvent() < grown - 0.2; }, 5.0));
}

// Instantiated once per backend, under a prefix that lets a test filter pick one of them.
INSTANTIATE_TEST_SUITE_P(Simulated, InputContract, ::testing::Values(&makeSimulatedContractDesktop));
INSTANTIATE_TEST_SUITE_P(LiveX11, InputContract, ::testing::Values(&makeX11ContractDesktop));

}  // namespace

}  // namespace corvane::testing
