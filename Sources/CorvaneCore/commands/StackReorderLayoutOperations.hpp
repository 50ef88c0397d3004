#pragma once

// The stack bar's commit of a new stack order, as the undo of a reorder
// uses it.

#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopProfile;

class StackReorderLayoutOperations {
public:
    virtual ~StackReorderLayoutOperations() = default;

    // On the model queue: commits `order` as the WorkArea's stack only while
    // the stack is exactly `expectedOrder` (StackReorderError::staleStack
    // otherwise), through the closure arbiter's commit arbitration inside a
    // focus transition of its own, and publishes the structural presentation.
    virtual void commitStackReorder(const std::vector<Uuid>& order, const std::vector<Uuid>& expectedOrder, std::int64_t workAreaID,
                                    const std::shared_ptr<DesktopProfile>& profile, const ExplicitWorkspaceOperationCapability& capability) = 0;
};

}  // namespace corvane
