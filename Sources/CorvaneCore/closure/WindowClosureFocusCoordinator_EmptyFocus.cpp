#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

using EmptyFocusState = WindowClosureFocusCoordinator::State;

// The reservation's stored entry while it is the window's live one.
const WindowClosureReservationEntry* liveReservationEntry(const WindowClosurePreflightReservation& reservation, const EmptyFocusState& state) {
    const auto entry = state.reservationsByIdentity.find(reservation.nativeIdentity);
    if (entry == state.reservationsByIdentity.end() || entry->second.token.id != reservation.id) return nullptr;
    return &entry->second;
}

const WindowClosureReservationEntry* reservationEntryWithID(const Uuid& reservationID, const EmptyFocusState& state) {
    for (const auto& [identity, entry] : state.reservationsByIdentity) {
        if (entry.token.id == reservationID) return &entry;
    }
    return nullptr;
}

}  // namespace

bool WindowClosureFocusCoordinator::registerPreflightReevaluation(
    const WindowClosurePreflightReservation& reservation, const Uuid& destroyedTrackingID,
    const std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>& fallbackRestorationStates, std::function<void()> arm,
    std::function<void()> claim) {
    std::function<void()> armNow;
    state_.withLock([&](State& state) {
        const auto found = state.reservationsByIdentity.find(reservation.nativeIdentity);
        if (found == state.reservationsByIdentity.end() || found->second.token.id != reservation.id ||
            reservation.knownIntentRevision != state.knownIntentRevision) {
            return;
        }
        ReservationEntry& entry = found->second;
        entry.destroyedTrackingID = destroyedTrackingID;
        if (!fallbackRestorationStates.empty()) entry.fallbackRestorationStates = fallbackRestorationStates;
        entry.armReevaluation = std::move(arm);
        entry.claimReevaluation = std::move(claim);
        // Without a recorded fallback the arm waits for the displacement.
        const auto displacement = state.displacementsByTrackingID.find(destroyedTrackingID);
        if (displacement != state.displacementsByTrackingID.end() && displacement->second.provenance && !entry.armReevaluationScheduled) {
            entry.armReevaluationScheduled = true;
            armNow = entry.armReevaluation;
        }
    });
    if (armNow) scheduler_->asyncAfter(0, std::move(armNow));
    return hasReservation(reservation);
}

bool WindowClosureFocusCoordinator::bindVisibleTarget(const VisibleDesktopTargetEvidence& target, const Uuid& destroyedTrackingID,
                                                      bool preservesLogicalEmptyFocus, const WindowClosurePreflightReservation& reservation) {
    return state_.withLock([&](State& state) {
        const auto found = state.reservationsByIdentity.find(reservation.nativeIdentity);
        if (found == state.reservationsByIdentity.end() || found->second.token.id != reservation.id) return false;
        ReservationEntry& entry = found->second;
        if (entry.token.knownIntentRevision != state.knownIntentRevision) return false;
        if (entry.visibleTarget && *entry.visibleTarget != target) return false;
        if (entry.destroyedTrackingID && *entry.destroyedTrackingID != destroyedTrackingID) return false;
        const auto& baseline = reservation.baseline;
        if (baseline && baseline->focusedNativeIdentity == reservation.nativeIdentity && baseline->visibleTarget && *baseline->visibleTarget != target) {
            return false;
        }
        entry.visibleTarget = target;
        entry.destroyedTrackingID = destroyedTrackingID;
        entry.preservesLogicalEmptyFocus = preservesLogicalEmptyFocus;
        return true;
    });
}

std::optional<WindowClosureEmptyFocusLease> WindowClosureFocusCoordinator::reservationEmptyFocusLease(const Uuid& reservationID,
                                                                                                     const Uuid& displacementID, double now,
                                                                                                     const State& state) const {
    if (state.isShuttingDown) return std::nullopt;
    const ReservationEntry* entry = reservationEntryWithID(reservationID, state);
    if (!entry || entry->emptyFocusIssued || !entry->preservesLogicalEmptyFocus) return std::nullopt;
    const auto& token = entry->token;
    if (token.knownIntentRevision != state.knownIntentRevision || !(now < token.deadlineUptime) || !token.baseline) return std::nullopt;
    const WindowClosureFocusBaselineSnapshot& baseline = *token.baseline;
    // The closed window was alone in its WorkArea and had focus.
    if (!baseline.focusedTrackingID || !baseline.focusedWorkAreaTrackingIDs ||
        *baseline.focusedWorkAreaTrackingIDs != std::unordered_set<Uuid>{*baseline.focusedTrackingID}) {
        return std::nullopt;
    }
    if (baseline.focusedNativeIdentity != token.nativeIdentity || entry->destroyedTrackingID != baseline.focusedTrackingID) return std::nullopt;
    if (!entry->visibleTarget || !baseline.visibleTarget || *baseline.visibleTarget != *entry->visibleTarget) return std::nullopt;
    const auto found = state.displacementsByTrackingID.find(*baseline.focusedTrackingID);
    if (found == state.displacementsByTrackingID.end()) return std::nullopt;
    const FocusDisplacement& displacement = found->second;
    if (displacement.id != displacementID || displacement.owner != FocusDisplacementOwner::reservation(reservationID) ||
        displacement.provenance != FocusDisplacementProvenance::withheldCallback || displacement.profileID != baseline.profileID ||
        displacement.sourceProfileRevision != baseline.profileRevision || displacement.previousWorkAreaID != baseline.workAreaID ||
        displacement.operationGeneration != token.operationGeneration || !displacement.fallbackNativeIdentity) {
        return std::nullopt;
    }
    const NativeWindowIdentity& fallback = *displacement.fallbackNativeIdentity;
    const auto restoration = entry->fallbackRestorationStates.find(fallback);
    const bool restorationIsComplete = restoration != entry->fallbackRestorationStates.end() && restoration->second.frontNativeIdentity &&
                                       restoration->second.profileRevision && restoration->second.visibleTarget;
    // The system's focus landed on a window of that Desktop, or on one
    // whose WorkArea can be put back.
    if (!baseline.canonicalNativeIdentities.contains(fallback) && !restorationIsComplete) return std::nullopt;
    WindowClosureEmptyFocusLease lease{.reservation = token, .displacementID = displacementID, .baseline = baseline, .fallbackNativeIdentity = fallback};
    lease.allowedCurrentFocus.insert(fallback);
    if (entry->collateralFocusNativeIdentity) lease.allowedCurrentFocus.insert(*entry->collateralFocusNativeIdentity);
    if (restoration != entry->fallbackRestorationStates.end()) lease.collateralRestoration = restoration->second;
    return lease;
}

void WindowClosureFocusCoordinator::requestReservationEmptyFocus(const Uuid& reservationID, const Uuid& displacementID) {
    const double now = clock_->uptime();
    const auto lease = state_.withLock([&](const State& state) { return reservationEmptyFocusLease(reservationID, displacementID, now, state); });
    if (!lease) return;
    // Called with no coordinator lock held: the handler may call back in.
    const EmptyFocusRequestHandler handler = emptyFocusHandler_.snapshot();
    if (handler) handler(*lease);
}

bool WindowClosureFocusCoordinator::performReservationEmptyFocusIfAuthorized(const WindowClosureEmptyFocusLease& lease, std::uint64_t operationGeneration,
                                                                             const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence,
                                                                             const std::function<bool()>& operation) {
    return explicitEffectApplicationGate_->withCriticalSection([&] {
        const auto& reservation = lease.reservation;
        if (reservation.operationGeneration != operationGeneration) return false;
        const double now = clock_->uptime();
        if (sourceEvidence) {
            // The evidence must be of a window that may hold focus now, of a
            // real application, and taken after the closure.
            if (!lease.allowedCurrentFocus.contains(sourceEvidence->nativeIdentity) || sourceEvidence->bundleIdentifier.empty() ||
                !(reservation.destructionObservedAtUptime <= sourceEvidence->capturedAtUptime) || !(sourceEvidence->capturedAtUptime <= now)) {
                return false;
            }
        }
        const bool fresh = state_.withLock([&](const State& state) {
            const auto current = reservationEmptyFocusLease(reservation.id, lease.displacementID, now, state);
            return current && current->baseline.profileRevision == lease.baseline.profileRevision;
        });
        if (!fresh) return false;
        // The first perform to get here takes the reservation's one empty
        // focus; it counts as issued even when the operation fails.
        const bool claimed = state_.withLock([&](State& state) {
            const auto found = state.reservationsByIdentity.find(reservation.nativeIdentity);
            if (found == state.reservationsByIdentity.end() || found->second.token.id != reservation.id || found->second.emptyFocusIssued) return false;
            found->second.emptyFocusIssued = true;
            found->second.emptyFocusSourceEvidence = sourceEvidence;
            return true;
        });
        if (!claimed) return false;
        return operation();
    });
}

bool WindowClosureFocusCoordinator::reservationEmptyFocusOwnershipIsCurrent(const WindowClosureEmptyFocusLease& lease) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) {
        const auto& reservation = lease.reservation;
        if (state.isShuttingDown || state.knownIntentRevision != reservation.knownIntentRevision || !(now < reservation.deadlineUptime)) return false;
        if (const ReservationEntry* entry = liveReservationEntry(reservation, state); entry && entry->emptyFocusIssued) return true;
        if (!reservation.operationGeneration) return false;
        // A closure transaction took the reservation over: it decides
        // whether the emptied WorkArea keeps its logical focus.
        for (const auto& [scope, held] : state.leasesByScope) {
            if (held.destroyedNativeIdentity == reservation.nativeIdentity && lease.baseline.focusedTrackingID == held.destroyedTrackingID &&
                held.profileID == lease.baseline.profileID && held.workAreaID == lease.baseline.workAreaID &&
                held.knownIntentRevision == reservation.knownIntentRevision && held.operationGeneration == *reservation.operationGeneration) {
                return held.preservesLogicalEmptyFocus;
            }
        }
        return false;
    });
}

std::optional<WindowClosureReservationCollateralRepair> WindowClosureFocusCoordinator::reservationCollateralRepair(const Uuid& reservationID,
                                                                                                                 const Uuid& displacementID,
                                                                                                                 double now,
                                                                                                                 const State& state) const {
    if (state.isShuttingDown) return std::nullopt;
    const ReservationEntry* entry = reservationEntryWithID(reservationID, state);
    if (!entry) return std::nullopt;
    const auto& token = entry->token;
    if (!(now < token.deadlineUptime) || token.knownIntentRevision != state.knownIntentRevision || !token.operationGeneration ||
        !entry->destroyedTrackingID) {
        return std::nullopt;
    }
    const auto found = state.displacementsByTrackingID.find(*entry->destroyedTrackingID);
    if (found == state.displacementsByTrackingID.end()) return std::nullopt;
    const FocusDisplacement& displacement = found->second;
    if (displacement.id != displacementID || displacement.owner != FocusDisplacementOwner::reservation(reservationID) ||
        displacement.provenance != FocusDisplacementProvenance::withheldCallback || displacement.profileID.empty() ||
        !displacement.fallbackNativeIdentity || !displacement.fallbackRestorationState) {
        return std::nullopt;
    }
    return WindowClosureReservationCollateralRepair{.reservationID = reservationID,
                                                    .displacementID = displacementID,
                                                    .sourceProfileID = displacement.profileID,
                                                    .sourceWorkAreaID = displacement.previousWorkAreaID,
                                                    .destroyedTrackingID = *entry->destroyedTrackingID,
                                                    .operationGeneration = *token.operationGeneration,
                                                    .fallbackNativeIdentity = *displacement.fallbackNativeIdentity,
                                                    .restoration = *displacement.fallbackRestorationState};
}

std::optional<WindowClosureReservationCollateralRepair> WindowClosureFocusCoordinator::reservationCollateralRepair(const Uuid& reservationID,
                                                                                                                 const Uuid& displacementID) const {
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return reservationCollateralRepair(reservationID, displacementID, now, state); });
}

}  // namespace corvane
