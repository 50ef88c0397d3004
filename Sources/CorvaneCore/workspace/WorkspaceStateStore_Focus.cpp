// Focus, selection and stack-order commits: small transactions on one
// profile that record who has focus, clear it, or reorder one WorkArea's
// stack. A WorkArea whose focus was committed is verifiedFocused; the one
// that loses focus to another, or whose focus is cleared, goes back to none.

#include <algorithm>
#include <set>

#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {
namespace {

bool holds(const std::vector<std::shared_ptr<ManagedWindow>>& stack, const Uuid& trackingID) {
    return std::ranges::any_of(stack, [&](const auto& window) { return window->trackingID() == trackingID; });
}

// The order names exactly the stack's windows, each once.
bool isPermutation(const std::vector<Uuid>& order, const std::vector<std::shared_ptr<ManagedWindow>>& stack) {
    if (order.size() != stack.size()) return false;
    const std::set<Uuid> ordered(order.begin(), order.end());
    if (ordered.size() != order.size()) return false;
    std::set<Uuid> stacked;
    for (const auto& window : stack) stacked.insert(window->trackingID());
    return ordered == stacked;
}

}  // namespace

bool WorkspaceStateStore::commitFocus(const ManagedWindow& window, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                      bool updateSelection, bool recordsActivation, bool publishesRevision) const {
    // A model that is already broken is never built upon, however harmless
    // the focus change itself would be.
    if (!profileViolations(profile).empty()) return false;
    const auto before = revisionBaseline(*profile, publishesRevision);
    const auto rollback = capture(*profile, {});
    const auto& active = profile->activeLayer();
    const auto& registry = active->runtimeWindowRegistry();
    const Uuid trackingID = window.trackingID();
    if (!holds(registry->windows(workAreaID), trackingID)) return false;

    const auto previousFocusedWorkArea = active->focusedWorkAreaID();
    if (recordsActivation) {
        registry->recordActivatedTrackingID(trackingID, workAreaID);
    } else {
        registry->setFocusedTrackingID(trackingID, workAreaID);
    }
    active->setFocusedWorkAreaID(workAreaID);
    profile->setFocusedWindowTrackingID(trackingID);
    if (updateSelection) active->setSelectedWorkAreaID(workAreaID);
    if (previousFocusedWorkArea && *previousFocusedWorkArea != workAreaID) {
        active->setRestorationState(WorkAreaRestorationState::none, *previousFocusedWorkArea);
    }
    active->setRestorationState(WorkAreaRestorationState::verifiedFocused, workAreaID);

    if (!profileViolations(profile).empty()) {
        restore(rollback, *profile);
        return false;
    }
    publishIfChanged(*profile, before);
    return true;
}

bool WorkspaceStateStore::commitAcceptedFocusClear(const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision) const {
    const auto before = revisionBaseline(*profile, publishesRevision);
    const auto& active = profile->activeLayer();
    const auto focusedWorkArea = active->focusedWorkAreaID();
    if (!focusedWorkArea && !profile->focusedWindowTrackingID()) return true;

    const auto rollback = capture(*profile, {});
    if (focusedWorkArea) active->setRestorationState(WorkAreaRestorationState::none, *focusedWorkArea);
    active->setFocusedWorkAreaID(std::nullopt);
    profile->setFocusedWindowTrackingID(std::nullopt);
    // No pre-check: clearing is checked afterwards, so a model that was
    // already broken is cleared and then put back.
    if (!profileViolations(profile).empty()) {
        restore(rollback, *profile);
        return false;
    }
    publishIfChanged(*profile, before);
    return true;
}

// Only the order and the front window's index change: the membership rule
// keeps the WorkArea's windows and its front window, so no memento and no
// invariant check are needed.
void WorkspaceStateStore::commitStackOrder(const std::vector<Uuid>& order, std::int64_t workAreaID, const std::shared_ptr<DesktopLayer>& layer,
                                           const std::shared_ptr<DesktopProfile>& profile) const {
    const auto target = layer ? layer : profile->activeLayer();
    const auto found = target->workAreas().find(workAreaID);
    if (found == target->workAreas().end()) throw CommitError::invariantViolation({"stack-reorder-membership-changed"});
    const auto& workArea = *found->second;
    const auto stack = workArea.windows();
    if (!isPermutation(order, stack)) throw CommitError::invariantViolation({"stack-reorder-membership-changed"});

    const auto before = mutationFingerprint(*profile);
    const int focusedIndex = workArea.focusedIndex();
    const bool frontIsInStack = focusedIndex >= 0 && focusedIndex < static_cast<int>(stack.size());
    const auto front = frontIsInStack ? std::optional(stack[static_cast<std::size_t>(focusedIndex)]->trackingID()) : std::nullopt;

    std::vector<std::shared_ptr<ManagedWindow>> reordered;
    for (const auto& trackingID : order) {
        reordered.push_back(*std::ranges::find_if(stack, [&](const auto& window) { return window->trackingID() == trackingID; }));
    }
    const auto position = front ? std::ranges::find(order, *front) : order.end();
    const int newFocusedIndex = position == order.end() ? 0 : static_cast<int>(position - order.begin());
    target->runtimeWindowRegistry()->replaceStack(reordered, newFocusedIndex, workArea.activationHistory(), workAreaID, profile->nativeSpaceID());
    publishIfChanged(*profile, before);
}

}  // namespace corvane
