/*
 * Each read of the stack takes the same turn: lock the weak registry link and ask the registry
 * under this area's id, or use the fallback members when the lock fails. prepareInitialWindows and
 * attach are the writers of those members and both demand a detached area, so the usual order is
 * construct, prepare, attach. Because attach empties the fallback, an area whose registry has
 * since gone away reads as an empty stack with index 0 until it is prepared again.
 */
#include "CorvaneCore/model/WorkArea.hpp"

#include <algorithm>

#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {

WorkArea::WorkArea(std::int64_t id, double xRatio, double yRatio, double widthRatio, double heightRatio)
    : id_(id), xRatio_(xRatio), yRatio_(yRatio), widthRatio_(widthRatio), heightRatio_(heightRatio) {}

std::vector<std::shared_ptr<ManagedWindow>> WorkArea::windows() const {
    if (auto registry = registry_.lock()) return registry->windows(id_);
    return fallbackWindows_;
}

std::vector<Uuid> WorkArea::windowTrackingIDs() const {
    if (auto registry = registry_.lock()) return registry->windowTrackingIDs(id_);
    std::vector<Uuid> ids;
    ids.reserve(fallbackWindows_.size());
    for (const auto& window : fallbackWindows_) ids.push_back(window->trackingID());
    return ids;
}

int WorkArea::focusedIndex() const {
    if (auto registry = registry_.lock()) return registry->focusedIndex(id_);
    return fallbackFocusedIndex_;
}

std::vector<Uuid> WorkArea::activationHistory() const {
    if (auto registry = registry_.lock()) return registry->activationHistory(id_);
    return fallbackActivationHistory_;
}

void WorkArea::prepareInitialWindows(std::vector<std::shared_ptr<ManagedWindow>> windows, int focusedIndex,
                                     std::vector<Uuid> activationHistory) {
    CORVANE_PRECONDITION(!isAttached(), "prepareInitialWindows on an attached WorkArea");
    // An empty list gives 0 here rather than -1. With 3 windows a focusedIndex of 7 is stored as
    // 2; only the upper end is clamped.
    const int lastIndex = std::max(static_cast<int>(windows.size()) - 1, 0);
    fallbackWindows_ = std::move(windows);
    fallbackFocusedIndex_ = std::min(focusedIndex, lastIndex);
    fallbackActivationHistory_ = std::move(activationHistory);
}

std::optional<int> WorkArea::preferredFocusIndex(const std::vector<int>& candidates) const {
    const auto stack = windows();
    const int stackSize = static_cast<int>(stack.size());
    std::vector<int> valid;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(valid),
                 [stackSize](int candidate) { return candidate >= 0 && candidate < stackSize; });
    if (valid.empty()) return std::nullopt;

    const int focused = focusedIndex();
    if (std::find(valid.begin(), valid.end(), focused) != valid.end()) return focused;

    // Only windows activated before the current front window compete; later
    // activations already lost the front to it.
    auto history = activationHistory();
    if (focused >= 0 && focused < stackSize) {
        // With history A, B, C, D and C in front, A and B remain, so a candidate D can win only as
        // the final fallback. A front window that is not in the history erases nothing, and the
        // whole history competes.
        const auto front = std::find(history.begin(), history.end(), stack[static_cast<std::size_t>(focused)]->trackingID());
        history.erase(front, history.end());
    }
    // Walked from the newest entry back, so the first match is the latest activation.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
        for (int candidate : valid) {
            if (stack[static_cast<std::size_t>(candidate)]->trackingID() == *entry) return candidate;
        }
    }
    return valid.front();
}

void WorkArea::attach(const std::shared_ptr<ProfileWindowRegistry>& registry, const std::string& profileID) {
    CORVANE_PRECONDITION(!isAttached(), "attaching an attached WorkArea");
    CORVANE_PRECONDITION(registry != nullptr, "attaching a WorkArea to no registry");
    // The stack is handed over before the members are cleared, and the link is set last because
    // the readers switch to the registry as soon as it can be locked.
    registry->replaceStack(fallbackWindows_, fallbackFocusedIndex_, fallbackActivationHistory_, id_, profileID);
    fallbackWindows_.clear();
    fallbackFocusedIndex_ = 0;
    fallbackActivationHistory_.clear();
    registry_ = registry;
}

}  // namespace corvane
