#pragma once

// The keyboard and pointer of a live X11 display, on a connection of its
// own with one event thread (started through the runtime): key grabs on
// the root window for hot keys, the XKB keyboard map and state for the
// layout and the held modifiers, XInput 2 raw events for listening without
// taking any input, and the screen saver's idle time.
//
// Raw events only observe: they are sent to this client beside the window
// that gets the input. Keeping a key from the focused window takes the key
// filter: while it is installed every key goes to this client first, with
// the keyboard frozen until the filter answers. Nothing typed is logged.
// Keys are posted through the XTest extension.

#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11EventBarriers.hpp"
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

// Called on the event thread with each key press or release while the key
// filter is installed; the keyboard stays frozen until `ticket` is answered.
using X11KeyFilter = std::function<void(std::uint64_t ticket, const InputEvent& event)>;

// Called on the event thread with the delivery of each hot-key press, which
// it runs, on any thread, once the press may be told.
using X11PressBarrier = std::function<void(std::function<void()> deliver)>;

class X11InputSystem : public std::enable_shared_from_this<X11InputSystem> {
public:
    // Connects to `displayName` and starts the event thread; nullptr when no
    // server answers there or it lacks the keyboard extension. A layout
    // change is posted on `layoutCenter`; `onConnectionLoss` is called once
    // when the connection breaks (see X11Connection::setLossHandler).
    static std::shared_ptr<X11InputSystem> start(Runtime& runtime, const std::string& displayName,
                                                 std::shared_ptr<NamedNotificationCenter> layoutCenter, std::function<void()> onConnectionLoss);
    ~X11InputSystem();
    // Ends the event thread; nothing is delivered afterwards.
    void stop();
    // Calls `passed` on the event thread once every event the server sent
    // this client before it handled this request has been handled (every
    // earlier raw event handed to the listener). Called at once, or when the
    // thread ends, once no more events are read.
    void afterEarlierEvents(std::function<void()> passed);

    // Hot keys.
    std::int32_t installPressHandler(HotKeyPressHandler handler);
    // A press is told once `barrier` lets it through; none tells it at once.
    // The desktop's connection holds each press until it has read what the
    // server sent it before the press: a desktop shown before the key is
    // then the one the press is read on.
    void setPressBarrier(X11PressBarrier barrier);
    void removePressHandler();
    std::expected<HotKeyRegistration, std::int32_t> grab(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id);
    std::int32_t ungrab(HotKeyRegistration registration);

    // Keyboard layout: what a key types unmodified in the current group.
    std::optional<std::string> characters(std::uint32_t keyCode) const;
    // The virtual key code of the key whose unmodified symbol is the X
    // key symbol of this name ("2", "F3", "Right"); none when no key has it.
    std::optional<std::uint32_t> virtualKeyCodeOfSymbol(std::string_view symbolName) const;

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

    // Key filter. Installing it grabs every key on the root window under any
    // modifiers (keys another client holds stay with that client); false
    // when not one key could be taken. Removing it passes the event still
    // held, gives the grabs up and takes the hot keys' grabs again.
    bool installKeyFilter(X11KeyFilter filter);
    void removeKeyFilter();
    // Passed, the event goes on where it would have gone without the filter
    // (a hot key's press to its handler); swallowed, nowhere. False when the
    // ticket is no longer held (answered already, or the filter removed).
    bool answerKeyFilter(std::uint64_t ticket, EventFilterDecision decision);

private:
    struct Grab {
        std::uint8_t keyCode = 0;
        std::uint16_t modifiers = 0;
        // The lock variants grabbed with it, all given back together.
        std::vector<std::uint16_t> variants;
        HotKeyID id;
    };
    // The key event the keyboard is frozen on, waiting for the filter.
    struct HeldKeyEvent {
        std::uint64_t ticket = 0;
        std::uint8_t keyCode = 0;
        std::uint16_t modifiers = 0;
        bool isPress = true;
        // Whether the keyboard waits on it; a key release that ends the
        // grab is reported without.
        bool isFrozen = true;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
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
        std::shared_ptr<const X11KeyFilter> keyFilter;
        std::optional<HeldKeyEvent> heldFilterEvent;
        std::uint64_t nextFilterTicket = 1;
        // Keys held down now as the filter saw them, for the repeat flag.
        std::set<std::uint8_t> heldFilteredKeys;
        // The key that started the active synchronous grab, while it lasts:
        // it ends with that key's release or a replay.
        std::optional<std::uint8_t> filterGrabKey;
        std::shared_ptr<const X11PressBarrier> pressBarrier;
    };

    X11InputSystem(Runtime& runtime, std::unique_ptr<X11Connection> connection, std::shared_ptr<NamedNotificationCenter> layoutCenter);
    bool setUp();
    void selectRawEvents();
    // Reads the server's map; true when its keys type differently than before.
    bool readKeymap();
    void runEventLoop();
    bool handleEvent(const xcb_generic_event_t& event);
    // True when the press is a hot key's (also for its auto-repeat).
    bool handleKeyPress(std::uint8_t keyCode, std::uint16_t state);
    // Hands a key event to the installed filter; false when there is none.
    bool offerToKeyFilter(std::uint8_t keyCode, std::uint16_t modifiers, bool isPress, xcb_timestamp_t time);
    InputEvent keyFilterEvent(std::uint8_t keyCode, std::uint16_t modifiers, bool isPress, bool isRepeat);
    bool grabAllKeysForFilter();
    void regrabHotKeys();
    // A key that reached this client with no filter installed may still
    // hold the keyboard frozen by a filter grab just given up: let it go on.
    void releaseKeyboardAfterUnfilteredKey(std::uint8_t keyCode, bool isPress, bool wasHotKey, xcb_timestamp_t time);
    // Follows the filter's grab through one key event as the server does;
    // true when the event froze the keyboard and must be answered.
    static bool noteFilterGrabEvent(State& state, std::uint8_t keyCode, bool isPress);
    void allowKeyboard(std::uint8_t mode, xcb_timestamp_t time);
    void handleKeyboardNotify(const xcb_generic_event_t& event);
    void handleRawEvent(const xcb_generic_event_t& event);
    // The grab variants of one combination: with and without Num Lock and Caps Lock.
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const;
    void ungrabVariants(std::uint8_t keyCode, const std::vector<std::uint16_t>& variants);

    Runtime& runtime_;
    std::unique_ptr<X11Connection> connection_;
    X11EventBarriers barriers_;
    std::shared_ptr<NamedNotificationCenter> layoutCenter_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::uint8_t xkbEventBase_ = 0;
    std::int32_t keyboardDevice_ = 0;
    std::uint8_t inputOpcode_ = 0;
    bool hasRawEvents_ = false;
    bool hasScreenSaver_ = false;
    bool hasTest_ = false;
    mutable StateLocked<State> state_;
    // Orders grab and ungrab requests among threads: giving the filter's
    // grabs up takes the hot keys' grabs with them, which are then made again.
    std::shared_ptr<Mutex> keyGrabRequests_;
    std::shared_ptr<Thread> eventThread_;
};

}  // namespace corvane
