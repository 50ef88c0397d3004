// How a claimed launch ends: a verified success re-bases the destination on
// the placed window and remembers the completion, a failure drops the claim
// and session and keeps the destination. And whether a launch owns a
// focus change the system observes, so that ordinary reconciliation holds
// back, or ends because its target focused an already tracked window.

#include "CorvaneCore/launch/LogicalLaunchPostCommitLease.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"

namespace corvane {

namespace {

// A focus verification may be stamped this far after `now`.
constexpr double kVerificationClockSkew = 0.05;

}  // namespace

// Commits a launch in a single locked step: check lease and focus, build the new destination,
// clear all that belonged to the old launch, then advance the authority. The returned lease
// describes the new destination, under an id of its own.
std::optional<LogicalLaunchPostCommitLease> WorkAreaLaunchArbiter::completeSuccess(const WorkAreaLaunchClaimLease& lease,
                                                                                   const NativeWindowIdentity& sourceWindowIdentity,
                                                                                   const std::string& sourceBundleIdentifier,
                                                                                   const LogicalLaunchFocusVerification& verifiedFocus, double now) {
    const Uuid replacementRevision = uuids_->makeUuid();
    const Uuid postCommitID = uuids_->makeUuid();
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<LogicalLaunchPostCommitLease> {
        // This check and the next come before any write, so a refusal leaves the claim held and
        // the caller can still end it with completeFailure.
        if (!launch_state::claimLeaseIsCurrent(state, lease, now)) return std::nullopt;
        // The verified window must be the very window that becomes the source. With `now` at
        // 20.00, a verification stamped 20.04 passes and one stamped 20.06 is refused.
        if (verifiedFocus.nativeIdentity != sourceWindowIdentity || verifiedFocus.verifiedAtUptime > now + kVerificationClockSkew) return std::nullopt;
        // Starts from the leased destination, so every field not set below carries over unchanged.
        WorkAreaLaunchDestination replacement = lease.destination;
        replacement.revision = replacementRevision;
        // Restarts the time from which shouldSuppressFocusedWindowReconciliation measures, so
        // focus events just after the placement are again counted as close to a publication.
        replacement.createdAtUptime = now;
        replacement.managementLease = lease.targetManagementLease;
        replacement.sourceWindowIdentity = sourceWindowIdentity;
        replacement.sourceProcessIdentity = sourceWindowIdentity.process;
        replacement.sourceBundleIdentifier = sourceBundleIdentifier;
        // Evidence about the previous foreground process must not follow the new source: the
        // suppression check would go on treating that process as correlated with this destination.
        replacement.foregroundEvidence.reset();
        // The focus armed for this claim now lands on the re-based destination;
        // one armed for anything else is no longer expected.
        if (state.expectedFocus && state.expectedFocus->claimID == lease.id) {
            // Keeps the claim's id but takes the new revision, because the old one stops being the
            // destination's a few lines below.
            state.expectedFocus = WorkAreaLaunchExpectedFocus{.claimID = lease.id,
                                                              .destinationRevision = replacementRevision,
                                                              .nativeIdentity = sourceWindowIdentity,
                                                              .createdAtUptime = now};
        } else {
            state.expectedFocus.reset();
        }
        // Copied rather than moved, since the returned lease still needs the value.
        state.destination = replacement;
        state.reservation.reset();
        state.expectedActivation.reset();
        // Filed under the revision the launch was claimed with, not the replacement, so the record
        // answers to the key that was used while the launch ran.
        state.completion = LaunchCompletion{.authorityKey = launch_state::authorityKey(lease.sessionID, lease.destination.revision),
                                            .bundleIdentifier = sourceBundleIdentifier,
                                            .nativeIdentity = sourceWindowIdentity,
                                            .completedAtUptime = now};
        state.session.reset();
        state.creationObservations.clear();
        state.stagedCandidates.clear();
        // From here the spent lease no longer equals a held claim, so presenting it a second time
        // cannot complete the launch again.
        state.claim.reset();
        launch_state::advanceAuthority(state);
        return LogicalLaunchPostCommitLease{.id = postCommitID,
                                            .authorityEpoch = lease.authorityEpoch,
                                            .claimID = lease.id,
                                            .replacementDestination = std::move(replacement),
                                            .verifiedFocus = verifiedFocus};
    });
}

// Takes no time stamp: a claim whose session deadline has passed can still be dropped, as long as
// it is the one held.
bool WorkAreaLaunchArbiter::completeFailure(const WorkAreaLaunchClaimLease& lease) {
    return state_.withLock([&](LaunchArbiterState& state) {
        // An empty optional differs from any lease, so this also covers the case of no claim at
        // all. The epoch and destination checks keep a late failure from clearing a launch that
        // began after this one.
        if (state.claim != lease || state.authorityEpoch != lease.authorityEpoch || !state.destination ||
            state.destination->revision != lease.destination.revision) {
            return false;
        }
        state.reservation.reset();
        state.session.reset();
        state.creationObservations.clear();
        state.stagedCandidates.clear();
        state.claim.reset();
        // Only this claim's focus is withdrawn; one armed under another id stays, whereas
        // completeSuccess clears it.
        if (state.expectedFocus && state.expectedFocus->claimID == lease.id) state.expectedFocus.reset();
        launch_state::advanceAuthority(state);
        return true;
    });
}

// Ends the live session when the given process is its target, and returns the key of what ended so
// that the caller can name it afterwards. An empty result means that no session was ended. The
// destination stays in either case.
std::optional<LaunchAuthorityKey> WorkAreaLaunchArbiter::endSessionForTrackedWindow(const ProcessInstanceIdentity& processIdentity, double now,
                                                                                    double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<LaunchAuthorityKey> {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.session || !launch_state::isLive(*state.session, now, maximumSessionAge)) return std::nullopt;
        // A copy, because the reset below destroys the held session while its id and revision are
        // still needed for the reservation and the returned key.
        const LaunchSession session = *state.session;
        // A claim in flight keeps its session.
        if (state.claim && state.claim->sessionID == session.id) return std::nullopt;
        // A process counts as the target when the session lists it provisionally or when its
        // authorization names it; before any authorization exists, only the list can match.
        const bool targetsProcess = session.provisionalProcessIdentities.contains(processIdentity) ||
                                    (session.authorization && session.authorization->processIdentity() == processIdentity);
        if (!targetsProcess) return std::nullopt;
        state.session.reset();
        // A reservation with the session's id is the same launch at its earlier stage. Left
        // behind, it would go on owning events for a launch that has ended.
        if (state.reservation && state.reservation->id == session.id) state.reservation.reset();
        state.creationObservations.clear();
        state.stagedCandidates.clear();
        launch_state::advanceAuthority(state);
        return launch_state::authorityKey(session.id, session.destinationRevision);
    });
}

// Answers in two parts: for the process the launch started from, closeness in time or a live owner
// is enough; for any other process, a live session or an observed claim has to name it. False lets
// ordinary reconciliation go ahead.
bool WorkAreaLaunchArbiter::shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity& processIdentity,
                                                                      const std::optional<NativeWindowIdentity>& nativeIdentity, double now,
                                                                      double maximumPreSessionCorrelationAge, double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.destination) return false;
        const WorkAreaLaunchDestination& destination = *state.destination;
        const Uuid& revision = destination.revision;
        // This and the next two flags tie each owner to the current destination; one made for an
        // earlier revision counts for nothing below.
        const bool reservationNames = state.reservation && state.reservation->destinationRevision == revision;
        const bool sessionNames = state.session && state.session->destinationRevision == revision;
        const bool claimNames = state.claim && state.claim->destination.revision == revision;
        const bool sessionLive = sessionNames && launch_state::isLive(*state.session, now, maximumSessionAge);
        // A claim counts only from the time its event was observed: with an event at 12.0, a query
        // at 11.9 is not covered.
        const bool claimObserved = claimNames && state.claim->candidate.eventObservedAtUptime <= now;
        const bool correlatedWithSource = destination.sourceProcessIdentity == processIdentity ||
                                          (destination.foregroundEvidence && destination.foregroundEvidence->processIdentity == processIdentity);
        if (correlatedWithSource) {
            const bool ownerNamesDestination = reservationNames || sessionNames || claimNames;
            const bool isSourceWindow = nativeIdentity && destination.sourceWindowIdentity && *nativeIdentity == *destination.sourceWindowIdentity;
            // Focus on a different, known window of the source with no launch under way is an
            // ordinary change and is let through before the time rule applies. An unknown window
            // cannot be ruled out this way and goes on.
            if (nativeIdentity && !isSourceWindow && !ownerNamesDestination) return false;
            const double sincePublication = now - destination.createdAtUptime;
            // Close enough to the publication to belong to the launch even
            // before a session exists, unless the source no longer had the
            // keyboard to launch with.
            const bool sourceKeptKeyboard = state.keyboardTakenFromSourceOf != revision;
            // With a limit of 0.5 and a destination published at 10.0, a query at 10.3 is
            // suppressed at once, while one at 10.7 needs a live owner below. A negative age, from
            // a clock reading before the publication, does not qualify.
            if (sourceKeptKeyboard && sincePublication >= 0 && sincePublication <= maximumPreSessionCorrelationAge) return true;
            const bool reservationLive =
                reservationNames && state.reservation->reservedAtUptime <= now && now <= state.reservation->proofDeadlineUptime;
            return reservationLive || sessionLive || claimObserved;
        }
        // The reservation is left out for processes other than the source, since nothing in this
        // check ties one to a target process.
        if (sessionLive && state.session->provisionalProcessIdentities.contains(processIdentity)) return true;
        if (!claimObserved) return false;
        const WorkAreaLaunchClaimLease& claim = *state.claim;
        // The candidate's own process suffices, so a claim without an authorization still covers
        // its window.
        return claim.candidate.nativeIdentity.process == processIdentity ||
               (claim.authorization && claim.authorization->processIdentity() == processIdentity);
    });
}

}  // namespace corvane
