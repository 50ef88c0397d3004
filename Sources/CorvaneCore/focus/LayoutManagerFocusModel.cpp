#include "CorvaneCore/focus/LayoutManagerFocusModel.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {

void LayoutManagerFocusModel::withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                                       const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) {
    const auto manager = manager_.lock();
    if (!manager) throw DesktopProfileError::focusTransitionSuperseded();
    manager->withFocusTransitionLease(transactionID, owner, affectedProfileIDs, operation);
}

std::optional<FocusedWindowLocation> LayoutManagerFocusModel::focusedWindowLocation(const DesktopProfile& profile) {
    const auto manager = manager_.lock();
    if (!manager) return std::nullopt;
    return manager->focusedWindowLocation(profile);
}

}  // namespace corvane
