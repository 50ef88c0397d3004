// What only the live input backend has to show: keys reach the focused
// application while Corvane listens, and the layout of the server is
// followed.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

namespace corvane {

namespace {

constexpr std::uint32_t kInputSignature = 0x56495641;
constexpr std::uint32_t kInputKeyA = 0x00, kInputKeyH = 0x04, kInputKeyJ = 0x26, kInputReturn = 0x24, kInputLeftAlt = 0x3A;

xcb_keycode_t inputXKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

class X11InputBackend : public ::testing::Test {
protected:
    void SetUp() override {
        SimulatedPlatformOptions options;
        options.userStorage = UserStorage{{}, nullptr};
        auto live = makeX11Platform(runtime, std::move(options), display.displayName());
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
    testing::ScratchFolder folder;
    const auto typed = folder / "typed";
    windows.push_back(display.openTerminal({"typing", "TypingTerminal"}, {"sh", "-c", "cat > \"$0\"", typed.string()}));
    display.activate(windows.back());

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
    const auto fileText = [&] {
        std::ifstream file(typed);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    EXPECT_TRUE(display.waitUntil([&] { return fileText() == "a\n"; })) << fileText();
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard guard(seenLock);
        return tappedKeys == std::vector<std::int64_t>{kInputKeyA, kInputReturn};
    }));

    tap->invalidate();
    runLoop->stop();
    thread->join();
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

}  // namespace

}  // namespace corvane
