/*
 * Each call turns the weak binding into a strong reference held in a local, so the model outlives
 * the forwarded call even if its last other owner lets go meanwhile. The binding is the sole state
 * here and no result is cached, so every call sees the binding as it is then. Without a model the
 * answers are null, false and zero, which a caller can't tell from a live model that found nothing
 * to do.
 */
#include "CorvaneCore/enrollment/LayoutManagerEnrollmentOperations.hpp"

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"

namespace corvane {

std::shared_ptr<WorkArea> LayoutManagerEnrollmentOperations::spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window,
                                                                                        const DesktopProfile& profile,
                                                                                        const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                        const std::optional<Rect>& observedFrame) {
    const auto model = model_.lock();
    return model ? model->enrollment().spatialDestinationWorkArea(window, profile, snapshots, observedFrame) : nullptr;
}

// Reduces the enrollment's optional count to whether a model was built: a count of 0 still gives
// true, since the Desktop got a model with no windows, and only an absent count gives false.
// Exceptions pass through to the caller.
bool LayoutManagerEnrollmentOperations::initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile,
                                                                  const std::optional<FocusTransitionID>& transactionID,
                                                                  const std::function<void()>& beforeCommitValidation, bool publishModel,
                                                                  const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                                  const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                                  const std::optional<std::uint64_t>& expectedKnownIntentRevision) {
    const auto model = model_.lock();
    if (!model) return false;
    return model->enrollment()
        .initializeProfileIfNeeded(profile, transactionID, beforeCommitValidation, publishModel, explicitCapability, automaticCapability,
                                    expectedKnownIntentRevision)
        .has_value();
}

int LayoutManagerEnrollmentOperations::initializeCurrentlyVisibleManagedProfilesIfNeeded() {
    const auto model = model_.lock();
    if (!model) return 0;
    // The start-up bootstrap may call from the model queue or from outside it.
    if (model->modelQueueIsCurrent()) return model->enrollment().initializeCurrentlyVisibleManagedProfilesIfNeededOnModelQueue(std::nullopt, std::nullopt);
    // Reached only off the model queue, as this variant requires. Neither path passes on a lease
    // or an expected intent revision.
    return model->enrollment().initializeCurrentlyVisibleManagedProfilesIfNeeded();
}

}  // namespace corvane
