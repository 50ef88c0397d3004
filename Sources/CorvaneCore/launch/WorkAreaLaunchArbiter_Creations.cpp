// The arbiter's knowledge of windows appearing while a launch may be under
// way: a new window of the application in use opening a session by itself,
// the launch a window event belongs to, the creations recorded during a
// launch, and the creation focus may return to when it vanishes again.

#include <algorithm>
#include <cmath>

#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"

namespace corvane {

namespace {

// How long after its observation a new window of the application in use
// may still open a session, and how long that session lasts.
constexpr double kDirectCreationMaximumDelay = 0.75;
// Counted from the observation, not from the processing: a creation handled 0.75 late leaves its
// session 2.25 to run.
constexpr double kDirectCreationSessionLifetime = 3.0;
// Every caller judges sessions by this age.
constexpr double kMaximumSessionAge = 3.0;
// The age limits of focus recovery, fixed for every caller.
constexpr double kFocusRecoveryMaximumAge = 3.0;
// An event time stamp may lie this far after `now`.
constexpr double kEventClockSkew = 0.05;
// A creation inside a session keeps the session open this long after it.
constexpr double kCreationSessionExtension = 0.1;

// Time stamps and the standard flag are left out on purpose, so repeated reports of one window
// within one launch meet in mergeObservation instead of filling the list.
bool isSameObservation(const WorkAreaLaunchCreationObservation& a, const WorkAreaLaunchCreationObservation& b) {
    return a.context.sessionID == b.context.sessionID && a.context.destinationRevision == b.context.destinationRevision &&
           a.nativeIdentity == b.nativeIdentity;
}

// The context's authority is the held session, or without one the held
// reservation still awaiting proof.
bool contextNamesLiveAuthority(const LaunchArbiterState& state, const WorkAreaLaunchEventContext& context, double now, double maximumSessionAge) {
    const double observedAt = context.eventObservedAtUptime;
    // A held session alone decides; the reservation is not consulted beside it.
    if (state.session) {
        const LaunchSession& session = *state.session;
        // The context's deadline may lie before the session's, because recording a creation can
        // extend the session after the context was handed out: 10.0 still fits a session now
        // ending at 10.05. A context without a deadline came from a reservation and no longer
        // matches once a session is held.
        return session.id == context.sessionID && session.destinationRevision == context.destinationRevision &&
               session.startedAtUptime == context.sessionStartedAtUptime && context.sessionDeadlineUptime &&
               observedAt <= *context.sessionDeadlineUptime && *context.sessionDeadlineUptime <= session.deadlineUptime &&
               observedAt <= session.deadlineUptime && launch_state::isLive(session, now, maximumSessionAge);
    }
    if (!state.reservation) return false;
    const WorkAreaLauncherInteractionReservation& reservation = *state.reservation;
    // The mirror of the session case: here a context that carries a deadline is refused, because
    // eventContext gives none for a reservation.
    return reservation.id == context.sessionID && reservation.destinationRevision == context.destinationRevision &&
           reservation.interactionObservedAtUptime == context.sessionStartedAtUptime && !context.sessionDeadlineUptime &&
           observedAt <= reservation.proofDeadlineUptime;
}

// Keeps the earlier report of a window, standard if either report was.
void mergeObservation(WorkAreaLaunchCreationObservation& stored, const WorkAreaLaunchCreationObservation& reported) {
    // Worked out first, since the next line may overwrite the stored entry. A standard report at
    // 5.2 followed by a non-standard one at 5.1 ends as 5.1 and standard. With equal times the
    // stored report stays.
    const bool standard = stored.standardWindowAtCreation || reported.standardWindowAtCreation;
    if (reported.context.eventObservedAtUptime < stored.context.eventObservedAtUptime) stored = reported;
    stored.standardWindowAtCreation = standard;
}

// Both ends count as within. An observation later than `now` gives a negative age and fails, and
// so does a NaN, because each comparison with it is false.
bool ageWithin(double now, double observedAt, double maximumAge) {
    const double age = now - observedAt;
    return age >= 0 && age <= maximumAge;
}

}  // namespace

// Opens a session without a reservation when the source process itself shows a new window. It
// steps in only where nothing else is under way, and the returned context lets the same creation
// be recorded in the new session.
std::optional<WorkAreaLaunchEventContext> WorkAreaLaunchArbiter::beginDirectWindowCreation(const NativeWindowIdentity& nativeIdentity,
                                                                                           double observedAtUptime, double now,
                                                                                           const Uuid& expectedDestinationRevision) {
    const Uuid sessionID = uuids_->makeUuid();
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchEventContext> {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, kMaximumSessionAge);
        // The caller names the destination it saw; if that was replaced before the lock was taken,
        // the creation belongs to an older state and opens nothing.
        if (!state.destination || state.destination->revision != expectedDestinationRevision) return std::nullopt;
        const WorkAreaLaunchDestination& destination = *state.destination;
        // Without a known source process there is nothing to compare with, so no session opens.
        if (!destination.sourceProcessIdentity || nativeIdentity.process != *destination.sourceProcessIdentity) return std::nullopt;
        // The window the destination already has as its source is not a new one.
        if (destination.sourceWindowIdentity == nativeIdentity) return std::nullopt;
        // The creation must fall after the publication and be handled soon. For a destination
        // published at 10.0 and a creation seen at 10.2, handling at 10.9 is in time and handling
        // at 11.0 is too late.
        const bool timely =
            destination.createdAtUptime <= observedAtUptime && observedAtUptime <= now && now - observedAtUptime <= kDirectCreationMaximumDelay;
        // A session, reservation or claim already held goes first; opening another session here
        // would discard its evidence.
        if (!timely || state.session || state.reservation || state.claim) return std::nullopt;

        const double deadline = observedAtUptime + kDirectCreationSessionLifetime;
        // Authorized from the start, as the window is already known, so attemptClaim does not
        // reject its candidate for want of an authorization. The start is the observation, while
        // the authorization is stamped with the time of handling.
        state.session = LaunchSession{.id = sessionID,
                                      .destinationRevision = destination.revision,
                                      .startedAtUptime = observedAtUptime,
                                      .deadlineUptime = deadline,
                                      .provenance = WorkAreaLauncherSessionProvenance::windowCreation,
                                      .targetBundleIdentifier = destination.sourceBundleIdentifier,
                                      .provisionalProcessIdentities = {nativeIdentity.process},
                                      .authorization = WorkAreaLaunchAuthorization::directWindow(nativeIdentity),
                                      .authorizationUptime = now};
        // Observations and candidates of earlier launches must not count as evidence in this
        // session, nor may the previous completion outlive its start.
        state.creationObservations.clear();
        state.stagedCandidates.clear();
        state.completion.reset();
        launch_state::advanceAuthority(state);
        // Event time and session start are the same here, which meets recordCreationObservation's
        // rule that an event may not precede its session.
        return WorkAreaLaunchEventContext{.sessionID = sessionID,
                                          .destinationRevision = destination.revision,
                                          .sessionStartedAtUptime = observedAtUptime,
                                          .sessionDeadlineUptime = deadline,
                                          .eventObservedAtUptime = observedAtUptime};
    });
}

// Uses two clocks: the event must lie within the launch by its own time, and the launch must still
// be live when the event is processed. A late event of a launch that has since ended therefore
// gets no context.
std::optional<WorkAreaLaunchEventContext> WorkAreaLaunchArbiter::eventContext(double observedAtUptime, double processedAtUptime,
                                                                              double maximumSessionAge) {
    const double now = processedAtUptime;
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchEventContext> {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.destination) return std::nullopt;
        const Uuid& revision = state.destination->revision;
        // The session is tried first. An event from before its start can still fall to the
        // reservation below, if one is held for this destination.
        if (state.session && state.session->destinationRevision == revision && launch_state::isLive(*state.session, now, maximumSessionAge) &&
            state.session->startedAtUptime <= observedAtUptime && observedAtUptime <= state.session->deadlineUptime) {
            return WorkAreaLaunchEventContext{.sessionID = state.session->id,
                                              .destinationRevision = revision,
                                              .sessionStartedAtUptime = state.session->startedAtUptime,
                                              .sessionDeadlineUptime = state.session->deadlineUptime,
                                              .eventObservedAtUptime = observedAtUptime};
        }
        // A context without a deadline names a reservation: its id becomes
        // the session's when the proof arrives.
        if (state.reservation && state.reservation->destinationRevision == revision &&
            state.reservation->interactionObservedAtUptime <= observedAtUptime && observedAtUptime <= state.reservation->proofDeadlineUptime) {
            return WorkAreaLaunchEventContext{.sessionID = state.reservation->id,
                                              .destinationRevision = revision,
                                              .sessionStartedAtUptime = state.reservation->interactionObservedAtUptime,
                                              .sessionDeadlineUptime = std::nullopt,
                                              .eventObservedAtUptime = observedAtUptime};
        }
        return std::nullopt;
    });
}

// Accepts a creation only for the launch that is live now. True means that the window is on
// record, whether newly added or merged with an earlier report.
bool WorkAreaLaunchArbiter::recordCreationObservation(const WorkAreaLaunchCreationObservation& observation, double now, double maximumSessionAge) {
    const WorkAreaLaunchEventContext& context = observation.context;
    // The process id, the window identity and the routing hint must all describe the same window,
    // and the event may not precede its session. Checked before the lock, as none of it depends on
    // the state.
    const bool wellFormed = observation.processIdentifier > 0 && observation.processIdentifier == observation.nativeIdentity.process.pid &&
                            observation.routingHint.nativeIdentity() == observation.nativeIdentity &&
                            context.eventObservedAtUptime >= context.sessionStartedAtUptime && context.eventObservedAtUptime <= now + kEventClockSkew;
    if (!wellFormed) return false;
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.destination || state.destination->revision != context.destinationRevision) return false;
        if (!contextNamesLiveAuthority(state, context, now, maximumSessionAge)) return false;
        // Searched only after the authority check, so a report for an ended launch cannot alter a
        // stored entry.
        const auto stored = std::ranges::find_if(state.creationObservations, [&](const auto& entry) { return isSameObservation(entry, observation); });
        if (stored != state.creationObservations.end()) {
            mergeObservation(*stored, observation);
            return true;
        }
        if (state.session) {
            // Only a first report extends the session, so repeats of one window cannot hold it
            // open. A deadline of 10.0 with a creation at 9.95 becomes 10.05; a creation at 9.5
            // leaves it alone, as max never shortens it.
            state.session->deadlineUptime = std::max(state.session->deadlineUptime, context.eventObservedAtUptime + kCreationSessionExtension);
        }
        state.creationObservations.push_back(observation);
        // Each call adds one entry at most, so the list passes its limit by one and the entry
        // recorded first is dropped.
        if (state.creationObservations.size() > LaunchArbiterState::kMaximumCreationObservations) {
            state.creationObservations.erase(state.creationObservations.begin(),
                                             state.creationObservations.end() - LaunchArbiterState::kMaximumCreationObservations);
        }
        return true;
    });
}

// Finds the one observation of a window that belongs to the launch now held. The lookup also
// prunes: entries beyond the caller's age limit are gone for later queries too, including those
// with a longer limit.
std::optional<WorkAreaLaunchCreationObservation> WorkAreaLaunchArbiter::creationObservation(const NativeWindowIdentity& matching, double now,
                                                                                             double maximumObservationAge, double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchCreationObservation> {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        // Drops only what is too old. An entry stamped slightly after `now`, which recording
        // allows, stays in the list but is passed over by the search below until its time has
        // come.
        std::erase_if(state.creationObservations, [&](const auto& observation) {
            return now - observation.context.eventObservedAtUptime > maximumObservationAge;
        });
        if (!state.destination) return std::nullopt;
        // The session goes before the reservation. As a session takes over its reservation's id,
        // creations recorded before the proof are still found afterwards.
        std::optional<Uuid> authority;
        if (state.session) {
            authority = state.session->id;
        } else if (state.reservation) {
            authority = state.reservation->id;
        }
        if (!authority) return std::nullopt;
        std::optional<WorkAreaLaunchCreationObservation> found;
        int matches = 0;
        for (const auto& observation : state.creationObservations) {
            if (observation.context.sessionID == *authority && observation.context.destinationRevision == state.destination->revision &&
                observation.nativeIdentity == matching && observation.context.eventObservedAtUptime <= now) {
                found = observation;
                ++matches;
            }
        }
        // More than one match is treated like none, so the caller never gets an arbitrary pick.
        if (matches != 1) return std::nullopt;
        return found;
    });
}

// Only looks: the state is const here and nothing is pruned or used up.
// consumeDestroyedCreationForFocusRecovery is the call that acts on the creation.
std::optional<NativeWindowIdentity> WorkAreaLaunchArbiter::pendingCreationFocusRecoveryIdentity(double now) {
    if (!std::isfinite(now)) return std::nullopt;
    return state_.withLock([&](const LaunchArbiterState& state) -> std::optional<NativeWindowIdentity> {
        const auto creation = launch_state::focusRecoveryCreation(state, now, kFocusRecoveryMaximumAge, kFocusRecoveryMaximumAge);
        if (!creation) return std::nullopt;
        return creation->nativeIdentity;
    });
}

// Hands out the destination and the creation whose window has vanished, and ends the session with
// it. The window must be the one that focusRecoveryCreation picks at this moment; any other leaves
// the session in place.
std::optional<WorkAreaLaunchDestroyedCreationRecovery> WorkAreaLaunchArbiter::consumeDestroyedCreationForFocusRecovery(
    const NativeWindowIdentity& nativeIdentity, double destructionObservedAtUptime, double now, double maximumObservationAge, double maximumSessionAge) {
    // Must come before the pruning below: with a NaN or infinite `now`, ageWithin fails for every
    // entry, and all observations and candidates would be erased.
    if (!std::isfinite(now) || !std::isfinite(destructionObservedAtUptime) || destructionObservedAtUptime > now + kEventClockSkew) return std::nullopt;
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchDestroyedCreationRecovery> {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        // Stricter than the pruning in creationObservation: an entry stamped later than `now` is
        // removed as well, not only one that is too old.
        std::erase_if(state.creationObservations, [&](const auto& observation) {
            return !ageWithin(now, observation.context.eventObservedAtUptime, maximumObservationAge);
        });
        std::erase_if(state.stagedCandidates, [&](const auto& candidate) { return !ageWithin(now, candidate.stagedAtUptime, maximumObservationAge); });
        if (!state.destination) return std::nullopt;
        const auto creation = launch_state::focusRecoveryCreation(state, now, maximumObservationAge, maximumSessionAge);
        if (!creation || creation->nativeIdentity != nativeIdentity) return std::nullopt;
        const double createdAt = creation->context.eventObservedAtUptime;
        // The destruction must follow the creation within the age limit. For a window created at
        // 5.0 and a limit of 3.0, a destruction at 7.9 qualifies, while one at 4.9 or 8.1 does
        // not.
        if (destructionObservedAtUptime < createdAt || destructionObservedAtUptime > createdAt + maximumObservationAge) return std::nullopt;
        // Filled before the session is invalidated, so the result does not depend on what that
        // leaves in the state.
        WorkAreaLaunchDestroyedCreationRecovery recovery{.destination = *state.destination, .observation = *creation};
        launch_state::invalidateSession(state, /*preservingClaimForRollback=*/false);
        return recovery;
    });
}

}  // namespace corvane
