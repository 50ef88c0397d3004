#include "CorvanePlatform/x11/X11FilterEventTap.hpp"

#include <string>

namespace corvane {

std::shared_ptr<X11FilterEventTap> X11FilterEventTap::make(Runtime& runtime, std::shared_ptr<X11InputSystem> system, std::uint64_t eventMask,
                                                           EventFilterTapCallback callback) {
    return std::shared_ptr<X11FilterEventTap>(new X11FilterEventTap(runtime, std::move(system), eventMask, std::move(callback)));
}

X11FilterEventTap::X11FilterEventTap(Runtime& runtime, std::shared_ptr<X11InputSystem> system, std::uint64_t eventMask,
                                     EventFilterTapCallback callback)
    : runtime_(runtime),
      system_(std::move(system)),
      eventMask_(eventMask),
      callback_(std::move(callback)),
      deadlineQueue_(runtime.makeSerialQueue("corvane.x11-input.filter-deadline", QualityOfService::userInteractive)),
      state_(State{}, "x11-filter-tap") {}

X11FilterEventTap::~X11FilterEventTap() { invalidate(); }

bool X11FilterEventTap::addToRunLoop(std::shared_ptr<RunLoop> runLoop) {
    const bool invalidated = state_.withLock([&](State& state) {
        if (!state.isInvalidated) state.runLoop = std::move(runLoop);
        return state.isInvalidated;
    });
    return !invalidated && reconcileFilter();
}

void X11FilterEventTap::removeFromRunLoop() {
    const auto released = state_.withLock([](State& state) { return std::move(state.runLoop); });
    reconcileFilter();
}

void X11FilterEventTap::setEnabled(bool enabled) {
    state_.withLock([&](State& state) { state.isEnabled = enabled; });
    reconcileFilter();
}

bool X11FilterEventTap::isEnabled() const {
    return state_.withLock([](const State& state) { return state.isEnabled && !state.isInvalidated; });
}

void X11FilterEventTap::invalidate() {
    const auto released = state_.withLock([](State& state) {
        state.isInvalidated = true;
        return std::move(state.runLoop);
    });
    reconcileFilter();
}

bool X11FilterEventTap::reconcileFilter() {
    for (;;) {
        const auto [wanted, filtering] = state_.withLock([](const State& state) {
            return std::pair{state.runLoop && state.isEnabled && !state.isInvalidated, state.isFiltering};
        });
        if (wanted == filtering) return true;
        if (!wanted) {
            system_->removeKeyFilter();
            const auto deadline = state_.withLock([](State& state) {
                state.isFiltering = false;
                state.pendingTicket = 0;
                return std::move(state.deadline);
            });
            if (deadline) deadline->cancel();
            continue;
        }
        // The filter holds the system, not the tap: a tap going away passes
        // what reaches it meanwhile.
        const bool installed = system_->installKeyFilter([weak = weak_from_this(), system = system_.get()](std::uint64_t ticket, const InputEvent& event) {
            if (const auto tap = weak.lock()) return tap->offer(ticket, event);
            system->answerKeyFilter(ticket, EventFilterDecision::pass);
        });
        if (!installed) {
            state_.withLock([](State& state) { state.isEnabled = false; });
            Logger(runtime_, "x11").error("The keyboard could not be grabbed for a filter tap; keys reach the focused window unfiltered.");
            return false;
        }
        state_.withLock([](State& state) { state.isFiltering = true; });
    }
}

void X11FilterEventTap::offer(std::uint64_t ticket, const InputEvent& event) {
    const auto runLoop = (eventMask_ & eventMaskBit(event.type)) == 0 ? nullptr : state_.withLock([&](State& state) -> std::shared_ptr<RunLoop> {
        // A tap disabled or ended while its filter is being removed no
        // longer decides. One whose filter is still being installed does:
        // the keys its grabs already catch are the user's first keys.
        if (!state.runLoop || !state.isEnabled || state.isInvalidated) return nullptr;
        state.pendingTicket = ticket;
        return state.runLoop;
    });
    if (!runLoop) {
        system_->answerKeyFilter(ticket, EventFilterDecision::pass);
        return;
    }
    const std::weak_ptr<X11FilterEventTap> weak = weak_from_this();
    auto deadline = deadlineQueue_->asyncAfter(kDecisionDeadline, [weak, ticket] {
        if (const auto tap = weak.lock()) tap->decisionTimedOut(ticket);
    });
    const auto replaced = state_.withLock([&](State& state) -> std::shared_ptr<WorkHandle> {
        if (state.pendingTicket != ticket) return deadline;
        return std::exchange(state.deadline, std::move(deadline));
    });
    if (replaced) replaced->cancel();
    runLoop->perform([weak, ticket, event] {
        if (const auto tap = weak.lock()) tap->decide(ticket, event);
    });
}

void X11FilterEventTap::decide(std::uint64_t ticket, const InputEvent& event) {
    // An event passed by its deadline, or given back with the filter, is no
    // longer this tap's to decide.
    if (state_.withLock([&](const State& state) { return state.pendingTicket != ticket; })) return;
    auto decision = EventFilterDecision::pass;
    try {
        decision = callback_(event.type, event);
    } catch (const std::exception& error) {
        Logger(runtime_, "x11").error(std::string("A filter tap could not decide on a key; it passes: ") + error.what());
    } catch (...) {
        Logger(runtime_, "x11").error("A filter tap could not decide on a key; it passes.");
    }
    if (takePending(ticket)) system_->answerKeyFilter(ticket, decision);
}

void X11FilterEventTap::decisionTimedOut(std::uint64_t ticket) {
    if (!takePending(ticket)) return;
    system_->answerKeyFilter(ticket, EventFilterDecision::pass);
    const auto runLoop = state_.withLock([](State& state) {
        state.isEnabled = false;
        return state.runLoop;
    });
    reconcileFilter();
    if (runLoop) {
        runLoop->perform([weak = weak_from_this()] {
            if (const auto tap = weak.lock()) tap->notifyDisabled();
        });
    }
}

void X11FilterEventTap::notifyDisabled() {
    if (state_.withLock([](const State& state) { return state.isInvalidated; })) return;
    InputEvent notice;
    notice.type = InputEventType::tapDisabledByTimeout;
    try {
        static_cast<void>(callback_(notice.type, notice));
    } catch (const std::exception& error) {
        Logger(runtime_, "x11").error(std::string("A filter tap could not take the notice of its disabling: ") + error.what());
    }
}

bool X11FilterEventTap::takePending(std::uint64_t ticket) {
    const auto [taken, deadline] = state_.withLock([&](State& state) -> std::pair<bool, std::shared_ptr<WorkHandle>> {
        if (state.pendingTicket != ticket || ticket == 0) return {false, nullptr};
        state.pendingTicket = 0;
        return {true, std::move(state.deadline)};
    });
    if (deadline) deadline->cancel();
    return taken;
}

}  // namespace corvane
