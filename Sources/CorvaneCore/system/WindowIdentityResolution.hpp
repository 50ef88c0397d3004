#pragma once

// What the identity engine decided for one process cohort, and for a whole
// capture of many processes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/WindowIdentityAssociation.hpp"

namespace corvane {

class ManagedWindow;

struct WindowIdentityProvisionalCandidate {
    int candidateIndex = 0;
    WindowIdentityWithholdingReason reason = WindowIdentityWithholdingReason::cohortAmbiguous;

    friend bool operator==(const WindowIdentityProvisionalCandidate&, const WindowIdentityProvisionalCandidate&) = default;
};

struct WindowIdentityResolution {
    // In the order of their rows (window number, owner, layer, bounds, order).
    std::vector<WindowIdentityAssociation> associations;
    std::vector<WindowIdentityProvisionalCandidate> provisionalCandidates;
    std::vector<int> unresolvedCandidateIndices;
    std::vector<int> unresolvedSnapshotIndices;
    // Candidate index to reason.
    std::map<int, WindowIdentityWithholdingReason> withholdingReasons;
    // Row position to reason.
    std::map<int, WindowIdentityWithholdingReason> snapshotWithholdingReasons;
    // What the engine was given: candidates, and rows of the process.
    std::int64_t candidateTotal = 0;
    std::int64_t snapshotTotal = 0;

    // Counts for diagnostics, by key ("candidates.total",
    // "action.createCanonicalWindow", "withheld.snapshotMissing" and so
    // on). Built when asked: most resolutions are never reported.
    std::map<std::string, std::int64_t> diagnosticCounts() const;

    // The first association of that candidate.
    std::optional<WindowIdentityAssociation> association(int candidateIndex) const;

    friend bool operator==(const WindowIdentityResolution&, const WindowIdentityResolution&) = default;
};

struct WindowIdentityCaptureResolution {
    std::map<std::int32_t, WindowIdentityResolution> cohorts;
    // The tracking ids of each process's candidates, in candidate-index
    // order: a candidate's index is its position here.
    std::map<std::int32_t, std::vector<Uuid>> candidateTrackingIDsByPID;

    static WindowIdentityCaptureResolution empty() { return {}; }

    // The association of a window that was a candidate of this capture.
    std::optional<WindowIdentityAssociation> association(const ManagedWindow& window) const;

    friend bool operator==(const WindowIdentityCaptureResolution&, const WindowIdentityCaptureResolution&) = default;
};

}  // namespace corvane
