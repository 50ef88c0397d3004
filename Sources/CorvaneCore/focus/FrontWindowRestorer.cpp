/*
 * Chooses one window from a stack by visible index, preferring the focused one and otherwise
 * comparing window-server order, where the smaller number is further in front.
 */
#include "CorvaneCore/focus/FrontWindowRestorer.hpp"

#include <algorithm>

namespace corvane {

std::shared_ptr<ManagedWindow> FrontWindowRestorer::frontToPreserve(const std::vector<std::shared_ptr<ManagedWindow>>& stack, int focusedIndex,
                                                                    const std::vector<int>& visibleIndices, const Resolve& resolve) const {
    const auto inStack = [&](int index) { return index >= 0 && index < static_cast<int>(stack.size()); };
    if (std::find(visibleIndices.begin(), visibleIndices.end(), focusedIndex) != visibleIndices.end() && inStack(focusedIndex)) {
        return stack[static_cast<std::size_t>(focusedIndex)];
    }
    std::shared_ptr<ManagedWindow> front;
    std::optional<std::int64_t> frontOrder;
    bool tied = false;
    for (const int index : visibleIndices) {
        // One unusable index or missing row rejects the whole choice, since the window left out
        // might be the front one.
        if (!inStack(index)) return nullptr;
        const auto& window = stack[static_cast<std::size_t>(index)];
        const auto row = resolve(window);
        if (!row) return nullptr;
        // A new minimum also clears an earlier tie: orders 5, 5, 3 choose the third window, while
        // 3, 5, 3 end tied and give null.
        if (!frontOrder || row->snapshot.order < *frontOrder) {
            front = window;
            frontOrder = row->snapshot.order;
            tied = false;
        } else if (row->snapshot.order == *frontOrder) {
            tied = true;
        }
    }
    return tied ? nullptr : front;
}

}  // namespace corvane
