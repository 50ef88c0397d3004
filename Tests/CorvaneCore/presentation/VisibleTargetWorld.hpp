/*
 * Gives the presentation tests a real target currency and a real owner check on top of a
 * LayoutWorld. visibleTargetCurrency first completes the world's Space lists and then connects the
 * currency to the world's stores, while focusTransitionOwnsPresentation builds a presentation
 * currency and asks it one question. Both keep pointers or references into the world, so the world
 * must outlive whatever they return or build.
 */
#pragma once

// Visible-target currency over the layout tests' world: its Space shown and
// listed, its Desktop managed.

#include <memory>

#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvaneCore/presentation/VisibleTargetPresentationCurrency.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {

// Changes the world as well as reading it, because the completed snapshot is written back. The
// lambdas capture the world by reference and read it when called, so a later shutdown or
// management change is noticed.
inline std::shared_ptr<VisibleDesktopTargetCurrency> visibleTargetCurrency(LayoutWorld& world) {
    auto topology = world.spaces->spaceSnapshot();
    // Capture looks the Desktop up among all Spaces, so an empty full list would leave nothing to
    // find. With one shown Space and no full list, the full list becomes that one Space; a list
    // that already has entries is left as it is.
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
            // A Space without a management key gets no lease. Otherwise the store is asked on each
            // call, so the answer follows its present state.
            const auto key = space.desktopManagementKey();
            if (!key) return std::nullopt;
            return world.managementStore->acquireManagedLease(*key);
        },
    });
}

// Whether focus transition `transition` still owns a presentation of
// `target` showing `focused` in WorkArea 1, with `lookup` finding the
// transitions' leases.
inline bool focusTransitionOwnsPresentation(LayoutWorld& world, const std::shared_ptr<VisibleDesktopTargetCurrency>& targets, VisiblePresentationTargets lookup,
                                            const ManagedWindow& focused, FocusTransitionID transition, const VisibleDesktopTargetEvidence& target) {
    // Made anew for each question and dropped afterwards. Window membership is null because this
    // question is about the owner and not about where the window physically is; the lookup is
    // moved in, so the caller's copy is used up.
    const VisibleTargetPresentationCurrency checks{{
        .targets = targets,
        .accessibility = world.windows,
        .windowSpaceMembership = nullptr,
        .logicalWorkAreaFocus = world.logicalFocus,
        .operations = world.operations,
        .focusTransitions = world.focusTransitions,
        .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &world.closure),
        .transitionTargets = std::make_shared<VisiblePresentationTargets>(std::move(lookup)),
    }};
    // The revision is read now, so the profile is never the stale part of this authority. The
    // focused window must have a native identity, since it is dereferenced without a check.
    return checks.visibleTargetPresentationOwnerIsCurrent(
        {Uuid(), target, world.profile->revision(),
         VisibleTargetPresentationClaim::FocusedWindow{focused.trackingID(), *focused.nativeWindowIdentity(), 1},
         VisibleTargetPresentationOwner::FocusTransition{transition}, Uuid()});
}

}  // namespace corvane::testing
