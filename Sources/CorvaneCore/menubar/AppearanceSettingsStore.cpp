/*
 * Reads the appearance record from user defaults once, at construction, and from then on serves it
 * from memory under a lock. Readers get a copy, while a replacement is checked and encoded first,
 * then written to user defaults and memory together. A change made to the key elsewhere is not
 * picked up later.
 */
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"

#include <optional>
#include <string>

#include "CorvaneCore/menubar/AppearanceSettingsCoding.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsError.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

namespace {

std::optional<AppearanceSettings> storedSettings(const UserDefaults* defaults) {
    if (!defaults) return std::nullopt;
    const auto data = defaults->dataValue(AppearanceSettingsStore::kDefaultsKey);
    if (!data) return std::nullopt;
    auto decoded = appearance_settings_coding::decode(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    // A record can decode and still be out of range; the constructor takes this result without a
    // further check.
    if (!decoded || !decoded->isValid()) return std::nullopt;
    return decoded;
}

AppearanceSettings startingSettings(const UserDefaults* defaults, const AppearanceSettings& initial) {
    if (auto stored = storedSettings(defaults)) return *stored;
    return initial.isValid() ? initial : AppearanceSettings::defaults();
}

}  // namespace

// The parameter is moved from first, so the state reads through the member, which must stay
// declared before it.
AppearanceSettingsStore::AppearanceSettingsStore(std::shared_ptr<UserDefaults> defaults, const AppearanceSettings& initial)
    : defaults_(std::move(defaults)), state_(startingSettings(defaults_.get(), initial), "appearance-settings") {}

AppearanceSettings AppearanceSettingsStore::settings() const { return state_.snapshot(); }

void AppearanceSettingsStore::replace(const AppearanceSettings& settings) {
    if (!settings.isValid()) throw AppearanceSettingsError::invalidSettings();
    // Encoding comes before the lock, so a throw here leaves both records as they were.
    const std::string encoded = appearance_settings_coding::encode(settings);
    const DefaultsData data(encoded.begin(), encoded.end());
    // The stored value changes with the current one, so two writers cannot
    // leave user defaults holding the record that lost.
    state_.withLock([&](AppearanceSettings& current) {
        if (defaults_) defaults_->setData(kDefaultsKey, data);
        current = settings;
    });
}

}  // namespace corvane
