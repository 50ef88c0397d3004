#pragma once

// A focus callback that closure work withheld and hands over to ordinary
// reconciliation: the callback, the Desktop at the revision it belongs to,
// and the known intent and generation it was handed over under.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureObservationHandoff {
    Uuid id{};
    NativeWindowIdentity callbackNativeIdentity{};
    double callbackObservedAtUptime = 0;
    // The closed window that owned focus before the callback.
    std::optional<Uuid> predecessorOwner{};
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::string nativeSpaceID;
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};

    friend bool operator==(const WindowClosureObservationHandoff&, const WindowClosureObservationHandoff&) = default;
};

}  // namespace corvane
