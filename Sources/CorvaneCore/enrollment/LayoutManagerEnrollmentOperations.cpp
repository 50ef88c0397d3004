#include "CorvaneCore/enrollment/LayoutManagerEnrollmentOperations.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

std::shared_ptr<WorkArea> LayoutManagerEnrollmentOperations::spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window,
                                                                                        const DesktopProfile& profile,
                                                                                        const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                        const std::optional<Rect>& observedFrame) {
    const auto manager = manager_.lock();
    return manager ? manager->spatialDestinationWorkArea(window, profile, snapshots, observedFrame) : nullptr;
}

bool LayoutManagerEnrollmentOperations::initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile,
                                                                  const std::optional<FocusTransitionID>& transactionID,
                                                                  const std::function<void()>& beforeCommitValidation, bool publishModel,
                                                                  const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                                  const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                                  const std::optional<std::uint64_t>& expectedKnownIntentRevision) {
    const auto manager = manager_.lock();
    if (!manager) return false;
    return manager
        ->initializeProfileIfNeeded(profile, transactionID, beforeCommitValidation, publishModel, explicitCapability, automaticCapability,
                                    expectedKnownIntentRevision)
        .has_value();
}

int LayoutManagerEnrollmentOperations::initializeCurrentlyVisibleManagedProfilesIfNeeded() {
    const auto manager = manager_.lock();
    if (!manager) return 0;
    // The start-up bootstrap may call from the model queue or from outside it.
    if (manager->modelQueueIsCurrent()) return manager->initializeCurrentlyVisibleManagedProfilesIfNeededOnModelQueue(std::nullopt, std::nullopt);
    return manager->initializeCurrentlyVisibleManagedProfilesIfNeeded();
}

}  // namespace corvane
