#pragma once

// The Getting Started window of a program without windows of its own: it
// shows nothing, and closing it tells the controller like a real one.

#include <memory>
#include <utility>

#include "CorvaneCore/menubar/OnboardingWindow.hpp"

namespace corvane {

class HeadlessOnboardingWindow final : public OnboardingWindow {
public:
    explicit HeadlessOnboardingWindow(std::weak_ptr<OnboardingWindowDelegate> delegate) : delegate_(std::move(delegate)) {}

    void show(const OnboardingWindowState&) override {}
    void present() override {}
    void displayImmediately() override {}
    void close() override {
        if (const auto delegate = delegate_.lock()) delegate->windowWillClose();
    }

private:
    std::weak_ptr<OnboardingWindowDelegate> delegate_;
};

}  // namespace corvane
