#pragma once

// A closure transaction over one WorkArea as the coordinator stores it: its
// lease, the focus transition it runs under, the successor's progress, the
// drain after its verified commit, and the handler its terminal reason goes
// to. The WorkArea a lease covers is its scope.

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/layout/WindowClosureFocusEffectAuthority.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct WindowClosureScope {
    std::string profileID;
    std::int64_t workAreaID = 0;

    static WindowClosureScope of(const WindowClosureLease& lease) { return {lease.profileID, lease.workAreaID}; }
    friend auto operator<=>(const WindowClosureScope&, const WindowClosureScope&) = default;
};

enum class WindowClosureTerminalReason { superseded, expired, drainCompleted };

struct WindowClosureTransactionRecord {
    WindowClosureLease lease{};
    FocusTransitionID focusTransitionID{};
    std::uint64_t knownIntentRevision = 0;
    WorkspaceProfileRevision currentProfileRevision{};
    bool removalCommitted = false;
    std::optional<Uuid> successorTrackingID{};
    std::optional<NativeWindowIdentity> successorNativeIdentity{};
    std::optional<std::int32_t> successorPID{};
    std::optional<ProcessInstanceIdentity> collateralFocusProcessIdentity{};
    std::optional<ClosureSuccessorReadinessProof> readiness{};
    std::set<Uuid> skippedSuccessorTrackingIDs{};
    bool initialFocusEstablished = false;
    int correctiveFocusAttempts = 0;
    bool correctionInFlight = false;
    bool selectedEmpty = false;
    std::optional<double> verifiedAtUptime{};
    std::optional<double> drainDeadlineUptime{};
    bool awaitingVerifiedPresentationAcknowledgement = false;
    std::optional<Uuid> pendingVerifiedPresentationReceiptID{};
    std::optional<Uuid> promotedPreflightPlanID{};
    // The reservation the promoted plan held: it stays for this transaction.
    std::optional<Uuid> promotedReservationID{};
    bool requiresBroadReconciliation = false;
    bool terminalSignaled = false;
    std::function<void(WindowClosureTerminalReason)> onTerminal{};
};

}  // namespace corvane
