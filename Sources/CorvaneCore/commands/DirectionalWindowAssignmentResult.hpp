#pragma once

// What moving a window to a neighbouring or dropped-on WorkArea reports:
// its message and, when the move can be undone, its undo step.

#include <optional>
#include <string>

#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"

namespace corvane {

struct DirectionalWindowAssignmentResult {
    std::string message;
    std::optional<ExplicitUndoOperation> undo;
};

}  // namespace corvane
