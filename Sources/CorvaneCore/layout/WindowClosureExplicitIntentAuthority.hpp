#pragma once

// The closure focus arbiter's record of an explicit operation: its own id,
// the workspace authority of the operation and the known-intent revision the
// operation expects. Equal only when all three are.

#include <cstdint>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

struct WindowClosureExplicitIntentAuthority {
    Uuid id{};
    ExplicitWorkspaceOperationAuthority workspaceAuthority{};
    std::uint64_t knownIntentRevision = 0;

    friend bool operator==(const WindowClosureExplicitIntentAuthority&, const WindowClosureExplicitIntentAuthority&) = default;
};

}  // namespace corvane
