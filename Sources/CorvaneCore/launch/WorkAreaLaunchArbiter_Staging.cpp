// Staging launch candidates: an exactly created window that enrollment just
// committed while a reservation or session is open becomes a candidate (and
// may authorise the session for itself), and the questions asked about the
// candidates: whether one is still staged, whether a claim is in flight,
// whether a model commit may go ahead, and which one candidate may claim.

#include <algorithm>

#include "CorvaneCore/launch/EnrollmentCommitScope.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"

namespace corvane {

namespace {

// Tested before a process is inserted, so a session that already holds four takes no further one
// through this path.
constexpr std::size_t kStagingMaximumProvisionalProcesses = 4;

// The comparison is strict: staged at 10.0 with a limit of 2.0, a candidate is kept at 12.0 and
// dropped at 12.5.
bool stagedAgeExceeds(double now, double stagedAt, double maximumAge) { return now - stagedAt > maximumAge; }

// Keeps the newest candidates within the limit; an overflow quarantines.
void appendStagedCandidate(LaunchArbiterState& state, const WorkAreaLaunchCandidateEvidence& candidate) {
    // Overflow is decided before the push, so filling the last free place is still normal and only
    // the next candidate quarantines.
    const bool overflows = state.stagedCandidates.size() >= LaunchArbiterState::kMaximumStagedCandidates;
    state.stagedCandidates.push_back(candidate);
    if (!overflows) return;
    // The reason stays set after the list is trimmed. While it is set, admitsEnrollmentCommit
    // refuses launch placements and new ownership.
    state.quarantineReason = LaunchQuarantineReason::candidateOverflow;
    const auto excess = state.stagedCandidates.size() - LaunchArbiterState::kMaximumStagedCandidates;
    // Candidates are appended at the back, so erasing from the front removes the ones staged
    // longest ago.
    state.stagedCandidates.erase(state.stagedCandidates.begin(), state.stagedCandidates.begin() + static_cast<std::ptrdiff_t>(excess));
}

// Expects a destination to be held and the candidate to be already in the staged list. It may
// leave the session unauthorised, in which case the candidate stays staged but
// uniqueAuthorizedCandidate cannot return it yet.
void authoriseSessionForStagedCandidate(LaunchArbiterState& state, LaunchSession& session, const WorkAreaLaunchCandidateEvidence& candidate, double now) {
    const WorkAreaLaunchDestination& destination = *state.destination;
    const ProcessInstanceIdentity& process = candidate.nativeIdentity.process;
    if (!session.targetBundleIdentifier) {
        // A proven Return or click in a launcher panel that opened a window of
        // the source application itself, without any activation.
        if (!session.authorization && isProvenNonactivatingLauncherInput(session.provenance) && candidate.wasFocusedAtCommit &&
            destination.sourceProcessIdentity == process && candidate.bundleIdentifier == destination.sourceBundleIdentifier) {
            // Target and authorization are set together, because uniqueAuthorizedCandidate
            // requires both. The authorization names this exact window, so no other window of the
            // source application can use it.
            session.targetBundleIdentifier = candidate.bundleIdentifier;
            session.provisionalProcessIdentities.insert(process);
            session.authorization = WorkAreaLaunchAuthorization::nonactivatingSourceWindow(candidate.nativeIdentity);
            session.authorizationUptime = now;
        }
        return;
    }
    // Once a target is known, only a window of that application that had focus at commit can
    // authorise the session.
    if (*session.targetBundleIdentifier != candidate.bundleIdentifier || !candidate.wasFocusedAtCommit) return;
    const bool roomForProcess =
        launch_state::canAddProcessEpoch(process, session) && session.provisionalProcessIdentities.size() < kStagingMaximumProvisionalProcesses;
    bool authorise = false;
    if (!session.authorization) {
        // A process already tied to the session needs no free place, while a new one must pass the
        // epoch test and fit the limit.
        authorise = session.provisionalProcessIdentities.contains(process) || roomForProcess;
    } else if (session.authorization->processIdentity() != process) {
        // Authority moves only to a window of another process, and only if the transfer is
        // allowed. A second window of the authorised process leaves authorise false, so the first
        // keeps its authority; uniqueAuthorizedCandidate later deals with the ambiguity.
        authorise = roomForProcess && launch_state::canTransferProcessCorrelation(session.authorization, session.targetBundleIdentifier,
                                                                                  state.stagedCandidates, state.claim.has_value(),
                                                                                  &candidate.nativeIdentity);
    }
    if (!authorise) return;
    session.provisionalProcessIdentities.insert(process);
    session.authorization = WorkAreaLaunchAuthorization::directWindow(candidate.nativeIdentity);
    // Resetting the time restarts the stabilization wait for the newly authorised window.
    session.authorizationUptime = now;
}

}  // namespace

void WorkAreaLaunchArbiter::stage(const WorkAreaLaunchCandidateEvidence& candidate, double now, double maximumCandidateAge, double maximumSessionAge) {
    // The shape test needs no state, so an unsuitable candidate is turned away before locking and
    // without expiring anything.
    if (!launch_state::hasExactCreationShape(candidate)) return;
    state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        // Newer evidence of the same window replaces the earlier one.
        std::erase_if(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& staged) {
            // Pruning runs ahead of the checks below, so a call that ends up staging nothing can
            // still shorten the list.
            return stagedAgeExceeds(now, staged.stagedAtUptime, maximumCandidateAge) ||
                   (staged.sessionID == candidate.sessionID && staged.nativeIdentity == candidate.nativeIdentity);
        });
        if (!state.destination || state.destination->revision != candidate.destinationRevision) return;
        // Under a reservation the input is not yet proven, so the candidate is only stored and
        // authorises nothing. Its event must lie between the input and the proof deadline, both
        // included.
        if (state.reservation && state.reservation->id == candidate.sessionID && state.reservation->destinationRevision == candidate.destinationRevision) {
            const WorkAreaLauncherInteractionReservation& reservation = *state.reservation;
            if (reservation.interactionObservedAtUptime <= candidate.eventObservedAtUptime &&
                candidate.eventObservedAtUptime <= reservation.proofDeadlineUptime) {
                appendStagedCandidate(state, candidate);
                launch_state::stepRevision(state);
            }
            return;
        }
        if (!state.session || state.session->id != candidate.sessionID || state.session->destinationRevision != candidate.destinationRevision) return;
        LaunchSession& session = *state.session;
        if (!launch_state::isLive(session, now, maximumSessionAge) || !launch_state::hasExactCreationEvidence(candidate, session)) return;
        // A session without a target accepts any application here; with a target, windows of other
        // applications are not staged.
        if (session.targetBundleIdentifier && *session.targetBundleIdentifier != candidate.bundleIdentifier) return;
        // The candidate is appended first, so the transfer check made while authorising sees it
        // among the staged ones.
        appendStagedCandidate(state, candidate);
        authoriseSessionForStagedCandidate(state, session, candidate, now);
    });
}

bool WorkAreaLaunchArbiter::isStaged(const WorkAreaLaunchCandidateEvidence& candidate) const {
    return state_.withLock([&](const LaunchArbiterState& state) {
        // The ID may name either record, because an upgrade passes the reservation's ID on to the
        // session and a candidate stays staged across it.
        const bool namesAuthority = (state.session && state.session->id == candidate.sessionID) ||
                                    (state.reservation && state.reservation->id == candidate.sessionID);
        // The whole evidence record is compared, not just the window, so a record replaced by
        // newer evidence of the same window no longer counts as staged.
        return namesAuthority && state.destination && state.destination->revision == candidate.destinationRevision &&
               std::ranges::find(state.stagedCandidates, candidate) != state.stagedCandidates.end();
    });
}

bool WorkAreaLaunchArbiter::hasInFlightClaim(const Uuid& sessionID, const Uuid& destinationRevision) const {
    return state_.withLock([&](const LaunchArbiterState& state) {
        // Session and revision must both match, so a claim made for an earlier destination is not
        // reported.
        return state.claim && state.claim->sessionID == sessionID && state.claim->destination.revision == destinationRevision;
    });
}

bool WorkAreaLaunchArbiter::admitsEnrollmentCommit(const EnrollmentCommitScope& scope, double now) const {
    return state_.withLock([&](const LaunchArbiterState& state) {
        if (const auto* placement = std::get_if<EnrollmentCommitScope::LaunchPlacement>(&scope.value)) {
            // A launch placement needs an arbiter that is not quarantined and a window that is the
            // selected one at this moment.
            return !state.quarantineReason && launch_state::isSelectedPlacementIdentity(state, placement->window, now);
        }
        const auto* enrollment = std::get_if<EnrollmentCommitScope::Enrollment>(&scope.value);
        if (!enrollment) return true;
        // One refused subject refuses the whole commit. Subjects that are not new ownership pass
        // even under quarantine, and an empty list is admitted.
        return std::ranges::none_of(enrollment->subjects, [&](const EnrollmentCommitSubject& subject) {
            if (!subject.ownershipClass.isNewOwnership()) return false;
            // New ownership of a window that a launch is still placing would let ordinary
            // enrollment take it first, so it has to wait.
            return state.quarantineReason.has_value() || launch_state::isLivePlacementIdentity(state, subject.nativeIdentity);
        });
    });
}

std::optional<WorkAreaLaunchCandidateEvidence> WorkAreaLaunchArbiter::uniqueAuthorizedCandidate(double now, double maximumCandidateAge,
                                                                                                double maximumSessionAge, double stabilizationInterval) {
    return state_.withLock([&](LaunchArbiterState& state) -> std::optional<WorkAreaLaunchCandidateEvidence> {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        std::erase_if(state.stagedCandidates,
                      [&](const WorkAreaLaunchCandidateEvidence& staged) { return stagedAgeExceeds(now, staged.stagedAtUptime, maximumCandidateAge); });
        // With a claim in flight no further candidate is offered, which keeps claims to one at a
        // time.
        if (state.claim || !state.destination || !state.session) return std::nullopt;
        const LaunchSession session = *state.session;
        if (session.destinationRevision != state.destination->revision || !launch_state::isLive(session, now, maximumSessionAge) ||
            !session.authorization || !session.targetBundleIdentifier) {
            return std::nullopt;
        }
        std::vector<WorkAreaLaunchCandidateEvidence> matches;
        for (const auto& staged : state.stagedCandidates) {
            // Staged evidence is tested again against the present session, since the target may
            // have been set after the candidate was staged.
            if (staged.sessionID == session.id && staged.destinationRevision == state.destination->revision &&
                staged.bundleIdentifier == *session.targetBundleIdentifier && launch_state::hasExactCreationEvidence(staged, session)) {
                matches.push_back(staged);
            }
        }
        if (matches.size() > 1) {
            // Two windows could each be the launched one: the launch is unusable.
            launch_state::invalidateSession(state, /*preservingClaimForRollback=*/false);
            return std::nullopt;
        }
        if (matches.empty()) return std::nullopt;
        const WorkAreaLaunchCandidateEvidence candidate = matches.front();
        const auto& authorization = session.authorization->value;
        double reference = candidate.stagedAtUptime;
        if (const auto* sibling = std::get_if<WorkAreaLaunchAuthorization::ExistingSibling>(&authorization)) {
            // A sibling authorization names a process rather than a window, so any single matching
            // window of that process will do; the other two kinds demand the exact window.
            if (candidate.nativeIdentity.process != sibling->process) return std::nullopt;
        } else if (const auto* source = std::get_if<WorkAreaLaunchAuthorization::NonactivatingSourceWindow>(&authorization)) {
            if (candidate.nativeIdentity != source->window) return std::nullopt;
        } else {
            const auto& direct = std::get<WorkAreaLaunchAuthorization::DirectWindow>(authorization);
            if (candidate.nativeIdentity != direct.window) return std::nullopt;
            // Observed creations are counted as well as staged candidates, so a second window of
            // the process makes the launch ambiguous even if it was never staged.
            const auto creations = launch_state::standardCreations(session, direct.window.process, state);
            if (creations.size() > 1) {
                launch_state::invalidateSession(state, /*preservingClaimForRollback=*/false);
                return std::nullopt;
            }
            // When the only observed creation is this window, the wait counts from that
            // observation instead of from staging, so the time enrollment took is not added to it.
            if (creations.size() == 1 && creations.front().nativeIdentity == candidate.nativeIdentity) {
                reference = creations.front().context.eventObservedAtUptime;
            }
        }
        const double authorisedAt = session.authorizationUptime.value_or(session.startedAtUptime);
        // The wait runs from the later of the two times. Authorised at 10.3, with a reference of
        // 10.1 and an interval of 0.2, the candidate is withheld at 10.4 and returned at 10.6.
        // Withholding changes nothing, so the caller can ask again.
        if (now - std::max(authorisedAt, reference) < stabilizationInterval) return std::nullopt;
        return candidate;
    });
}

}  // namespace corvane
