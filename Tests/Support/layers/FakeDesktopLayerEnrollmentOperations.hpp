#pragma once

// Answers a set number of re-enrolled hidden windows and records the
// layer-hiding passes asked for.

#include <functional>
#include <vector>

#include "CorvaneCore/enrollment/DesktopLayerEnrollmentOperations.hpp"

namespace corvane::testing {

class FakeDesktopLayerEnrollmentOperations final : public DesktopLayerEnrollmentOperations {
public:
    int enrollSavedHiddenWindows(const std::shared_ptr<DesktopProfile>&) override {
        ++enrollmentCalls;
        if (duringEnrollment) duringEnrollment();
        return hiddenWindowsEnrolled;
    }
    void scheduleLayerHidingReconciliation(double afterSeconds) override { reconciliationDelays.push_back(afterSeconds); }

    int hiddenWindowsEnrolled = 0;
    int enrollmentCalls = 0;
    // Runs inside each re-enrolment: a point while a first model is built.
    std::function<void()> duringEnrollment;
    std::vector<double> reconciliationDelays;
};

}  // namespace corvane::testing
