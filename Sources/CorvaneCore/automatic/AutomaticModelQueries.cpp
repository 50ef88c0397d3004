/*
 * Reads the selected Space anew for each query, then asks the management store whether a lease is
 * current or the profile store which windows that Space's profile tracks. The identity helper uses
 * no store, only the window and a captured number.
 */
#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"

#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {

// A known identity wins even when windowID names another window; a missing process, a missing
// number or a number such as 0 yields none.
std::optional<NativeWindowIdentity> capturedNativeIdentity(const ManagedWindow& window, std::optional<std::int64_t> windowID) {
    if (auto identity = window.nativeWindowIdentity()) return identity;
    const auto process = window.processInstanceIdentity();
    if (process && windowID && *windowID >= 1) return NativeWindowIdentity{*process, *windowID};
    return std::nullopt;
}

bool AutomaticModelQueries::automaticDesktopManagementLeaseIsCurrent(const DesktopManagementLease& lease, bool permitsPendingReconciliation) const {
    const auto selected = spaces_->activeSpaceInfo();
    const auto activeKey = selected ? selected->desktopManagementKey() : std::nullopt;
    // A null key is passed on rather than refused here, so the store gives the verdict when no
    // Space is selected.
    return managementStore_->isCurrent(lease, activeKey, permitsPendingReconciliation);
}

std::vector<std::shared_ptr<ManagedWindow>> AutomaticModelQueries::automaticTrackedWindows() const {
    const auto selected = spaces_->activeSpaceInfo();
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    return profileStore_->profile(*selected)->allWindows();
}

std::vector<std::shared_ptr<ManagedWindow>> AutomaticModelQueries::automaticTrackedWindowsOfProcess(std::int32_t pid) const {
    const auto selected = spaces_->activeSpaceInfo();
    // The 0 fills the error's argument, since there is no Space to take a value from.
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    return profileStore_->profile(*selected)->processWindows(pid);
}

}  // namespace corvane
