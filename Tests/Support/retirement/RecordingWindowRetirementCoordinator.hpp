/*
 * Stands in for the retirement decision: observe stores its arguments as a Call, then lets the
 * script answer, or gives the default answer when no script is set. Time comes from uptime_, which
 * setUptime moves by hand and which both the base class and uptimeProvider read through a lambda.
 */
#pragma once

// A retirement coordinator that records every observation call and answers
// what the test scripts (by default: every window recovered because its
// retained wrapper is valid). Single-threaded use only.

#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace corvane::testing {

class RecordingWindowRetirementCoordinator final : public WindowRetirementCoordinator {
public:
    struct Call {
        std::vector<WindowRetirementObservation> observations;
        WindowRetirementCaptureHealth captureHealth = WindowRetirementCaptureHealth::empty;
        std::optional<WindowRetirementSnapshotSignature> captureSignature;
        WorkspaceEventKind eventKind = WorkspaceEventKind::timer;
        std::optional<double> now;
    };
    using Script = std::function<std::vector<WindowRetirementObservationDisposition>(const Call&)>;

    // The base is built before uptime_ has its value, so its lambda must not be called until
    // construction is done. Both lambdas hold this and read the field when called, so a later
    // setUptime is seen, and the object must stay at its address.
    explicit RecordingWindowRetirementCoordinator(double uptime = 0)
        : WindowRetirementCoordinator([this] { return uptime_; }), uptime_(uptime), uptimeProvider_([this] { return uptime_; }) {}

    void setUptime(double uptime) { uptime_ = uptime; }
    void script(Script script) { script_ = std::move(script); }
    const std::vector<Call>& calls() const { return calls_; }

    std::vector<WindowRetirementObservationDisposition> observe(const std::vector<WindowRetirementObservation>& observations,
                                                                WindowRetirementCaptureHealth captureHealth,
                                                                const std::optional<WindowRetirementSnapshotSignature>& captureSignature,
                                                                WorkspaceEventKind eventKind, std::optional<double> now) override {
        calls_.push_back({observations, captureHealth, captureSignature, eventKind, now});
        // The script gets a reference into calls_, so it must not call observe on this object and
        // then go on using that reference: the vector may have moved.
        if (script_) return script_(calls_.back());
        // One answer per observation: three observations give three Recovered entries, and an
        // empty list gives an empty result.
        return std::vector<WindowRetirementObservationDisposition>(
            observations.size(), {WindowRetirementObservationDisposition::Recovered{WindowRetirementRecoveryReason::retainedAXWrapperValid}});
    }

    const std::function<double()>& uptimeProvider() const override { return uptimeProvider_; }

private:
    double uptime_;
    // Kept as a member because uptimeProvider returns a reference.
    std::function<double()> uptimeProvider_;
    Script script_;
    std::vector<Call> calls_;
};

}  // namespace corvane::testing
