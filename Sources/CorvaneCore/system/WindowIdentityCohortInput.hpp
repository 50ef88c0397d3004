#pragma once

// What the identity resolution decides over: the live Accessibility windows
// of one process, the window server's rows and the tracked windows that may
// continue into them.

#include <cstdint>
#include <span>
#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/ExistingWindowIdentityRecord.hpp"
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"

namespace corvane {

// The windows of one process.
struct WindowIdentityCohortInput {
    std::int32_t pid = 0;
    // Each candidate's index must be its position in the caller's list of
    // this process's windows.
    std::vector<WindowIdentityCandidate> axCandidates;
    // The window server's list as captured; it may hold every process. Only
    // viewed: the caller keeps the list alive while the input is in use, so
    // resolving one window does not copy the whole list.
    std::span<const DebugWindowSnapshot> windowServerSnapshots;
    std::vector<ExistingWindowIdentityRecord> existingRecords;
};

}  // namespace corvane
