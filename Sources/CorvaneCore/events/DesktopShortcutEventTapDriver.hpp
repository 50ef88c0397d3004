#pragma once

// The listen-only keyboard tap of the Desktop selection monitor. It runs its
// run loop on the serial queue "corvane.desktop-input-event-tap", turns each
// key-down into a sample for the context's callback on that thread, and never
// alters or swallows an event. When the system disables the tap (a callback
// too slow, or user input) it says so and the monitor re-enables it at once.
//
// `start` waits at most 1.0 s for the tap thread to come up; a block that
// runs later finds the driver stopping and releases the tap at once. After
// `stop` a driver cannot be started again; a new one is made instead.

#include "CorvaneCore/events/DesktopShortcutEventTap.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <memory>
#include <string_view>

namespace corvane {

class DesktopShortcutEventTapDriver final : public DesktopShortcutEventTapControlling,
                                            public std::enable_shared_from_this<DesktopShortcutEventTapDriver> {
public:
    static constexpr std::string_view kQueueLabel = "corvane.desktop-input-event-tap";
    static constexpr double kStartTimeout = 1.0;

    struct Services {
        Runtime& runtime;
        InputServices& input;
        const AppLog& log;
        SecureInputDiagnostics& secureInput;
    };

    static std::shared_ptr<DesktopShortcutEventTapDriver> make(Services services);

    bool start(std::shared_ptr<DesktopShortcutEventTapContext> context) override;
    void stop() override;
    void reenable(const std::string& reason) override;

private:
    struct State {
        std::shared_ptr<RunLoop> runLoop;
        std::shared_ptr<EventTap> tap;
        // Keeps the context alive while the tap runs.
        std::shared_ptr<DesktopShortcutEventTapContext> context;
        bool stopping = false;
    };

    explicit DesktopShortcutEventTapDriver(Services services);

    void run(const std::shared_ptr<DesktopShortcutEventTapContext>& context, const std::shared_ptr<Semaphore>& ready);
    void handleEvent(const std::weak_ptr<DesktopShortcutEventTapContext>& context, InputEventType type, const InputEvent& event) const;

    Services services_;
    std::shared_ptr<DispatchQueue> queue_;
    StateLocked<State> state_{{}, "desktop-shortcut-event-tap"};
};

}  // namespace corvane
