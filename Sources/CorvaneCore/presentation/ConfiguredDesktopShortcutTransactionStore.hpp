#pragma once

// The Desktop route a running focus transition expects to land on: which
// Space a step onto another display targets, with the Desktop's management
// lease, kept per transition until the transition ends. The active-Space
// lease of that transition then accepts the target Desktop while it is
// still shown and managed, although the keyboard has not moved there yet.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/events/ConfiguredDesktopShortcutSnapshot.hpp"
#include "CorvaneCore/events/CursorDisplayContext.hpp"
#include "CorvaneCore/layout/FocusTransitionLeaseStore.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchSourceEvidence.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

enum class DesktopShortcutConfigurationSource { nativeMacOS, directionalWorkAreaNavigation };

// "nativeMacOS" or "directionalWorkAreaNavigation".
constexpr std::string_view rawValue(DesktopShortcutConfigurationSource source) {
    return source == DesktopShortcutConfigurationSource::nativeMacOS ? "nativeMacOS" : "directionalWorkAreaNavigation";
}

struct ConfiguredDesktopShortcutIntent {
    int desktopNumber = 0;
    double timestamp = 0;
    std::uint64_t eventSequence = 0;
    DesktopShortcutConfigurationSource configurationSource = DesktopShortcutConfigurationSource::nativeMacOS;
    std::string configurationRevision{};

    friend bool operator==(const ConfiguredDesktopShortcutIntent&, const ConfiguredDesktopShortcutIntent&) = default;
};

struct ConfiguredDesktopShortcutRoutePlan {
    ConfiguredDesktopShortcutIntent intent{};
    CursorDisplayContext sourceCursorContext{};
    std::optional<NativeSpaceInfo> sourceSpace{};
    NativeSpaceInfo targetSpace{};
    DisplayGeometry targetGeometry{};
    // The focused window captured just before the switch, when there was one.
    std::optional<WorkAreaLaunchSourceEvidence> sourceWindowEvidence{};
    // The snapshot that confirmed the switch.
    ConfiguredDesktopShortcutSnapshot snapshot{};

    friend bool operator==(const ConfiguredDesktopShortcutRoutePlan&, const ConfiguredDesktopShortcutRoutePlan&) = default;
};

struct ConfiguredDesktopShortcutTransactionLease {
    ConfiguredDesktopShortcutRoutePlan plan{};
    DesktopManagementLease managementLease{};
};

class ConfiguredDesktopShortcutTransactionStore final : public FocusTransitionLeaseStore {
public:
    // Replaces an earlier lease of the transition.
    void set(ConfiguredDesktopShortcutTransactionLease lease, FocusTransitionID transactionID) {
        leases_.withLock([&](Leases& leases) { leases.insert_or_assign(transactionID, std::move(lease)); });
    }
    std::optional<ConfiguredDesktopShortcutTransactionLease> lease(FocusTransitionID transactionID) const {
        return leases_.withLock([&](const Leases& leases) -> std::optional<ConfiguredDesktopShortcutTransactionLease> {
            const auto found = leases.find(transactionID);
            if (found == leases.end()) return std::nullopt;
            return found->second;
        });
    }
    // Takes the transition's lease out.
    std::optional<ConfiguredDesktopShortcutTransactionLease> remove(FocusTransitionID transactionID) {
        return leases_.withLock([&](Leases& leases) -> std::optional<ConfiguredDesktopShortcutTransactionLease> {
            const auto found = leases.find(transactionID);
            if (found == leases.end()) return std::nullopt;
            auto lease = std::move(found->second);
            leases.erase(found);
            return lease;
        });
    }
    void removeLease(FocusTransitionID transactionID) override {
        leases_.withLock([&](Leases& leases) { leases.erase(transactionID); });
    }

private:
    using Leases = std::map<FocusTransitionID, ConfiguredDesktopShortcutTransactionLease>;
    StateLocked<Leases> leases_{{}, "configured-desktop-shortcut-transactions"};
};

}  // namespace corvane
