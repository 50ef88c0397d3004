#pragma once

// The layout manager over a simulated desktop (Desktop 1 in two halves,
// initialised) running planned automatic updates the way the automatic
// coordinator does: a fresh capture, the operation lease and the Desktop's
// management lease, then the update on the model queue. The Space-ownership
// coordinator is settled on the current window list first, so the update
// gets its lease.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticUpdateStabilityGate.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/focus/FakeFocusedWindowLocating.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/restore/FakeRestartRestore.hpp"
#include "Support/retirement/FakeWindowPlacementMemory.hpp"

namespace corvane::testing {

struct PlannedUpdateWorld : RestrictedCandidateWorld {
    explicit PlannedUpdateWorld(AppConfiguration configuration = {}, std::uint64_t seed = 0)
        : RestrictedCandidateWorld(std::move(configuration), seed) {}

    WorkspaceEvent event(WorkspaceEventKind kind = WorkspaceEventKind::windowServer) const { return {eventID, kind, Date{700'000'000}}; }

    // Two stable samples of the window list, far enough apart.
    void settleOwnership() {
        const auto key = profile->nativeSpaceID();
        const auto signature = AutomaticUpdateStabilityGate::signature(key, DebugWindows::snapshots(*platform.windowServer), 1);
        spaceOwnership->acquireLease(key, signature, now());
        runtime.advance(0.2);
        spaceOwnership->acquireLease(key, signature, now());
    }

    std::optional<std::string> update(WorkspaceEventKind kind = WorkspaceEventKind::windowServer, bool permitsPendingReconciliation = false) {
        if (settlesOwnership) settleOwnership();
        const auto lease = operations.automaticOperationLease();
        EXPECT_TRUE(lease.has_value());
        // Reconciling a pending resume takes the Desktop's resume lease.
        std::optional<DesktopManagementLease> resumeLease;
        if (permitsPendingReconciliation) {
            const auto key = *space.desktopManagementKey();
            managementStore->markPendingReconciliation(key);
            resumeLease = managementStore->acquireResumeLease(key);
        }
        const auto availability = manager->effectiveManagementAvailability(std::nullopt, resumeLease);
        const auto* available = availability.as<EffectiveManagementAvailability::Available>();
        EXPECT_TRUE(available);
        const auto capture = capturing->captureBroad(event(kind), profile->allWindows());
        const PlannedAutomaticUpdateRequest request{event(kind),        capture,
                                                    {capture.focusedWindow, capture.visibleWindows},
                                                    *lease,             arbitration.knownIntentRevision(),
                                                    available->lease,   permitsPendingReconciliation,
                                                    std::nullopt};
        const auto& updater = updating ? updating : manager;
        return (updatingRuntime ? updatingRuntime : modelRuntime)->queue()->syncResult([&] { return executePlannedAutomaticUpdate(*updater, request); });
    }

    // The mutations of the last recorded proposal; none without a record.
    std::vector<AutomaticMutation> proposed() const {
        const auto details = automatic->details();
        return details ? details->proposal.mutations : std::vector<AutomaticMutation>{};
    }
    template <class Case>
    std::size_t proposedCount() const {
        std::size_t count = 0;
        for (const auto& mutation : proposed()) count += std::holds_alternative<Case>(mutation.value) ? 1 : 0;
        return count;
    }

    // A window of `app` stacked in WorkArea `workAreaID`, `offset` points
    // right of that WorkArea's frame.
    std::shared_ptr<ManagedWindow> stackedWindow(const std::string& title, std::int64_t workAreaID, double offset, const std::string& app = "Mail") {
        const Rect target = this->target(workAreaID);
        open(app, title, Rect(target.minX() + offset, target.minY(), target.width(), target.height()));
        membership->spacesByWindow[windowNumbers.at(title)] = {space.id64};
        auto window = record(windowNumbers.at(title));
        auto stacked = profile->workAreas().at(workAreaID)->windows();
        stacked.push_back(window);
        stack(workAreaID, stacked);
        return window;
    }

    // Runs the updates through `manager`, over `runtime`, wired with this
    // world's enrollment and candidate services and its record of the
    // requests for another pass.
    void planThrough(const std::shared_ptr<LayoutManager>& manager, const std::shared_ptr<WorkspaceModelRuntime>& runtime) {
        manager->setEnrollmentServices({.windowSpaceMembershipProvider = membership,
                                        .placementMemory = placementMemory,
                                        .layers = layers,
                                        .restartRestore = restartRestore,
                                        .focusLocation = focusLocation,
                                        .requestLifecycleRefresh = [this] { ++lifecycleRefreshes; },
                                        .uuids = intentUuids});
        manager->setRestrictedCandidateServices({capturing, publisher, transfer});
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { passRequests.push_back(kind); });
        updating = manager;
        updatingRuntime = runtime;
    }

    std::uint64_t eventID = 41;
    // Off: the update finds the Space-ownership coordinator as it is.
    bool settlesOwnership = true;
    // Another manager, over a model runtime of its own, that runs the updates.
    std::shared_ptr<LayoutManager> updating;
    std::shared_ptr<WorkspaceModelRuntime> updatingRuntime;
};

}  // namespace corvane::testing
