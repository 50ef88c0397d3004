#pragma once

// Answers a set number of re-enrolled hidden windows and records the
// layer-hiding passes asked for.

#include <vector>

#include "CorvaneCore/layers/DesktopLayerEnrollmentOperations.hpp"

namespace corvane::testing {

class FakeDesktopLayerEnrollmentOperations final : public DesktopLayerEnrollmentOperations {
public:
    int enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>&) override {
        ++enrollmentCalls;
        return hiddenWindowsEnrolled;
    }
    void scheduleLayerHidingReconciliation(double afterSeconds) override { reconciliationDelays.push_back(afterSeconds); }

    int hiddenWindowsEnrolled = 0;
    int enrollmentCalls = 0;
    std::vector<double> reconciliationDelays;
};

}  // namespace corvane::testing
