/*
 * Decides for each observed window whether it recovered, must wait, has lost its case or may be
 * retired. observe installs the capture as the current one, then passes the observations in order
 * to decideObservation, which settles the cases that need no proof of absence and hands the rest
 * to decideDestroyedAndAbsent for sample counting. An ObservationPass collects the dispositions
 * and the traces, which are written once the lock is free. Evidence and suspicion records live in
 * the shared state and carry over from pass to pass, so proof can build up over several captures.
 */
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include <algorithm>
#include <cmath>

#include "CorvaneCore/retirement/WindowRetirementTraceDetails.hpp"

namespace corvane {

namespace {

using Disposition = WindowRetirementObservationDisposition;

// Used for a health other than stableAuthoritative; whatever is neither empty nor unstable is
// reported as partial.
WindowRetirementAwaitingReason observeAwaitingReasonForHealth(WindowRetirementCaptureHealth health) {
    switch (health) {
        case WindowRetirementCaptureHealth::empty: return WindowRetirementAwaitingReason::captureEmpty;
        case WindowRetirementCaptureHealth::unstable: return WindowRetirementAwaitingReason::captureUnstable;
        default: return WindowRetirementAwaitingReason::capturePartial;
    }
}

}  // namespace

// One call of observe: its inputs, what it decided so far, and what the
// current observation's trace details rest on (the state as that
// observation began). Details are formatted only for windows that trace, so
// a healthy window costs a few lookups.
struct WindowRetirementCoordinator::ObservationPass {
    ObservationPass(WindowRetirementCaptureHealth health, const std::optional<WindowRetirementSnapshotSignature>& signature,
                    WorkspaceEventKind eventKind, double now)
        : health(health), signature(signature), eventKind(eventKind), now(now) {}

    WindowRetirementCaptureHealth health;
    // Refers to the caller's argument instead of copying it, so the pass must not outlive the
    // observe call.
    const std::optional<WindowRetirementSnapshotSignature>& signature;
    WorkspaceEventKind eventKind;
    double now;
    std::vector<Disposition> dispositions;
    std::vector<PendingTrace> traces;
    // Filled on demand by pid. References to the stored rows stay valid when other pids are added,
    // as an unordered_map does not move its elements.
    std::unordered_map<std::int64_t, std::vector<WindowRetirementSnapshotEntry>> ownedEntries;

    const WindowRetirementObservation* observation = nullptr;
    std::uint64_t transitionGeneration = 0;
    WindowRetirementQuarantineState quarantine = WindowRetirementQuarantineState::normal;
    std::optional<double> staleSince;

    // Copies the state's values before the decision changes them. A recovery erases the stale
    // wrapper and then traces, and would otherwise report a stale time of 0.
    void begin(const WindowRetirementObservation& current, const State& state) {
        observation = &current;
        transitionGeneration = state.transitionGeneration;
        quarantine = state.quarantine;
        const auto stale = state.staleWrappersByTrackingID.find(current.trackingID);
        staleSince = stale == state.staleWrappersByTrackingID.end() ? std::nullopt : std::optional(stale->second.firstObservedUptime);
    }

    // Each path through the decisions must call this exactly once, or the results would no longer
    // line up with the observations.
    void decide(Disposition::Case disposition) { dispositions.push_back({std::move(disposition)}); }

    // The capture's rows of one process, filtered once per pass.
    const std::vector<WindowRetirementSnapshotEntry>& entriesOwnedBy(std::int64_t pid) {
        // The signature is read without a test, so callers must know there is one. An empty result
        // is cached too, as isNew depends on the pid and not on the rows found.
        auto [entry, isNew] = ownedEntries.try_emplace(pid);
        if (isNew) entry->second = signature->entriesOwnedBy(pid);
        return entry->second;
    }

    // Whether the capture lists the window (a layer-0 row of its process
    // with its number), from the rows of its process alone.
    bool captureLists(const NativeWindowIdentity& identity) {
        return std::ranges::any_of(entriesOwnedBy(identity.process.pid),
                                   [&](const auto& entry) { return entry.layer == 0 && entry.windowID == identity.windowID; });
    }

    void trace(std::string event, std::initializer_list<std::pair<const std::string, std::string>> extra) {
        const auto& o = *observation;
        TraceDetails details = retirement_trace::windowDetails(o.trackingID, o.nativeIdentity, o.processIdentity, o.profileID, o.workAreaID,
                                                                transitionGeneration);
        details["quarantineState"] = std::string(caseName(quarantine));
        details["staleDurationMs"] = std::to_string(staleDurationMilliseconds());
        details["eventKind"] = std::string(caseName(eventKind));
        // Applied last, so an extra pair replaces a common key of the same name.
        for (const auto& [key, value] : extra) details[key] = value;
        traces.push_back({std::move(event), std::move(details)});
    }

    long long staleDurationMilliseconds() const {
        if (!staleSince) return 0;
        // The fraction is cut off: 12.3457 against a start of 12 gives 345. A clock reading before
        // the start gives 0.
        const double milliseconds = std::trunc((now - *staleSince) * 1000);
        return milliseconds > 0 ? static_cast<long long>(milliseconds) : 0;
    }
};

// Returns one disposition per observation, in input order. Installing the capture and making the
// decisions share one hold of the lock, so a commit sees either the whole pass or none of it.
std::vector<WindowRetirementObservationDisposition> WindowRetirementCoordinator::observe(
    const std::vector<WindowRetirementObservation>& observations, WindowRetirementCaptureHealth captureHealth,
    const std::optional<WindowRetirementSnapshotSignature>& captureSignature, WorkspaceEventKind eventKind, std::optional<double> now) {
    ObservationPass pass(captureHealth, captureSignature, eventKind, now ? *now : uptimeProvider_());
    pass.dispositions.reserve(observations.size());

    const std::optional<std::uint64_t> quarantineEndedAt = state_.withLock([&](State& state) -> std::optional<std::uint64_t> {
        expireTombstones(state, pass.now);
        // Raised before the decisions because the authorisations they issue are stamped with it.
        state.observationGeneration += 1;
        state.currentCaptureHealth = captureHealth;
        state.currentCaptureSignature = captureSignature;
        // A corroborated authorisation is usable only until the next pass.
        std::erase_if(state.authorizationsByTrackingID,
                      [](const auto& entry) { return entry.second.reason != WindowRetirementReason::processTerminated; });
        // An unusable capture breaks the run of samples, so counting restarts even for windows not
        // observed in this pass. The absence flag stays set, so a window listed again later is
        // still recognised as having reappeared.
        if (captureHealth != WindowRetirementCaptureHealth::stableAuthoritative || !captureSignature) {
            for (auto& [trackingID, suspected] : state.suspectedByTrackingID) {
                suspected.corroboratedAbsenceCount = 0;
                suspected.lastCorroboratedUptime.reset();
                suspected.lastCaptureSignature.reset();
            }
        }
        for (const auto& observation : observations) decideObservation(pass, observation, state);
        // Asked after the loop, as a recovery there may have taken a window out of the unresolved
        // set.
        if (endRecoveredQuarantine(state)) return state.transitionGeneration;
        return std::nullopt;
    });

    writeTraces(pass.traces);
    if (quarantineEndedAt) traceQuarantineCleared(*quarantineEndedAt);
    return std::move(pass.dispositions);
}

// The order of the cases matters: a terminated process outranks signs of life, and those outrank a
// missing or mismatched identity. Only an unlisted window with current evidence and an invalid
// wrapper goes on to the proof of absence.
void WindowRetirementCoordinator::decideObservation(ObservationPass& pass, const WindowRetirementObservation& observation, State& state) const {
    using Recovered = Disposition::Recovered;
    using Invalidated = Disposition::Invalidated;
    using Awaiting = Disposition::AwaitingCorroboration;
    pass.begin(observation, state);
    const Uuid& trackingID = observation.trackingID;
    const std::optional<NativeWindowIdentity>& identity = observation.nativeIdentity;
    // Either source is enough. Without a signature or an identity only the caller's flag counts.
    const bool isListed = observation.exactCGWindowIsPresent || (identity && pass.signature && pass.captureLists(*identity));

    // A window of a terminated process goes whatever else is seen.
    if (observation.processIdentity && state.terminatedProcesses.contains(*observation.processIdentity) && identity &&
        identity->process == *observation.processIdentity) {
        // Any authorisation already held for the window is replaced. Because this comes before the
        // liveness test, a wrapper that still answers as valid does not save the window.
        const auto& authorization = state.authorizationsByTrackingID
                                        .insert_or_assign(trackingID, issueAuthorization(observation, state, WindowRetirementReason::processTerminated,
                                                                                         std::nullopt, pass.now))
                                        .first->second;
        pass.decide(Disposition::Authorized{authorization});
        return;
    }

    if (observation.liveness == WindowLiveness::invalid) {
        const auto stale = state.staleWrappersByTrackingID.find(trackingID);
        // The first sighting is kept while the last one moves: invalid at 10 and again at 14 is
        // stored as 10 and 14.
        const double first = stale == state.staleWrappersByTrackingID.end() ? pass.now : stale->second.firstObservedUptime;
        state.staleWrappersByTrackingID[trackingID] = StaleWrapper{first, pass.now};
    }

    // Alive.
    if (observation.liveness == WindowLiveness::valid || observation.freshWrapperIsPresent) {
        // Read before the erasures below, which remove what it looks at. Without it a healthy
        // window would either trace on each pass or recover from suspicion unseen.
        const bool wasInDoubt = state.suspectedByTrackingID.contains(trackingID) || state.authorizationsByTrackingID.contains(trackingID) ||
                                (identity && hasCurrentDestructionEvidence(*identity, state));
        state.staleWrappersByTrackingID.erase(trackingID);
        state.suspectedByTrackingID.erase(trackingID);
        state.authorizationsByTrackingID.erase(trackingID);
        if (identity) invalidateDestructionEvidence(*identity, state, pass.now);
        // The quarantine is tied to one profile, so a live window of another leaves the unresolved
        // set alone.
        if (state.quarantineProfileID && *state.quarantineProfileID == observation.profileID) state.unresolvedPreSleepTrackingIDs.erase(trackingID);
        const auto reason =
            observation.freshWrapperIsPresent ? WindowRetirementRecoveryReason::freshExactWrapper : WindowRetirementRecoveryReason::retainedAXWrapperValid;
        pass.decide(Recovered{reason});
        if (observation.freshWrapperIsPresent || wasInDoubt) pass.trace("window.retirement.recovered", {{"evidence", std::string(caseName(reason))}});
        return;
    }

    if (!identity) {
        // An authorisation is left in place: observe has already dropped the corroborated ones,
        // and one for a terminated process can exist without a native identity.
        state.suspectedByTrackingID.erase(trackingID);
        pass.decide(Invalidated{WindowRetirementInvalidationReason::nativeIdentityUnavailable});
        return;
    }

    if (!observation.processIdentity || *observation.processIdentity != identity->process) {
        // A missing process identity ends here as well. Evidence gathered for one process must not
        // retire a window reported under another, so it is withdrawn with the suspicion.
        state.suspectedByTrackingID.erase(trackingID);
        state.authorizationsByTrackingID.erase(trackingID);
        invalidateDestructionEvidence(*identity, state, pass.now);
        pass.decide(Invalidated{WindowRetirementInvalidationReason::processIdentityMismatch});
        return;
    }

    const bool hasEvidence = hasCurrentDestructionEvidence(*identity, state);
    if (isListed) {
        const auto suspected = state.suspectedByTrackingID.find(trackingID);
        // Absent in an authoritative capture and now listed again. This goes ahead of the grace
        // period, so even a deadline still to come does not keep the evidence.
        if (suspected != state.suspectedByTrackingID.end() && suspected->second.hasObservedAuthoritativeAbsence) {
            state.suspectedByTrackingID.erase(suspected);
            state.authorizationsByTrackingID.erase(trackingID);
            invalidateDestructionEvidence(*identity, state, pass.now);
            pass.decide(Recovered{WindowRetirementRecoveryReason::exactCGReappearedAfterAbsence});
            pass.trace("window.retirement.recovered", {{"evidence", "exact-cg-reappeared-after-absence"}});
            return;
        }
        // A just-destroyed window may stay listed for a short grace period.
        if (hasEvidence && retainsInitialCGPresence(*identity, pass.now, state)) {
            // Evidence and suspicion stay untouched, so a later pass that no longer lists the
            // window can start counting.
            pass.decide(Awaiting{WindowRetirementAwaitingReason::exactCGStillPresent});
            pass.trace("window.retirement.withheld", {{"captureHealth", std::string(caseName(pass.health))},
                                                      {"corroborationCount", "0"},
                                                      {"withholdingReason", "exact-cg-still-present"}});
            return;
        }
        // Worked out before the evidence is withdrawn, since the deadline is stored in that
        // record. With a deadline of 20, a window listed at 19.9 waits above, while at 20 it
        // counts as expired. A notice without a deadline gets no grace and ends as a plain
        // recovery.
        const bool graceExpired = hasEvidence && hasInitialCGPresenceDeadline(*identity, state);
        state.suspectedByTrackingID.erase(trackingID);
        state.authorizationsByTrackingID.erase(trackingID);
        invalidateDestructionEvidence(*identity, state, pass.now);
        if (graceExpired) {
            pass.decide(Invalidated{WindowRetirementInvalidationReason::initialCGPresenceDeadlineExpired});
        } else {
            pass.decide(Recovered{WindowRetirementRecoveryReason::exactCGPresent});
        }
        pass.trace("window.retirement.recovered", {{"evidence", "exact-cg-present"}});
        return;
    }

    // Unlisted, but nothing says it was destroyed in this transition: such a
    // window waits for destruction evidence or the end of its process.
    if (!hasEvidence) {
        // Only the first-seen time crosses over into the new record, so samples counted earlier do
        // not help a later proof. An unknown liveness leaves an existing record as it is.
        if (observation.liveness == WindowLiveness::invalid) {
            const auto old = state.suspectedByTrackingID.find(trackingID);
            const double first = old == state.suspectedByTrackingID.end() ? pass.now : old->second.firstObservedUptime;
            state.suspectedByTrackingID[trackingID] = SuspectedMissingWindow{.trackingID = trackingID,
                                                                             .nativeIdentity = identity,
                                                                             .profileID = observation.profileID,
                                                                             .workAreaID = observation.workAreaID,
                                                                             .firstObservedUptime = first,
                                                                             .lastObservedUptime = pass.now};
        }
        pass.decide(Invalidated{WindowRetirementInvalidationReason::destructionEvidenceUnavailable});
        return;
    }

    if (observation.liveness == WindowLiveness::unknown) {
        // No sample is counted while the wrapper's state is unknown, but the evidence is kept for
        // the next pass.
        pass.decide(Awaiting{WindowRetirementAwaitingReason::axLivenessUnknown});
        return;
    }

    decideDestroyedAndAbsent(pass, observation, state);
}

// Relies on what decideObservation has established: a native identity, which is dereferenced
// without a test, current destruction evidence, an invalid wrapper and no listing. A sample is
// counted only after the quarantine, capture and process checks have all passed.
void WindowRetirementCoordinator::decideDestroyedAndAbsent(ObservationPass& pass, const WindowRetirementObservation& observation,
                                                           State& state) const {
    using Awaiting = Disposition::AwaitingCorroboration;
    const NativeWindowIdentity& identity = *observation.nativeIdentity;
    const Uuid& trackingID = observation.trackingID;

    // The record is worked on in place: it is stored whatever the outcome.
    auto [entry, isNew] = state.suspectedByTrackingID.try_emplace(trackingID);
    SuspectedMissingWindow& record = entry->second;
    if (isNew || record.nativeIdentity != observation.nativeIdentity || record.profileID != observation.profileID ||
        record.workAreaID != observation.workAreaID) {
        // Samples taken for another identity, profile or work area say nothing about this one, so
        // the whole record starts over.
        record = SuspectedMissingWindow{.trackingID = trackingID,
                                        .nativeIdentity = identity,
                                        .profileID = observation.profileID,
                                        .workAreaID = observation.workAreaID,
                                        .firstObservedUptime = pass.now};
    }
    record.lastObservedUptime = pass.now;
    // Holds the record by reference, so the count traced is the one at the time of the call.
    const auto traceWithheld = [&](WindowRetirementAwaitingReason reason) {
        pass.trace("window.retirement.withheld", {{"captureHealth", std::string(caseName(pass.health))},
                                                  {"corroborationCount", std::to_string(record.corroboratedAbsenceCount)},
                                                  {"withholdingReason", std::string(caseName(reason))}});
    };

    if (quarantineBlocksRetirement(trackingID, observation.nativeIdentity, observation.profileID, state)) {
        // Returning before the sampling means that a quarantined pass adds nothing to the proof.
        pass.decide(Awaiting{WindowRetirementAwaitingReason::retirementQuarantine});
        return;
    }
    if (pass.health != WindowRetirementCaptureHealth::stableAuthoritative) {
        const auto reason = observeAwaitingReasonForHealth(pass.health);
        pass.decide(Awaiting{reason});
        traceWithheld(reason);
        return;
    }
    if (!pass.signature) {
        pass.decide(Awaiting{WindowRetirementAwaitingReason::captureSignatureUnavailable});
        return;
    }
    // A capture that does not show the window's process was read cannot
    // prove the window's absence.
    if (!observation.targetProcessEvidenceIsPresent) {
        pass.decide(Awaiting{WindowRetirementAwaitingReason::targetProcessEvidenceUnavailable});
        return;
    }

    // Count the sample: only captures in which the rows of the window's
    // process did not change corroborate each other.
    const bool hadAuthoritativeAbsence = record.hasObservedAuthoritativeAbsence;
    record.hasObservedAuthoritativeAbsence = true;
    // The record keeps only those rows of its capture: they are all that is
    // ever compared.
    const auto& processRows = pass.entriesOwnedBy(identity.process.pid);
    // Rows of other processes are left out, so a change elsewhere does not restart the count,
    // while a changed row of this process does.
    const bool processRowsUnchanged = record.lastCaptureSignature && record.lastCaptureSignature->entries == processRows;
    auto pending = WindowRetirementAwaitingReason::firstAbsenceSample;
    if (!processRowsUnchanged) {
        record.corroboratedAbsenceCount = 1;
        record.lastCorroboratedUptime = pass.now;
        record.lastCaptureSignature = WindowRetirementSnapshotSignature{processRows};
    } else if (record.corroboratedAbsenceCount == 0) {
        record.corroboratedAbsenceCount = 1;
        record.lastCorroboratedUptime = pass.now;
    } else {
        pending = WindowRetirementAwaitingReason::additionalTimeSeparatedObservationRequired;
        // The gap is measured from the last counted sample. With an interval of 1, unchanged
        // captures at 10, 10.6 and 11.2 give counts of 1, 1 and 2: the middle one is too early and
        // does not move the reference time.
        if (!record.lastCorroboratedUptime || pass.now - *record.lastCorroboratedUptime >= parameters_.minimumCorroborationInterval) {
            record.corroboratedAbsenceCount += 1;
            record.lastCorroboratedUptime = pass.now;
        }
    }
    const std::string count = std::to_string(record.corroboratedAbsenceCount);
    pass.trace("window.retirement.suspected",
               {{"captureHealth", "stableAuthoritative"}, {"corroborationCount", count}, {"evidence", "destroyed-cg-absent"}});

    // A notice from one of the corroborated sources makes the sample just counted sufficient, so
    // no second pass is needed.
    const bool observerConfirmed = observerConfirmationCompletesProof(identity, record, state);
    if (record.corroboratedAbsenceCount >= parameters_.requiredCorroborationCount || observerConfirmed) {
        // Every authorisation of the pass shares the capture the state holds.
        const auto& authorization = state.authorizationsByTrackingID
                                        .insert_or_assign(trackingID, issueAuthorization(observation, state, WindowRetirementReason::destroyedAndCorroborated,
                                                                                         state.currentCaptureSignature, pass.now))
                                        .first->second;
        pass.decide(Disposition::Authorized{authorization});
        pass.trace("window.retirement.authorized",
                   {{"corroborationCount", count},
                    {"reason", "destroyedAndCorroborated"},
                    {"corroborationSource", observerConfirmed ? "observer-and-fresh-model" : "time-separated-model-samples"}});
        return;
    }
    // Changed rows report a first sample again; more time is asked for only when an unchanged
    // capture had already been counted.
    const auto reason = hadAuthoritativeAbsence ? pending : WindowRetirementAwaitingReason::firstAbsenceSample;
    pass.decide(Awaiting{reason});
    traceWithheld(reason);
}

// Builds but does not store: callers must put the result in authorizationsByTrackingID, or
// authorizationIsCurrent will refuse it. Both generations are read from the state, so the lock
// must be held.
WindowRetirementAuthorization WindowRetirementCoordinator::issueAuthorization(const WindowRetirementObservation& observation, const State& state,
                                                                              WindowRetirementReason reason,
                                                                              SharedWindowRetirementSnapshotSignature captureSignature,
                                                                              double now) const {
    return WindowRetirementAuthorization{
        .id = uuids_->makeUuid(),
        .trackingID = observation.trackingID,
        .nativeIdentity = observation.nativeIdentity,
        .processIdentity = observation.processIdentity,
        .profileID = observation.profileID,
        .workAreaID = observation.workAreaID,
        .transitionGeneration = state.transitionGeneration,
        .observationGeneration = state.observationGeneration,
        .captureSignature = std::move(captureSignature),
        .reason = reason,
        .issuedAtUptime = now,
    };
}

}  // namespace corvane
