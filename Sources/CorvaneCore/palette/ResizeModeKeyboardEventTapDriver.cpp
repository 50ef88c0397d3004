#include "CorvaneCore/palette/ResizeModeKeyboardEventTapDriver.hpp"

#include <string>

namespace corvane {

namespace {

constexpr std::uint64_t kIntentModifierMask =
    modifier_flag::kShift | modifier_flag::kControl | modifier_flag::kOption | modifier_flag::kCommand | modifier_flag::kFunction;

bool isDisabledNotice(InputEventType type) {
    return type == InputEventType::tapDisabledByTimeout || type == InputEventType::tapDisabledByUserInput;
}

}  // namespace

std::shared_ptr<ResizeModeKeyboardEventTapDriver> ResizeModeKeyboardEventTapDriver::make(Services services, IntentHandler onIntent,
                                                                                         UnavailableHandler onUnavailable) {
    return std::shared_ptr<ResizeModeKeyboardEventTapDriver>(
        new ResizeModeKeyboardEventTapDriver(std::move(services), std::move(onIntent), std::move(onUnavailable)));
}

ResizeModeKeyboardEventTapDriver::ResizeModeKeyboardEventTapDriver(Services services, IntentHandler onIntent, UnavailableHandler onUnavailable)
    : services_(std::move(services)), onIntent_(std::move(onIntent)), onUnavailable_(std::move(onUnavailable)) {}

ResizeModeKeyboardEventTapDriver::~ResizeModeKeyboardEventTapDriver() = default;

void ResizeModeKeyboardEventTapDriver::prepare() {
    if (thread_) return;
    // The thread holds the driver: it lives as long as the tap does.
    thread_ = services_.runtime.startThread(std::string(kThreadName), QualityOfService::userInteractive,
                                            [self = shared_from_this()] { self->run(); });
}

void ResizeModeKeyboardEventTapDriver::run() {
    auto runLoop = services_.runtime.makeRunLoop(std::string(kThreadName));
    std::shared_ptr<EventTap> tap;
    if (services_.input) {
        tap = services_.input->createFilterEventTap(eventMaskBit(InputEventType::keyDown),
                                                    [weak = weak_from_this()](InputEventType type, const InputEvent& event) {
                                                        const auto driver = weak.lock();
                                                        return driver ? driver->handle(type, event) : EventFilterDecision::pass;
                                                    });
    }
    if (!tap || !tap->addToRunLoop(runLoop)) {
        if (tap) tap->invalidate();
        const bool wanted = state_.withLock([](State& state) {
            state.availability = Availability::unavailable;
            return state.wantsEnabled;
        });
        if (services_.traceUnavailable) services_.traceUnavailable();
        if (wanted && onUnavailable_) onUnavailable_();
        return;
    }

    const auto [wanted, stopping] = state_.withLock([&](State& state) {
        state.tap = tap;
        state.runLoop = runLoop;
        state.availability = Availability::ready;
        return std::make_pair(state.wantsEnabled, state.stopping);
    });
    tap->setEnabled(wanted);
    if (!stopping) runLoop->run();

    tap->setEnabled(false);
    tap->removeFromRunLoop();
    tap->invalidate();
    // Released after the lock is left.
    const auto released = state_.withLock([](State& state) { return std::make_pair(std::move(state.tap), std::move(state.runLoop)); });
}

void ResizeModeKeyboardEventTapDriver::stop() {
    const auto runLoop = state_.withLock([](State& state) {
        state.stopping = true;
        return state.runLoop;
    });
    if (runLoop) {
        runLoop->stop();
        runLoop->wake();
    }
    // Not waited for: the thread releases the tap on its own, and waiting
    // here would let other work run while the owner is being torn down.
    thread_.reset();
}

ResizeModeKeyboardEventTapDriver::Availability ResizeModeKeyboardEventTapDriver::availability() const {
    return state_.withLock([](const State& state) { return state.availability; });
}

void ResizeModeKeyboardEventTapDriver::setWanted(bool wanted) {
    const auto tap = state_.withLock([&](State& state) {
        state.wantsEnabled = wanted;
        return state.tap;
    });
    if (tap) tap->setEnabled(wanted);
}

EventFilterDecision ResizeModeKeyboardEventTapDriver::handle(InputEventType type, const InputEvent& event) {
    if (isDisabledNotice(type)) {
        const auto [tap, wanted] = state_.withLock([](const State& state) { return std::make_pair(state.tap, state.wantsEnabled); });
        if (wanted && tap) tap->setEnabled(true);
        return EventFilterDecision::pass;
    }
    if (type != InputEventType::keyDown) return EventFilterDecision::pass;
    if (!state_.withLock([](const State& state) { return state.wantsEnabled; })) return EventFilterDecision::pass;
    if (event.keyCode < 0 || event.keyCode > 65535) return EventFilterDecision::pass;

    std::optional<std::string> characters;
    if (!event.charactersIgnoringModifiers.empty()) characters = event.charactersIgnoringModifiers;
    const auto intent =
        CommandPaletteResizeKeyIntent::resolve(static_cast<std::uint16_t>(event.keyCode), characters, event.modifierFlags & kIntentModifierMask);
    if (!intent) return EventFilterDecision::pass;
    if (onIntent_) onIntent_(*intent);
    return EventFilterDecision::swallow;
}

}  // namespace corvane
