/*
 * Issues authorisations for windows of ended processes, tests whether an authorisation may still
 * be used, and commits retirements. Authorisations are stored by tracking ID in the locked state,
 * and a caller's copy counts only while it equals the stored one. commitValidated puts each
 * validation through validationHolds, which builds on authorizationIsCurrent, then runs the model
 * change and lets recordCommitted clear the window's records, all under one hold of the lock.
 * Traces are written after the lock is released.
 */
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include "CorvaneCore/retirement/WindowRetirementTraceDetails.hpp"

namespace corvane {

namespace {

TraceDetails commitAuthorizationDetails(const WindowRetirementAuthorization& authorization) {
    TraceDetails details =
        retirement_trace::windowDetails(authorization.trackingID, authorization.nativeIdentity, authorization.processIdentity, authorization.profileID,
                                        authorization.workAreaID, authorization.transitionGeneration);
    details["reason"] = std::string(caseName(authorization.reason));
    return details;
}

}  // namespace

// Marks the process as terminated and authorises its windows in one hold of the lock. The process
// is remembered even when no window matches, so that observe can authorise its windows too.
std::vector<WindowRetirementAuthorization> WindowRetirementCoordinator::authorizeProcessTermination(
    const ProcessInstanceIdentity& process, const std::vector<WindowRetirementObservation>& windows, std::optional<double> now) {
    const double at = now ? *now : uptimeProvider_();
    auto issued = state_.withLock([&](State& state) {
        state.terminatedProcesses.insert(process);
        std::vector<WindowRetirementAuthorization> authorizations;
        for (const auto& window : windows) {
            // A missing process identity fails this comparison and skips the window. A native
            // identity may be absent, but one that names another process rules the window out.
            if (window.processIdentity != process || (window.nativeIdentity && window.nativeIdentity->process != process)) continue;
            auto authorization = issueAuthorization(window, state, WindowRetirementReason::processTerminated, std::nullopt, at);
            state.authorizationsByTrackingID[window.trackingID] = authorization;
            authorizations.push_back(std::move(authorization));
        }
        return authorizations;
    });
    std::vector<PendingTrace> traces;
    for (const auto& authorization : issued) {
        TraceDetails details = commitAuthorizationDetails(authorization);
        details["eventKind"] = "applicationTerminated";
        traces.push_back({"window.retirement.authorized", std::move(details)});
    }
    writeTraces(traces);
    return issued;
}

// Hands out a copy, as the entry may be replaced once the lock is free. Neither age nor
// generations are tested here, so the result still has to pass isCurrent or commitValidated before
// it is acted on.
std::optional<WindowRetirementAuthorization> WindowRetirementCoordinator::currentAuthorization(const Uuid& trackingID) const {
    return state_.withLock([&](const State& state) -> std::optional<WindowRetirementAuthorization> {
        const auto stored = state.authorizationsByTrackingID.find(trackingID);
        if (stored == state.authorizationsByTrackingID.end()) return std::nullopt;
        return stored->second;
    });
}

bool WindowRetirementCoordinator::isCurrent(const WindowRetirementAuthorization& authorization, const std::string& profileID,
                                            const std::optional<NativeWindowIdentity>& nativeIdentity, bool freshWrapperRecovered) const {
    const double now = uptimeProvider_();
    return state_.withLock([&](const State& state) {
        return authorizationIsCurrent(authorization, profileID, nativeIdentity, freshWrapperRecovered, now, state);
    });
}

// The caller must hold the state lock. The first tests apply to any reason; a termination then
// needs only its process in terminatedProcesses, while other reasons must also match the latest
// capture and still have their proof of absence.
bool WindowRetirementCoordinator::authorizationIsCurrent(const WindowRetirementAuthorization& authorization, const std::string& profileID,
                                                         const std::optional<NativeWindowIdentity>& nativeIdentity, bool freshWrapperRecovered,
                                                         double now, const State& state) const {
    // A window that came back is never retired.
    if (freshWrapperRecovered) return false;
    if (profileID != authorization.profileID || nativeIdentity != authorization.nativeIdentity) return false;
    // Sleep and wake make every earlier authorisation stale.
    if (authorization.transitionGeneration != state.transitionGeneration) return false;
    const auto stored = state.authorizationsByTrackingID.find(authorization.trackingID);
    // Equality with the stored copy makes an authorisation stop working once it is replaced,
    // withdrawn or committed.
    if (stored == state.authorizationsByTrackingID.end() || stored->second != authorization) return false;

    if (authorization.reason == WindowRetirementReason::processTerminated) {
        return authorization.processIdentity && state.terminatedProcesses.contains(*authorization.processIdentity);
    }

    // An authorisation issued after `now` has a negative age and passes.
    const double age = now - authorization.issuedAtUptime;
    // The limit itself still passes: with a maximum age of 2, one issued at 10 holds at 12 and
    // fails at 12.1.
    if (age >= 0 && age > parameters_.maximumAuthorizationAge) return false;
    if (quarantineBlocksRetirement(authorization.trackingID, authorization.nativeIdentity, authorization.profileID, state)) return false;
    if (authorization.observationGeneration != state.observationGeneration) return false;
    if (state.currentCaptureHealth != WindowRetirementCaptureHealth::stableAuthoritative) return false;
    // Contents are compared, and a signature missing on either side is a failure, not a match.
    if (!authorization.captureSignature || !state.currentCaptureSignature || *authorization.captureSignature != *state.currentCaptureSignature) {
        return false;
    }
    const auto suspected = state.suspectedByTrackingID.find(authorization.trackingID);
    if (authorization.reason == WindowRetirementReason::stableAuthoritativeAbsence) {
        return suspected != state.suspectedByTrackingID.end() &&
               suspected->second.corroboratedAbsenceCount >= parameters_.requiredCorroborationCount;
    }
    // From here a destruction notice of the current transition and a suspicion record are both
    // required, then either enough samples or an observer source that makes a single sample
    // sufficient.
    if (!authorization.nativeIdentity || !hasCurrentDestructionEvidence(*authorization.nativeIdentity, state) ||
        suspected == state.suspectedByTrackingID.end()) {
        return false;
    }
    if (suspected->second.corroboratedAbsenceCount >= parameters_.requiredCorroborationCount) return true;
    return observerConfirmationCompletesProof(*authorization.nativeIdentity, suspected->second, state);
}

// The profile, identity and wrapper state tested are those the caller supplies with the
// validation, so a window that changed since the authorisation was issued is caught.
bool WindowRetirementCoordinator::validationHolds(const WindowRetirementCommitValidation& validation, double now, const State& state) const {
    const auto& authorization = validation.authorization;
    if (!authorizationIsCurrent(authorization, validation.profileID, validation.nativeIdentity, validation.freshWrapperRecovered, now, state)) {
        return false;
    }
    if (authorization.reason == WindowRetirementReason::processTerminated) return true;
    // The caller's own capture must be the one that proved the absence.
    return validation.captureHealth == WindowRetirementCaptureHealth::stableAuthoritative && validation.targetProcessEvidenceIsPresent &&
           validation.captureSignature && authorization.captureSignature && state.currentCaptureSignature &&
           *validation.captureSignature == *authorization.captureSignature && *validation.captureSignature == *state.currentCaptureSignature;
}

void WindowRetirementCoordinator::recordCommitted(const WindowRetirementAuthorization& authorization, State& state, double now) const {
    // A second validation for the same window in one commit finds nothing left.
    const auto stored = state.authorizationsByTrackingID.find(authorization.trackingID);
    if (stored == state.authorizationsByTrackingID.end() || stored->second != authorization) return;
    const Uuid trackingID = authorization.trackingID;
    state.authorizationsByTrackingID.erase(stored);
    state.suspectedByTrackingID.erase(trackingID);
    state.staleWrappersByTrackingID.erase(trackingID);
    state.unresolvedPreSleepTrackingIDs.erase(trackingID);
    if (authorization.nativeIdentity) {
        // Withdrawing the evidence also leaves a replay guard, so a late repeat of the same
        // destruction notice is refused by recordAXDestruction.
        invalidateDestructionEvidence(*authorization.nativeIdentity, state, now);
        // A tombstone must name a work area, so a window without one leaves none.
        if (authorization.workAreaID) {
            state.tombstonesByIdentity[*authorization.nativeIdentity] = RetiredWindowTombstone{
                .nativeIdentity = *authorization.nativeIdentity,
                .trackingID = trackingID,
                .profileID = authorization.profileID,
                .workAreaID = *authorization.workAreaID,
                .retiredAtUptime = now,
                .expiresAtUptime = now + parameters_.tombstoneLifetime,
            };
        }
    }
    endRecoveredQuarantine(state);
}

// All or nothing: one failing validation, or an empty list, returns false before the model is
// touched. The operation must not wait for another thread that calls into this coordinator,
// because that thread would be waiting for the same lock.
bool WindowRetirementCoordinator::commitValidated(const std::vector<WindowRetirementCommitValidation>& validations, std::optional<double> now,
                                                  WindowRetirementCommitOperation operation) {
    const double at = now ? *now : uptimeProvider_();
    struct Outcome {
        bool committed = false;
        std::optional<std::uint64_t> quarantineEndedAt;
    };
    // The model change runs inside the lock, so no observation pass can come
    // between the check and the removal; if it throws, the guard releases
    // the lock and nothing is recorded.
    const Outcome outcome = state_.withLock([&](State& state) {
        if (validations.empty()) return Outcome{};
        // Every validation is checked before the first is recorded, since recording erases the
        // stored authorisation that the check compares with.
        for (const auto& validation : validations) {
            if (!validationHolds(validation, at, state)) return Outcome{};
        }
        operation.body();
        // Read before the loop because recordCommitted may itself end the quarantine; comparing
        // before and after finds that change whichever window caused it.
        const bool wasRecovering = state.quarantine == WindowRetirementQuarantineState::recovering;
        for (const auto& validation : validations) recordCommitted(validation.authorization, state, at);
        Outcome committed{true, std::nullopt};
        if (wasRecovering && state.quarantine == WindowRetirementQuarantineState::normal) committed.quarantineEndedAt = state.transitionGeneration;
        return committed;
    });
    // Drops the closure outside the lock, on success and refusal alike.
    operation.body = nullptr;
    if (!outcome.committed) return false;

    std::vector<PendingTrace> traces;
    for (const auto& validation : validations) traces.push_back({"window.retirement.committed", commitAuthorizationDetails(validation.authorization)});
    writeTraces(traces);
    if (outcome.quarantineEndedAt) traceQuarantineCleared(*outcome.quarantineEndedAt);
    return true;
}

}  // namespace corvane
