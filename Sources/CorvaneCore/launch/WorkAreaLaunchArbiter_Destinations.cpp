// The arbiter's destination and launcher-interaction operations: taking in
// a published destination, re-basing or dropping it after its source window
// closed, proving it for an event's session, and reserving, upgrading and
// rejecting launcher input aimed at it.

#include <cmath>

#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherReservationUpgradeResult.hpp"

namespace corvane {

namespace {

// Foreground evidence is the application that had focus just before the
// WorkArea did; older evidence may name an application the user left.
constexpr double kMaximumForegroundEvidenceAge = 1.5;
// A proving input event may carry a time stamp this far after `now`.
constexpr double kProvingEventClockSkew = 0.05;

// Age is measured from the evidence to the destination's creation, not to the current time, so
// validity does not change while a destination is held. With a destination created at 100.0,
// evidence from 98.5 has age 1.5 and passes, 98.0 is too old, and 100.5 gives a negative age and
// fails because it was captured after the fact.
bool foregroundEvidenceIsValid(const WorkAreaLaunchForegroundEvidence& evidence, double destinationCreatedAtUptime) {
    const double age = destinationCreatedAtUptime - evidence.capturedAtUptime;
    return evidence.processIdentity.pid >= 1 && !evidence.bundleIdentifier.empty() && age >= 0 && age <= kMaximumForegroundEvidenceAge;
}

// A destination the arbiter may hold: a source window whose process is the
// recorded one, a bundle identifier, and fresh foreground evidence if any.
bool destinationIsValid(const WorkAreaLaunchDestination& destination) {
    // Both optionals have to be tested before the next line dereferences them.
    if (!destination.sourceWindowIdentity || !destination.sourceProcessIdentity) return false;
    if (!launch_state::belongsToProcess(*destination.sourceWindowIdentity, *destination.sourceProcessIdentity)) return false;
    if (destination.sourceBundleIdentifier.empty()) return false;
    // Missing evidence is acceptable, but evidence that is present and fails its test makes the
    // whole destination invalid.
    return !destination.foregroundEvidence || foregroundEvidenceIsValid(*destination.foregroundEvidence, destination.createdAtUptime);
}

// Replaces the destination, dropping everything bound to the previous one,
// and expects the source application's re-activation and the source
// window's re-focus that focusing the WorkArea causes.
void takeDestination(LaunchArbiterState& state, WorkAreaLaunchDestination destination) {
    // One revision serves as the operation token, the claim ID and the destination revision of
    // both expectations. noteKeyboardTakenFromSource relies on this: it recognises the
    // destination's own focus expectation by a claim ID equal to the revision.
    const Uuid revision = destination.revision;
    // Both source identities are dereferenced unchecked here and below, so a caller must guarantee
    // that they are set. publishDestination does so through destinationIsValid, and the rebase by
    // assigning both.
    state.expectedActivation = WorkAreaLaunchExpectedActivation{.operationToken = revision,
                                                                .destinationRevision = revision,
                                                                .processIdentity = *destination.sourceProcessIdentity,
                                                                .bundleIdentifier = destination.sourceBundleIdentifier,
                                                                .createdAtUptime = destination.createdAtUptime};
    state.expectedFocus = WorkAreaLaunchExpectedFocus{.claimID = revision,
                                                      .destinationRevision = revision,
                                                      .nativeIdentity = *destination.sourceWindowIdentity,
                                                      .createdAtUptime = destination.createdAtUptime};
    // The move has to follow the two expectations, which still read the identities, bundle
    // identifier and creation time from the parameter.
    state.destination = std::move(destination);
    // The clearing is unconditional and includes a claim in flight, so a caller that must not lose
    // launch work has to check holdsLaunchWork first, as the rebase does.
    state.reservation.reset();
    state.session.reset();
    state.claim.reset();
    state.completion.reset();
    state.creationObservations.clear();
    state.stagedCandidates.clear();
    launch_state::advanceAuthority(state);
}

// The revision has to match as well as the window, so a closure report that arrives after the
// destination was replaced changes nothing. An empty source window never equals the closed one.
bool namesClosedSource(const LaunchArbiterState& state, const Uuid& expectedRevision, const NativeWindowIdentity& closed) {
    return state.destination && state.destination->revision == expectedRevision && state.destination->sourceWindowIdentity == closed;
}

// Recorded evidence counts as work even when no reservation or session is left. A completion does
// not count: the rebase goes ahead and clears it, while
// clearIdleDestinationAfterVerifiedWindowClosure tests for it separately.
bool holdsLaunchWork(const LaunchArbiterState& state) {
    return state.reservation || state.session || !state.creationObservations.empty() || !state.stagedCandidates.empty() || state.claim;
}

// The held destination when the context names the live session exactly and
// the event lies inside it.
const WorkAreaLaunchDestination* destinationOfLiveContext(const LaunchArbiterState& state, const WorkAreaLaunchEventContext& context, double now,
                                                          double maximumSessionAge) {
    // The returned pointer refers into the locked state, so callers copy the destination before
    // their lock ends. A non-null result also guarantees that state.session is set, which lets
    // them dereference it without another test.
    if (!state.destination || !state.session) return nullptr;
    const LaunchSession& session = *state.session;
    if (session.id != context.sessionID || session.destinationRevision != context.destinationRevision) return nullptr;
    if (state.destination->revision != context.destinationRevision) return nullptr;
    // Exact comparison of the two doubles works because the upgrade writes the same interaction
    // time into the session and into the context it hands out, with no arithmetic in between.
    if (session.startedAtUptime != context.sessionStartedAtUptime) return nullptr;
    if (!launch_state::isLive(session, now, maximumSessionAge)) return nullptr;
    // The event's own time is tested apart from the present time, since an event can be handled
    // later than it was observed. Both ends are inclusive: in a session from 10.0 to 13.0, events
    // at 10.0 and 13.0 count, while 9.9 and 13.1 do not.
    if (context.eventObservedAtUptime < session.startedAtUptime || context.eventObservedAtUptime > session.deadlineUptime) return nullptr;
    return &*state.destination;
}

// These purges modify the state, which is why even the callers that only ask a question take the
// lock with a mutable state.
void expireReservationAndSession(LaunchArbiterState& state, double now, double maximumSessionAge) {
    launch_state::purgeExpiredReservation(state, now);
    launch_state::purgeExpiredSession(state, now, maximumSessionAge);
}

// Every caller that asks about click authority passes the usual session age.
constexpr double kClickAuthoritySessionAge = 3.0;

}  // namespace

bool WorkAreaLaunchArbiter::publishDestination(const WorkAreaLaunchDestination& destination) {
    // Validation reads only the argument, so it can run before the lock is taken.
    const bool valid = destinationIsValid(destination);
    state_.withLock([&](LaunchArbiterState& state) {
        if (valid) {
            takeDestination(state, destination);
        } else {
            // An invalid destination does not leave the previous one in place. Otherwise later
            // launcher input would still be aimed at a source that the caller has already tried to
            // replace.
            launch_state::resetAll(state);
        }
    });
    return valid;
}

// Acts as a compare-and-replace: the swap happens only if the expected revision and the closed
// window still describe the held destination. On success the caller must continue with the
// returned copy, because its revision is new and the expected one no longer matches.
std::optional<WorkAreaLaunchDestination> WorkAreaLaunchArbiter::rebaseDestinationAfterVerifiedWindowClosure(
    const Uuid& expectedRevision, const NativeWindowIdentity& closedSourceWindowIdentity, const NativeWindowIdentity& successorSourceWindowIdentity,
    const std::string& successorSourceBundleIdentifier, double now) {
    // The identifier is made before locking, which keeps the generator call out of the critical
    // section. It is simply discarded when the rebase is refused.
    const Uuid replacementRevision = uuids_->makeUuid();
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchDestination> {
        // Launch work blocks the rebase because takeDestination would wipe it. A refusal leaves
        // the state untouched.
        if (!namesClosedSource(state, expectedRevision, closedSourceWindowIdentity) || holdsLaunchWork(state)) return std::nullopt;
        WorkAreaLaunchDestination replacement = *state.destination;
        replacement.revision = replacementRevision;
        // The new creation time also cuts off older input. After a rebase at 50.0, an interaction
        // observed at 49.5 has age -0.5 in reserveLauncherInteraction and is refused.
        replacement.createdAtUptime = now;
        replacement.sourceWindowIdentity = successorSourceWindowIdentity;
        // Taking the process from the successor window itself keeps the two source identities in
        // agreement.
        replacement.sourceProcessIdentity = successorSourceWindowIdentity.process;
        replacement.sourceBundleIdentifier = successorSourceBundleIdentifier;
        // The evidence was aged against the earlier creation time and says nothing about the new
        // one. A destination without evidence is still valid.
        replacement.foregroundEvidence.reset();
        takeDestination(state, replacement);
        return replacement;
    });
}

bool WorkAreaLaunchArbiter::clearIdleDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision,
                                                                          const NativeWindowIdentity& closedSourceWindowIdentity) {
    return state_.withLock([&](LaunchArbiterState& state) {
        // A completion blocks clearing too. The result false covers a mismatch and a busy arbiter
        // alike, and nothing has changed in either case.
        if (!namesClosedSource(state, expectedRevision, closedSourceWindowIdentity) || holdsLaunchWork(state) || state.completion) return false;
        state.destination.reset();
        // Both expectations describe the source being dropped, so they must not outlive the
        // destination.
        state.expectedActivation.reset();
        state.expectedFocus.reset();
        launch_state::advanceAuthority(state);
        return true;
    });
}

// The destination's own expectation carries its revision as claim; a
// claim's expectation names the launched window instead.
void WorkAreaLaunchArbiter::noteKeyboardTakenFromSource() {
    state_.withLock([](LaunchArbiterState& state) {
        if (!state.destination) return;
        // Storing the revision rather than a flag ties the note to this destination, so it does
        // not match the revision of a later one.
        state.keyboardTakenFromSourceOf = state.destination->revision;
        if (state.expectedFocus && state.expectedFocus->claimID == state.destination->revision) state.expectedFocus.reset();
    });
}

std::optional<WorkAreaLaunchDestination> WorkAreaLaunchArbiter::provenDestination(const WorkAreaLaunchEventContext& context,
                                                                                  const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                                  double now, double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchDestination> {
        // Expiry comes first, so that a reservation or session past its time is removed from the
        // state and not merely skipped.
        expireReservationAndSession(state, now, maximumSessionAge);
        const WorkAreaLaunchDestination* destination = destinationOfLiveContext(state, context, now, maximumSessionAge);
        if (!destination) return std::nullopt;
        // The process test applies only when the caller supplies a process. Without one, the live
        // context alone is the proof.
        if (processIdentity && !state.session->provisionalProcessIdentities.contains(*processIdentity)) return std::nullopt;
        return *destination;
    });
}

std::optional<WorkAreaLaunchDestination> WorkAreaLaunchArbiter::nonactivatingSourceDestination(
    const WorkAreaLaunchEventContext& context, const std::optional<ProcessInstanceIdentity>& processIdentity, const std::string& bundleIdentifier,
    double now, double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchDestination> {
        expireReservationAndSession(state, now, maximumSessionAge);
        const WorkAreaLaunchDestination* destination = destinationOfLiveContext(state, context, now, maximumSessionAge);
        // Unlike in provenDestination, a process is mandatory here, because the answer depends on
        // its being the source application's own.
        if (!destination || !processIdentity) return std::nullopt;
        const LaunchSession& session = *state.session;
        if (!isProvenNonactivatingLauncherInput(session.provenance)) return std::nullopt;
        // Once an application activation was tied to the session, the window
        // is that application's to claim, not the source's.
        if (session.authorization || session.targetBundleIdentifier) return std::nullopt;
        // Process and bundle identifier must both match the source. A second instance of the same
        // application has the same bundle identifier but another process, and is refused.
        if (destination->sourceProcessIdentity != processIdentity || destination->sourceBundleIdentifier != bundleIdentifier) return std::nullopt;
        return *destination;
    });
}

std::optional<WorkAreaLauncherInteractionReservation> WorkAreaLaunchArbiter::reserveLauncherInteraction(
    double interactionObservedAtUptime, double now, WorkAreaLauncherSessionProvenance provenance, std::uint64_t launcherConfigurationGeneration,
    double proofLifetime, std::optional<double> maximumDestinationAge) {
    const Uuid id = uuids_->makeUuid();
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLauncherInteractionReservation> {
        launch_state::purgeExpiredReservation(state, now);
        // A claim in flight blocks new input, because reserving would clear the session and the
        // evidence behind that claim.
        if (state.claim || !state.destination) return std::nullopt;
        const double age = interactionObservedAtUptime - state.destination->createdAtUptime;
        // Input from before the destination existed was aimed elsewhere.
        if (!(age >= 0)) return std::nullopt;
        // The limit applies to the destination's age at the time of the input, so slow delivery
        // does not count against it. With a destination from 20.0, a limit of 5.0 and input at
        // 24.0, the age is 4.0 and passes even if now is already 26.0.
        if (maximumDestinationAge && age > *maximumDestinationAge) return std::nullopt;
        // The proof deadline runs from now rather than from the input: handled at 26.0 with a
        // lifetime of 0.5, the reservation can be proven until 26.5.
        WorkAreaLauncherInteractionReservation reservation{.id = id,
                                                           .destinationRevision = state.destination->revision,
                                                           .provenance = provenance,
                                                           .interactionObservedAtUptime = interactionObservedAtUptime,
                                                           .reservedAtUptime = now,
                                                           .proofDeadlineUptime = now + proofLifetime,
                                                           .launcherConfigurationGeneration = launcherConfigurationGeneration,
                                                           .destinationAdmissionWasEligible = true};
        // The latest input wins. An earlier reservation is overwritten, and the session and
        // evidence that belonged to earlier input go with it, so their windows cannot be credited
        // to this one.
        state.reservation = reservation;
        state.session.reset();
        state.completion.reset();
        state.creationObservations.clear();
        state.stagedCandidates.clear();
        launch_state::advanceAuthority(state);
        return reservation;
    });
}

WorkAreaLauncherReservationUpgradeResult WorkAreaLaunchArbiter::upgradeLauncherInteractionReservation(
    const WorkAreaLauncherInteractionReservation& presented, double interactionObservedAtUptime, std::uint64_t launcherConfigurationGeneration,
    double now, double provenSessionLifetime) {
    using Reason = WorkAreaLauncherInputRejectionReason;
    return state_.withLock([&](LaunchArbiterState& state) {
        // A presented reservation that is not the held one is refused without using drop, because
        // the held one belongs to other input and must survive.
        if (!state.reservation || state.reservation->id != presented.id) return WorkAreaLauncherReservationUpgradeResult::rejected(Reason::destinationRevisionChanged);
        const WorkAreaLauncherInteractionReservation held = *state.reservation;
        // From here on a failure uses up the reservation: it is removed together with the evidence
        // recorded under its ID, so the same reservation cannot be presented again with better
        // proof.
        const auto drop = [&](Reason reason) {
            state.reservation.reset();
            launch_state::dropEvidenceRecordedUnder(state, presented.id);
            return WorkAreaLauncherReservationUpgradeResult::rejected(reason);
        };
        // The caller's copy and the held record are both compared with the current destination,
        // and a difference in either one ends the attempt.
        if (!state.destination || state.destination->revision != presented.destinationRevision ||
            held.destinationRevision != state.destination->revision) {
            return drop(Reason::destinationRevisionChanged);
        }
        // Any change of generation fails, not just an older one, since the input was reserved
        // under a different launcher configuration.
        if (!held.destinationAdmissionWasEligible || !presented.destinationAdmissionWasEligible ||
            held.launcherConfigurationGeneration != launcherConfigurationGeneration ||
            presented.launcherConfigurationGeneration != launcherConfigurationGeneration) {
            return drop(Reason::launcherConfigurationChanged);
        }
        // Both ends are inclusive. Reserved at 10.0 with a deadline of 10.5, the proof is accepted
        // at 10.5 and times out at 10.6.
        const bool withinProofLifetime = held.reservedAtUptime <= now && now <= held.proofDeadlineUptime;
        // The proving event may not precede the reserved input, and may run ahead of now only by
        // the skew. At now 10.2, an event at 10.24 is accepted and one at 10.3 is not.
        const bool provingEventInRange =
            held.interactionObservedAtUptime <= interactionObservedAtUptime && interactionObservedAtUptime <= now + kProvingEventClockSkew;
        if (!withinProofLifetime || !provingEventInRange) return drop(Reason::interactionProofTimeout);

        // The session reuses the reservation's ID, so evidence staged under the reservation still
        // matches. It starts at the proving event but its deadline counts from now: an event at
        // 10.1 handled at 10.2 with a lifetime of 3.0 gives a session from 10.1 to 13.2.
        LaunchSession session{.id = held.id,
                              .destinationRevision = state.destination->revision,
                              .startedAtUptime = interactionObservedAtUptime,
                              .deadlineUptime = now + provenSessionLifetime,
                              .provenance = presented.provenance};
        // Windows seen between the input and its proof stay with the session.
        const auto insideSession = [&](const Uuid& sessionID, const Uuid& revision, double observedAt) {
            return sessionID == session.id && revision == session.destinationRevision && observedAt >= session.startedAtUptime &&
                   observedAt <= session.deadlineUptime;
        };
        // Evidence from before the proving event is dropped even if it was valid under the
        // reservation. With a session starting at 10.1, an observation at 10.15 stays and one at
        // 10.05 goes.
        std::erase_if(state.creationObservations, [&](const WorkAreaLaunchCreationObservation& observation) {
            return !insideSession(observation.context.sessionID, observation.context.destinationRevision, observation.context.eventObservedAtUptime);
        });
        std::erase_if(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
            return !insideSession(candidate.sessionID, candidate.destinationRevision, candidate.eventObservedAtUptime);
        });
        // The context has to be built before the session is moved into the state. Its start time
        // must stay identical to the session's, or destinationOfLiveContext will refuse it.
        const WorkAreaLaunchEventContext context{.sessionID = session.id,
                                                 .destinationRevision = session.destinationRevision,
                                                 .sessionStartedAtUptime = interactionObservedAtUptime,
                                                 .sessionDeadlineUptime = session.deadlineUptime,
                                                 .eventObservedAtUptime = interactionObservedAtUptime};
        state.session = std::move(session);
        state.reservation.reset();
        return WorkAreaLauncherReservationUpgradeResult::upgraded(context);
    });
}

// Returns true only when this call removed the held reservation. With any other ID, a reservation
// that has not expired stays in place.
bool WorkAreaLaunchArbiter::rejectLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation, double now) {
    return state_.withLock([&](LaunchArbiterState& state) {
        if (state.reservation && state.reservation->id == reservation.id) {
            state.reservation.reset();
            launch_state::dropEvidenceRecordedUnder(state, reservation.id);
            return true;
        }
        launch_state::purgeExpiredReservation(state, now);
        return false;
    });
}

std::optional<double> WorkAreaLaunchArbiter::unprovenLauncherInteractionDeadline(double now) {
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<double> {
        launch_state::purgeExpiredReservation(state, now);
        // After an upgrade the reservation is gone, so there is no deadline to wait for and the
        // result is empty.
        if (!state.reservation || !state.destination || state.destination->revision != state.reservation->destinationRevision) return std::nullopt;
        return state.reservation->proofDeadlineUptime;
    });
}

bool WorkAreaLaunchArbiter::hasLauncherClickAuthority(double now) {
    return state_.withLock([&](LaunchArbiterState& state) {
        expireReservationAndSession(state, now, kClickAuthoritySessionAge);
        if (!state.destination) return false;
        const Uuid& revision = state.destination->revision;
        constexpr auto click = WorkAreaLauncherSessionProvenance::launcherClick;
        // A reservation from a click gives authority before it is proven, as long as it names the
        // current destination. Once upgraded, the session below carries that authority on.
        if (state.reservation && state.reservation->provenance == click && state.reservation->destinationRevision == revision) return true;
        return state.session && state.session->provenance == click && state.session->destinationRevision == revision;
    });
}

}  // namespace corvane
