#pragma once

// A Getting Started window's delegate for a test that only shows the
// window: whatever the window tells it is dropped.

#include <cstdint>
#include <optional>

#include "CorvaneCore/menubar/OnboardingWindow.hpp"

namespace corvane::testing {

class SilentOnboardingDelegate final : public OnboardingWindowDelegate {
public:
    void goBack() override {}
    void goForward() override {}
    void setUpLater() override {}
    void defaultLayoutChanged(int) override {}
    void borderChanged(bool) override {}
    void colorModeChanged(int) override {}
    void customColorChanged(std::optional<WorkAreaBorderColor>) override {}
    void stackBarChanged(int) override {}
    void stackBarSizeChanged(int) override {}
    void gapChanged(std::int64_t) override {}
    void launchAtLoginChanged(bool) override {}
    void enableAccessibility() override {}
    void windowWillClose() override {}
};

}  // namespace corvane::testing
