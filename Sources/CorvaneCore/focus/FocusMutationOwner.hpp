#pragma once

// The owner kind and explicit capability a transition owner commits a
// verified focus under, as the engine's focusMutationOwner answers it.

#include <optional>

#include "CorvaneCore/closure/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

struct LayoutModelAccess::FocusMutationOwner {
    FocusMutationOwnerKind kind;
    std::optional<ExplicitWorkspaceOperationCapability> capability;
};

}  // namespace corvane
