#pragma once

// The record a window move across visible WorkAreas takes before its first
// step: the Space topology, both Desktops, both displays' geometry, both
// management leases and the Space and geometry generations at that moment,
// kept under the move's focus transition until that transition ends. Any
// change of the screen arrangement since then makes the record stale.

#include <cstdint>
#include <map>
#include <optional>

#include "CorvaneCore/layout/FocusTransitionLeaseStore.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct VisibleWorkAreaMoveTransactionLease {
    NativeSpaceSnapshot topology{};
    NativeSpaceInfo sourceSpace{};
    NativeSpaceInfo targetSpace{};
    DisplayGeometry sourceGeometry{};
    DisplayGeometry targetGeometry{};
    DesktopManagementLease sourceManagementLease{};
    DesktopManagementLease targetManagementLease{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t geometryGeneration = 0;

    friend bool operator==(const VisibleWorkAreaMoveTransactionLease&, const VisibleWorkAreaMoveTransactionLease&) = default;
};

// At most one lease per transition; usable from any thread.
class VisibleWorkAreaMoveTransactionStore final : public FocusTransitionLeaseStore {
public:
    // Replaces an earlier lease of the transition.
    void set(VisibleWorkAreaMoveTransactionLease lease, FocusTransitionID transactionID) {
        leases_.withLock([&](Leases& leases) { leases.insert_or_assign(transactionID, std::move(lease)); });
    }
    std::optional<VisibleWorkAreaMoveTransactionLease> lease(FocusTransitionID transactionID) const {
        return leases_.withLock([&](const Leases& leases) -> std::optional<VisibleWorkAreaMoveTransactionLease> {
            const auto found = leases.find(transactionID);
            if (found == leases.end()) return std::nullopt;
            return found->second;
        });
    }
    // The lease that was stored, if any.
    std::optional<VisibleWorkAreaMoveTransactionLease> remove(FocusTransitionID transactionID) {
        return leases_.withLock([&](Leases& leases) -> std::optional<VisibleWorkAreaMoveTransactionLease> {
            const auto found = leases.find(transactionID);
            if (found == leases.end()) return std::nullopt;
            auto removed = std::move(found->second);
            leases.erase(found);
            return removed;
        });
    }
    void removeLease(FocusTransitionID transactionID) override { static_cast<void>(remove(transactionID)); }

private:
    using Leases = std::map<FocusTransitionID, VisibleWorkAreaMoveTransactionLease>;
    StateLocked<Leases> leases_{{}, "visible-work-area-move-transactions"};
};

}  // namespace corvane
