#pragma once

// Keyboard and pointer input as the window server and the application
// framework hand it out: a listen-only event tap that runs on a run loop of
// its own, global and local event monitors, and the input state of the login
// session (held modifiers, idle time, secure event input).

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class RunLoop;

// The window server's event type numbers. Other numbers can arrive and are
// passed through as they are.
enum class InputEventType : std::uint32_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    // Seen by event taps only: the system switched the tap off.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// The bit of an event type in an event mask (1 << type).
constexpr std::uint64_t eventMaskBit(InputEventType type) {
    const auto number = static_cast<std::uint32_t>(type);
    return number < 64 ? (std::uint64_t{1} << number) : 0;
}

// Modifier flag bits; the application framework and the window server use
// the same positions.
namespace modifier_flag {
inline constexpr std::uint64_t kCapsLock = 1u << 16;
inline constexpr std::uint64_t kShift = 1u << 17;
inline constexpr std::uint64_t kControl = 1u << 18;
inline constexpr std::uint64_t kOption = 1u << 19;
inline constexpr std::uint64_t kCommand = 1u << 20;
inline constexpr std::uint64_t kNumericPad = 1u << 21;
inline constexpr std::uint64_t kHelp = 1u << 22;
inline constexpr std::uint64_t kFunction = 1u << 23;
}  // namespace modifier_flag

// Keys of the session dictionary that name the process holding secure
// event input, in the order they are looked up.
namespace session_key {
inline constexpr std::string_view kSecureInputPID = "kCGSSessionSecureInputPID";
inline constexpr std::string_view kLegacySecureInputPID = "CGSSessionSecureInputPID";
// True while the session owns the display and keyboard.
inline constexpr std::string_view kOnConsole = "kCGSSessionOnConsoleKey";
}  // namespace session_key

// One input event as a tap or a monitor sees it.
struct InputEvent {
    InputEventType type = InputEventType::keyDown;
    // Uptime seconds at which the event happened, from the kernel's time
    // stamp; 0 when the event carries none (the receiver then uses the time
    // its callback ran).
    double timestamp = 0;
    // The key of a key-down, key-up or flags-changed event, 0 for other
    // events. A tap reads the raw field, which a malformed event may carry
    // outside 0...65535.
    std::int64_t keyCode = 0;
    // Raw modifier flags, every bit as the event carries it.
    std::uint64_t modifierFlags = 0;
    // The key is auto-repeating (key-downs only).
    bool isRepeat = false;
    // 0 left, 1 right, 2 and above other buttons.
    std::int64_t buttonNumber = 0;
    // Where the event happened, global top-left coordinates; absent when the
    // event has no location.
    std::optional<Point> location;
    // The window of this application the event was sent to; 0 for events
    // sent to other applications or to no window.
    WindowNumber windowNumber = 0;
    // The Unicode text a key event types, ignoring modifiers (at most four
    // UTF-16 units); empty for other events and for keys that type nothing.
    std::string charactersIgnoringModifiers{};

    bool hasKernelTimestamp() const { return timestamp > 0; }
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Called on the run loop the tap was added to. For a disabled-tap notice
// the event carries only its type.
using EventTapCallback = std::function<void(InputEventType type, const InputEvent& event)>;

// A listen-only tap: it observes events and never changes or swallows them.
class EventTap {
public:
    virtual ~EventTap() = default;
    // Makes the tap's run-loop source and adds it to `runLoop`; from then on
    // the callback runs on that run loop's thread while it runs. False when no
    // source could be made or the tap was invalidated.
    virtual bool addToRunLoop(std::shared_ptr<RunLoop> runLoop) = 0;
    virtual void removeFromRunLoop() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Ends the tap; nothing is delivered afterwards. Also done on destruction.
    virtual void invalidate() = 0;
};

// What an active filter tap does with one event.
enum class EventFilterDecision { pass, swallow };

// Called on the run loop the filter tap was added to; a swallowed event
// reaches no application. Disabled-tap notices are always passed.
using EventFilterTapCallback = std::function<EventFilterDecision(InputEventType type, const InputEvent& event)>;

// One synthetic keyboard event, posted where hardware events enter the
// session, so the system's own shortcuts see it as typed.
struct SyntheticKeyboardEvent {
    std::uint16_t keyCode = 0;
    bool keyDown = true;
    // Modifier flags the event carries (modifier_flag bits).
    std::uint64_t modifierFlags = 0;
    // Uptime in nanoseconds.
    std::uint64_t timestampNanoseconds = 0;
    friend bool operator==(const SyntheticKeyboardEvent&, const SyntheticKeyboardEvent&) = default;
};

struct EventMonitorToken {
    std::uint64_t value = 0;
    friend bool operator==(const EventMonitorToken&, const EventMonitorToken&) = default;
};

// Called on the main queue. Monitors only observe: a local monitor hands
// every event on to this application unchanged.
using EventMonitorHandler = std::function<void(const InputEvent& event)>;

class InputServices {
public:
    virtual ~InputServices() = default;

    // A listen-only tap at the login session's level, inserted ahead of the
    // other taps, for the event types in `eventMask`. Created enabled. Absent
    // when the system refuses it (no permission to observe input).
    virtual std::shared_ptr<EventTap> createListenOnlyEventTap(std::uint64_t eventMask, EventTapCallback callback) = 0;
    // An active filter tap at the login session's level, inserted ahead of
    // the other taps, for the event types in `eventMask`: the callback
    // decides whether each event passes on or is swallowed. Created enabled;
    // absent when the system refuses it.
    virtual std::shared_ptr<EventTap> createFilterEventTap(std::uint64_t eventMask, EventFilterTapCallback callback) = 0;
    // Posts one synthetic keyboard event; false when it could not be made.
    virtual bool postKeyboardEvent(const SyntheticKeyboardEvent& event) = 0;

    // Events of the mask's types sent to other applications; absent when the
    // monitor could not be installed.
    virtual std::optional<EventMonitorToken> addGlobalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) = 0;
    // Events of the mask's types sent to this application.
    virtual std::optional<EventMonitorToken> addLocalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) = 0;
    // No handler of a removed monitor runs afterwards, even for an event
    // already on its way. Unknown tokens are ignored.
    virtual void removeMonitor(EventMonitorToken token) = 0;

    // The modifier flags held now in the combined session state.
    virtual std::uint64_t modifierFlags() = 0;
    // Seconds since the last input event of any type in the combined session.
    virtual double secondsSinceLastInputEvent() = 0;
    // The login session's dictionary (see session_key); absent when the
    // window server has none. Its shape is not guaranteed.
    virtual std::optional<PlistValue> copySessionDictionary() = 0;
    // Whether some application has secure event input turned on; key events
    // then reach no tap and no global monitor.
    virtual bool isSecureEventInputEnabled() = 0;
    // Calls `passed` once every listen-only tap has seen each input event
    // made before this call (a tap may read the server's events late), on
    // the thread of the last tap.
    virtual void afterInputSeen(std::function<void()> passed) = 0;
};

}  // namespace corvane
