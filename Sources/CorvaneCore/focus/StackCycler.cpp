/*
 * Finds the current position in the candidate list and steps to its neighbour, wrapping at the
 * ends.
 */
#include "CorvaneCore/focus/StackCycler.hpp"

#include <algorithm>
#include <cassert>

namespace corvane {

int StackCycler::nextIndex(int current, const std::vector<int>& candidates) {
    assert(!candidates.empty());
    const auto found = std::find(candidates.begin(), candidates.end(), current);
    // With candidates {1, 3, 4}, 3 gives 4, 4 wraps to 1, and the unlisted 2 gives 1.
    if (found == candidates.end() || std::next(found) == candidates.end()) return candidates.front();
    return *std::next(found);
}

int StackCycler::previousIndex(int current, const std::vector<int>& candidates) {
    assert(!candidates.empty());
    const auto found = std::find(candidates.begin(), candidates.end(), current);
    // Tested first because end() has a predecessor: without this, an unlisted position would give
    // the last candidate.
    if (found == candidates.end()) return candidates.front();
    if (found == candidates.begin()) return candidates.back();
    return *std::prev(found);
}

}  // namespace corvane
