#pragma once

#include <optional>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"

namespace corvane {

// The owner kind and explicit capability a transition owner commits under.
struct FocusMutationOwner {
    FocusMutationOwnerKind kind;
    std::optional<ExplicitWorkspaceOperationCapability> capability;
};

}  // namespace corvane
