/*
 * An in-memory defaults store behind one lock. Values pass requireStorable before they enter it,
 * both at construction and in setValue, and readers get copies.
 */
#include "CorvanePlatform/sim/SimUserDefaults.hpp"

namespace corvane {

SimUserDefaults::SimUserDefaults(DefaultsDictionary initialValues) {
    // The whole dictionary is checked before any of it is moved into the state.
    for (const auto& [key, value] : initialValues) requireStorable(key, value);
    state_.withLock([&](State& state) { state.values = std::move(initialValues); });
}

std::optional<DefaultsValue> SimUserDefaults::value(std::string_view key) const {
    return state_.withLock([&](const State& state) -> std::optional<DefaultsValue> {
        auto found = state.values.find(key);
        if (found == state.values.end()) return std::nullopt;
        return found->second;
    });
}

void SimUserDefaults::setValue(std::string_view key, DefaultsValue value) {
    requireStorable(key, value);
    state_.withLock([&](State& state) { state.values.insert_or_assign(std::string(key), std::move(value)); });
}

void SimUserDefaults::removeValue(std::string_view key) {
    state_.withLock([&](State& state) {
        // An absent key is left as it is, so removing twice does no harm.
        if (auto found = state.values.find(key); found != state.values.end()) state.values.erase(found);
    });
}

bool SimUserDefaults::synchronize() {
    return state_.withLock([](State& state) {
        // Counted before the outcome is decided, so failed calls are included.
        ++state.synchronizeCount;
        // The result is just the flag set by setSynchronizeFails; a failure leaves the stored
        // values untouched.
        return !state.synchronizeFails;
    });
}

void SimUserDefaults::setSynchronizeFails(bool fails) {
    state_.withLock([&](State& state) { state.synchronizeFails = fails; });
}

DefaultsDictionary SimUserDefaults::allValues() const {
    return state_.withLock([](const State& state) { return state.values; });
}

int SimUserDefaults::synchronizeCount() const {
    return state_.withLock([](const State& state) { return state.synchronizeCount; });
}

}  // namespace corvane
