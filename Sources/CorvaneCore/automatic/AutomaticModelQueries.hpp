#pragma once

// The small model queries that several automatic transactions share: does a
// Desktop management lease still belong to the Desktop the user is on,
// which windows does the model track there, and which native identity a
// window has given a captured window number. Every call reads the Space
// snapshot and the stores afresh; nothing is kept.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

// The window's own identity, else one formed from its process and a
// captured window number of at least 1.
std::optional<NativeWindowIdentity> capturedNativeIdentity(const ManagedWindow& window, std::optional<std::int64_t> windowID);

class AutomaticModelQueries {
public:
    AutomaticModelQueries(const NativeSpaceProviding& spaces, const DesktopManagementStore& managementStore, DesktopProfileStore& profileStore)
        : spaces_(&spaces), managementStore_(&managementStore), profileStore_(&profileStore) {}

    // Against the management key of the selected Space (none for a
    // full-screen Space or none selected).
    bool automaticDesktopManagementLeaseIsCurrent(const DesktopManagementLease& lease, bool permitsPendingReconciliation) const;
    // Every window of the selected Space's Desktop profile, active layer
    // first; throws DesktopProfileError when no Space is selected. Call on
    // the model queue.
    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindows() const;
    // Those of one process only, in the same order; the same error.
    std::vector<std::shared_ptr<ManagedWindow>> automaticTrackedWindowsOfProcess(std::int32_t pid) const;

private:
    const NativeSpaceProviding* spaces_;
    const DesktopManagementStore* managementStore_;
    DesktopProfileStore* profileStore_;
};

}  // namespace corvane
