#pragma once

// The layout manager's closure facet over the retirement world: Desktop 1
// shown and selected with two WorkAreas, its windows records of the model
// (WindowPool: pid 100, launched at Date{1000}, window numbers from 1001),
// the retirement judge and canonical registry of the model runtime, the
// closure coordinator of the layout tests and visible-target currency over
// the world's Space provider.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/closure/LayoutManagerWindowClosure.hpp"
#include "CorvaneCore/closure/LayoutManagerWindowClosureRestorationModel.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureSuccessorReadiness.hpp"
#include "CorvaneCore/presentation/VisibleTargetWorld.hpp"
#include "CorvaneCore/retirement/RetirementLayoutWorld.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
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

    // What carrying out closure focus takes: the successor's readiness, the
    // restoration model over this world, the focus executor (its waits in
    // virtual time) and the highlight, which is recorded; the facet is
    // made again with them.
    void carryOutClosureFocus(bool canonicalIdentityEnabled = false) {
        const auto snapshotsNow = [server = windowServer] { return DebugWindows::snapshots(*server); };
        successorReadiness = std::make_shared<WindowClosureSuccessorReadiness>(WindowClosureSuccessorReadiness::Collaborators{
            .accessibility = windows,
            .processes = *platform.processServices,
            .spaceMembership = nullptr,
            .spaceSnapshot = [provider = spaces] { return provider->spaceSnapshot(); },
            .snapshots = snapshotsNow});
        const std::weak_ptr<LayoutManagerWindowClosure>* facetNow = &weakFacet;
        restorationModel = std::make_shared<LayoutManagerWindowClosureRestorationModel>(LayoutManagerWindowClosureRestorationModel::Collaborators{
            .layoutManager = retiring,
            .runtime = retirementRuntime,
            .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure),
            .operations = operations,
            .management = *managementState,
            .accessibility = windows,
            .readiness = successorReadiness,
            .closureTargetIsCurrent =
                [facetNow](const DesktopProfile& desktop, const std::optional<VisibleDesktopTargetEvidence>& target) {
                    const auto live = facetNow->lock();
                    return live && live->closureTargetIsCurrent(desktop, target);
                },
            .visibleDesktopTargetIsCurrent = [currency = targets](const VisibleDesktopTargetEvidence& target) { return currency->isCurrent(target); },
            .snapshots = snapshotsNow,
            .automaticOwnershipUptime = [this] { return runtime.uptime(); },
            .processes = *platform.processServices,
            .log = log});
        focusExecutor = std::make_shared<WorkspaceFocusExecutor>(
            std::vector<double>{0.0, 0.016, 0.05}, [this](double seconds) { runtime.sleep(seconds); }, [this] { return runtime.uptime(); }, windows);
        facet = makeFacet(canonicalIdentityEnabled);
        weakFacet = facet;
    }

    // The platform may leave its fallback after the focused window closes
    // untold, as the X11 backend does while it holds the window manager's
    // pick back: the facet is made again knowing it.
    void leaveTheFallbackAfterACloseUntold(bool canonicalIdentityEnabled = false) {
        mayLeaveTheFallbackAfterACloseUntold = true;
        facet = makeFacet(canonicalIdentityEnabled);
        weakFacet = facet;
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
            .mayLeaveTheFallbackAfterACloseUntold = mayLeaveTheFallbackAfterACloseUntold,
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
            .successorReadiness = successorReadiness,
            .restorationModel = restorationModel,
            .focusExecutor = focusExecutor,
            .publishSuccessorHighlight =
                [this](const std::shared_ptr<ManagedWindow>& successor, const FocusedWindowLocation& location, const std::vector<DebugWindowSnapshot>&,
                       const DesktopProfile&, FocusTransitionID, const VisibleTargetPresentationOwner& owner) {
                    highlights.push_back({successor->title(), location.workAreaID, owner});
                    if (onHighlight) onHighlight();
                    return highlightPublished;
                },
            .spaceOwnership = spaceOwnership,
            .syntheticTrackingIDs = std::make_shared<SeededUuidGenerator>(41),
        };
    }

    // The readiness test over this world's system: the window server's list,
    // and the Spaces `membership` answers when there is one.
    std::shared_ptr<WindowClosureSuccessorReadiness> makeSuccessorReadiness(std::shared_ptr<const WindowSpaceMembershipProviding> membership = nullptr) {
        return std::make_shared<WindowClosureSuccessorReadiness>(
            WindowClosureSuccessorReadiness::Collaborators{.accessibility = windows,
                                                           .processes = *platform.processServices,
                                                           .spaceMembership = std::move(membership),
                                                           .spaceSnapshot = {},
                                                           .snapshots = [server = windowServer] { return DebugWindows::snapshots(*server); }});
    }
    // The accepted focus a closure starts from: `focused`, the model's focus in
    // WorkArea 1, with `canonical` the windows the baseline knows.
    void acceptFocusBaseline(const std::shared_ptr<ManagedWindow>& focused, const std::vector<std::shared_ptr<ManagedWindow>>& canonical) {
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(focused->trackingID());
        WindowClosureFocusBaselineSnapshot baseline{.profileID = profile->nativeSpaceID(),
                                                    .profileRevision = profile->revision(),
                                                    .focusedTrackingID = focused->trackingID(),
                                                    .focusedNativeIdentity = *focused->nativeWindowIdentity(),
                                                    .workAreaID = 1};
        for (const auto& window : canonical) baseline.canonicalNativeIdentities.insert(*window->nativeWindowIdentity());
        baseline.knownCanonicalNativeIdentities = baseline.canonicalNativeIdentities;
        closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) { state.focusBaseline = baseline; });
    }
    // Evidence that Desktop 1 is the one shown, captured now.
    VisibleDesktopTargetEvidence shownTarget() const { return *targets->capture(*profile); }
    // The pending context of a closure of `window` in WorkArea 1, seen now.
    WindowClosurePendingContext contextOf(const ManagedWindow& window, std::optional<WindowClosurePreflightReservation> reservation = std::nullopt) {
        return {.retirementOnly = false,
                .reservation = std::move(reservation),
                .profileID = profile->nativeSpaceID(),
                .profileRevision = profile->revision(),
                .workAreaID = 1,
                .operationGeneration = operations.currentGeneration(),
                .knownIntentRevision = closure.knownIntentRevision(),
                .destroyedTrackingID = window.trackingID(),
                .destroyedNativeIdentity = *window.nativeWindowIdentity(),
                .destructionObservedAtUptime = runtime.uptime(),
                .visibleTarget = shownTarget()};
    }
    WindowClosurePendingContext contextOf(std::uint32_t number, std::optional<WindowClosurePreflightReservation> reservation = std::nullopt) {
        return contextOf(*pool(number), std::move(reservation));
    }
    WindowClosurePreflightReservation reserve(std::uint32_t number) {
        return closure.reserveDestruction(*pool(number)->nativeWindowIdentity(), false, runtime.uptime(), operations.currentGeneration(), std::nullopt,
                                          [] {}, [](const auto&) {})
            .reservation;
    }

    // Highlights of successors the facet published: title, WorkArea, owner.
    struct Highlight {
        std::string title;
        std::int64_t workAreaID = 0;
        std::optional<VisibleTargetPresentationOwner> owner;
    };
    std::vector<Highlight> highlights;
    bool highlightPublished = true;
    // Runs as a highlight is published, on the model queue.
    std::function<void()> onHighlight;
    std::shared_ptr<const WindowClosureSuccessorReadiness> successorReadiness;
    std::shared_ptr<LayoutManagerWindowClosureRestorationModel> restorationModel;
    std::shared_ptr<WorkspaceFocusExecutor> focusExecutor;
    std::weak_ptr<LayoutManagerWindowClosure> weakFacet;
    bool mayLeaveTheFallbackAfterACloseUntold = false;

    // Transactions the facet ended, with their failure code.
    std::vector<std::pair<Uuid, std::optional<WindowClosureFailureCode>>> terminals;
    std::shared_ptr<VisibleDesktopTargetCurrency> targets = visibleTargetCurrency(*this);
    std::shared_ptr<LayoutManagerWindowClosure> facet;
};

}  // namespace corvane::testing
