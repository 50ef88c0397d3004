#pragma once

// What an explicit operation carries into the model: the workspace
// operation's authority and the closure focus arbiter's record of it.

#include "CorvaneCore/layout/WindowClosureExplicitIntentAuthority.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

struct ExplicitWorkspaceOperationCapability {
    ExplicitWorkspaceOperationAuthority workspaceOperation{};
    WindowClosureExplicitIntentAuthority closureIntent{};

    friend bool operator==(const ExplicitWorkspaceOperationCapability&, const ExplicitWorkspaceOperationCapability&) = default;
};

}  // namespace corvane
