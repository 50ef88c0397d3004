#pragma once

// The keyboard tap of resize mode: an active filter on the login session's
// key-downs, on a thread of its own ("corvane.resize-mode-event-tap") for the
// life of the process. While resize mode wants keys it swallows exactly the
// keys of the resize key table and hands their intents on; every other key,
// and every key while the mode does not want them, passes untouched. The tap
// is enabled exactly while it is wanted, and enabled again at once when the
// system switches it off meanwhile.
//
// The tap thread only reads the state under its lock and calls the two
// handlers, which must hop elsewhere themselves. Key text is never logged.

#include <functional>
#include <memory>
#include <string_view>

#include "CorvaneCore/palette/CommandPaletteResizeKeyIntent.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ResizeModeKeyboardEventTapDriver : public std::enable_shared_from_this<ResizeModeKeyboardEventTapDriver> {
public:
    static constexpr std::string_view kThreadName = "corvane.resize-mode-event-tap";
    static constexpr std::string_view kUnavailableTraceEvent = "resize-mode.event-tap.unavailable";

    // `pending` until the tap thread has tried to make the tap; then `ready`
    // or, for the rest of the process, `unavailable`.
    enum class Availability { pending, ready, unavailable };

    struct Services {
        Runtime& runtime;
        std::shared_ptr<InputServices> input;
        // Records the trace event `kUnavailableTraceEvent`; absent: nothing.
        std::function<void()> traceUnavailable{};
    };
    // On the tap thread, for each swallowed key.
    using IntentHandler = std::function<void(const CommandPaletteResizeKeyIntent& intent)>;
    // On the tap thread, when the tap could not be made while it was wanted.
    using UnavailableHandler = std::function<void()>;

    static std::shared_ptr<ResizeModeKeyboardEventTapDriver> make(Services services, IntentHandler onIntent, UnavailableHandler onUnavailable);
    ~ResizeModeKeyboardEventTapDriver();

    // Starts the tap thread; once.
    void prepare();
    // Ends the tap thread (the process is going away); it releases the tap
    // when it next runs.
    void stop();

    Availability availability() const;
    // Wanted: the tap is enabled now when it exists, else when it is made.
    void setWanted(bool wanted);

    // The tap's decision for one event (tap thread).
    EventFilterDecision handle(InputEventType type, const InputEvent& event);

private:
    struct State {
        std::shared_ptr<EventTap> tap;
        std::shared_ptr<RunLoop> runLoop;
        Availability availability = Availability::pending;
        bool wantsEnabled = false;
        bool stopping = false;
    };

    ResizeModeKeyboardEventTapDriver(Services services, IntentHandler onIntent, UnavailableHandler onUnavailable);
    void run();

    Services services_;
    IntentHandler onIntent_;
    UnavailableHandler onUnavailable_;
    std::shared_ptr<Thread> thread_;
    StateLocked<State> state_{{}, "resize-mode-event-tap"};
};

}  // namespace corvane
