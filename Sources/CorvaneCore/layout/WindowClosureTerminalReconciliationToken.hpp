#pragma once

// The right of one finished window closure to reconcile the focus it left:
// the Desktop, revision and WorkArea it reconciles, the generation and known
// intent it runs under, the closed window and the fallback the system
// focused, and the successor window it expects, when it knows one.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosureTerminalReconciliationToken {
    Uuid id{};
    std::string profileID{};
    WorkspaceProfileRevision sourceProfileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    Uuid destroyedTrackingID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    NativeWindowIdentity fallbackNativeIdentity{};
    std::optional<Uuid> knownSuccessorTrackingID{};
    std::optional<NativeWindowIdentity> knownSuccessorNativeIdentity{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};

    friend bool operator==(const WindowClosureTerminalReconciliationToken&, const WindowClosureTerminalReconciliationToken&) = default;
};

}  // namespace corvane
