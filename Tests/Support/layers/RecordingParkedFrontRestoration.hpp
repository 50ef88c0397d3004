#pragma once

// Counts the parked-front restorations asked for.

#include "CorvaneCore/presentation/ParkedFrontRestorationScheduling.hpp"

namespace corvane::testing {

class RecordingParkedFrontRestoration final : public ParkedFrontRestorationScheduling {
public:
    void scheduleParkedFrontRestoration() override { ++requests; }
    int requests = 0;
};

}  // namespace corvane::testing
