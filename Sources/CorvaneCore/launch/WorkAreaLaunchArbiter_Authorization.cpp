// Binding a launch session to the application it launches: the activated
// application becomes the target at intake, further processes of it join,
// and the session is authorised for the window that may take the
// destination (the target's own window, a new window beside an already
// tracked one, or the one staged window that took focus). And the queries
// other subsystems ask while a launch is pending.

#include <cmath>

#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"

namespace corvane {

namespace {

// Binding at intake judges the session by the fixed session age.
constexpr double kIntakeMaximumSessionAge = 3.0;
// A session holds at most this many process instances of its target.
constexpr std::size_t kMaximumProvisionalProcesses = 4;

// An empty bundle or a pid of zero or less names no application that can be bound, so the
// operations refuse it before they take the lock.
bool authorizationArgumentsAreUsable(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity) {
    return !bundleIdentifier.empty() && processIdentity.pid > 0;
}

// The live session of the held destination, when it launches that bundle.
LaunchSession* targetSessionOf(LaunchArbiterState& state, const std::string& bundleIdentifier, double now, double maximumSessionAge) {
    // A non-null result therefore also proves that a destination is held, which callers rely on
    // when they read its revision without testing again.
    if (!state.destination || !state.session) return nullptr;
    LaunchSession& session = *state.session;
    // A session that has no target yet compares unequal to every bundle, so it is refused here;
    // only binding or adoption can give it one.
    if (session.destinationRevision != state.destination->revision || session.targetBundleIdentifier != bundleIdentifier) return nullptr;
    // Points into the locked state, so it must not be kept beyond the withLock call.
    return launch_state::isLive(session, now, maximumSessionAge) ? &session : nullptr;
}

bool isExistingSibling(const std::optional<WorkAreaLaunchAuthorization>& authorization) {
    return authorization && std::holds_alternative<WorkAreaLaunchAuthorization::ExistingSibling>(authorization->value);
}

}  // namespace

// Sets the target of a session that has none, once. A second call for the same session is refused
// because the target is already there, even when it names the same application.
bool WorkAreaLaunchArbiter::bindLauncherActivationAtIntake(const Uuid& interactionID, const std::string& bundleIdentifier,
                                                           const ProcessInstanceIdentity& processIdentity, double now) {
    if (!authorizationArgumentsAreUsable(bundleIdentifier, processIdentity)) return false;
    return state_.withLock([&](LaunchArbiterState& state) {
        // A claim means the window is already being placed, and a quarantined state has become
        // ambiguous; neither may be given a new target.
        if (state.claim || state.quarantineReason || !state.destination || !state.session) return false;
        const WorkAreaLaunchDestination& destination = *state.destination;
        LaunchSession& session = *state.session;
        // Sessions that came from a launcher activation are left out, and so is a session of an
        // earlier destination or another interaction. Refusals change nothing, so the caller can
        // go on to treat the activation as ordinary.
        if (session.id != interactionID || session.destinationRevision != destination.revision ||
            session.provenance == WorkAreaLauncherSessionProvenance::launcherActivation || !launch_state::isLive(session, now, kIntakeMaximumSessionAge) ||
            session.targetBundleIdentifier) {
            return false;
        }
        // Neither the application the destination was captured from nor the
        // one in front just before its WorkArea was focused is launched.
        if (destination.sourceProcessIdentity == processIdentity) return false;
        // Compares the whole process identity, so a new instance of the application that was in
        // front can still be the one launched.
        if (destination.foregroundEvidence && destination.foregroundEvidence->processIdentity == processIdentity) return false;
        session.targetBundleIdentifier = bundleIdentifier;
        session.provisionalProcessIdentities.insert(processIdentity);
        // Binding changes what the session is for, so the state revision moves with it. The early
        // returns above leave the revision alone.
        launch_state::stepRevision(state);
        return true;
    });
}

bool WorkAreaLaunchArbiter::joinProvisionalTargetProcess(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity, double now,
                                                         double maximumSessionAge) {
    if (!authorizationArgumentsAreUsable(bundleIdentifier, processIdentity)) return false;
    return state_.withLock([&](LaunchArbiterState& state) {
        // Purging first means an expired session cannot be extended by a process that arrives
        // late.
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        LaunchSession* session = targetSessionOf(state, bundleIdentifier, now, maximumSessionAge);
        // The claim has fixed the window and process by now, so another process could only blur
        // whose window it is.
        if (!session || state.claim) return false;
        // Once a window of the target was exactly created, no process joins.
        if (launch_state::hasExactlyCreatedCandidateOfBundle(state, bundleIdentifier, *session)) return false;
        if (!launch_state::canAddProcessEpoch(processIdentity, *session)) return false;
        // A process already in the set passes even when the set is full, and still steps the
        // revision. With three members a fourth is added; with four, only a newcomer falls through
        // to the quarantine below.
        if (session->provisionalProcessIdentities.size() < kMaximumProvisionalProcesses || session->provisionalProcessIdentities.contains(processIdentity)) {
            session->provisionalProcessIdentities.insert(processIdentity);
            launch_state::stepRevision(state);
            return true;
        }
        // With this many processes it can no longer be told which one the launch started. The
        // quarantine also stops bindLauncherActivationAtIntake, and the revision moves because the
        // state changed even though the call returns false.
        state.quarantineReason = LaunchQuarantineReason::processOverflow;
        launch_state::stepRevision(state);
        return false;
    });
}

// Works in three steps: admit the process to the session, work out what kind of window has focus,
// then decide whether that may replace the authorization in place. Only the last step is optional;
// a refusal in the others returns false.
bool WorkAreaLaunchArbiter::authorizeTargetActivation(const std::string& bundleIdentifier, const ProcessInstanceIdentity& processIdentity,
                                                      const std::optional<NativeWindowIdentity>& focusedWindowIdentity, bool focusedWindowIsTracked,
                                                      double now, double maximumSessionAge) {
    if (!authorizationArgumentsAreUsable(bundleIdentifier, processIdentity)) return false;
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        LaunchSession* held = targetSessionOf(state, bundleIdentifier, now, maximumSessionAge);
        if (!held || !focusedWindowIdentity) return false;
        // Work on a copy: a refusal leaves the session as it was.
        LaunchSession session = *held;
        const NativeWindowIdentity& focused = *focusedWindowIdentity;
        // An unknown process must pass every test that joining needs, and the authorization must
        // also be free to move to it. A full set refuses here without quarantining, unlike
        // joinProvisionalTargetProcess.
        if (!session.provisionalProcessIdentities.contains(processIdentity)) {
            if (!launch_state::canAddProcessEpoch(processIdentity, session) || state.claim ||
                !launch_state::canTransferProcessCorrelation(session.authorization, session.targetBundleIdentifier, state.stagedCandidates,
                                                             state.claim.has_value()) ||
                session.provisionalProcessIdentities.size() >= kMaximumProvisionalProcesses) {
                return false;
            }
            session.provisionalProcessIdentities.insert(processIdentity);
        }
        // Asks whether the focused window is one this launch created, for this session and this
        // destination. Such a window may already be tracked, so the tracked flag alone would
        // mistake it for an old one.
        const bool focusedIsStagedCreation = std::ranges::any_of(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
            return candidate.sessionID == session.id && candidate.destinationRevision == state.destination->revision &&
                   candidate.nativeIdentity == focused && launch_state::hasExactCreationEvidence(candidate, session);
        });
        // A staged or untracked window gives a direct authorization; a tracked window that is not
        // staged gives a sibling. The first is the launched window itself, the second only shows
        // which process is running.
        const WorkAreaLaunchAuthorization proposal = focusedIsStagedCreation || !focusedWindowIsTracked
                                                         ? WorkAreaLaunchAuthorization::directWindow(focused)
                                                         : WorkAreaLaunchAuthorization::existingSibling(focused, processIdentity);
        bool authorised = false;
        if (!session.authorization) {
            authorised = true;
        } else if (session.authorization->processIdentity() != processIdentity) {
            // The earlier test covered only a newcomer. A process that is already a member can
            // also differ from the authorised one, as when two processes take turns in front, so
            // the transfer is tested again here.
            if (!launch_state::canTransferProcessCorrelation(session.authorization, session.targetBundleIdentifier, state.stagedCandidates,
                                                             state.claim.has_value())) {
                return false;
            }
            authorised = true;
        } else {
            // The same process: only a staged creation taking focus replaces
            // a sibling authorization.
            authorised = isExistingSibling(session.authorization) && focusedIsStagedCreation;
        }
        // When nothing is replaced, the old time stays too, so repeated activations of the same
        // window do not make the authorization look fresh.
        if (authorised) {
            session.authorization = proposal;
            session.authorizationUptime = now;
        }
        *held = std::move(session);
        // Reached with or without a new authorization: the activation fits the session, and a
        // process admitted above is now stored.
        return true;
    });
}

// Authorises a window the launch has already staged, when that window takes focus. No tracked flag
// is needed, because the staged evidence itself shows that the window is new.
bool WorkAreaLaunchArbiter::authorizeStagedCandidateFocus(const WorkAreaLaunchEventContext& context, const NativeWindowIdentity& nativeIdentity, double now,
                                                          double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.destination || !state.session) return false;
        LaunchSession& session = *state.session;
        // Session, context and held destination must agree on one revision, so a context made
        // before the destination was replaced is refused. The event must not predate the session:
        // with a start at 10.0, focus observed at 9.9 is refused and at 10.0 accepted.
        if (session.id != context.sessionID || session.destinationRevision != context.destinationRevision ||
            state.destination->revision != context.destinationRevision || !launch_state::isLive(session, now, maximumSessionAge) ||
            session.startedAtUptime > context.eventObservedAtUptime || !session.targetBundleIdentifier) {
            return false;
        }
        // The bundle is checked as well as the window, so a candidate staged for another
        // application cannot authorise itself through focus.
        const auto matches = std::ranges::count_if(state.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
            return candidate.destinationRevision == context.destinationRevision && candidate.sessionID == session.id &&
                   candidate.nativeIdentity == nativeIdentity && candidate.bundleIdentifier == *session.targetBundleIdentifier &&
                   launch_state::hasExactCreationEvidence(candidate, session);
        });
        // None means the window was not created by this launch; two or more mean it cannot be told
        // which candidate is right. Both are refused with the session unchanged.
        if (matches != 1) return false;
        const ProcessInstanceIdentity& process = nativeIdentity.process;
        // Moving to another process needs two permissions: the process may join, and the old
        // authorization may be given up. The focused window is passed along so the second test can
        // take it into account.
        if (session.authorization && session.authorization->processIdentity() != process) {
            if (!launch_state::canAddProcessEpoch(process, session) ||
                !launch_state::canTransferProcessCorrelation(session.authorization, session.targetBundleIdentifier, state.stagedCandidates,
                                                             state.claim.has_value(), &nativeIdentity)) {
                return false;
            }
        } else if (!session.provisionalProcessIdentities.contains(process) && !launch_state::canAddProcessEpoch(process, session)) {
            return false;
        }
        // The set must hold the process before the authorization names it, since activationPolicy
        // looks there to recognise the target. Adding a member that is already present changes
        // nothing.
        session.provisionalProcessIdentities.insert(process);
        // Overwrites a sibling or an earlier window without further conditions, because a focused
        // staged creation is the strongest evidence there is of what was launched.
        session.authorization = WorkAreaLaunchAuthorization::directWindow(nativeIdentity);
        session.authorizationUptime = now;
        return true;
    });
}

bool WorkAreaLaunchArbiter::hasPending(const std::optional<std::string>& bundleIdentifier, const std::optional<std::int32_t>& pid, double now,
                                       double maximumSessionAge) {
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        if (!state.session || !launch_state::isLive(*state.session, now, maximumSessionAge)) return false;
        const LaunchSession& session = *state.session;
        // A session without a target does not match a named bundle, so a launch that has only
        // begun is found only when no bundle is given.
        if (bundleIdentifier && session.targetBundleIdentifier != *bundleIdentifier) return false;
        if (!pid) return true;
        // Looks through all the processes that have joined, not just the authorised one, because
        // each may still show the window.
        return std::ranges::any_of(session.provisionalProcessIdentities, [&](const ProcessInstanceIdentity& member) { return member.pid == *pid; });
    });
}

// True only for a session started by a window creation and authorised for a direct window.
// Launcher sessions answer false here even when they have the same target.
bool WorkAreaLaunchArbiter::hasPendingDirectWindowCreation(std::int32_t pid, const std::string& bundleIdentifier, double now) {
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredSession(state, now, kIntakeMaximumSessionAge);
        if (!state.session || !state.destination) return false;
        const LaunchSession& session = *state.session;
        if (session.provenance != WorkAreaLauncherSessionProvenance::windowCreation || session.destinationRevision != state.destination->revision ||
            session.targetBundleIdentifier != bundleIdentifier || !session.authorization) {
            return false;
        }
        // Gives null for a sibling or another kind of authorization, which the return below turns
        // into false.
        const auto* direct = std::get_if<WorkAreaLaunchAuthorization::DirectWindow>(&session.authorization->value);
        return direct && direct->window.process.pid == pid;
    });
}

bool WorkAreaLaunchArbiter::shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity& sourceWindowIdentity,
                                                                                         const NativeWindowIdentity& fallbackNativeIdentity,
                                                                                         double observedAtUptime, double now,
                                                                                         double maximumObservationAge, double maximumSessionAge) {
    // Infinity would pass the later comparison of times and NaN would make ages meaningless, so
    // both are refused before the state is touched.
    if (!std::isfinite(observedAtUptime) || !std::isfinite(now)) return false;
    return state_.withLock([&](LaunchArbiterState& state) {
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        launch_state::pruneAgedEvidence(state, now, maximumObservationAge);
        // The question concerns the window the destination was captured from; another source
        // window has no claim on keeping it.
        if (!state.destination || state.destination->sourceWindowIdentity != sourceWindowIdentity) return false;
        // Chosen after pruning, so an observation older than the allowed age cannot keep the
        // destination alive.
        const auto selected = launch_state::focusRecoveryCreation(state, now, maximumObservationAge, maximumSessionAge);
        // Focus is already on the created window itself.
        if (!selected || selected->nativeIdentity == fallbackNativeIdentity) return false;
        // Both conditions are needed: focus went to the same process that created the window, and
        // no earlier than the creation. With a creation seen at 5.0, a fallback observed at 4.9
        // was not caused by it and one at 5.0 may have been.
        return fallbackNativeIdentity.process == selected->nativeIdentity.process && observedAtUptime >= selected->context.eventObservedAtUptime;
    });
}

}  // namespace corvane
