#pragma once

// The single component that decides, from graded evidence gathered over
// several captures, whether a tracked window is really gone. Declared here
// with the observation step its callers use; its evidence tables,
// quarantine, authorisations and commits belong to its own implementation.

#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/retirement/WindowRetirementObservation.hpp"
#include "CorvaneCore/retirement/WindowRetirementObservationDisposition.hpp"
#include "CorvaneCore/retirement/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/workspace/WorkspaceEvent.hpp"

namespace corvane {

class WindowRetirementCoordinator {
public:
    virtual ~WindowRetirementCoordinator() = default;

    // Updates the retirement evidence from one capture and answers one
    // disposition per observation, in input order; writes its own traces
    // after releasing its lock. `now` absent: the uptime provider's value.
    // Never fails.
    virtual std::vector<WindowRetirementObservationDisposition> observe(const std::vector<WindowRetirementObservation>& observations,
                                                                        WindowRetirementCaptureHealth captureHealth,
                                                                        const std::optional<WindowRetirementSnapshotSignature>& captureSignature,
                                                                        WorkspaceEventKind eventKind, std::optional<double> now) = 0;

    // The coordinator's clock: seconds of system uptime.
    virtual const std::function<double()>& uptimeProvider() const = 0;
};

}  // namespace corvane
