#pragma once

// A presentation arbiter that counts abandonments and runs the test's probe
// when asked to abandon.

#include <functional>

#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"

namespace corvane::testing {

class RecordingFocusPresentationArbiter final : public FocusPresentationArbiter {
public:
    void abandonDuringShutdown() override {
        ++abandonments;
        if (onAbandon) onAbandon();
    }

    int abandonments = 0;
    std::function<void()> onAbandon;
};

}  // namespace corvane::testing
