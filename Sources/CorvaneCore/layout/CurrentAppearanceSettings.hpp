#pragma once

// The appearance settings in force, as the engine, the explicit model, the
// overlays, the layer curtain and the command palette read them: taken on
// every use, so a changed setting applies to the next frame computation.
// The menu bar's appearance store answers it.

#include "CorvaneCore/layout/AppearanceSettings.hpp"

namespace corvane {

class CurrentAppearanceSettings {
public:
    virtual ~CurrentAppearanceSettings() = default;

    // The current settings.
    virtual AppearanceSettings settings() const = 0;
};

}  // namespace corvane
