#pragma once

// Simulated keyboard and pointer input. Tests press keys, click and scroll;
// each event reaches every tap whose mask has its type (on the tap's run
// loop) and the monitors of its destination (on the main queue): global
// monitors see events sent to other applications, local monitors events sent
// to this application. While secure event input is on, key-downs and key-ups
// reach no tap and no global monitor. An enabled filter tap sees an event of
// its mask first, on its run loop; an event it swallows goes no further (no
// other tap, no monitor, no application), one it passes is delivered as
// usual afterwards.
//
// Knobs: taps refused (all, or filter taps only), run-loop sources that
// cannot be made, monitors that cannot be installed, taps disabled by the
// system, the session dictionary, keyboard events that cannot be posted.
//
// Posted keyboard events are recorded in order and handed to the posting
// handler (the world's own Desktop shortcuts), after the lock is released.

#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// Where an injected event goes: another application (the default), or a
// window of this application (0 for none in particular).
struct InputDestination {
    bool isThisApplication = false;
    WindowNumber window = 0;

    static InputDestination otherApplication() { return {}; }
    static InputDestination thisApplication(WindowNumber window = 0) { return {true, window}; }
};

struct KeyEventOptions {
    bool isRepeat = false;
    // The event carries no kernel time stamp.
    bool withoutTimestamp = false;
    InputDestination destination;
};

class SimInput final : public InputServices {
public:
    explicit SimInput(Runtime& runtime);

    std::shared_ptr<EventTap> createListenOnlyEventTap(std::uint64_t eventMask, EventTapCallback callback) override;
    std::shared_ptr<EventTap> createFilterEventTap(std::uint64_t eventMask, EventFilterTapCallback callback) override;
    bool postKeyboardEvent(const SyntheticKeyboardEvent& event) override;
    std::optional<EventMonitorToken> addGlobalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) override;
    std::optional<EventMonitorToken> addLocalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) override;
    void removeMonitor(EventMonitorToken token) override;
    std::uint64_t modifierFlags() override;
    double secondsSinceLastInputEvent() override;
    std::optional<PlistValue> copySessionDictionary() override;
    bool isSecureEventInputEnabled() override;
    void afterInputSeen(std::function<void()> passed) override { afterTapDeliveries(std::move(passed)); }

    // Injection. Events made by the helpers carry the current uptime as
    // their time stamp unless told otherwise; post() sends an event as given.
    void post(InputEvent event, InputDestination destination = {});
    void keyDown(std::int64_t keyCode, std::uint64_t modifierFlags, KeyEventOptions options = {});
    void keyUp(std::int64_t keyCode, std::uint64_t modifierFlags, KeyEventOptions options = {});
    // A key-down followed by its key-up.
    void pressKey(std::int64_t keyCode, std::uint64_t modifierFlags, KeyEventOptions options = {});
    // A modifier key went down or up (key code 59 is the left Control key);
    // `modifierFlags` are the flags held afterwards.
    void changeModifierFlags(std::int64_t keyCode, std::uint64_t modifierFlags, InputDestination destination = {});
    // Button 0 left, 1 right, 2 and above other: a down then an up at `location`.
    void click(Point location, std::int64_t buttonNumber = 0, InputDestination destination = {});
    void mouseDown(Point location, std::int64_t buttonNumber = 0, InputDestination destination = {});
    void mouseUp(Point location, std::int64_t buttonNumber = 0, InputDestination destination = {});
    void moveMouse(Point location, InputDestination destination = {});
    void scroll(Point location, InputDestination destination = {});

    // Calls `done` once every tap's run loop has run what it was handed
    // before (each tap has seen the events posted before this call), on the
    // thread of the last one; a run loop that stopped and let its work go
    // counts as having run it. At once when no tap is on a run loop.
    void afterTapDeliveries(std::function<void()> done);

    // Called with the location of every injected pointer event, so the
    // simulated pointer follows clicks and moves.
    void setPointerMovedHandler(std::function<void(Point)> handler);

    // Session state.
    void setModifierFlags(std::uint64_t flags);
    // Turns secure event input on or off and names its holder in the
    // session dictionary (under the current key).
    void setSecureEventInput(bool enabled, std::optional<ProcessID> holder = std::nullopt);
    // Replaces the whole session dictionary, malformed shapes included.
    void setSessionDictionary(std::optional<PlistValue> dictionary);

    // Behaviour of the system.
    void setEventTapsRefused(bool refused);
    // Only active filter taps are refused (no permission to change input).
    void setFilterEventTapsRefused(bool refused);
    void setRunLoopSourceCreationFails(bool fails);
    void setMonitorInstallationFails(bool fails);
    // The system switches every enabled tap off and tells it why
    // (tapDisabledByTimeout or tapDisabledByUserInput).
    void disableEventTaps(InputEventType reason);

    // Synthetic keyboard events: each one posted, in order (refused ones are
    // not recorded), and what the system does with them.
    std::vector<SyntheticKeyboardEvent> postedKeyboardEvents() const;
    void setPostedKeyboardEventHandler(std::function<void(const SyntheticKeyboardEvent&)> handler);
    void setKeyboardEventPostingFails(bool fails);

    // Taps not yet invalidated, and installed monitors.
    std::size_t eventTapCount() const;
    std::size_t monitorCount() const;
    // The latest key-downs (at most kDeliveredKeyDownLimit) that reached
    // another application, oldest first: a swallowed key is never among them.
    static constexpr std::size_t kDeliveredKeyDownLimit = 64;
    std::vector<InputEvent> keyDownsDeliveredToApplications() const;

private:
    struct TapRecord {
        std::uint64_t id = 0;
        std::uint64_t eventMask = 0;
        std::shared_ptr<const EventTapCallback> callback;
        // Set for an active filter tap (instead of `callback`).
        std::shared_ptr<const EventFilterTapCallback> filter;
        std::shared_ptr<RunLoop> runLoop;
        bool isEnabled = true;
    };
    struct MonitorRecord {
        EventMonitorToken token;
        bool isGlobal = false;
        std::uint64_t eventMask = 0;
        std::shared_ptr<const EventMonitorHandler> handler;
    };
    struct State {
        std::uint64_t nextTapID = 1;
        std::uint64_t nextMonitorToken = 1;
        std::vector<TapRecord> taps;
        std::vector<MonitorRecord> monitors;
        std::uint64_t modifierFlags = 0;
        std::optional<double> lastInputUptime;
        std::optional<PlistValue> sessionDictionary = PlistValue(PlistMap{});
        bool secureEventInput = false;
        bool tapsRefused = false;
        bool filterTapsRefused = false;
        std::vector<InputEvent> deliveredKeyDowns;
        bool runLoopSourceCreationFails = false;
        bool monitorInstallationFails = false;
        std::function<void(Point)> pointerMoved;
        std::vector<SyntheticKeyboardEvent> postedKeyboardEvents;
        std::function<void(const SyntheticKeyboardEvent&)> postedKeyboardEventHandler;
        bool keyboardEventPostingFails = false;
    };
    using SharedState = std::shared_ptr<StateLocked<State>>;
    class Tap;

    std::optional<EventMonitorToken> addMonitor(bool isGlobal, std::uint64_t eventMask, EventMonitorHandler handler);
    InputEvent stamped(InputEvent event, bool withoutTimestamp) const;
    void postPointer(InputEventType type, Point location, std::int64_t buttonNumber, InputDestination destination);
    static void deliverToTap(const SharedState& state, std::uint64_t tapID, InputEventType type, const InputEvent& event);
    struct FilterStop {
        std::uint64_t id = 0;
        std::shared_ptr<RunLoop> runLoop;
    };
    // Hands the event to the first filter tap on its run loop and goes on
    // with the others; delivers it when every one passed it.
    static void filterThenDeliver(SharedState state, std::shared_ptr<DispatchQueue> mainQueue, double now, InputEvent event,
                                  InputDestination destination, std::vector<FilterStop> filters);
    static void deliver(const SharedState& state, const std::shared_ptr<DispatchQueue>& mainQueue, double now, const InputEvent& event,
                        InputDestination destination);

    Runtime& runtime_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    SharedState state_;
};

}  // namespace corvane
