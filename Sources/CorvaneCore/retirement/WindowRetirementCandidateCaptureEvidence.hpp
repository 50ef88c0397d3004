#pragma once

// What one candidate-scoped window-server capture says about one window:
// whether the exact window is listed, how far the capture can be trusted,
// its signature, and whether it shows the window's process at all.

#include <optional>
#include <vector>

#include "CorvaneCore/identity/WindowRetirementObservation.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

struct WindowRetirementCandidateCaptureEvidence {
    bool exactTargetIsPresent = false;
    WindowRetirementCaptureHealth captureHealth = WindowRetirementCaptureHealth::empty;
    std::optional<WindowRetirementSnapshotSignature> captureSignature{};
    bool targetProcessEvidenceIsPresent = false;

    WindowRetirementCandidateCaptureEvidence(const std::vector<DebugWindowSnapshot>& snapshots, const NativeWindowIdentity& target);

    friend bool operator==(const WindowRetirementCandidateCaptureEvidence&, const WindowRetirementCandidateCaptureEvidence&) = default;
};

}  // namespace corvane
