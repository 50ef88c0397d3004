#pragma once

// The Getting Started window of a start-up without a display: it shows
// nothing, and closing it tells the controller like a real one.

#include <memory>
#include <utility>

#include "CorvaneCore/menubar/OnboardingWindow.hpp"

namespace corvane::testing {

class DrawNothingOnboardingWindow final : public OnboardingWindow {
public:
    explicit DrawNothingOnboardingWindow(std::weak_ptr<OnboardingWindowDelegate> delegate) : delegate_(std::move(delegate)) {}

    void show(const OnboardingWindowState&) override {}
    void present() override {}
    void displayImmediately() override {}
    void close() override {
        if (const auto delegate = delegate_.lock()) delegate->windowWillClose();
    }

private:
    std::weak_ptr<OnboardingWindowDelegate> delegate_;
};

}  // namespace corvane::testing
