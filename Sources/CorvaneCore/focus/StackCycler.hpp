#pragma once

// Where a stack cycle lands, given the stack positions it may land on (the
// candidates: ascending, without duplicates, never empty). A cycle that
// starts off the list lands on the first candidate in either direction.

#include <vector>

namespace corvane {

struct StackCycler {
    // The candidate after `current`, the last wrapping to the first.
    static int nextIndex(int current, const std::vector<int>& candidates);
    // The candidate before `current`, the first wrapping to the last.
    static int previousIndex(int current, const std::vector<int>& candidates);
};

}  // namespace corvane
