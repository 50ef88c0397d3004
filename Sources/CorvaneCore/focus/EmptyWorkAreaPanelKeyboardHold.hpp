#pragma once

// Tells a window manager's focus fallback away from the user's choice while
// the empty-WorkArea panel holds the keyboard. When the focused window goes
// away under the panel, or the focus drops to nobody, some window managers
// (openbox) hand the keyboard to another window of the Desktop on their own:
// one the panel cannot be among once it stays off the task bar. With no key
// or button pressed since the panel took the keyboard, no focus committed
// since and the logical focus still on the panel's WorkArea, the user chose
// nothing: the panel keeps the keyboard and the program does not follow.
// An activation another program asked for meanwhile is that program's
// choice, and is followed. The press that made the panel take the keyboard
// (a focus key) may reach the input taps only after the panel took it: the
// count of presses is read once the taps have seen every press made before,
// and until then no press is taken as a choice.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class EmptyWorkAreaPanelKeyboardHold : public std::enable_shared_from_this<EmptyWorkAreaPanelKeyboardHold> {
public:
    struct Sources {
        // Advances with every key or button the user presses; any thread.
        std::function<std::uint64_t()> userInputRevision;
        // The model's logical WorkArea focus; any thread.
        std::function<std::optional<LogicalWorkAreaFocus>()> logicalFocus;
        // Advances with every focus the model commits (a window enrolled
        // into the WorkArea takes it); any thread. Absent: not looked at.
        std::function<std::uint64_t()> modelFocusEpoch{};
        // Advances with every activation a program asked the window manager
        // for (a pager, a script); any thread. Absent: not looked at.
        std::function<std::uint64_t()> requestedActivationRevision{};
        // Calls its argument once the input taps have seen every press made
        // before the call, on any thread. Absent: the count is read at once.
        std::function<void(std::function<void()>)> afterInputSeen{};
    };
    explicit EmptyWorkAreaPanelKeyboardHold(Sources sources) : sources_(std::move(sources)) {}

    // The panel takes the keyboard for that focus.
    void take(const LogicalWorkAreaFocus& focus);
    // The panel no longer stands for that focus. A hold taken for another
    // focus stays: a Desktop visit takes one for the empty WorkArea it
    // chose before the panel is shown for it, and the panel's dismissal of
    // the focus it showed before, or that panel's loss of the keyboard to
    // the window manager's pick on arrival, must not end it.
    void release(const LogicalWorkAreaFocus& focus);
    // Any thread: the keyboard left the panel for nobody or another window
    // without the user's asking.
    bool keyboardLeftWithoutUserChoice() const;

private:
    struct Hold {
        LogicalWorkAreaFocus focus;
        // Absent until the taps have caught up with the take.
        std::optional<std::uint64_t> inputRevision;
        std::uint64_t focusEpoch = 0;
        std::uint64_t requestedActivations = 0;
        std::uint64_t generation = 0;
    };
    struct State {
        std::optional<Hold> hold;
        std::uint64_t takes = 0;
    };
    void settle(std::uint64_t generation);

    Sources sources_;
    StateLocked<State> state_{State{}, "empty-workarea-panel-keyboard-hold"};
};

}  // namespace corvane
