/*
 * Works out three possible positions independently, from the return candidates, the focused window
 * and a circular walk of the stack, and only then ranks them in that order. Every result is an
 * index into the input stack, so a caller can use it on a window list built in the same order.
 */
#include "CorvaneCore/closure/WindowClosureSuccessorChoice.hpp"

#include <algorithm>

namespace corvane {

std::optional<std::size_t> chooseWindowClosureSuccessor(const WindowClosureSuccessorChoiceInput& input) {
    const auto positionOf = [&](const Uuid& id) -> std::optional<std::size_t> {
        const auto found = std::ranges::find(input.stack, id);
        if (found == input.stack.end()) return std::nullopt;
        return static_cast<std::size_t>(found - input.stack.begin());
    };
    const auto skipped = [&](const Uuid& id) { return input.skipped.contains(id); };

    std::optional<std::size_t> returnCandidate;
    for (const Uuid& id : input.returnCandidates) {
        if (skipped(id)) continue;
        // A return candidate that is no longer in the stack yields no position, so the search
        // moves on to the next one.
        if ((returnCandidate = positionOf(id))) break;
    }
    std::optional<std::size_t> focusedCandidate;
    if (input.focused && *input.focused != input.destroyed && !skipped(*input.focused)) focusedCandidate = positionOf(*input.focused);
    std::optional<std::size_t> stackCandidate;
    const std::size_t count = input.stack.size();
    const std::size_t start = input.focusedIndex < count ? input.focusedIndex : 0;
    // With four windows and focused index 2 the walk visits 2, 3, 0, 1. An index past the end
    // starts at 0, and an empty stack never enters the loop, so the modulo never sees zero.
    for (std::size_t step = 0; step < count && !stackCandidate; ++step) {
        const std::size_t position = (start + step) % count;
        if (!skipped(input.stack[position])) stackCandidate = position;
    }
    if (returnCandidate) return returnCandidate;
    if (focusedCandidate) return focusedCandidate;
    return stackCandidate;
}

}  // namespace corvane
