/*
 * Keeps preference values, the system version and its description in one locked state that tests
 * write and the code under test reads. Values are found by domain and key together, so the same
 * key in two domains names two separate values.
 */
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"

namespace corvane {

std::shared_ptr<const PlistValue> SimSystemPreferences::value(std::string_view domain, std::string_view key) const {
    return state_.withLock([&](const State& state) -> std::shared_ptr<const PlistValue> {
        const auto found = state.values.find({std::string(domain), std::string(key)});
        if (found == state.values.end()) return nullptr;
        // The caller shares ownership of an immutable value, so what it holds stays valid and
        // unchanged after the preference is replaced or removed.
        return found->second;
    });
}

OperatingSystemVersion SimSystemPreferences::operatingSystemVersion() const {
    return state_.withLock([](const State& state) { return state.version; });
}

void SimSystemPreferences::setValue(std::string_view domain, std::string_view key, std::optional<PlistValue> value) {
    state_.withLock([&](State& state) {
        std::pair<std::string, std::string> name{std::string(domain), std::string(key)};
        if (value) {
            // Puts a new object in place of the old one rather than altering it, which earlier
            // readers may still hold.
            state.values.insert_or_assign(std::move(name), std::make_shared<const PlistValue>(std::move(*value)));
        } else {
            // Removing a value that was never set does nothing.
            state.values.erase(name);
        }
    });
}

void SimSystemPreferences::setOperatingSystemVersion(OperatingSystemVersion version) {
    state_.withLock([&](State& state) { state.version = version; });
}

std::string SimSystemPreferences::operatingSystemDescription() const {
    return state_.withLock([](const State& state) { return state.description; });
}

void SimSystemPreferences::setOperatingSystemDescription(std::string description) {
    state_.withLock([&](State& state) { state.description = std::move(description); });
}

}  // namespace corvane
