// The activation policy: for every application activation, whether it is
// an echo of the system's own doing, belongs to a launch that may still
// claim it (withheld under that launch's key), is kept from generic
// handling, or is handled generically; and whether directional intent is
// cleared. An activation of the live session's target joins the session
// and authorises it for the focused window here too, without moving any
// counter.

#include "CorvaneCore/launch/WorkAreaLaunchActivationObservation.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"

namespace corvane {

namespace {

// How many process instances of its target a session may hold.
constexpr std::size_t kPolicyMaximumProvisionalProcesses = 4;
// A helper application of the target carries its bundle, this, and a name.
constexpr std::string_view kEmbeddedApplicationInfix = ".app.";

// One decision about one activation, made within a single hold of the state lock. It keeps
// references to the state, the observation and the expected revision, so it must be created, used
// and dropped inside the withLock call that supplied the state.
class ActivationPolicyStep {
public:
    ActivationPolicyStep(LaunchArbiterState& state, const WorkAreaLaunchActivationObservation& observation, const std::optional<Uuid>& expectedRevision,
                         double maximumSessionAge)
        : state_(state), observation_(observation), expectedRevision_(expectedRevision), maximumSessionAge_(maximumSessionAge) {}

    WorkAreaLaunchActivationPolicy decide(double maximumExpectedActivationAge);

private:
    // Time here is when the activation was observed, not when it is handled, so a delay in
    // delivery does not make a session or an expected activation look older than it was.
    double now() const { return observation_.observedAtUptime; }
    // Clearing carries the expected revision and the directional generation that the caller
    // observed, so whoever applies it can tell which state it was meant for.
    DirectionalStateAction clear() const {
        return DirectionalStateAction::clearAll(expectedRevision_, observation_.directionalGeneration);
    }
    static DirectionalStateAction preserve() { return DirectionalStateAction::preserveLaunchAuthority(); }
    // Without routable intent there is nothing to hold back for the launch, so the activation goes
    // the ordinary way. Both results preserve directional state, because the activation still
    // belongs to a launch.
    WorkAreaLaunchActivationPolicy withholdOrHandle(const Uuid& id, const Uuid& revision) const {
        if (!observation_.hasRoutableIntent) return {RouteAction::handleGenerically(), preserve()};
        return {RouteAction::withhold(launch_state::authorityKey(id, revision)), preserve()};
    }
    // The same split for activations that no launch will claim: with routable intent the route is
    // suppressed, without it there is nothing to suppress.
    WorkAreaLaunchActivationPolicy suppressOrHandle() const {
        if (!observation_.hasRoutableIntent) return {RouteAction::handleGenerically(), preserve()};
        return {RouteAction::suppress(DiscardReason::launcherSourceFallback), preserve()};
    }
    // Compares the full process identity when the observation has one, since a pid can be reused
    // by a later process. Only without it does the pid alone decide.
    bool processMatches(const ProcessInstanceIdentity& process) const {
        if (observation_.processIdentity) return *observation_.processIdentity == process;
        return observation_.processIdentifier == process.pid;
    }
    bool isSourceActivation(const WorkAreaLaunchDestination& destination) const;
    bool consumesRecentCompletion();
    void pruneExpectedActivation(double maximumExpectedActivationAge);
    std::optional<WorkAreaLaunchActivationPolicy> decideForLiveSession(LaunchSession& session, const WorkAreaLaunchDestination& destination);
    void updateLiveSession(LaunchSession& session, const WorkAreaLaunchDestination& destination) const;
    WorkAreaLaunchActivationPolicy decideForClaim(const WorkAreaLaunchDestination& destination) const;

    LaunchArbiterState& state_;
    const WorkAreaLaunchActivationObservation& observation_;
    const std::optional<Uuid>& expectedRevision_;
    double maximumSessionAge_;
};

// An activation counts as the source's in two ways: it is the application the destination was
// captured from, or the one recorded as foreground evidence. Bundle and process must both match,
// so another running instance of the same application is not taken for the source.
bool ActivationPolicyStep::isSourceActivation(const WorkAreaLaunchDestination& destination) const {
    if (destination.sourceBundleIdentifier == observation_.bundleIdentifier && destination.sourceProcessIdentity &&
        processMatches(*destination.sourceProcessIdentity)) {
        return true;
    }
    // This second test also covers a destination that has no source process recorded.
    const auto& foreground = destination.foregroundEvidence;
    return foreground && foreground->bundleIdentifier == observation_.bundleIdentifier && processMatches(foreground->processIdentity);
}

// The activation repeats the window a launch just placed: consumed once.
bool ActivationPolicyStep::consumesRecentCompletion() {
    if (!state_.completion) return false;
    const LaunchCompletion& completion = *state_.completion;
    // An interaction identifier rules a match out only when it is present and different. Many
    // activations carry none, and the window and process then decide.
    if (observation_.launcherInteractionID && *observation_.launcherInteractionID != completion.authorityKey.interactionID) return false;
    // An observation without a focused window compares unequal here, so it neither matches nor
    // uses up the completion.
    if (completion.bundleIdentifier != observation_.bundleIdentifier || observation_.focusedNativeIdentity != completion.nativeIdentity) return false;
    if (!processMatches(completion.nativeIdentity.process)) return false;
    // Removed on the first match, so a later activation of the same window is treated as a new act
    // and not as another echo.
    state_.completion.reset();
    return true;
}

void ActivationPolicyStep::pruneExpectedActivation(double maximumExpectedActivationAge) {
    if (!state_.expectedActivation) return;
    const double age = now() - state_.expectedActivation->createdAtUptime;
    // Kept only while its age lies between zero and the maximum, both included, and its
    // destination is still the held one. An activation observed at 10.0 against an expectation
    // created at 10.2 gives an age of -0.2, which drops it.
    if (age < 0 || age > maximumExpectedActivationAge || !state_.destination ||
        state_.destination->revision != state_.expectedActivation->destinationRevision) {
        state_.expectedActivation.reset();
    }
}

// The three session steps: adopt a launcher's target, add a process epoch
// of the target, authorise the target's focused window. Unlike joining and
// authorising on their own, none quarantines, moves an authorization to
// another process or steps the revision.
void ActivationPolicyStep::updateLiveSession(LaunchSession& session, const WorkAreaLaunchDestination& destination) const {
    const auto& process = observation_.processIdentity;
    // Adoption needs the launcher's own word: the activation must carry this session's identifier
    // and explicit provenance, and the session must have no target yet. An unrelated application
    // that comes forward at the same time therefore cannot become the target.
    const bool adoptsLauncherTarget = observation_.launcherInteractionID == session.id && observation_.explicitLauncherProvenance &&
                                      !session.targetBundleIdentifier && process && !observation_.bundleIdentifier.empty();
    if (adoptsLauncherTarget) {
        session.targetBundleIdentifier = observation_.bundleIdentifier;
        session.provisionalProcessIdentities.insert(*process);
    } else if (session.targetBundleIdentifier == observation_.bundleIdentifier && process && !session.provisionalProcessIdentities.contains(*process) &&
               launch_state::canAddProcessEpoch(*process, session) &&
               session.provisionalProcessIdentities.size() < kPolicyMaximumProvisionalProcesses && !state_.claim &&
               !launch_state::hasExactlyCreatedCandidateOfBundle(state_, observation_.bundleIdentifier, session)) {
        // The size is tested before inserting, so a fourth process still gets in and a fifth is
        // left out, with no quarantine. A process left out does not count as provisional in the
        // decision that follows.
        session.provisionalProcessIdentities.insert(*process);
    }
    const auto& focused = observation_.focusedNativeIdentity;
    // From here on the session has this bundle as target, knows this process, and the focused
    // window belongs to that process. A focus report naming another process's window authorises
    // nothing.
    if (session.targetBundleIdentifier != observation_.bundleIdentifier || !process || !session.provisionalProcessIdentities.contains(*process) ||
        !focused || focused->process != *process) {
        return;
    }
    // Counts and does not merely search, because only a single match identifies the window the
    // launch created; two matching candidates leave it ambiguous.
    const auto stagedMatches = std::ranges::count_if(state_.stagedCandidates, [&](const WorkAreaLaunchCandidateEvidence& candidate) {
        return candidate.sessionID == session.id && candidate.destinationRevision == destination.revision && candidate.nativeIdentity == *focused &&
               launch_state::hasExactCreationEvidence(candidate, session);
    });
    // A tracked window that is not the one staged creation was there before, so it is a sibling.
    // Tracked with no match gives a sibling; tracked with one match, or not tracked at all, gives
    // a direct window.
    const bool sibling = stagedMatches != 1 && observation_.focusedWindowIsTracked;
    const WorkAreaLaunchAuthorization proposal =
        sibling ? WorkAreaLaunchAuthorization::existingSibling(*focused, *process) : WorkAreaLaunchAuthorization::directWindow(*focused);
    // The one replacement allowed: the target first showed an older window, then its newly created
    // window took focus. A direct authorization is never overwritten here, so a later focus change
    // cannot redirect the launch.
    const bool replacesSibling = session.authorization &&
                                 std::holds_alternative<WorkAreaLaunchAuthorization::ExistingSibling>(session.authorization->value) && !sibling &&
                                 stagedMatches == 1;
    if (!session.authorization || replacesSibling) {
        session.authorization = proposal;
        session.authorizationUptime = now();
    }
}

std::optional<WorkAreaLaunchActivationPolicy> ActivationPolicyStep::decideForLiveSession(LaunchSession& session,
                                                                                          const WorkAreaLaunchDestination& destination) {
    // Must come first: the activation that introduces the target or a new process has to count as
    // provisional in its own decision, or it would fall through to generic handling.
    updateLiveSession(session, destination);
    const bool provisional =
        session.targetBundleIdentifier == observation_.bundleIdentifier &&
        (observation_.processIdentity ? session.provisionalProcessIdentities.contains(*observation_.processIdentity)
                                      : std::ranges::any_of(session.provisionalProcessIdentities,
                                                            [&](const ProcessInstanceIdentity& member) { return member.pid == observation_.processIdentifier; }));
    const auto& authorization = session.authorization;
    const bool sibling = authorization && std::holds_alternative<WorkAreaLaunchAuthorization::ExistingSibling>(authorization->value);
    const bool nonactivatingSource = authorization && std::holds_alternative<WorkAreaLaunchAuthorization::NonactivatingSourceWindow>(authorization->value);
    // Covers a target process with no authorization yet as well as one authorised for a window
    // that is not a sibling. Either way the launch may still claim this activation, so it is held
    // back.
    if (provisional && !sibling) return withholdOrHandle(session.id, destination.revision);
    if (provisional) {
        // With a sibling authorization the user may simply have returned to an existing window.
        // The activation is withheld only if something concrete in the launch owns it; otherwise
        // it is handled normally.
        if (launch_state::hasConcreteLaunchOwner(state_, session.id, destination.revision, observation_.processIdentity, nullptr)) {
            return withholdOrHandle(session.id, destination.revision);
        }
        return WorkAreaLaunchActivationPolicy{RouteAction::handleGenerically(), preserve()};
    }
    if (isSourceActivation(destination)) {
        // Here the source itself is where the launched window is expected, so its activation may
        // belong to the launch. In other sessions it is only focus falling back from the launcher,
        // and that is suppressed.
        if (nonactivatingSource) return withholdOrHandle(session.id, destination.revision);
        return suppressOrHandle();
    }
    const auto& target = session.targetBundleIdentifier;
    const auto& process = observation_.processIdentity;
    const auto& focused = observation_.focusedNativeIdentity;
    // Matches helper applications by prefix. With the target "org.sample.editor", the bundle
    // "org.sample.editor.app.viewer" matches, while "org.sample.editor2" does not. The focused
    // window must be tracked and belong to the activating process.
    if (observation_.focusedWindowIsTracked && target && observation_.bundleIdentifier.starts_with(*target + std::string(kEmbeddedApplicationInfix)) &&
        process && focused && focused->process == *process) {
        return suppressOrHandle();
    }
    // The session has no opinion, so decide goes on to the claim, which can still recognise the
    // activation.
    return std::nullopt;
}

WorkAreaLaunchActivationPolicy ActivationPolicyStep::decideForClaim(const WorkAreaLaunchDestination& destination) const {
    const auto& claim = state_.claim;
    const bool claimForDestination = claim && claim->destination.revision == destination.revision;
    // The claim keeps its own copy of candidate and authorization, so its processes are recognised
    // even when the session can no longer answer. Either process is enough, as the two need not be
    // the same.
    if (claimForDestination &&
        (processMatches(claim->candidate.nativeIdentity.process) || (claim->authorization && processMatches(claim->authorization->processIdentity())))) {
        return withholdOrHandle(claim->sessionID, claim->destination.revision);
    }
    if (isSourceActivation(destination)) {
        // While a claim is running, the source coming forward is a side effect of the launch.
        // Without one it is ordinary, but directional state is still preserved, because the source
        // is where that state belongs.
        if (claimForDestination) return suppressOrHandle();
        return {RouteAction::handleGenerically(), preserve()};
    }
    // An application unrelated to source, session and claim has come forward, so earlier
    // directional intent no longer applies.
    return {RouteAction::handleGenerically(), clear()};
}

// The order matters: echoes are discarded first, then launchers and missing or changed
// destinations are settled, and only then do reservation, session and claim get their say,
// earliest stage first.
WorkAreaLaunchActivationPolicy ActivationPolicyStep::decide(double maximumExpectedActivationAge) {
    // Runs before the destination tests, since a finished launch may leave its completion behind
    // when the destination is already gone or replaced.
    if (consumesRecentCompletion()) return {RouteAction::discard(DiscardReason::recentlyCompleted), preserve()};
    pruneExpectedActivation(maximumExpectedActivationAge);
    // Needs full process identities on both sides. A pid alone is not enough to discard an
    // activation as the program's own.
    if (observation_.internalActivationOperationToken && observation_.internalActivationProcessIdentity && observation_.processIdentity &&
        *observation_.processIdentity == *observation_.internalActivationProcessIdentity) {
        return {RouteAction::discard(DiscardReason::expectedInternalActivation), preserve()};
    }
    // A launcher coming forward is how an interaction starts, so it must not clear the state that
    // the interaction will need.
    if (observation_.isLauncher) return {RouteAction::handleGenerically(), preserve()};
    if (!state_.destination) return {RouteAction::handleGenerically(), clear()};
    // The caller read the revision in an earlier hold of the lock.
    if (!expectedRevision_ || *expectedRevision_ != state_.destination->revision) return {RouteAction::handleGenerically(), clear()};
    const WorkAreaLaunchDestination destination = *state_.destination;
    // A reservation has no target to compare, so the interaction identifier alone ties the
    // activation to it. An observation without one does not match.
    if (state_.reservation && state_.reservation->destinationRevision == destination.revision && observation_.launcherInteractionID == state_.reservation->id) {
        return withholdOrHandle(state_.reservation->id, destination.revision);
    }
    if (state_.session && state_.session->destinationRevision == destination.revision && launch_state::isLive(*state_.session, now(), maximumSessionAge_)) {
        if (auto decided = decideForLiveSession(*state_.session, destination)) return *decided;
    }
    return decideForClaim(destination);
}

}  // namespace

WorkAreaLaunchActivationPolicy WorkAreaLaunchArbiter::activationPolicy(const WorkAreaLaunchActivationObservation& observation,
                                                                       const std::optional<Uuid>& expectedRevision, double maximumSessionAge,
                                                                       double maximumCandidateAge, double maximumCompletionAge,
                                                                       double maximumExpectedActivationAge) {
    return state_.withLock([&](LaunchArbiterState& state) {
        // All ages below are measured from the observation time, which is why a record can turn
        // out to lie in the future and have a negative age.
        const double now = observation.observedAtUptime;
        // Expired records go before the decision, so that a dead reservation, session or candidate
        // cannot hold back an activation that nothing will claim.
        launch_state::purgeExpiredReservation(state, now);
        launch_state::purgeExpiredSession(state, now, maximumSessionAge);
        launch_state::pruneAgedEvidence(state, now, maximumCandidateAge);
        if (state.completion) {
            const double age = now - state.completion->completedAtUptime;
            if (age < 0 || age > maximumCompletionAge) state.completion.reset();
        }
        return ActivationPolicyStep(state, observation, expectedRevision, maximumSessionAge).decide(maximumExpectedActivationAge);
    });
}

}  // namespace corvane
