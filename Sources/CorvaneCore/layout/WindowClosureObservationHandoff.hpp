#pragma once

// A focus callback that closure work withheld and hands over to ordinary
// reconciliation: the callback, who owned the displacement before (the
// reservation or the preflight plan), the Desktop at the revision it
// belongs to, and the known intent and generation it was handed over
// under. And the coordinator's record of an open hand-off.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CorvaneCore/layout/FocusDisplacementOwner.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureObservationHandoff {
    Uuid id{};
    NativeWindowIdentity callbackNativeIdentity{};
    double callbackObservedAtUptime = 0;
    FocusDisplacementOwner predecessorOwner{};
    std::string profileID{};
    WorkspaceProfileRevision profileRevision{};
    std::string nativeSpaceID{};
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};

    friend bool operator==(const WindowClosureObservationHandoff&, const WindowClosureObservationHandoff&) = default;
};

struct WindowClosureCallbackHandoffEntry {
    WindowClosureObservationHandoff token{};
    // The displacement the hand-off now owns.
    std::optional<Uuid> displacementID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    std::function<void()> releaseGenericWork{};
    std::function<void(const WindowClosureTerminalReconciliationToken&)> beginTerminalReconciliation{};
    // The reconciliation reported back; the entry no longer owns anything.
    bool acknowledged = false;
};

}  // namespace corvane
