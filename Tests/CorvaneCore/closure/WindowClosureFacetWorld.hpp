#pragma once

// The layout manager's closure facet over the retirement world: Desktop 1
// shown and selected with two WorkAreas, its windows records of the model
// (WindowPool: pid 100, launched at Date{1000}, window numbers from 1001),
// the retirement judge and canonical registry of the model runtime, the
// closure coordinator of the layout tests and visible-target currency over
// the world's Space provider.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/presentation/VisibleTargetWorld.hpp"
#include "CorvaneCore/retirement/RetirementLayoutWorld.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/presentation/RecordingWorkspacePresentationController.hpp"
#include "Support/closure/ScriptedWindowClosureFocusCallbacks.hpp"

namespace corvane::testing {

struct WindowClosureFacetWorld : RetirementLayoutWorld {
    explicit WindowClosureFacetWorld(bool canonicalIdentityEnabled = false, std::uint64_t seed = 0) : RetirementLayoutWorld(seed) {
        desktopTracking->activeNativeSpaceID = space.key();
        facet = makeFacet(canonicalIdentityEnabled);
    }

    std::shared_ptr<LayoutManagerWindowClosure> makeFacet(bool canonicalIdentityEnabled) {
        return LayoutManagerWindowClosure::make(facetCollaborators(canonicalIdentityEnabled));
    }
    // The facet's collaborators over this world, for a test that adds to them.
    LayoutManagerWindowClosure::Collaborators facetCollaborators(bool canonicalIdentityEnabled) {
        return LayoutManagerWindowClosure::Collaborators{
            .layoutManager = retiring,
            .modelRuntime = retirementRuntime,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure),
            .operations = std::shared_ptr<const WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &operations),
            .management = managementState,
            .managementStore = managementStore,
            .visibleTargets = targets,
            .desktopTracking = desktopTracking,
            .spaces = spaces,
            .launchArbiter = launchArbiter,
            .accessibility = std::shared_ptr<AccessibilityWindowController>(std::shared_ptr<void>{}, &windows),
            .processes = platform.processServices,
            .canonicalIdentityEnabled = canonicalIdentityEnabled,
            .snapshots = [server = windowServer] { return DebugWindows::snapshots(*server); },
            .closureCallbacks = std::make_shared<ScriptedWindowClosureFocusCallbacks>(),
            .focusTransitions = focusTransitions,
            .logicalWorkAreaFocus = logicalFocus,
            .presentation = presentation,
            .commitArbitration = arbitration,
            .automaticOwnershipUptime = [this] { return runtime.uptime(); },
            .systemUptime = [this] { return runtime.uptime(); },
            .terminalWindowClosure = [this](const Uuid& transactionID,
                                            std::optional<WindowClosureFailureCode> reason) { terminals.push_back({transactionID, reason}); },
            .log = log,
            .spaceOwnership = spaceOwnership,
            .syntheticTrackingIDs = std::make_shared<SeededUuidGenerator>(41),
        };
    }

    // The readiness test over this world's system: the window server's list,
    // and the Spaces `membership` answers when there is one.
    std::shared_ptr<WindowClosureSuccessorReadiness> successorReadiness(std::shared_ptr<const WindowSpaceMembershipProviding> membership = nullptr) {
        return std::make_shared<WindowClosureSuccessorReadiness>(
            WindowClosureSuccessorReadiness::Collaborators{.accessibility = windows,
                                                           .processes = *platform.processServices,
                                                           .spaceMembership = std::move(membership),
                                                           .spaceSnapshot = {},
                                                           .snapshots = [server = windowServer] { return DebugWindows::snapshots(*server); }});
    }
    // Evidence that Desktop 1 is the one shown, captured now.
    VisibleDesktopTargetEvidence shownTarget() const { return *targets->capture(*profile); }
    // The pending context of a closure of window `number` in WorkArea 1.
    WindowClosurePendingContext contextOf(std::uint32_t number, std::optional<WindowClosurePreflightReservation> reservation = std::nullopt) {
        return {.retirementOnly = false,
                .reservation = std::move(reservation),
                .profileID = profile->nativeSpaceID(),
                .profileRevision = profile->revision(),
                .workAreaID = 1,
                .operationGeneration = operations.currentGeneration(),
                .knownIntentRevision = closure.knownIntentRevision(),
                .destroyedTrackingID = pool(number)->trackingID(),
                .destroyedNativeIdentity = *pool(number)->nativeWindowIdentity(),
                .destructionObservedAtUptime = runtime.uptime(),
                .visibleTarget = shownTarget()};
    }
    WindowClosurePreflightReservation reserve(std::uint32_t number) {
        return closure.reserveDestruction(*pool(number)->nativeWindowIdentity(), false, runtime.uptime(), operations.currentGeneration(), std::nullopt,
                                          [] {}, [](const auto&) {})
            .reservation;
    }

    // Transactions the facet ended, with their failure code.
    std::vector<std::pair<Uuid, std::optional<WindowClosureFailureCode>>> terminals;
    std::shared_ptr<VisibleDesktopTargetCurrency> targets = visibleTargetCurrency(*this);
    std::shared_ptr<LayoutManagerWindowClosure> facet;
};

}  // namespace corvane::testing
