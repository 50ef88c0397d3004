#pragma once

// The one store of the user's appearance settings. Readers take the current
// value on every use, so a changed setting applies to the next frame
// computation without rebuilding anything. The record is kept in user
// defaults under "windowAppearanceSettings"; without user defaults it lives
// in memory only.

#include <memory>
#include <string_view>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class UserDefaults;

class AppearanceSettingsStore : public CurrentAppearanceSettings {
public:
    static constexpr std::string_view kDefaultsKey = "windowAppearanceSettings";

    // Starts from the stored record when it decodes and is valid; otherwise
    // from `initial` when that is valid, else the built-in defaults. A stored
    // record that cannot be used stays where it is until the next replace;
    // nothing is written here.
    explicit AppearanceSettingsStore(std::shared_ptr<UserDefaults> defaults = nullptr, const AppearanceSettings& initial = AppearanceSettings::defaults());
    ~AppearanceSettingsStore() override = default;
    AppearanceSettingsStore(const AppearanceSettingsStore&) = delete;
    AppearanceSettingsStore& operator=(const AppearanceSettingsStore&) = delete;

    // The current settings, read under the store's lock.
    AppearanceSettings settings() const override;
    // Throws AppearanceSettingsError::invalidSettings for an invalid record
    // and changes nothing; otherwise the record becomes current and stored
    // in one critical section, so a reader sees the old or the new record.
    virtual void replace(const AppearanceSettings& settings);

private:
    std::shared_ptr<UserDefaults> defaults_;
    StateLocked<AppearanceSettings> state_;
};

}  // namespace corvane
