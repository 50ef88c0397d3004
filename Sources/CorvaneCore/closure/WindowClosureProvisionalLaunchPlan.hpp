#pragma once

// The plan that returns focus to a launch's source window after the
// launch's new window closed before the model took it in.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureProvisionalLaunchPlan {
    std::optional<WindowClosurePreflightReservation> reservation{};
    Uuid destinationRevision{};
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    NativeWindowIdentity destroyedNativeIdentity{};
    // Stands for the closed window in the lease: the model never tracked it.
    Uuid syntheticDestroyedTrackingID{};
    double destructionObservedAtUptime = 0;
    Uuid successorTrackingID{};
    NativeWindowIdentity successorNativeIdentity{};
    NativeWindowIdentity observedFocusIdentity{};
    VisibleDesktopTargetEvidence visibleTarget{};
    // What the focus baseline records for the source window, when it was
    // the focused one.
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};

    friend bool operator==(const WindowClosureProvisionalLaunchPlan&, const WindowClosureProvisionalLaunchPlan&) = default;
};

}  // namespace corvane
