/*
 * Holds the manager strongly for the length of the call and passes the question to its transfer
 * discovery; once the manager is gone the answer is false.
 */
#include "CorvaneCore/desktops/LayoutManagerPendingVisibleSpaceTransfers.hpp"

#include "CorvaneCore/desktops/LayoutManagerSpaceTransferDiscovery.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

bool LayoutManagerPendingVisibleSpaceTransfers::hasPendingVisibleSpaceTransfer(const DesktopProfile& profile) const {
    const auto manager = manager_.lock();
    return manager && manager->spaceTransferDiscovery().hasPendingVisibleSpaceTransfer(profile);
}

}  // namespace corvane
