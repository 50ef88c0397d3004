#pragma once

// What the scoring matcher answers for the rows and windows of one process:
// the pairs it accepted and what it left unpaired on either side.

#include <vector>

#include "CorvaneCore/system/WindowIdentityAssociation.hpp"

namespace corvane {

struct WindowIdentityBatchMatch {
    // By the row's window number, then by candidate index.
    std::vector<WindowIdentityAssociation> associations;
    // Row positions by window number (stable).
    std::vector<int> unmatchedSnapshotIndices;
    // Candidate indices, ascending.
    std::vector<int> unmatchedCandidateIndices;

    friend bool operator==(const WindowIdentityBatchMatch&, const WindowIdentityBatchMatch&) = default;
};

}  // namespace corvane
