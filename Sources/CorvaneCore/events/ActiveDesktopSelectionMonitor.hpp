#pragma once

// Learns which native Desktop the user selected by sampling it whenever the
// user's input may have changed it: after a key event with Control held,
// after the release of a Control key, and after every mouse-button release.
// A changed selection is published with the kind of input that caused it. A
// selection learnt elsewhere (an application activation, an active-Space
// change) is adopted through `synchronizeSelection`, and published as
// keyboard-caused only when a recent keyboard signal explains it.
//
// It also forwards every key-down and pointer event it sees to other
// components: raw key-downs for the user's Desktop shortcuts (each offered
// once, though key-downs arrive both from the listen-only tap and from the
// event monitors), keyboard and pointer input, and synchronous preflight
// calls for Return key-downs and mouse presses.
//
// Used on the main thread only, except the tap's key-down handler, which
// runs on the tap's thread, touches no monitor state and hops to the main
// thread. With input tracing on, every input line goes to the system log
// only, never to the recent-trace buffer that trace dumps and the
// diagnostics export read, and a key press is traced with its key code only
// while Control, Option or Command is held: anything else is typed text.

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/events/ConfiguredDesktopShortcutSnapshot.hpp"
#include "CorvaneCore/events/DesktopShortcutEventTap.hpp"
#include "CorvaneCore/events/RawDesktopShortcutKeyEvent.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/UserInputRevision.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class ActiveDesktopSelectionMonitor : public std::enable_shared_from_this<ActiveDesktopSelectionMonitor> {
public:
    enum class InputSource { keyboardShortcut, pointingDevice };

    // Where a selection handed to `synchronizeSelection` was learnt.
    struct SynchronizationSource {
        bool isApplicationActivation = false;
        // For an application activation: whether Control was held then.
        bool controlHeld = false;

        static SynchronizationSource applicationActivation(bool controlHeld) { return {true, controlHeld}; }
        static SynchronizationSource activeSpaceChange() { return {false, false}; }
    };

    static constexpr std::uint64_t kControlFlag = 0x40000;
    static constexpr std::uint16_t kLeftControlKeyCode = 59;
    static constexpr std::uint16_t kRightControlKeyCode = 62;
    static constexpr std::uint16_t kReturnKeyCode = 36;
    static constexpr std::uint16_t kKeypadEnterKeyCode = 76;
    static constexpr double kPairingWindow = 0.15;
    static constexpr double kFollowUpSampleDelay = 0.08;

    struct Services {
        Runtime& runtime;
        InputServices& input;
        // The pointer position of an event that carries no location.
        WindowServer& windowServer;
        const AppLog& log;
        UserInputRevision& userInputRevision;
        // Whether this application's window with that number is the stack
        // bar's interaction panel; its own clicks are not Desktop input.
        std::function<bool(WindowNumber)> isStackHUDInteractionWindow;
    };

    struct Parameters {
        std::optional<ActiveDesktopSelection> initialSelection;
        std::function<std::optional<ActiveDesktopSelection>()> selectionProvider;
        // How long a keyboard signal stays recent; the shell passes 0.75.
        double recentKeyboardSignalLifetime = 0.75;
        // Empty: the runtime's uptime.
        std::function<double()> uptime{};
        // The shell passes whether "CORVANE_TRACE_DESKTOP_INPUT" is "1".
        bool traceAllInputEvents = false;
        // Answers whether the key-down matched a configured Desktop shortcut.
        std::function<bool(const RawDesktopShortcutKeyEvent&)> onRawKeyDown;
        std::function<void(const ActiveDesktopPointingInput&)> onPointingInput;
        std::function<void(const ActiveDesktopKeyboardInput&)> onKeyboardInput;
        // Called synchronously on the tap's thread.
        std::function<void(const ActiveDesktopKeyboardInput&)> onKeyboardPreflight;
        // Called synchronously inside the event-monitor handler.
        std::function<void(const ActiveDesktopPointingInput&)> onPointingPreflight;
        // Called on the tap's thread too.
        std::function<bool()> rawKeyDownIsEnabled;
        std::function<std::optional<ConfiguredDesktopShortcutSnapshot>()> preEventSnapshotProvider;
        std::function<std::shared_ptr<DesktopShortcutEventTapControlling>()> makeKeyboardEventTap;
        std::function<void(const std::optional<ActiveDesktopSelection>& previous, const ActiveDesktopSelection& current, InputSource source)> onChange;
    };

    static std::shared_ptr<ActiveDesktopSelectionMonitor> make(Services services, Parameters parameters);

    // Installs the two event monitors and starts the tap; nothing when running.
    void start();
    // Stops the tap and removes the monitors.
    void stop();
    // When running: stop, forget the keyboard signal, the recent raw
    // key-down and the suppression, and start again.
    void restart();
    // Adopts a selection sampled by the caller.
    void synchronizeSelection(const std::optional<ActiveDesktopSelection>& selection, SynchronizationSource source);

    bool isRunning() const { return isRunning_; }
    const std::optional<ActiveDesktopSelection>& lastSelection() const { return lastSelection_; }

    // The trace text of an event type: its name, or its decimal number.
    static std::string eventTypeName(std::uint32_t type);

private:
    enum class RawKeyDownDeliverySource { nsEvent, cgEventTap };

    struct RecentRawKeyDown {
        std::uint16_t keyCode = 0;
        std::uint64_t modifiers = 0;
        double receivedAtUptime = 0;
        RawKeyDownDeliverySource source = RawKeyDownDeliverySource::nsEvent;
        bool matchedConfiguredShortcut = false;
    };

    // What an event-monitor handler hands to the main thread.
    struct EventSample {
        std::uint32_t type = 0;
        std::uint16_t keyCode = 0;
        std::uint64_t modifierFlagsRawValue = 0;
        std::int64_t buttonNumber = 0;
        std::optional<Point> location;
        double timestamp = 0;
        double callbackReceivedAtUptime = 0;
        bool eventTimestampIsKernelDerived = false;
        ActiveDesktopKeyboardDeliverySource deliverySource = ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor;
        bool isARepeat = false;
        bool permitsRawShortcutIntent = false;
    };

    // The outcome of offering one key-down as a raw key-down.
    enum class RawKeyDownOutcome { consumedByShortcut, crossSourceDuplicate, offered };

    ActiveDesktopSelectionMonitor(Services services, Parameters parameters);
    double uptime() const;

    void handleMonitorEvent(const InputEvent& event, ActiveDesktopKeyboardDeliverySource deliverySource);
    void process(const EventSample& sample);
    void processKeyDown(const EventSample& sample, bool control);
    void processPointing(const EventSample& sample);
    void startKeyboardEventTap();
    static void handleTapKeyDown(const std::weak_ptr<ActiveDesktopSelectionMonitor>& monitor,
                                 const std::function<void(const ActiveDesktopKeyboardInput&)>& onKeyboardPreflight,
                                 const std::shared_ptr<DispatchQueue>& mainQueue, const DesktopShortcutCGKeyDownSample& sample);
    void processCGKeyDown(const DesktopShortcutCGKeyDownSample& sample);
    RawKeyDownOutcome offerRawKeyDown(std::uint16_t keyCode, std::uint64_t modifierFlags, double timestamp, bool isARepeat, bool permitsRawShortcutIntent,
                                      const std::optional<ConfiguredDesktopShortcutSnapshot>& preEventSnapshot, RawKeyDownDeliverySource source);
    void recordKeyboardSignal(std::uint32_t eventType, std::uint16_t keyCode, std::uint64_t modifierFlags);
    void observeNow(InputSource source);
    void traceSample(const std::optional<ActiveDesktopSelection>& previous, const std::optional<ActiveDesktopSelection>& current,
                     std::optional<InputSource> source, bool published) const;
    void traceRawEventIfNeeded(const InputEvent& event) const;
    // Input lines written only because input tracing is on: the system log
    // only, never the recent-trace buffer.
    void traceInput(std::string_view event, const TraceDetails& details) const;

    Services services_;
    Parameters parameters_;
    std::shared_ptr<DispatchQueue> mainQueue_;

    std::optional<ActiveDesktopSelection> lastSelection_;
    std::optional<double> lastKeyboardSignalUptime_;
    std::optional<EventMonitorToken> globalInputMonitor_;
    std::optional<EventMonitorToken> localInputMonitor_;
    std::shared_ptr<DesktopShortcutEventTapControlling> keyboardEventTapDriver_;
    bool isRunning_ = false;
    std::uint64_t nextEventSequence_ = 0;
    std::optional<RecentRawKeyDown> recentRawKeyDown_;
    bool suppressConfiguredControlRelease_ = false;
};

}  // namespace corvane
