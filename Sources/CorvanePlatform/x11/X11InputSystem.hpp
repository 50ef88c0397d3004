#pragma once

// The keyboard and pointer of a live X11 display, on a connection of its
// own with one event thread (started through the runtime): key grabs on
// the root window for hot keys, the XKB keyboard map and state for the
// layout and the held modifiers, XInput 2 raw events for listening without
// taking any input, and the screen saver's idle time.
//
// Raw events only observe: they are sent to this client beside the window
// that gets the input, so nothing here can swallow a key. Nothing typed is
// logged. Keys are posted through the XTest extension.

#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Keymap.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// Called on the event thread with every raw event, stamped with the uptime
// of its arrival.
using X11RawInputListener = std::function<void(const InputEvent& event)>;

class X11InputSystem : public std::enable_shared_from_this<X11InputSystem> {
public:
    // Connects to `displayName` and starts the event thread; nullptr when no
    // server answers there or it lacks the keyboard extension. A layout
    // change is posted on `layoutCenter`.
    static std::shared_ptr<X11InputSystem> start(Runtime& runtime, const std::string& displayName,
                                                 std::shared_ptr<NamedNotificationCenter> layoutCenter);
    ~X11InputSystem();
    // Ends the event thread; nothing is delivered afterwards.
    void stop();

    // Hot keys.
    std::int32_t installPressHandler(HotKeyPressHandler handler);
    void removePressHandler();
    std::expected<HotKeyRegistration, std::int32_t> grab(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id);
    std::int32_t ungrab(HotKeyRegistration registration);

    // Keyboard layout: what a key types unmodified in the current group.
    std::optional<std::string> characters(std::uint32_t keyCode) const;

    // Input state.
    void setRawInputListener(X11RawInputListener listener);
    std::uint64_t modifierFlags();
    // Absent when the server has no screen saver extension.
    std::optional<double> secondsSinceLastInput();
    bool isConnected() const;
    // Whether the server sends raw events (XInput 2.2).
    bool hasRawEvents() const { return hasRawEvents_; }
    // Presses or releases the key at this position as if it were typed (the
    // XTest extension), so the window manager's own shortcuts see it; false
    // without the extension, for a position with no X key, or when the
    // server refused it.
    bool fakeKey(std::uint32_t virtualKeyCode, bool down);

private:
    struct Grab {
        std::uint8_t keyCode = 0;
        std::uint16_t modifiers = 0;
        // The lock variants grabbed with it, all given back together.
        std::vector<std::uint16_t> variants;
        HotKeyID id;
    };
    struct State {
        std::shared_ptr<const X11Keymap> keymap;
        std::uint32_t group = 0;
        std::uint16_t lockedMask = 0;
        std::uint16_t numLockMask = 0;
        std::uint64_t nextRegistration = 1;
        std::map<std::uint64_t, Grab> grabs;
        // Grabbed keys held down now: their auto-repeat is not a new press.
        std::set<std::uint8_t> heldGrabbedKeys;
        // Keys held down now, for the repeat flag of raw events.
        std::set<std::uint8_t> heldKeys;
        std::uint64_t handlerGeneration = 0;
        std::shared_ptr<const HotKeyPressHandler> pressHandler;
        std::shared_ptr<const X11RawInputListener> rawListener;
    };

    X11InputSystem(Runtime& runtime, std::unique_ptr<X11Connection> connection, std::shared_ptr<NamedNotificationCenter> layoutCenter);
    bool setUp();
    void selectRawEvents();
    // Reads the server's map; true when its keys type differently than before.
    bool readKeymap();
    void runEventLoop();
    bool handleEvent(const xcb_generic_event_t& event);
    void handleKeyPress(std::uint8_t keyCode, std::uint16_t state);
    void handleKeyboardNotify(const xcb_generic_event_t& event);
    void handleRawEvent(const xcb_generic_event_t& event);
    // The grab variants of one combination: with and without Num Lock and Caps Lock.
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const;
    void ungrabVariants(std::uint8_t keyCode, const std::vector<std::uint16_t>& variants);

    Runtime& runtime_;
    std::unique_ptr<X11Connection> connection_;
    std::shared_ptr<NamedNotificationCenter> layoutCenter_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::uint8_t xkbEventBase_ = 0;
    std::int32_t keyboardDevice_ = 0;
    std::uint8_t inputOpcode_ = 0;
    bool hasRawEvents_ = false;
    bool hasScreenSaver_ = false;
    bool hasTest_ = false;
    mutable StateLocked<State> state_;
    std::shared_ptr<Thread> eventThread_;
};

}  // namespace corvane
