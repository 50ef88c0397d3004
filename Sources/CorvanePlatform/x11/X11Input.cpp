#include "CorvanePlatform/x11/X11Input.hpp"

#include "CorvanePlatform/x11/X11FilterEventTap.hpp"

#include <utility>

namespace corvane {

X11Input::X11Input(Runtime& runtime, std::shared_ptr<X11InputSystem> system)
    : runtime_(runtime), system_(std::move(system)), fanOut_(std::make_shared<SimInput>(runtime)) {
    system_->setRawInputListener([weak = std::weak_ptr<SimInput>(fanOut_)](const InputEvent& event) {
        if (auto fanOut = weak.lock()) fanOut->post(event, InputDestination::otherApplication());
    });
}

// Raw events reach the taps in two steps: the input thread reads them and
// hands each to the taps' run loops. The barrier passes both in turn.
void X11Input::afterInputSeen(std::function<void()> passed) {
    system_->afterEarlierEvents([weak = std::weak_ptr<SimInput>(fanOut_), passed = std::move(passed)]() mutable {
        if (auto fanOut = weak.lock()) return fanOut->afterTapDeliveries(std::move(passed));
        passed();
    });
}

std::shared_ptr<EventTap> X11Input::createListenOnlyEventTap(std::uint64_t eventMask, EventTapCallback callback) {
    if (!system_->hasRawEvents()) return nullptr;
    return fanOut_->createListenOnlyEventTap(eventMask, std::move(callback));
}

std::optional<EventMonitorToken> X11Input::addGlobalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) {
    if (!system_->hasRawEvents()) return std::nullopt;
    return fanOut_->addGlobalMonitor(eventMask, std::move(handler));
}

std::optional<EventMonitorToken> X11Input::addLocalMonitor(std::uint64_t eventMask, EventMonitorHandler handler) {
    return fanOut_->addLocalMonitor(eventMask, std::move(handler));
}

void X11Input::removeMonitor(EventMonitorToken token) { fanOut_->removeMonitor(token); }

std::uint64_t X11Input::modifierFlags() { return system_->modifierFlags(); }

double X11Input::secondsSinceLastInputEvent() {
    // Without the screen saver extension the server keeps no idle time; the
    // session then counts as in use.
    return system_->secondsSinceLastInput().value_or(0.0);
}

std::optional<PlistValue> X11Input::copySessionDictionary() {
    if (!system_->isConnected()) return std::nullopt;
    PlistMap dictionary;
    dictionary.emplace(std::string(session_key::kOnConsole), PlistValue(true));
    return PlistValue(std::move(dictionary));
}

bool X11Input::isSecureEventInputEnabled() { return false; }

std::shared_ptr<EventTap> X11Input::createFilterEventTap(std::uint64_t eventMask, EventFilterTapCallback callback) {
    if (!system_->isConnected()) return nullptr;
    return X11FilterEventTap::make(runtime_, system_, eventMask, std::move(callback));
}

// The event's flags are not sent: on X11 the modifiers held are the
// modifier keys pressed, which a chord posts as events of their own.
bool X11Input::postKeyboardEvent(const SyntheticKeyboardEvent& event) { return system_->fakeKey(event.keyCode, event.keyDown); }

}  // namespace corvane
