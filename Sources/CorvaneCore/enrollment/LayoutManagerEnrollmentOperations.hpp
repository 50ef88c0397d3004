#pragma once

// The window enrollment's operations as the layout manager reaches them:
// each one forwards to the enrollment facet of the engine it is bound to.
// The layout manager takes this object at construction, so it is bound to
// the manager right after; until then, and after the manager is gone, the
// operations answer as if there were nothing to do.

#include <memory>

#include "CorvaneCore/layout/EnrollmentLayoutOperations.hpp"

namespace corvane {

class LayoutModelAccess;

class LayoutManagerEnrollmentOperations final : public EnrollmentLayoutOperations {
public:
    void bind(std::weak_ptr<LayoutModelAccess> model) { model_ = std::move(model); }

    std::shared_ptr<WorkArea> spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                         const std::vector<DebugWindowSnapshot>& snapshots,
                                                         const std::optional<Rect>& observedFrame) override;
    bool initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                                   const std::function<void()>& beforeCommitValidation, bool publishModel,
                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                   const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                   const std::optional<std::uint64_t>& expectedKnownIntentRevision) override;
    // Runs on the model queue whether it is called from it or not.
    int initializeCurrentlyVisibleManagedProfilesIfNeeded() override;

private:
    std::weak_ptr<LayoutModelAccess> model_;
};

}  // namespace corvane
