/*
 * Carries simulated keyboard and pointer events from the test to filter taps, listen-only taps and
 * event monitors. An event first passes the matching filter taps one after another, each on its
 * own run loop; if none swallows it, it is recorded as input and handed to listening taps on their
 * run loops and to monitors on the main queue. All shared facts sit in one locked state, which
 * queued blocks hold by shared pointer and search again by id when they run, so a receiver removed
 * in between is skipped. Callbacks are copied out under the lock and called after it is released.
 * Synthetic keyboard events take a separate path: they are recorded and given to one handler,
 * without going through the taps.
 */
#include "CorvanePlatform/sim/SimInput.hpp"

#include <algorithm>
#include <utility>

namespace corvane {
namespace {

// Gives a const or mutable pointer to match the list passed in, or null when the tap has ended. It
// points into the vector, so it must not be used after the lock is released or the list changes.
template <class Records>
auto findTap(Records& taps, std::uint64_t id) -> decltype(&taps.front()) {
    auto found = std::find_if(taps.begin(), taps.end(), [&](const auto& tap) { return tap.id == id; });
    return found == taps.end() ? nullptr : &*found;
}

// Scrolling counts as a pointer event, so a scroll at a location reaches the pointer-moved handler
// as well.
bool isPointerEvent(InputEventType type) {
    switch (type) {
        case InputEventType::leftMouseDown:
        case InputEventType::leftMouseUp:
        case InputEventType::rightMouseDown:
        case InputEventType::rightMouseUp:
        case InputEventType::mouseMoved:
        case InputEventType::leftMouseDragged:
        case InputEventType::rightMouseDragged:
        case InputEventType::scrollWheel:
        case InputEventType::otherMouseDown:
        case InputEventType::otherMouseUp:
        case InputEventType::otherMouseDragged:
            return true;
        default:
            return false;
    }
}

bool isKeyEvent(InputEventType type) { return type == InputEventType::keyDown || type == InputEventType::keyUp; }

// Calls its function when the last run loop holding it lets go of it,
// whether it ran the block that held it or dropped it unrun: a run loop
// that stopped must not keep the caller waiting for ever.
struct TapDeliveriesPassed {
    explicit TapDeliveriesPassed(std::function<void()> done) : done(std::move(done)) {}
    // Not copyable, so that the function is called once, by the last shared owner.
    TapDeliveriesPassed(const TapDeliveriesPassed&) = delete;
    TapDeliveriesPassed& operator=(const TapDeliveriesPassed&) = delete;
    ~TapDeliveriesPassed() {
        if (done) done();
    }
    std::function<void()> done;
};

}  // namespace

// A handle that holds just the tap's id; the record lives in the shared state. Each method looks
// the record up anew, so calls after invalidate find nothing and change nothing.
class SimInput::Tap final : public EventTap {
public:
    Tap(SharedState state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    // Dropping the last reference to the handle ends the tap, so the creator must keep it for as
    // long as events are wanted.
    ~Tap() override { invalidate(); }

    bool addToRunLoop(std::shared_ptr<RunLoop> runLoop) override {
        // Declared outside the locked section so that the run loop replaced is let go after the
        // lock is released.
        std::shared_ptr<RunLoop> previous;
        const bool added = state_->withLock([&](State& state) {
            auto* tap = findTap(state.taps, id_);
            // On failure the tap keeps the run loop it had before.
            if (!tap || state.runLoopSourceCreationFails) return false;
            previous = std::exchange(tap->runLoop, std::move(runLoop));
            return true;
        });
        return added;
    }

    void removeFromRunLoop() override {
        std::shared_ptr<RunLoop> removed;
        state_->withLock([&](State& state) {
            // The move leaves the record without a run loop, which stops deliveries, including
            // those already queued. The enabled flag is untouched, so the tap can be added to a
            // run loop again.
            if (auto* tap = findTap(state.taps, id_)) removed = std::move(tap->runLoop);
        });
    }

    void setEnabled(bool enabled) override {
        state_->withLock([&](State& state) {
            if (auto* tap = findTap(state.taps, id_)) tap->isEnabled = enabled;
        });
    }

    bool isEnabled() const override {
        return state_->withLock([&](const State& state) {
            const auto* tap = findTap(state.taps, id_);
            return tap && tap->isEnabled;
        });
    }

    void invalidate() override {
        // Released outside the lock: a run loop or a callback's captures may
        // do work when they go.
        std::optional<TapRecord> removed;
        state_->withLock([&](State& state) {
            auto found = std::find_if(state.taps.begin(), state.taps.end(), [&](const TapRecord& tap) { return tap.id == id_; });
            // A second call, such as the destructor's after an explicit invalidate, ends here.
            if (found == state.taps.end()) return;
            removed = std::move(*found);
            state.taps.erase(found);
        });
    }

private:
    SharedState state_;
    std::uint64_t id_;
};

SimInput::SimInput(Runtime& runtime)
    : runtime_(runtime), mainQueue_(runtime.mainQueue()), state_(std::make_shared<StateLocked<State>>(State{}, "sim.input")) {}

// The new tap has no run loop yet and receives nothing until addToRunLoop succeeds.
std::shared_ptr<EventTap> SimInput::createListenOnlyEventTap(std::uint64_t eventMask, EventTapCallback callback) {
    auto shared = std::make_shared<const EventTapCallback>(std::move(callback));
    auto id = state_->withLock([&](State& state) -> std::optional<std::uint64_t> {
        if (state.tapsRefused) return std::nullopt;
        TapRecord tap;
        tap.id = state.nextTapID++;
        tap.eventMask = eventMask;
        tap.callback = std::move(shared);
        state.taps.push_back(std::move(tap));
        // Read back from the list because the local record has been moved from.
        return state.taps.back().id;
    });
    if (!id) return nullptr;
    return std::make_shared<Tap>(state_, *id);
}

std::optional<EventMonitorToken> SimInput::addGlobalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) {
    return addMonitor(true, eventMask, std::move(handler));
}

std::optional<EventMonitorToken> SimInput::addLocalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) {
    return addMonitor(false, eventMask, std::move(handler));
}

// Global monitors see events bound for other applications, local ones those bound for this
// application; deliver compares the flag stored here with the event's destination.
std::optional<EventMonitorToken> SimInput::addMonitor(bool isGlobal, std::uint64_t eventMask, EventMonitorHandler handler) {
    auto shared = std::make_shared<const EventMonitorHandler>(std::move(handler));
    return state_->withLock([&](State& state) -> std::optional<EventMonitorToken> {
        if (state.monitorInstallationFails) return std::nullopt;
        EventMonitorToken token{state.nextMonitorToken++};
        state.monitors.push_back(MonitorRecord{token, isGlobal, eventMask, std::move(shared)});
        return token;
    });
}

void SimInput::removeMonitor(EventMonitorToken token) {
    // Outlives the locked section, so the handler's captures are destroyed without the lock held.
    std::shared_ptr<const EventMonitorHandler> released;
    state_->withLock([&](State& state) {
        auto found = std::find_if(state.monitors.begin(), state.monitors.end(), [&](const MonitorRecord& monitor) { return monitor.token == token; });
        if (found == state.monitors.end()) return;
        released = std::move(found->handler);
        state.monitors.erase(found);
    });
}

std::uint64_t SimInput::modifierFlags() {
    return state_->withLock([](const State& state) { return state.modifierFlags; });
}

double SimInput::secondsSinceLastInputEvent() {
    // Read before the lock is taken, so input from another thread may carry a later time. With now
    // at 10.0 and the last input at 10.2 the difference is -0.2, which the max below turns into 0.
    const double now = runtime_.uptime();
    const auto last = state_->withLock([](const State& state) { return state.lastInputUptime; });
    // Without any input yet, the session has been idle since it began.
    return std::max(0.0, now - last.value_or(0.0));
}

std::optional<PlistValue> SimInput::copySessionDictionary() {
    return state_->withLock([](const State& state) { return state.sessionDictionary; });
}

bool SimInput::isSecureEventInputEnabled() {
    return state_->withLock([](const State& state) { return state.secureEventInput; });
}

void SimInput::post(InputEvent event, InputDestination destination) {
    // A window number is kept just for events to this application; for other destinations it
    // becomes 0, whatever the caller set.
    event.windowNumber = destination.isThisApplication ? destination.window : 0;
    const double now = runtime_.uptime();
    std::vector<FilterStop> filters;
    state_->withLock([&](const State& state) {
        // Under secure input no filter is asked about a key event. It still goes on to deliver,
        // which hides it from taps and global monitors but not from local monitors.
        if (state.secureEventInput && isKeyEvent(event.type)) return;
        const auto bit = eventMaskBit(event.type);
        for (const auto& tap : state.taps) {
            if (tap.filter && tap.isEnabled && tap.runLoop && (tap.eventMask & bit)) filters.push_back({tap.id, tap.runLoop});
        }
    });
    // Without filters the event is recorded on the calling thread before post returns. With
    // filters that happens later, on the last filter's run loop.
    if (filters.empty()) return deliver(state_, mainQueue_, now, event, destination);
    filterThenDeliver(state_, mainQueue_, now, std::move(event), destination, std::move(filters));
}

// Handles one filter per step: it queues a block on the first filter's run loop, and that block
// calls this function again with the rest. With filters A and B, A runs first, then B, then
// deliver. The time of posting is carried along, so waiting for filters does not shift the
// recorded input time. It is static in effect, using the passed state and queue rather than the
// service object.
void SimInput::filterThenDeliver(SharedState state, std::shared_ptr<DispatchQueue> mainQueue, double now, InputEvent event,
                                 InputDestination destination, std::vector<FilterStop> filters) {
    if (filters.empty()) return deliver(state, mainQueue, now, event, destination);
    // Copied, because erasing the first entry would leave a reference to it invalid.
    const FilterStop first = filters.front();
    filters.erase(filters.begin());
    first.runLoop->perform([state = std::move(state), mainQueue = std::move(mainQueue), now, event = std::move(event), destination,
                            filters = std::move(filters), id = first.id]() mutable {
        auto filter = state->withLock([&](const State& current) -> std::shared_ptr<const EventFilterTapCallback> {
            const auto* tap = findTap(current.taps, id);
            // A tap disabled or ended since the event arrived no longer sees it.
            return tap && tap->isEnabled && tap->runLoop ? tap->filter : nullptr;
        });
        // A swallowed event ends here and leaves no trace: the idle time, the modifier flags and
        // the list of delivered key-downs change in deliver alone. A missing filter lets the event
        // pass on.
        if (filter && (*filter)(event.type, event) == EventFilterDecision::swallow) return;
        filterThenDeliver(std::move(state), std::move(mainQueue), now, std::move(event), destination, std::move(filters));
    });
}

// Updates the state and picks the receivers in one locked section, then calls or queues them with
// the lock released. That lets receivers call back into the service.
void SimInput::deliver(const SharedState& sharedState, const std::shared_ptr<DispatchQueue>& mainQueue, double now, const InputEvent& event,
                       InputDestination destination) {
    struct TapDelivery {
        std::uint64_t id;
        std::shared_ptr<RunLoop> runLoop;
    };
    std::vector<TapDelivery> taps;
    std::vector<EventMonitorToken> monitors;
    std::function<void(Point)> pointerMoved;

    sharedState->withLock([&](State& state) {
        state.lastInputUptime = now;
        // Key and pointer events carry flags too, but those do not change the held modifiers.
        if (event.type == InputEventType::flagsChanged) state.modifierFlags = event.modifierFlags;
        const bool hiddenBySecureInput = state.secureEventInput && isKeyEvent(event.type);
        const auto bit = eventMaskBit(event.type);
        if (!hiddenBySecureInput) {
            for (const auto& tap : state.taps) {
                // Filter taps are left out because they were asked before the event got here.
                if (!tap.filter && tap.isEnabled && tap.runLoop && (tap.eventMask & bit)) taps.push_back({tap.id, tap.runLoop});
            }
        }
        for (const auto& monitor : state.monitors) {
            if (!(monitor.eventMask & bit)) continue;
            // Equal flags mean a mismatch: a global monitor (true) skips an event for this
            // application (true), and a local one (false) skips an event for another (false).
            if (monitor.isGlobal == destination.isThisApplication) continue;
            if (monitor.isGlobal && hiddenBySecureInput) continue;
            monitors.push_back(monitor.token);
        }
        if (event.type == InputEventType::keyDown && !destination.isThisApplication) {
            // The oldest entry goes first, so the list holds the latest key-downs and stays within
            // the limit.
            if (state.deliveredKeyDowns.size() >= kDeliveredKeyDownLimit) state.deliveredKeyDowns.erase(state.deliveredKeyDowns.begin());
            state.deliveredKeyDowns.push_back(event);
        }
        if (isPointerEvent(event.type) && event.location) pointerMoved = state.pointerMoved;
    });

    // Runs on the delivering thread before any tap or monitor block is queued, so receivers of
    // this event find the handler's work already done.
    if (pointerMoved) pointerMoved(*event.location);
    for (const auto& tap : taps) {
        tap.runLoop->perform([state = sharedState, id = tap.id, event] { deliverToTap(state, id, event.type, event); });
    }
    if (monitors.empty()) return;
    mainQueue->async([state = sharedState, monitors = std::move(monitors), event] {
        // Each token is looked up just before its turn, so a handler that removes a later monitor
        // keeps this same event from reaching it.
        for (const auto& token : monitors) {
            auto handler = state->withLock([&](const State& current) -> std::shared_ptr<const EventMonitorHandler> {
                for (const auto& monitor : current.monitors) {
                    if (monitor.token == token) return monitor.handler;
                }
                return nullptr;
            });
            if (handler) (*handler)(event);
        }
    });
}

// Puts an empty block behind the deliveries already queued on each tap run loop and calls the
// function when the last of these blocks is gone. Disabled taps count too, since notices of their
// disabling travel the same way. Blocks queued after this call are not waited for.
void SimInput::afterTapDeliveries(std::function<void()> done) {
    std::vector<std::shared_ptr<RunLoop>> runLoops;
    state_->withLock([&](const State& state) {
        for (const auto& tap : state.taps) {
            // A run loop shared by several taps gets one block.
            if (tap.runLoop && std::ranges::find(runLoops, tap.runLoop) == runLoops.end()) runLoops.push_back(tap.runLoop);
        }
    });
    // This local reference counts as an owner as well: with no run loops, the function is called
    // on this thread as the method returns. Otherwise it runs on whichever thread lets go last.
    auto passed = std::make_shared<TapDeliveriesPassed>(std::move(done));
    for (const auto& runLoop : runLoops) runLoop->perform([passed] {});
}

void SimInput::deliverToTap(const SharedState& state, std::uint64_t tapID, InputEventType type, const InputEvent& event) {
    const auto [callback, filter] = state->withLock([&](const State& current) {
        const auto* tap = findTap(current.taps, tapID);
        // The enabled flag is deliberately not tested: a notice of disabling goes to a tap that
        // has just been disabled. Leaving the run loop or ending the tap does stop the delivery.
        return tap && tap->runLoop ? std::make_pair(tap->callback, tap->filter)
                                   : std::make_pair(std::shared_ptr<const EventTapCallback>{}, std::shared_ptr<const EventFilterTapCallback>{});
    });
    if (callback) (*callback)(type, event);
    // A filter tap hears of its disabling too; such a notice is always passed.
    if (filter) static_cast<void>((*filter)(type, event));
}

// An event without a timestamp carries 0. The time recorded for idle seconds is taken separately
// in post, so such an event still counts as input.
InputEvent SimInput::stamped(InputEvent event, bool withoutTimestamp) const {
    event.timestamp = withoutTimestamp ? 0 : runtime_.uptime();
    return event;
}

void SimInput::keyDown(std::int64_t keyCode, std::uint64_t modifierFlags, KeyEventOptions options) {
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    event.isRepeat = options.isRepeat;
    post(stamped(event, options.withoutTimestamp), options.destination);
}

void SimInput::keyUp(std::int64_t keyCode, std::uint64_t modifierFlags, KeyEventOptions options) {
    InputEvent event;
    event.type = InputEventType::keyUp;
    event.keyCode = keyCode;
    // The repeat option is not passed on, as it has a meaning for key-downs alone.
    event.modifierFlags = modifierFlags;
    post(stamped(event, options.withoutTimestamp), options.destination);
}

// Both events are posted with the same options, the key-down first. If filters are in the way, the
// two pass through them as separate events.
void SimInput::pressKey(std::int64_t keyCode, std::uint64_t modifierFlags, KeyEventOptions options) {
    keyDown(keyCode, modifierFlags, options);
    keyUp(keyCode, modifierFlags, options);
}

// Posts the change as an event, so modifierFlags() shows the new flags once the event is
// delivered; a filter that swallows it leaves the old ones.
void SimInput::changeModifierFlags(std::int64_t keyCode, std::uint64_t modifierFlags, InputDestination destination) {
    InputEvent event;
    event.type = InputEventType::flagsChanged;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    post(stamped(event, false), destination);
}

void SimInput::postPointer(InputEventType type, Point location, std::int64_t buttonNumber, InputDestination destination) {
    InputEvent event;
    event.type = type;
    event.buttonNumber = buttonNumber;
    event.location = location;
    // Pointer events carry the modifiers held at the time.
    event.modifierFlags = modifierFlags();
    post(stamped(event, false), destination);
}

void SimInput::mouseDown(Point location, std::int64_t buttonNumber, InputDestination destination) {
    // Button 0 is the left one, 1 the right one, and any other number becomes an "other" event: 2
    // gives otherMouseDown. The number itself travels in the event, so receivers can tell the
    // other buttons apart.
    const auto type = buttonNumber == 0   ? InputEventType::leftMouseDown
                      : buttonNumber == 1 ? InputEventType::rightMouseDown
                                          : InputEventType::otherMouseDown;
    postPointer(type, location, buttonNumber, destination);
}

void SimInput::mouseUp(Point location, std::int64_t buttonNumber, InputDestination destination) {
    const auto type = buttonNumber == 0   ? InputEventType::leftMouseUp
                      : buttonNumber == 1 ? InputEventType::rightMouseUp
                                          : InputEventType::otherMouseUp;
    postPointer(type, location, buttonNumber, destination);
}

void SimInput::click(Point location, std::int64_t buttonNumber, InputDestination destination) {
    mouseDown(location, buttonNumber, destination);
    mouseUp(location, buttonNumber, destination);
}

// Moves and scrolls involve no button and carry button number 0.
void SimInput::moveMouse(Point location, InputDestination destination) { postPointer(InputEventType::mouseMoved, location, 0, destination); }

void SimInput::scroll(Point location, InputDestination destination) { postPointer(InputEventType::scrollWheel, location, 0, destination); }

void SimInput::setPointerMovedHandler(std::function<void(Point)> handler) {
    state_->withLock([&](State& state) { state.pointerMoved = std::move(handler); });
}

// Changes the flags silently: no event is posted and the idle time goes on. changeModifierFlags is
// the way to have taps and monitors told.
void SimInput::setModifierFlags(std::uint64_t flags) {
    state_->withLock([&](State& state) { state.modifierFlags = flags; });
}

void SimInput::setSecureEventInput(bool enabled, std::optional<ProcessID> holder) {
    state_->withLock([&](State& state) {
        state.secureEventInput = enabled;
        PlistMap dictionary;
        // Starts from a copy of the present dictionary so that its other keys survive. An absent
        // or non-map dictionary is replaced by a new map, even when secure input is being turned
        // off.
        if (const auto* current = state.sessionDictionary ? state.sessionDictionary->mapValue() : nullptr) dictionary = *current;
        // Needed before the emplace below, which does not overwrite: with holder 500 present,
        // adding 600 would otherwise leave 500. It also clears the entry when no holder is given.
        dictionary.erase(std::string(session_key::kSecureInputPID));
        if (holder) dictionary.emplace(std::string(session_key::kSecureInputPID), PlistValue(static_cast<std::int64_t>(*holder)));
        state.sessionDictionary = PlistValue(std::move(dictionary));
    });
}

// Replaces the whole dictionary, including any secure-input holder entry, while the secure-input
// flag itself stays as it was.
void SimInput::setSessionDictionary(std::optional<PlistValue> dictionary) {
    state_->withLock([&](State& state) { state.sessionDictionary = std::move(dictionary); });
}

// Refuses new taps of both kinds; those already created go on working.
void SimInput::setEventTapsRefused(bool refused) {
    state_->withLock([&](State& state) { state.tapsRefused = refused; });
}

// Makes addToRunLoop answer false; taps already on a run loop stay there.
void SimInput::setRunLoopSourceCreationFails(bool fails) {
    state_->withLock([&](State& state) { state.runLoopSourceCreationFails = fails; });
}

void SimInput::setMonitorInstallationFails(bool fails) {
    state_->withLock([&](State& state) { state.monitorInstallationFails = fails; });
}

// Disables every enabled tap, listening or filtering, and queues a notice of the given type to
// those on a run loop. They stay disabled until setEnabled is called, which a callback may do on
// receiving the notice.
void SimInput::disableEventTaps(InputEventType reason) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<RunLoop>>> notified;
    state_->withLock([&](State& state) {
        for (auto& tap : state.taps) {
            // A tap disabled earlier is not told again.
            if (!tap.isEnabled) continue;
            tap.isEnabled = false;
            if (tap.runLoop) notified.emplace_back(tap.id, tap.runLoop);
        }
    });
    InputEvent notice;
    notice.type = reason;
    for (const auto& [id, runLoop] : notified) {
        runLoop->perform([state = state_, id, reason, notice] { deliverToTap(state, id, reason, notice); });
    }
}

// Counts disabled taps and taps without a run loop too; a tap leaves the count when it is
// invalidated or its handle is destroyed.
std::size_t SimInput::eventTapCount() const {
    return state_->withLock([](const State& state) { return state.taps.size(); });
}

std::size_t SimInput::monitorCount() const {
    return state_->withLock([](const State& state) { return state.monitors.size(); });
}

std::shared_ptr<EventTap> SimInput::createFilterEventTap(std::uint64_t eventMask, EventFilterTapCallback callback) {
    auto shared = std::make_shared<const EventFilterTapCallback>(std::move(callback));
    auto id = state_->withLock([&](State& state) -> std::optional<std::uint64_t> {
        // Filter taps have a refusal switch of their own, so a test can refuse them while
        // listen-only taps are still granted.
        if (state.tapsRefused || state.filterTapsRefused) return std::nullopt;
        TapRecord tap;
        tap.id = state.nextTapID++;
        tap.eventMask = eventMask;
        // Setting the filter instead of the callback is what marks the record as a filter tap:
        // post asks it before delivery and deliver skips it.
        tap.filter = std::move(shared);
        state.taps.push_back(std::move(tap));
        return state.taps.back().id;
    });
    if (!id) return nullptr;
    return std::make_shared<Tap>(state_, *id);
}

void SimInput::setFilterEventTapsRefused(bool refused) {
    state_->withLock([&](State& state) { state.filterTapsRefused = refused; });
}

std::vector<InputEvent> SimInput::keyDownsDeliveredToApplications() const {
    return state_->withLock([](const State& state) { return state.deliveredKeyDowns; });
}


bool SimInput::postKeyboardEvent(const SyntheticKeyboardEvent& event) {
    // Two levels of absence: no value means posting failed, while an empty function means the
    // event was taken but nobody handles it. The first answers false, the second true.
    auto handler = state_->withLock([&](State& state) -> std::optional<std::function<void(const SyntheticKeyboardEvent&)>> {
        if (state.keyboardEventPostingFails) return std::nullopt;
        state.postedKeyboardEvents.push_back(event);
        return state.postedKeyboardEventHandler;
    });
    if (!handler) return false;
    // Called on the posting thread with the lock released, so the handler may post further events.
    if (*handler) (*handler)(event);
    return true;
}

std::vector<SyntheticKeyboardEvent> SimInput::postedKeyboardEvents() const {
    return state_->withLock([](const State& state) { return state.postedKeyboardEvents; });
}

void SimInput::setPostedKeyboardEventHandler(std::function<void(const SyntheticKeyboardEvent&)> handler) {
    state_->withLock([&](State& state) { state.postedKeyboardEventHandler = std::move(handler); });
}

// While set, posted events are neither recorded nor handed to the handler.
void SimInput::setKeyboardEventPostingFails(bool fails) {
    state_->withLock([&](State& state) { state.keyboardEventPostingFails = fails; });
}

}  // namespace corvane
