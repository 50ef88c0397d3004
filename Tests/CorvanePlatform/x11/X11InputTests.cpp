// What only the live input backend has to show: keys reach the focused
// application while Corvane listens, a filter tap keeps the keys it
// swallows from it (and never holds the keyboard), and the layout of the
// server is followed.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11InputSystem.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/X11TestPlatform.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace corvane {

namespace {

constexpr std::uint32_t kInputSignature = 0x56495641;
constexpr std::uint32_t kInputKeyA = 0x00, kInputKeyB = 0x0B, kInputKeyH = 0x04, kInputKeyJ = 0x26, kInputReturn = 0x24, kInputLeftAlt = 0x3A,
                        kInputLeftShift = 0x38;

xcb_keycode_t inputXKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

class X11InputBackend : public ::testing::Test {
protected:
    void SetUp() override {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        ASSERT_TRUE(live.has_value());
        services = std::move(*live);
        ASSERT_EQ(services.hotKeys->installPressHandler([this](HotKeyID pressed) { presses.push_back(pressed.id); }), hot_key_status::kSuccess);
    }
    void TearDown() override {
        for (auto registration : registrations) services.hotKeys->unregisterHotKey(registration);
        for (const auto& window : windows) display.closeWindow(window);
    }

    void take(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id) {
        auto registration = services.hotKeys->registerHotKey(keyCode, modifiers, {kInputSignature, id});
        ASSERT_TRUE(registration.has_value()) << registration.error();
        registrations.push_back(*registration);
    }
    std::size_t pressesOf(std::uint32_t id) const { return std::ranges::count(presses, id); }
    bool waitFor(const std::function<bool()>& condition) { return runtime.runMainLoopUntil(condition, 15.0); }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    PlatformServices services;
    std::vector<std::uint32_t> presses;
    std::vector<HotKeyRegistration> registrations;
    std::vector<testing::X11TestWindow> windows;
};

// A terminal that writes each line typed into it to a file, focused.
struct TypingTerminal {
    TypingTerminal(testing::X11TestDisplay& display, const std::string& title) : display(display) {
        window = display.openTerminal({title, "TypingTerminal"}, testing::commandWritingTypedLinesTo(typed));
        // The window manager names the active window before the server has
        // moved the input focus: keys typed in between would reach nobody.
        // What the terminal gets before its command has opened the file, it
        // may throw away as it sets the command up. An activation asked for
        // while the window manager still takes the new window in may be
        // lost: it is asked for again, as a user clicks again.
        const auto ready = [&] { return display.inputFocusIsIn(window.id) && std::filesystem::exists(typed); };
        for (int attempt = 0; attempt < 3 && !ready(); ++attempt) {
            display.activate(window);
            display.waitUntil(ready, 5);
        }
    }
    ~TypingTerminal() { display.closeWindow(window); }
    std::string text() const {
        std::ifstream file(typed);
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }
    bool waitForText(const std::string& expected) const { return display.waitUntil([&] { return text() == expected; }); }

    testing::X11TestDisplay& display;
    testing::ScratchFolder folder;
    std::filesystem::path typed = folder / "typed";
    testing::X11TestWindow window;
};

// A run loop on a thread of its own, for a tap; `running` false leaves the
// loop unserved until start().
struct TapRunLoop {
    TapRunLoop(Runtime& runtime, bool running = true) : runtime(runtime), loop(runtime.makeRunLoop("x11-input.filter")) {
        if (running) start();
    }
    ~TapRunLoop() {
        loop->stop();
        if (thread) thread->join();
    }
    void start() {
        thread = runtime.startThread("x11-input.filter", QualityOfService::userInteractive, [loop = loop] { loop->run(); });
    }

    Runtime& runtime;
    std::shared_ptr<RunLoop> loop;
    std::shared_ptr<Thread> thread;
};

// What a filter tap was asked, from its run loop.
struct FilterRecord {
    std::vector<InputEvent> events() const {
        std::lock_guard guard(lock);
        return seen;
    }
    void add(const InputEvent& event) {
        std::lock_guard guard(lock);
        seen.push_back(event);
    }
    std::vector<std::int64_t> keyCodes() const {
        std::vector<std::int64_t> codes;
        for (const auto& event : events()) codes.push_back(event.keyCode);
        return codes;
    }

    mutable std::mutex lock;
    std::vector<InputEvent> seen;
};

TEST_F(X11InputBackend, aPostedChordReachesTheShortcutsAsATypedOneWould) {
    take(kInputKeyJ, hot_key_modifier::kControl, 31);
    constexpr std::uint16_t leftControl = 0x3B;
    for (const SyntheticKeyboardEvent& event : {SyntheticKeyboardEvent{leftControl, true, modifier_flag::kControl, 0},
                                                SyntheticKeyboardEvent{kInputKeyJ, true, modifier_flag::kControl, 0},
                                                SyntheticKeyboardEvent{kInputKeyJ, false, modifier_flag::kControl, 0},
                                                SyntheticKeyboardEvent{leftControl, false, 0, 0}}) {
        EXPECT_TRUE(services.input->postKeyboardEvent(event));
    }
    EXPECT_TRUE(waitFor([&] { return pressesOf(31) == 1; }));
    // Fn has no key on an X keyboard.
    EXPECT_FALSE(services.input->postKeyboardEvent({0x3F, true, modifier_flag::kFunction, 0}));
}

TEST_F(X11InputBackend, theFocusedTerminalStillGetsTheKeysTheTapSees) {
    TypingTerminal terminal(display, "typing");

    std::mutex seenLock;
    std::vector<std::int64_t> tappedKeys;
    auto tap = services.input->createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType, const InputEvent& event) {
        std::lock_guard guard(seenLock);
        tappedKeys.push_back(event.keyCode);
    });
    ASSERT_NE(tap, nullptr);
    auto runLoop = runtime.makeRunLoop("x11-input.tap");
    auto thread = runtime.startThread("x11-input.tap", QualityOfService::userInteractive, [runLoop] { runLoop->run(); });
    ASSERT_TRUE(tap->addToRunLoop(runLoop));

    display.typeKey(inputXKey(kInputKeyA));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\n")) << terminal.text();
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard guard(seenLock);
        return tappedKeys == std::vector<std::int64_t>{kInputKeyA, kInputReturn};
    }));

    tap->invalidate();
    runLoop->stop();
    thread->join();
}

// A chord the window manager takes for itself (its key for Desktop 2) is
// seen by a listening tap with the modifiers that were held when it was
// typed, even when the tap hears of it after they were let go.
TEST_F(X11InputBackend, aListeningTapSeesAChordAnotherClientTookWithTheModifiersHeldThen) {
    constexpr std::uint32_t leftControl = 0x3B;
    ASSERT_TRUE(display.grabKeyAsAnotherClient(inputXKey(kInputKeyJ), XCB_MOD_MASK_CONTROL));
    std::mutex seenLock;
    std::vector<InputEvent> seen;
    auto tap = services.input->createListenOnlyEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType, const InputEvent& event) {
        std::lock_guard guard(seenLock);
        seen.push_back(event);
    });
    ASSERT_NE(tap, nullptr);
    TapRunLoop runLoop(runtime);
    ASSERT_TRUE(tap->addToRunLoop(runLoop.loop));

    display.typeKey(inputXKey(kInputKeyJ), {inputXKey(leftControl)});
    display.typeKey(inputXKey(kInputKeyJ));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(seenLock);
        return seen.size() == 2;
    }));
    tap->invalidate();
    display.ungrabKeyAsAnotherClient(inputXKey(kInputKeyJ), XCB_MOD_MASK_CONTROL);
    std::lock_guard guard(seenLock);
    EXPECT_EQ(seen[0].keyCode, kInputKeyJ);
    EXPECT_EQ(seen[0].modifierFlags & (modifier_flag::kControl | modifier_flag::kShift | modifier_flag::kOption | modifier_flag::kCommand),
              modifier_flag::kControl);
    EXPECT_EQ(seen[1].modifierFlags & modifier_flag::kControl, 0u);
}

TEST_F(X11InputBackend, aFilterTapKeepsTheKeysItSwallowsFromTheFocusedTerminalWhileEnabled) {
    TypingTerminal terminal(display, "filtered");
    FilterRecord record;
    auto tap = services.input->createFilterEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType, const InputEvent& event) {
        record.add(event);
        return event.charactersIgnoringModifiers == "h" ? EventFilterDecision::swallow : EventFilterDecision::pass;
    });
    ASSERT_NE(tap, nullptr);
    TapRunLoop runLoop(runtime);
    ASSERT_TRUE(tap->addToRunLoop(runLoop.loop));

    // H and Shift+H are swallowed; the tap sees the key, its modifiers and
    // what it types, and neither the releases nor Shift itself.
    display.typeKey(inputXKey(kInputKeyH));
    display.typeKey(inputXKey(kInputKeyH), {inputXKey(kInputLeftShift)});
    display.typeKey(inputXKey(kInputKeyA));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\n")) << terminal.text();
    ASSERT_TRUE(waitFor([&] { return record.events().size() == 4; }));
    EXPECT_EQ(record.keyCodes(), (std::vector<std::int64_t>{kInputKeyH, kInputKeyH, kInputKeyA, kInputReturn}));
    const auto events = record.events();
    EXPECT_EQ(events[0].modifierFlags & modifier_flag::kShift, 0u);
    EXPECT_NE(events[1].modifierFlags & modifier_flag::kShift, 0u);
    EXPECT_EQ(events[1].charactersIgnoringModifiers, "h");
    EXPECT_TRUE(std::ranges::all_of(events, [](const InputEvent& event) { return event.type == InputEventType::keyDown && !event.isRepeat; }));

    // Disabled, every key reaches the terminal and the tap hears nothing.
    tap->setEnabled(false);
    display.typeKey(inputXKey(kInputKeyH));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\nh\n")) << terminal.text();

    // Enabled again it filters again; ended, it gives every key back.
    tap->setEnabled(true);
    display.typeKey(inputXKey(kInputKeyH));
    display.typeKey(inputXKey(kInputKeyB));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\nh\nb\n")) << terminal.text();
    tap->invalidate();
    display.typeKey(inputXKey(kInputKeyH));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\nh\nb\nh\n")) << terminal.text();
    EXPECT_EQ(record.events().size(), 7u);
}

// A passed event skips every grab on the root window, the hot keys' too:
// the backend presses a passed hot key itself, and a swallowed one not.
TEST_F(X11InputBackend, aHotKeyPassedByTheFilterTapIsPressedAndASwallowedOneIsNot) {
    take(kInputKeyJ, hot_key_modifier::kOption, 12);
    take(kInputKeyH, hot_key_modifier::kOption, 6);
    std::atomic<bool> swallowJ = false;
    FilterRecord record;
    auto tap = services.input->createFilterEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType, const InputEvent& event) {
        record.add(event);
        return swallowJ && event.keyCode == kInputKeyJ ? EventFilterDecision::swallow : EventFilterDecision::pass;
    });
    ASSERT_NE(tap, nullptr);
    TapRunLoop runLoop(runtime);
    ASSERT_TRUE(tap->addToRunLoop(runLoop.loop));

    display.typeKey(inputXKey(kInputKeyJ), {inputXKey(kInputLeftAlt)});
    ASSERT_TRUE(waitFor([&] { return pressesOf(12) == 1; }));
    EXPECT_NE(record.events().front().modifierFlags & modifier_flag::kOption, 0u);
    swallowJ = true;
    display.typeKey(inputXKey(kInputKeyJ), {inputXKey(kInputLeftAlt)});
    // Keys are filtered in order: once H's press is in, J's was decided.
    display.typeKey(inputXKey(kInputKeyH), {inputXKey(kInputLeftAlt)});
    ASSERT_TRUE(waitFor([&] { return pressesOf(6) == 1; }));
    EXPECT_EQ(pressesOf(12), 1u);

    // Given back, the hot keys' own grabs answer again.
    tap->invalidate();
    display.typeKey(inputXKey(kInputKeyJ), {inputXKey(kInputLeftAlt)});
    EXPECT_TRUE(waitFor([&] { return pressesOf(12) == 2; }));
    EXPECT_EQ(record.keyCodes(), (std::vector<std::int64_t>{kInputKeyJ, kInputKeyJ, kInputKeyH}));
}

// A tap that throws, or whose run loop never gets to the key, must not keep
// the keyboard from the user: the key passes, and the slow tap is switched
// off and told so once its run loop runs.
TEST_F(X11InputBackend, aFilterTapThatThrowsOrNeverAnswersLetsTheKeyThrough) {
    TypingTerminal terminal(display, "held");
    auto throwing = services.input->createFilterEventTap(eventMaskBit(InputEventType::keyDown), [](InputEventType, const InputEvent&) -> EventFilterDecision {
        throw std::runtime_error("no decision");
    });
    TapRunLoop throwingLoop(runtime);
    ASSERT_TRUE(throwing->addToRunLoop(throwingLoop.loop));
    display.typeKey(inputXKey(kInputKeyA));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\n")) << terminal.text();
    EXPECT_TRUE(throwing->isEnabled());
    throwing->invalidate();

    FilterRecord record;
    auto slow = services.input->createFilterEventTap(eventMaskBit(InputEventType::keyDown), [&](InputEventType type, const InputEvent& event) {
        record.add(event);
        EXPECT_EQ(type, event.type);
        return EventFilterDecision::swallow;
    });
    TapRunLoop idleLoop(runtime, false);
    ASSERT_TRUE(slow->addToRunLoop(idleLoop.loop));
    display.typeKey(inputXKey(kInputKeyB));
    display.typeKey(inputXKey(kInputReturn));
    EXPECT_TRUE(terminal.waitForText("a\nb\n")) << terminal.text();
    EXPECT_FALSE(slow->isEnabled());
    // The key already passed is not put to it late.
    idleLoop.start();
    ASSERT_TRUE(waitFor([&] { return !record.events().empty(); }));
    EXPECT_EQ(record.events().front().type, InputEventType::tapDisabledByTimeout);
    EXPECT_EQ(record.events().size(), 1u);
}

TEST_F(X11InputBackend, aLayoutChangeIsAnnouncedAndBindingsStayOnTheirKeys) {
    std::atomic<int> changes = 0;
    const auto token = services.distributedNotifications->addObserver(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged),
                                                                      [&](const std::string&) { ++changes; });
    auto& layout = *services.keyboardLayout;
    ASSERT_EQ(layout.characters(kInputKeyH), "h");
    take(kInputKeyH, hot_key_modifier::kOption, 6);

    display.setKeyboardLayout("us", "dvorak");
    EXPECT_TRUE(waitFor([&] { return changes > 0 && layout.characters(kInputKeyH) == "d"; }));
    EXPECT_EQ(layout.keyCode("H"), kInputKeyJ);
    // The binding made on the key labelled H still answers on that key.
    display.typeKey(inputXKey(kInputKeyH), {inputXKey(kInputLeftAlt)});
    EXPECT_TRUE(waitFor([&] { return pressesOf(6) == 1; }));

    display.setKeyboardLayout("us");
    EXPECT_TRUE(waitFor([&] { return layout.characters(kInputKeyH) == "h"; }));
    services.distributedNotifications->removeObserver(token);
}

// The server re-sends its map for the same layout (setxkbmap, or input moving
// to another keyboard device); announcing it would make the hot keys
// register again and drop the press in flight.
TEST_F(X11InputBackend, theSameLayoutSentAgainIsNotAnnounced) {
    take(kInputKeyH, hot_key_modifier::kOption, 6);
    const auto pressH = [&](std::size_t expectedPresses) {
        display.typeKey(inputXKey(kInputKeyH), {inputXKey(kInputLeftAlt)});
        // The map's notice comes before the press on the connection.
        return waitFor([&] { return pressesOf(6) == expectedPresses; });
    };
    display.setKeyboardLayout("us");
    ASSERT_TRUE(pressH(1));

    std::atomic<int> changes = 0;
    const auto token = services.distributedNotifications->addObserver(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged),
                                                                      [&](const std::string&) { ++changes; });
    display.setKeyboardLayout("us");
    EXPECT_TRUE(pressH(2));
    EXPECT_EQ(changes, 0);
    services.distributedNotifications->removeObserver(token);
}

TEST_F(X11InputBackend, eventsForgedByAnotherClientNeitherPressAHotKeyNorStopListening) {
    take(kInputKeyH, hot_key_modifier::kOption, 6);
    take(kInputKeyJ, hot_key_modifier::kOption, 12);
    // Another client sends Alt+H, and the message that ends an event thread
    // of Corvane's, to every hidden window, Corvane's among them (an event
    // sent with no mask goes to the window's creator).
    auto* connection = display.connection();
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, display.root()), nullptr), &std::free);
    ASSERT_NE(tree, nullptr);
    const auto* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[index]), nullptr), &std::free);
        if (!attributes || attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY) continue;
        xcb_key_press_event_t forged{};
        forged.response_type = XCB_KEY_PRESS;
        forged.detail = inputXKey(kInputKeyH);
        forged.root = display.root();
        forged.event = children[index];
        forged.state = XCB_MOD_MASK_1;
        forged.same_screen = 1;
        xcb_send_event(connection, 0, children[index], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&forged));
        xcb_client_message_event_t stop{};
        stop.response_type = XCB_CLIENT_MESSAGE;
        stop.format = 32;
        stop.window = children[index];
        stop.type = display.atom("_CORVANE_STOP_EVENTS");
        xcb_send_event(connection, 0, children[index], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
    }
    // A real press after them, to know they have all been handled.
    display.typeKey(inputXKey(kInputKeyJ), {inputXKey(kInputLeftAlt)});
    ASSERT_TRUE(waitFor([&] { return pressesOf(12) == 1; }));
    EXPECT_EQ(pressesOf(6), 0u);
}

// What waits behind a barrier must hear of every event sent before it, and
// must never wait for events that will not come.
TEST(X11InputBarrier, passesOnceTheEventsSentBeforeItAreHandledAndAtOnceWhenNoneWillBe) {
    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    auto system = X11InputSystem::start(runtime, display.displayName(), nullptr, {});
    ASSERT_NE(system, nullptr);
    std::mutex mutex;
    std::vector<InputEventType> heard;
    system->setRawInputListener([&](const InputEvent& event) {
        std::lock_guard<std::mutex> guard(mutex);
        if (event.type == InputEventType::keyDown || event.type == InputEventType::keyUp) heard.push_back(event.type);
    });
    display.typeKey(inputXKey(kInputKeyB));
    std::atomic<bool> passed{false};
    std::vector<InputEventType> heardWhenPassed;
    system->afterEarlierEvents([&] {
        std::lock_guard<std::mutex> guard(mutex);
        heardWhenPassed = heard;
        passed = true;
    });
    ASSERT_TRUE(display.waitUntil([&] { return passed.load(); }));
    EXPECT_EQ(heardWhenPassed, (std::vector<InputEventType>{InputEventType::keyDown, InputEventType::keyUp}));

    system->stop();
    bool passedAfterStop = false;
    system->afterEarlierEvents([&] { passedAfterStop = true; });
    EXPECT_TRUE(passedAfterStop) << "no event is read any more";
}

}  // namespace

}  // namespace corvane
