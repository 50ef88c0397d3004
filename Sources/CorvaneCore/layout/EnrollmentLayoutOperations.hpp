#pragma once

// The window enrollment's operations that the layout engine calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class DesktopProfile;
struct AutomaticWorkspaceOperationLease;
struct ExplicitWorkspaceOperationCapability;

class EnrollmentLayoutOperations {
public:
    virtual ~EnrollmentLayoutOperations() = default;

    // The WorkArea the window already sits in (a frame match within 18
    // points, else the WorkArea holding its centre), or none.
    virtual std::shared_ptr<WorkArea> spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                 const std::vector<DebugWindowSnapshot>& snapshots,
                                                                 const std::optional<Rect>& observedFrame) = 0;

    // Builds the Desktop's first model from its visible windows when it has
    // none; true when it did. Throws on failure.
    virtual bool initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                                           const std::function<void()>& beforeCommitValidation, bool publishModel,
                                           const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                           const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                           const std::optional<std::uint64_t>& expectedKnownIntentRevision) = 0;
    // On the model queue: initialises every visible managed Desktop that has
    // no model yet; how many it initialised. Throws its own errors.
    virtual int initializeCurrentlyVisibleManagedProfilesIfNeeded() = 0;
};

}  // namespace corvane
