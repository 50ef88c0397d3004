#pragma once

// The retirement judge as the identity reconciler shows it the tracked
// windows of a Desktop: the liveness of every wrapper, stamped with the
// judge's own clock, so that live wrappers seen again can end a wake
// quarantine. The production form is WindowRetirementCoordinator.

#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/identity/WindowRetirementObservation.hpp"
#include "CorvaneCore/identity/WindowRetirementObservationDisposition.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"

namespace corvane {

enum class WorkspaceEventKind;

class WindowRetirementObserving {
public:
    virtual ~WindowRetirementObserving() = default;

    // Updates the evidence from one capture and answers one disposition per
    // observation, in input order. `now` absent: the uptime provider's
    // value. Never fails.
    virtual std::vector<WindowRetirementObservationDisposition> observe(const std::vector<WindowRetirementObservation>& observations,
                                                                        WindowRetirementCaptureHealth captureHealth,
                                                                        const std::optional<WindowRetirementSnapshotSignature>& captureSignature,
                                                                        WorkspaceEventKind eventKind, std::optional<double> now) = 0;
    // The judge's clock: seconds of system uptime.
    virtual const std::function<double()>& uptimeProvider() const = 0;
};

}  // namespace corvane
