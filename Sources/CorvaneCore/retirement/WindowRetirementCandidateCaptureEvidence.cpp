/*
 * Reduces a capture's rows to evidence in one constructor: a direct row match decides presence,
 * while health and process evidence both depend on whether a signature could be built from the
 * same rows.
 */
#include "CorvaneCore/retirement/WindowRetirementCandidateCaptureEvidence.hpp"

#include <algorithm>

namespace corvane {

WindowRetirementCandidateCaptureEvidence::WindowRetirementCandidateCaptureEvidence(const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                   const NativeWindowIdentity& target) {
    exactTargetIsPresent = std::any_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
        return row.layer == 0 && row.ownerPID == target.process.pid && row.windowID == target.windowID;
    });
    // With no rows the defaults stand: health empty, no signature, no process evidence.
    if (snapshots.empty()) return;
    captureSignature = WindowRetirementSnapshotSignature::fromCandidateScopedSnapshots(snapshots);
    captureHealth = captureSignature ? WindowRetirementCaptureHealth::stableAuthoritative : WindowRetirementCaptureHealth::partial;
    targetProcessEvidenceIsPresent = captureSignature && captureSignature->hasTargetProcessEvidence(target, target.windowID);
}

}  // namespace corvane
