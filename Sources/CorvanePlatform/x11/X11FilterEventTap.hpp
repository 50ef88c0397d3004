#pragma once

// An active filter tap on a live X11 display, over the input system's key
// filter: while the tap is enabled and on a run loop, every key press and
// release goes to this client first, with the keyboard frozen. Events of the
// tap's mask are decided by its callback on its run loop; others pass at
// once. Only keys can be filtered; pointer events always pass.
//
// The keyboard never stays frozen: a callback that throws passes its event,
// and an event not decided within kDecisionDeadline passes, switches the tap
// off and tells it so (tapDisabledByTimeout), as the system does with a tap
// that keeps input waiting. Disabling, leaving the run loop or ending the
// tap passes the event it holds and gives the keyboard back.

#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11InputSystem.hpp"

#include <memory>

namespace corvane {

class X11FilterEventTap final : public EventTap, public std::enable_shared_from_this<X11FilterEventTap> {
public:
    static constexpr double kDecisionDeadline = 0.5;

    static std::shared_ptr<X11FilterEventTap> make(Runtime& runtime, std::shared_ptr<X11InputSystem> system, std::uint64_t eventMask,
                                                   EventFilterTapCallback callback);
    ~X11FilterEventTap() override;

    // With the tap enabled, false also when the keys could not be grabbed.
    bool addToRunLoop(std::shared_ptr<RunLoop> runLoop) override;
    void removeFromRunLoop() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void invalidate() override;

private:
    struct State {
        std::shared_ptr<RunLoop> runLoop;
        bool isEnabled = true;
        bool isInvalidated = false;
        bool isFiltering = false;
        // The event the keyboard waits on and its deadline.
        std::uint64_t pendingTicket = 0;
        std::shared_ptr<WorkHandle> deadline;
    };

    X11FilterEventTap(Runtime& runtime, std::shared_ptr<X11InputSystem> system, std::uint64_t eventMask, EventFilterTapCallback callback);
    // Installs or removes the key filter until it is as the state asks (the
    // state may change on another thread meanwhile); false when it is wanted
    // and could not be installed, and the tap is then disabled.
    bool reconcileFilter();
    void notifyDisabled();
    // Event thread.
    void offer(std::uint64_t ticket, const InputEvent& event);
    // Tap run loop.
    void decide(std::uint64_t ticket, const InputEvent& event);
    void decisionTimedOut(std::uint64_t ticket);
    // Clears the pending ticket; false when `ticket` was not pending.
    bool takePending(std::uint64_t ticket);

    Runtime& runtime_;
    std::shared_ptr<X11InputSystem> system_;
    std::uint64_t eventMask_;
    EventFilterTapCallback callback_;
    std::shared_ptr<DispatchQueue> deadlineQueue_;
    StateLocked<State> state_;
};

}  // namespace corvane
