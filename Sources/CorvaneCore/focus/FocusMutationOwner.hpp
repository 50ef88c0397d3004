#pragma once

#include <optional>

#include "CorvaneCore/closure/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceOperationCapability.hpp"

namespace corvane {

// The owner kind and explicit capability a transition owner commits under.
struct FocusMutationOwner {
    FocusMutationOwnerKind kind;
    std::optional<ExplicitWorkspaceOperationCapability> capability;
};

}  // namespace corvane
