#pragma once

// Which window of the closing WorkArea a closure hands focus to, before any
// readiness test: the first return candidate still in the WorkArea, else
// the WorkArea's focused window (unless it is the closed one), else the
// stack from the focused position round to the start. Skipped windows (ones
// that failed readiness earlier in the same transaction) are walked past.

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureSuccessorChoiceInput {
    // The WorkArea's windows in stack order.
    std::vector<Uuid> stack{};
    std::vector<Uuid> returnCandidates;
    std::optional<Uuid> focused;
    // The focused window's position in the stack, 0 when none.
    std::size_t focusedIndex = 0;
    Uuid destroyed{};
    std::set<Uuid> skipped;
};

// The chosen window's position in the stack; none when every pass came up empty.
std::optional<std::size_t> chooseWindowClosureSuccessor(const WindowClosureSuccessorChoiceInput& input);

}  // namespace corvane
