#pragma once

// One look at the window server and Accessibility about a closed window:
// what the claim asks about (the tracked window and its process siblings)
// and what the look found.

#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/identity/WindowRetirementObservation.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"

namespace corvane {

class ManagedWindow;

struct WindowClosureRetirementReadRequest {
    std::shared_ptr<ManagedWindow> window;
    // The profile's other windows of the closed window's process instance.
    std::vector<std::shared_ptr<ManagedWindow>> processSiblings{};
};

struct WindowClosureRetirementReadResult {
    WindowRetirementCaptureHealth captureHealth = WindowRetirementCaptureHealth::partial;
    std::optional<WindowRetirementSnapshotSignature> captureSignature{};
    bool exactCGWindowIsPresent = false;
    bool freshWrapperIsPresent = false;
    bool targetProcessEvidenceIsPresent = false;
    WindowLiveness liveness = WindowLiveness::unknown;
};

}  // namespace corvane
