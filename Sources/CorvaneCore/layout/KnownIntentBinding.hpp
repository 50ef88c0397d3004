#pragma once

// An explicit operation binding itself to a known intent: its workspace
// authority and the known-intent revision it read before it began. The
// closure focus arbiter makes it the stored explicit authority while that
// revision is still the current one.

#include <cstdint>

#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

struct KnownIntentBinding {
    ExplicitWorkspaceOperationAuthority workspaceAuthority{};
    std::uint64_t expectedKnownIntentRevision = 0;
};

}  // namespace corvane
