#pragma once

// Simulated accessibility display preferences: both off until a test turns
// them on.

#include <atomic>

#include "CorvanePlatform/AccessibilityDisplayPreferences.hpp"

namespace corvane {

class SimAccessibilityDisplayPreferences final : public AccessibilityDisplayPreferences {
public:
    bool reducesMotion() const override { return reducesMotion_.load(); }
    bool reducesTransparency() const override { return reducesTransparency_.load(); }

    void setReducesMotion(bool reduces) { reducesMotion_.store(reduces); }
    void setReducesTransparency(bool reduces) { reducesTransparency_.store(reduces); }

private:
    std::atomic<bool> reducesMotion_{false};
    std::atomic<bool> reducesTransparency_{false};
};

}  // namespace corvane
