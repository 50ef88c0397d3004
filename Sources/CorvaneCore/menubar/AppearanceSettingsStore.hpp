#pragma once

// The one store of the user's appearance settings. Readers take the current
// value on every use, so a changed setting applies to the next frame
// computation without rebuilding anything.

#include "CorvaneCore/menubar/AppearanceSettings.hpp"

namespace corvane {

class AppearanceSettingsStore {
public:
    virtual ~AppearanceSettingsStore() = default;

    // The current settings, read under the store's lock.
    virtual AppearanceSettings settings() const = 0;
    virtual void replace(const AppearanceSettings& settings) = 0;
};

}  // namespace corvane
