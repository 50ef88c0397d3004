#pragma once

// The user's appearance choices that the layout engine reads.

namespace corvane {

struct AppearanceSettings {
    // The gap between neighbouring WorkAreas, in points. Valid settings keep
    // it at most 40; readers clamp whatever they receive.
    int windowGap = 8;

    static AppearanceSettings defaults() { return {}; }

    friend bool operator==(const AppearanceSettings&, const AppearanceSettings&) = default;
};

}  // namespace corvane
