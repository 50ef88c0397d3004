/*
 * Runs a key-down tap on a serial queue of its own and turns its events into samples for the
 * context's callbacks. start queues run and waits on a semaphore; run creates the tap, records it
 * in the locked state and stays in the run loop until stop ends it. Callers and the tap's thread
 * share the run loop, tap and context through that state, whose stopping flag is set once and not
 * cleared again.
 */
#include "CorvaneCore/events/DesktopShortcutEventTapDriver.hpp"

#include <string>

namespace corvane {

namespace {

constexpr std::string_view kMode = "listen-only-dedicated-thread";

}  // namespace

std::shared_ptr<DesktopShortcutEventTapDriver> DesktopShortcutEventTapDriver::make(Services services) {
    // The private constructor is out of reach for std::make_shared, and a shared_ptr must own the
    // driver before weak_from_this can work.
    return std::shared_ptr<DesktopShortcutEventTapDriver>(new DesktopShortcutEventTapDriver(services));
}

DesktopShortcutEventTapDriver::DesktopShortcutEventTapDriver(Services services)
    : services_(services), queue_(services.runtime.makeSerialQueue(std::string(kQueueLabel), QualityOfService::userInteractive)) {}

bool DesktopShortcutEventTapDriver::start(std::shared_ptr<DesktopShortcutEventTapContext> context) {
    // The block shares ownership of the semaphore, because start may time out and return before
    // the block signals it.
    auto ready = services_.runtime.makeSemaphore(0);
    queue_->async([weak = weak_from_this(), context = std::move(context), ready] {
        // The locked pointer is held for as long as run lasts, so the driver stays alive until its
        // run loop ends, even without other owners.
        if (auto driver = weak.lock()) driver->run(context, ready);
    });
    if (!ready->wait(kStartTimeout)) {
        // The block may still be queued or halfway through run at this point. stop sets the flag
        // that makes run undo the tap instead of recording it.
        stop();
        return false;
    }
    // A signal alone does not mean success, since run also signals when it fails; the recorded tap
    // decides.
    return state_.withLock([](const State& state) { return state.tap != nullptr && !state.stopping; });
}

void DesktopShortcutEventTapDriver::run(const std::shared_ptr<DesktopShortcutEventTapContext>& context, const std::shared_ptr<Semaphore>& ready) {
    // The tap refers to its context without keeping it alive; the state does
    // that while the tap runs.
    auto tap = services_.input.createListenOnlyEventTap(
        eventMaskBit(InputEventType::keyDown),
        [weak = weak_from_this(), weakContext = std::weak_ptr<DesktopShortcutEventTapContext>(context)](InputEventType type, const InputEvent& event) {
            if (auto driver = weak.lock()) driver->handleEvent(weakContext, type, event);
        });
    // Each way out of run signals the semaphore; otherwise start would sit out its whole timeout
    // just to report the failure.
    if (tap == nullptr) {
        ready->signal();
        services_.log.trace("workspace.desktop-shortcut-event-tap.unavailable", {}, {{"mode", std::string(kMode)}});
        return;
    }
    auto runLoop = services_.runtime.makeRunLoop(std::string(kQueueLabel));
    if (!tap->addToRunLoop(runLoop)) {
        tap->invalidate();
        ready->signal();
        return;
    }
    // Testing the flag and storing the tap form one locked step: a stop before it is noticed here,
    // and a stop after it finds the tap and run loop to end.
    const bool recorded = state_.withLock([&](State& state) {
        if (state.stopping) return false;
        state.runLoop = runLoop;
        state.tap = tap;
        state.context = context;
        return true;
    });
    if (!recorded) {
        // Stopped while the tap was being made (a start that timed out).
        tap->removeFromRunLoop();
        tap->invalidate();
        ready->signal();
        return;
    }
    tap->setEnabled(true);
    // Signalled only once the tap is recorded, because start reads the state as soon as it wakes.
    ready->signal();
    services_.log.trace("workspace.desktop-shortcut-event-tap.started", {}, {{"mode", std::string(kMode)}});

    // Returns only after stop().
    runLoop->run();

    tap->removeFromRunLoop();
    tap->invalidate();
    // Released after the lock is left.
    State released = state_.withLock([](State& state) {
        // Swapping empties the shared state, so a later stop or reenable finds a null tap and
        // leaves the invalidated one alone.
        State ended;
        std::swap(ended.runLoop, state.runLoop);
        std::swap(ended.tap, state.tap);
        std::swap(ended.context, state.context);
        return ended;
    });
}

void DesktopShortcutEventTapDriver::stop() {
    // The flag is set even when no tap exists yet, for run to find later. The pointers are copied
    // so that the calls below happen outside the lock.
    auto [runLoop, tap] = state_.withLock([](State& state) {
        state.stopping = true;
        return std::make_pair(state.runLoop, state.tap);
    });
    if (tap != nullptr) tap->setEnabled(false);
    if (runLoop != nullptr) {
        runLoop->stop();
        runLoop->wake();
    }
}

void DesktopShortcutEventTapDriver::reenable(const std::string& reason) {
    auto [tap, stopping] = state_.withLock([](const State& state) { return std::make_pair(state.tap, state.stopping); });
    if (tap == nullptr || stopping) return;
    tap->setEnabled(true);
    // Read back from the tap, so the trace tells whether enabling took effect.
    const bool enabled = tap->isEnabled();
    services_.log.trace("workspace.desktop-shortcut-event-tap.reenabled", {},
                        {{"mode", std::string(kMode)}, {"reason", reason}, {"enabled", enabled ? "true" : "false"}});
}

void DesktopShortcutEventTapDriver::handleEvent(const std::weak_ptr<DesktopShortcutEventTapContext>& weakContext, InputEventType type,
                                                const InputEvent& event) const {
    // The lock keeps the context alive while its callbacks run; null means it was already
    // released, and the event is dropped.
    const auto context = weakContext.lock();
    if (context == nullptr) return;

    // These notices come through the same callback as key events, so they are handled before the
    // filter on the event type.
    if (type == InputEventType::tapDisabledByTimeout || type == InputEventType::tapDisabledByUserInput) {
        const std::string reason = type == InputEventType::tapDisabledByTimeout ? "timeout" : "user-input";
        TraceDetails details = services_.secureInput.snapshot().traceDetails();
        details["reason"] = reason;
        services_.log.trace("workspace.desktop-shortcut-event-tap.disabled", {}, details);
        if (context->onDisabled) context->onDisabled(reason);
        return;
    }
    if (type != InputEventType::keyDown) return;
    // The code is narrowed to 16 bits below: without this test 65536 would become 0 and pass for a
    // different key.
    if (event.keyCode < 0 || event.keyCode > 65535) return;

    const double callbackUptime = services_.runtime.uptime();
    // One clock reading fills both times, so an event without a kernel time stamp gets equal
    // values. The mask reduces Command with Caps Lock, 0x110000, to 0x100000.
    DesktopShortcutCGKeyDownSample sample{
        .keyCode = static_cast<std::uint16_t>(event.keyCode),
        .modifierFlagsRawValue = event.modifierFlags & kDesktopShortcutModifierMask,
        .timestamp = event.hasKernelTimestamp() ? event.timestamp : callbackUptime,
        .callbackReceivedAtUptime = callbackUptime,
        .eventTimestampIsKernelDerived = event.hasKernelTimestamp(),
        .isARepeat = event.isRepeat,
        .permitsRawShortcutIntent = false,
        .preEventSnapshot = std::nullopt,
    };
    // Both questions are answered before onKeyDown, which therefore gets a finished sample. A
    // missing callback means no permission or no snapshot.
    sample.permitsRawShortcutIntent = context->rawKeyDownIsEnabled ? context->rawKeyDownIsEnabled() : false;
    if (context->preEventSnapshot) sample.preEventSnapshot = context->preEventSnapshot();
    if (context->onKeyDown) context->onKeyDown(sample);
}

}  // namespace corvane
