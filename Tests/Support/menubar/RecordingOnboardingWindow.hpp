/*
 * Logs the states shown and counts presentations and closings, while passing the close on to the
 * delegate so that the controller's closing path still runs.
 */
#pragma once

// A Getting Started window that remembers what it was asked to show.

#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/menubar/OnboardingWindow.hpp"

namespace corvane::testing {

class RecordingOnboardingWindow final : public OnboardingWindow {
public:
    explicit RecordingOnboardingWindow(std::weak_ptr<OnboardingWindowDelegate> delegate) : delegate(std::move(delegate)) {}

    void show(const OnboardingWindowState& state) override { shown.push_back(state); }
    void present() override { ++presentCount; }
    // Stores a copy of the latest state shown at this moment, or an empty entry if nothing was
    // shown yet, which reveals a display asked for too early.
    void displayImmediately() override { displayedImmediately.push_back(shown.empty() ? std::nullopt : std::optional(shown.back())); }
    void close() override {
        ++closeCount;
        // The count is raised first, so the delegate already sees it during the callback. A
        // delegate that is gone is skipped.
        if (const auto live = delegate.lock()) live->windowWillClose();
    }

    std::weak_ptr<OnboardingWindowDelegate> delegate;
    std::vector<OnboardingWindowState> shown;
    std::vector<std::optional<OnboardingWindowState>> displayedImmediately;
    int presentCount = 0;
    int closeCount = 0;
};

}  // namespace corvane::testing
