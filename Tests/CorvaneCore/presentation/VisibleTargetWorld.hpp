#pragma once

// Visible-target currency over the layout tests' world: its Space shown and
// listed, its Desktop managed.

#include <memory>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"

namespace corvane::testing {

inline std::shared_ptr<VisibleDesktopTargetCurrency> visibleTargetCurrency(LayoutWorld& world) {
    auto topology = world.spaces->spaceSnapshot();
    if (topology.allSpaces.empty()) topology.allSpaces = topology.currentSpaces;
    world.spaces->setSnapshot(topology);
    return std::make_shared<VisibleDesktopTargetCurrency>(VisibleDesktopTargetCurrency::Collaborators{
        .managementState = world.managementState,
        .runtimeIsShuttingDown = [&world] { return world.modelRuntime->isShuttingDown(); },
        .desktopShortcutAuthority = world.desktopShortcutAuthority,
        .geometryGate = world.geometryGate,
        .displayGeometry = world.modelRuntime->components().displayGeometryProvider,
        .managementStore = world.managementStore,
        .spaces = world.spaces,
        .availableManagementLease =
            [&world](const NativeSpaceInfo& space) -> std::optional<DesktopManagementLease> {
            const auto key = space.desktopManagementKey();
            if (!key) return std::nullopt;
            return world.managementStore->acquireManagedLease(*key);
        },
    });
}

}  // namespace corvane::testing
