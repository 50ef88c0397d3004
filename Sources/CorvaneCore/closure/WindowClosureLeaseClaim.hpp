#pragma once

// Claiming a closure lease over one WorkArea, and promoting a preflight
// plan into one: what the closure driver hands in, and what a promotion
// adopted of the plan's focus.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusAuthorization.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/layout/WindowClosurePreflightReservation.hpp"
#include "CorvaneCore/layout/WindowClosureTerminalReconciliationToken.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct WindowClosureLeaseClaimRequest {
    std::string profileID;
    std::optional<WorkspaceProfileRevision> sourceProfileRevision{};
    std::int64_t workAreaID = 0;
    std::uint64_t operationGeneration = 0;
    std::optional<std::uint64_t> expectedKnownIntentRevision{};
    std::optional<WindowClosureFocusAuthorization> authorization{};
    std::optional<WindowClosurePreflightReservation> reservation{};
    Uuid destroyedTrackingID{};
    NativeWindowIdentity destroyedNativeIdentity{};
    std::vector<Uuid> returnCandidateTrackingIDs{};
    std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState> fallbackRestorationStates{};
    std::optional<VisibleDesktopTargetEvidence> visibleTarget{};
    bool preservesLogicalEmptyFocus = false;
    // The destruction time; the lease starts at the earlier of it and now.
    std::optional<double> startedAtUptime{};
};

// The focus a promoted plan had already reached, which its transaction
// takes over.
struct WindowClosurePromotedFocusState {
    Uuid planID{};
    FocusTransitionID transitionID{};
    Uuid successorTrackingID{};
    NativeWindowIdentity successorNativeIdentity{};
    std::int32_t successorPID = 0;
    ClosureSuccessorReadinessProof readiness = ClosureSuccessorReadinessProof::exactWindowServerPresence;
    friend bool operator==(const WindowClosurePromotedFocusState&, const WindowClosurePromotedFocusState&) = default;
};

struct WindowClosurePreflightPromotionResult {
    WindowClosureLease lease{};
    std::optional<WindowClosurePromotedFocusState> adoptedFocusState{};
    friend bool operator==(const WindowClosurePreflightPromotionResult&, const WindowClosurePreflightPromotionResult&) = default;
};

// A registered transaction's chosen successor.
struct WindowClosureTransactionSuccessor {
    Uuid trackingID{};
    NativeWindowIdentity nativeIdentity{};
    std::int32_t pid = 0;
    std::optional<ClosureSuccessorReadinessProof> readiness{};
    friend bool operator==(const WindowClosureTransactionSuccessor&, const WindowClosureTransactionSuccessor&) = default;
};

// How a finished transaction left focus: whether the caller must reconcile
// focus and model broadly, and the terminal reconciliation it must begin.
struct WindowClosureFinishOutcome {
    bool requiresBroadReconciliation = false;
    std::optional<WindowClosureTerminalReconciliationToken> terminalReconciliation{};
    friend bool operator==(const WindowClosureFinishOutcome&, const WindowClosureFinishOutcome&) = default;
};

}  // namespace corvane
