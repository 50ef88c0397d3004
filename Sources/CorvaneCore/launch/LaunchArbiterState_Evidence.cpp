// The evidence tests that several arbiter operations share: what makes a
// staged window exactly the launched one, what still ties a session to a
// window, when a process instance may join a session or take its
// authorization over, and which window a placement or a focus recovery may
// name. Each runs inside the calling operation's locked step.

#include <algorithm>

#include "CorvaneCore/launch/LaunchArbiterState.hpp"

namespace corvane::launch_state {

namespace evidence_tests {

// Both ends are inclusive: for an event at 10 and a maximum age of 2, now may be 10 to 12. A time
// later than now fails instead of counting as fresh.
bool ageIsWithin(double now, double at, double maximumAge) {
    const double age = now - at;
    return age >= 0 && age <= maximumAge;
}

// A newly owned window from a window-created event that names itself in
// its routing hint, whatever its key and process id say.
bool namesItsOwnCreation(const WorkAreaLaunchCandidateEvidence& candidate) {
    // The hint is checked for presence before it is read, and a hint that yields no identity is
    // unequal to the filled optional it is compared with.
    return candidate.classification == RestrictedCandidateCommitClassification::newOwnership &&
           candidate.eventKind == ManagedWindowEventKind::windowCreated && candidate.routingHint &&
           candidate.routingHint->nativeIdentity() == std::optional<NativeWindowIdentity>(candidate.nativeIdentity);
}

}  // namespace evidence_tests

// The process id is held in three places, the window identity, the candidate and its key, and all
// three must agree, as must the window id in the identity and the key. The transfer test below
// uses the looser namesItsOwnCreation instead.
bool hasExactCreationShape(const WorkAreaLaunchCandidateEvidence& candidate) {
    const NativeWindowIdentity& window = candidate.nativeIdentity;
    return evidence_tests::namesItsOwnCreation(candidate) && window.process.pid == candidate.processIdentifier &&
           candidate.key.pid == window.process.pid && candidate.key.windowID == window.windowID;
}

bool hasExactCreationEvidence(const WorkAreaLaunchCandidateEvidence& candidate, const LaunchSession& session) {
    // The time of the event counts, not the time of staging. For a session from 100 to 130, events
    // at 100 and 130 both pass, while one at 99.9 fails even if it was staged at 101.
    return hasExactCreationShape(candidate) && session.startedAtUptime <= candidate.eventObservedAtUptime &&
           candidate.eventObservedAtUptime <= session.deadlineUptime;
}

bool hasExactlyCreatedCandidateOfBundle(const LaunchArbiterState& state, const std::string& bundleIdentifier, const LaunchSession& session) {
    return std::ranges::any_of(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
        return candidate.bundleIdentifier == bundleIdentifier && hasExactCreationEvidence(candidate, session);
    });
}

// Asks four sources in turn, and the first match answers true: reservation, claim, creation
// observations, staged candidates. The first three can match without a held session. The exclusion
// applies only to the last two, so a claim on the excluded candidate's own window still counts as
// an owner.
bool hasConcreteLaunchOwner(const LaunchArbiterState& state, const Uuid& sessionID, const Uuid& destinationRevision,
                            const std::optional<ProcessInstanceIdentity>& matchingProcess, const WorkAreaLaunchCandidateEvidence* excluding) {
    // A reservation counts only when no particular process is asked about.
    if (state.reservation && state.reservation->id == sessionID && state.reservation->destinationRevision == destinationRevision && !matchingProcess) {
        return true;
    }
    if (state.claim && state.claim->sessionID == sessionID && state.claim->destination.revision == destinationRevision) {
        const WorkAreaLaunchClaimLease& claim = *state.claim;
        // The claimed window's process and the authorised process can differ, and either one ties
        // the claim to the process asked about.
        if (!matchingProcess || *matchingProcess == claim.candidate.nativeIdentity.process ||
            (claim.authorization && *matchingProcess == claim.authorization->processIdentity())) {
            return true;
        }
    }
    // Observations are excluded by window identity, so all those of the excluded candidate's
    // window are passed over. Staged candidates below are excluded by whole-value comparison, so a
    // differing entry for the same window still counts.
    const bool observed = std::ranges::any_of(state.creationObservations, [&](const WorkAreaLaunchCreationObservation& observation) {
        return observation.context.sessionID == sessionID && observation.context.destinationRevision == destinationRevision &&
               (!excluding || observation.nativeIdentity != excluding->nativeIdentity) &&
               (!matchingProcess || observation.nativeIdentity.process == *matchingProcess);
    });
    if (observed) return true;
    // The staged test needs the held session itself, because exact creation is judged against its
    // start and deadline.
    if (!state.session || state.session->id != sessionID || state.session->destinationRevision != destinationRevision) return false;
    return std::ranges::any_of(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
        return candidate.sessionID == sessionID && candidate.destinationRevision == destinationRevision && (!excluding || candidate != *excluding) &&
               (!matchingProcess || candidate.nativeIdentity.process == *matchingProcess) && hasExactCreationEvidence(candidate, *state.session);
    });
}

// A process id can be reused, so the launch date tells instances apart. With pid 500 launched at
// date A in the session, pid 500 at date B is refused, while the same instance again, or pid 501,
// passes. The number of members is not limited here; a caller has to see to that.
bool canAddProcessEpoch(const ProcessInstanceIdentity& identity, const LaunchSession& session) {
    return std::ranges::none_of(session.provisionalProcessIdentities, [&](const ProcessInstanceIdentity& member) {
        return member.pid == identity.pid && member.launchDate != identity.launchDate;
    });
}

bool canTransferProcessCorrelation(const std::optional<WorkAreaLaunchAuthorization>& authorization,
                                   const std::optional<std::string>& targetBundleIdentifier,
                                   const std::vector<WorkAreaLaunchCandidateEvidence>& stagedCandidates, bool claimHeld,
                                   const NativeWindowIdentity* excludingWindow) {
    // A claim blocks the transfer even when there is no authorization; without either, nothing
    // binds the session to a process and the staged windows are not examined.
    if (claimHeld) return false;
    if (!authorization) return true;
    const ProcessInstanceIdentity authorised = authorization->processIdentity();
    // The looser creation test makes this stricter: a window whose key or process id disagrees
    // with its identity still blocks the transfer. Without a target bundle no candidate can match,
    // so the transfer is allowed.
    return std::ranges::none_of(stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
        return (!excludingWindow || candidate.nativeIdentity != *excludingWindow) && targetBundleIdentifier &&
               candidate.bundleIdentifier == *targetBundleIdentifier && candidate.nativeIdentity.process == authorised &&
               evidence_tests::namesItsOwnCreation(candidate);
    });
}

// The candidate must not be a reference into the staged list: erasing shifts or destroys the
// elements there, and the second step still reads its fields. Copy it first.
void removeRejectedCandidateEvidence(LaunchArbiterState& state, const WorkAreaLaunchCandidateEvidence& candidate) {
    // Only entries equal to the rejected one go; another entry for the same window that differs
    // stays staged. Observations are matched by session, destination revision and window instead.
    std::erase(state.stagedCandidates, candidate);
    std::erase_if(state.creationObservations, [&](const WorkAreaLaunchCreationObservation& observation) {
        return observation.context.sessionID == candidate.sessionID && observation.context.destinationRevision == candidate.destinationRevision &&
               observation.nativeIdentity == candidate.nativeIdentity;
    });
}

bool isLivePlacementIdentity(const LaunchArbiterState& state, const std::optional<NativeWindowIdentity>& identity) {
    if (!identity) return false;
    // While a claim is held it alone decides, and staged windows no longer count. The claim's
    // epoch and deadline are not looked at here; isSelectedPlacementIdentity adds those tests.
    if (state.claim) return state.claim->candidate.nativeIdentity == *identity;
    return std::ranges::any_of(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
        return candidate.nativeIdentity == *identity && candidate.classification == RestrictedCandidateCommitClassification::newOwnership &&
               candidate.eventKind == ManagedWindowEventKind::windowCreated;
    });
}

// An authority advance leaves the claim in place but moves the epoch on, which is enough to make
// this false. The deadline comes from the claim itself, so the answer does not depend on the
// session still being held.
bool isSelectedPlacementIdentity(const LaunchArbiterState& state, const NativeWindowIdentity& identity, double now) {
    return state.claim && state.claim->candidate.nativeIdentity == identity && state.claim->authorityEpoch == state.authorityEpoch &&
           now <= state.claim->sessionDeadlineUptime;
}

// Returns copies in the order they were recorded, so the result stays usable after the state's own
// list changes; it is empty when nothing matches.
std::vector<WorkAreaLaunchCreationObservation> standardCreations(const LaunchSession& session, const ProcessInstanceIdentity& process,
                                                                 const LaunchArbiterState& state) {
    std::vector<WorkAreaLaunchCreationObservation> creations;
    for (const auto& observation : state.creationObservations) {
        if (observation.context.sessionID == session.id && observation.context.destinationRevision == session.destinationRevision &&
            observation.nativeIdentity.process == process && observation.standardWindowAtCreation) {
            creations.push_back(observation);
        }
    }
    return creations;
}

// Observations age from the window event, candidates from their staging. With a maximum age of 3
// at time 20, a window created at 16 and staged at 18 loses its observation (age 4) but keeps its
// candidate (age 2).
void pruneAgedEvidence(LaunchArbiterState& state, double now, double maximumAge) {
    std::erase_if(state.creationObservations, [&](const WorkAreaLaunchCreationObservation& observation) {
        return !evidence_tests::ageIsWithin(now, observation.context.eventObservedAtUptime, maximumAge);
    });
    std::erase_if(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
        return !evidence_tests::ageIsWithin(now, candidate.stagedAtUptime, maximumAge);
    });
}

// Collects the session's observations that are still fresh, narrows them by what the session knows
// of its target, and answers only if exactly one is left. The list holds pointers into the state,
// which does not change during the call; the result is a copy.
std::optional<WorkAreaLaunchCreationObservation> focusRecoveryCreation(const LaunchArbiterState& state, double now, double maximumObservationAge,
                                                                       double maximumSessionAge) {
    if (state.claim || state.quarantineReason || !state.destination || !state.session) return std::nullopt;
    const LaunchSession& session = *state.session;
    if (session.destinationRevision != state.destination->revision || !isLive(session, now, maximumSessionAge)) return std::nullopt;
    std::vector<const WorkAreaLaunchCreationObservation*> candidates;
    for (const auto& observation : state.creationObservations) {
        if (observation.context.sessionID == session.id && observation.context.destinationRevision == session.destinationRevision &&
            evidence_tests::ageIsWithin(now, observation.context.eventObservedAtUptime, maximumObservationAge)) {
            candidates.push_back(&observation);
        }
    }
    // Two matches give no answer rather than a guess, and two observations of the same window
    // count as two.
    const auto only = [](const std::vector<const WorkAreaLaunchCreationObservation*>& list) -> std::optional<WorkAreaLaunchCreationObservation> {
        if (list.size() != 1) return std::nullopt;
        return *list.front();
    };
    if (session.authorization) {
        // A directly authorised window is decided here, before the provenance, target bundle and
        // standard-window tests, so none of those applies to it. Authorizations that are neither
        // this nor a nonactivating source go on to the process filter below.
        const auto* direct = std::get_if<WorkAreaLaunchAuthorization::DirectWindow>(&session.authorization->value);
        if (direct) {
            std::erase_if(candidates, [&](const auto* observation) { return observation->nativeIdentity != direct->window; });
            return only(candidates);
        }
        if (std::holds_alternative<WorkAreaLaunchAuthorization::NonactivatingSourceWindow>(session.authorization->value)) return std::nullopt;
    }
    if (session.provenance == WorkAreaLauncherSessionProvenance::launcherActivation || !session.targetBundleIdentifier) return std::nullopt;
    // Membership compares whole process instances, so a session that no process has joined yet
    // leaves no candidate.
    std::erase_if(candidates, [&](const auto* observation) {
        return !observation->standardWindowAtCreation || !session.provisionalProcessIdentities.contains(observation->nativeIdentity.process);
    });
    return only(candidates);
}

// Comparing the optional with the lease is false when no claim is held. The epoch is tested as
// well because an advance does not by itself clear the claim. The session must still be held, so a
// claim kept for rollback after its session ended is no longer current.
bool claimLeaseIsCurrent(const LaunchArbiterState& state, const WorkAreaLaunchClaimLease& lease, double now) {
    return now >= lease.candidate.eventObservedAtUptime && state.claim == lease && state.authorityEpoch == lease.authorityEpoch && state.destination &&
           state.destination->revision == lease.destination.revision && state.session && state.session->id == lease.sessionID;
}

LaunchAuthorityKey authorityKey(const Uuid& id, const Uuid& destinationRevision) { return {id, id, destinationRevision}; }

}  // namespace corvane::launch_state
