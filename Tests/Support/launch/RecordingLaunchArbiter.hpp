#pragma once

// A launch arbiter and launch presentations that count their calls, each
// running the test's probe when called.

#include <functional>

#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchPresentationContinuations.hpp"

namespace corvane::testing {

class RecordingLaunchArbiter final : public LaunchArbiter {
public:
    void clearDestination() override {
        ++destinationClears;
        if (onClear) onClear();
    }

    int destinationClears = 0;
    std::function<void()> onClear;
};

class RecordingLaunchPresentations final : public LaunchPresentationContinuations {
public:
    void wakeLogicalLaunchPresentationContinuations() override { ++wakes; }

    int wakes = 0;
};

}  // namespace corvane::testing
