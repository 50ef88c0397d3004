#pragma once

// What the launch handoff's move leaves for the steps after it: the record
// of everything it is about to change (taken once every check passed and
// before the first change), the commit it answers on success, and the
// failure it throws once that record exists, saying what may already have
// happened to the window and the models.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchClaimLease.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/layout/WindowClosureAutomaticEffectLease.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class ManagedWindow;

struct LogicalLaunchRollbackMemento {
    WorkAreaLaunchClaimLease claim{};
    std::shared_ptr<ManagedWindow> window{};
    NativeWindowIdentity nativeIdentity{};
    NativeSpaceSnapshot topology{};
    NativeSpaceInfo sourceSpace{};
    NativeSpaceInfo targetSpace{};
    DisplayGeometry sourceGeometry{};
    DisplayGeometry targetGeometry{};
    // The window's Accessibility frame before the write.
    Rect originalFrame{};
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    ExplicitWorkspaceOperationAuthority explicitWorkspaceAuthority{};
    WindowClosureExplicitIntentAuthority explicitClosureAuthority{};
    WorkspaceStateStore::Memento sourceSnapshot{};
    WorkspaceStateStore::Memento targetSnapshot{};
};

struct LogicalLaunchHandoffCommit {
    std::shared_ptr<ManagedWindow> window{};
    NativeSpaceInfo sourceSpace{};
    NativeSpaceInfo targetSpace{};
    LogicalWorkAreaFocus focus{};
    // The window was already on the destination's Desktop.
    bool alreadyOnDestination = false;
    LogicalLaunchRollbackMemento rollbackMemento{};
    std::optional<WindowClosureAutomaticEffectLease> modelEffectLease{};
    std::optional<WindowClosureExplicitCompensationLease> effectCompensation{};
};

// Thrown by the move once its memento exists.
class LogicalLaunchApplyFailure : public std::runtime_error {
public:
    LogicalLaunchApplyFailure(std::exception_ptr underlying, std::string description, LogicalLaunchRollbackMemento memento, bool physicalEffectMayHaveRun,
                              std::optional<WindowClosureAutomaticEffectLease> modelEffectLease,
                              std::optional<WindowClosureExplicitCompensationLease> effectCompensation)
        : std::runtime_error(std::move(description)),
          underlying(std::move(underlying)),
          memento(std::move(memento)),
          physicalEffectMayHaveRun(physicalEffectMayHaveRun),
          modelEffectLease(std::move(modelEffectLease)),
          effectCompensation(std::move(effectCompensation)) {}

    std::exception_ptr underlying;
    LogicalLaunchRollbackMemento memento;
    // True once the claim was confirmed current right before the frame
    // write, whether or not the write then ran.
    bool physicalEffectMayHaveRun = false;
    // Present only once the model commit was accepted.
    std::optional<WindowClosureAutomaticEffectLease> modelEffectLease;
    // Present once the frame write was authorised.
    std::optional<WindowClosureExplicitCompensationLease> effectCompensation;
};

}  // namespace corvane
