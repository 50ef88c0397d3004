#pragma once

// Everything the later stages of one closure claim need about the closing
// window, copied into every callback that resumes the claim, so that a later
// run sees the claim as it was when it was prepared.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/layout/WindowClosureFallbackRestorationState.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosurePendingContext {
    bool retirementOnly = false;
    std::optional<WindowClosurePreflightReservation> reservation{};
    // The source Desktop's native Space ID.
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    std::uint64_t knownIntentRevision = 0;
    Uuid destroyedTrackingID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    double destructionObservedAtUptime = 0;
    // The WorkArea's return candidates once the closing window is gone, in order.
    std::vector<Uuid> returnCandidateTrackingIDs{};
    // Windows whose fallback activation belongs to this closure.
    std::unordered_set<NativeWindowIdentity> allowedDestroyedProcessFallbackIdentities{};
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    // The closing window is its WorkArea's only window: the emptied WorkArea keeps the logical focus.
    bool preservesLogicalEmptyFocus = false;

    friend bool operator==(const WindowClosurePendingContext&, const WindowClosurePendingContext&) = default;
};

}  // namespace corvane
