/*
 * Keeps this process's simulated hot keys behind one lock and turns a pressed combination into a
 * call of the press handler on the main queue. Registration fills the table that a press searches;
 * the press queues just the registration number, and the queued block looks up handler and id when
 * it runs. The state is held by shared pointer, so a queued block keeps it alive without the
 * service object. Combinations held by other applications stand in a separate set that
 * registration consults and a press does not.
 */
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include "CorvanePlatform/KeyboardLayout.hpp"

#include <algorithm>

namespace corvane {

SimHotKeys::SimHotKeys(Runtime& runtime)
    : mainQueue_(runtime.mainQueue()), state_(std::make_shared<StateLocked<State>>(State{}, "sim.hot-keys")) {}

std::int32_t SimHotKeys::installPressHandler(HotKeyPressHandler handler) {
    auto shared = std::make_shared<const HotKeyPressHandler>(std::move(handler));
    return state_->withLock([&](State& state) {
        // A failing status leaves a handler installed earlier in place.
        if (state.handlerInstallationStatus != hot_key_status::kSuccess) return state.handlerInstallationStatus;
        state.handler = std::move(shared);
        return hot_key_status::kSuccess;
    });
}

void SimHotKeys::removePressHandler() {
    std::shared_ptr<const HotKeyPressHandler> released;
    // Moved out so that the handler's captures are destroyed after the lock is released.
    state_->withLock([&](State& state) { released = std::move(state.handler); });
}

std::expected<HotKeyRegistration, std::int32_t> SimHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
    if ((modifiers & ~hot_key_modifier::kAll) != 0) return std::unexpected(hot_key_status::kInvalidParameter);
    if (keyCode >= kTranslatedKeyCodeCount) return std::unexpected(hot_key_status::kInvalidHotKey);
    return state_->withLock([&](State& state) -> std::expected<HotKeyRegistration, std::int32_t> {
        // Key code and modifiers must both be equal, so one key can be registered again with other
        // modifiers.
        const bool ownedAlready = std::ranges::any_of(state.registrations, [&](const auto& entry) {
            return entry.second.keyCode == keyCode && entry.second.modifiers == modifiers;
        });
        if (ownedAlready || state.heldElsewhere.contains({keyCode, modifiers})) return std::unexpected(hot_key_status::kAlreadyHeld);
        // Numbers rise from 1 and are not reused, so the map's key order is the order of
        // registration.
        const HotKeyRegistration registration{state.nextRegistration++};
        state.registrations[registration.value] = SimHotKey{keyCode, modifiers, id};
        return registration;
    });
}

std::int32_t SimHotKeys::unregisterHotKey(HotKeyRegistration registration) {
    return state_->withLock([&](State& state) {
        return state.registrations.erase(registration.value) > 0 ? hot_key_status::kSuccess : hot_key_status::kInvalidParameter;
    });
}

bool SimHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    // At most one entry can match, because registerHotKey refuses a combination already
    // registered.
    const auto registration = state_->withLock([&](const State& state) -> std::optional<std::uint64_t> {
        for (const auto& [value, hotKey] : state.registrations) {
            if (hotKey.keyCode == keyCode && hotKey.modifiers == modifiers) return value;
        }
        return std::nullopt;
    });
    if (!registration) return false;
    mainQueue_->async([state = state_, registration = *registration] {
        // Read at delivery: a handler removed or a key unregistered since the
        // press gets nothing.
        auto [handler, id] = state->withLock([&](const State& current) -> std::pair<std::shared_ptr<const HotKeyPressHandler>, HotKeyID> {
            auto found = current.registrations.find(registration);
            if (found == current.registrations.end()) return {nullptr, {}};
            return {current.handler, found->second.id};
        });
        // Called outside the lock, so the handler may itself register or unregister keys; the
        // shared pointer keeps it alive if it is removed meanwhile.
        if (handler && *handler) (*handler)(id);
    });
    return true;
}

// A registration this process already has for the combination stays. Holding it twice counts once,
// so one release frees it.
void SimHotKeys::holdInOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers) {
    state_->withLock([&](State& state) { state.heldElsewhere.insert({keyCode, modifiers}); });
}

void SimHotKeys::releaseInOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers) {
    state_->withLock([&](State& state) { state.heldElsewhere.erase({keyCode, modifiers}); });
}

void SimHotKeys::setHandlerInstallationStatus(std::int32_t status) {
    state_->withLock([&](State& state) { state.handlerInstallationStatus = status; });
}

std::vector<SimHotKey> SimHotKeys::registrations() const {
    return state_->withLock([](const State& state) {
        std::vector<SimHotKey> hotKeys;
        for (const auto& [value, hotKey] : state.registrations) hotKeys.push_back(hotKey);
        return hotKeys;
    });
}

bool SimHotKeys::hasPressHandler() const {
    return state_->withLock([](const State& state) { return state.handler != nullptr; });
}

}  // namespace corvane
