// The activation policy, row by row: echoes of the system's own doing are
// discarded, activations a launch may still own are withheld under its key,
// the source application's fallback activations are kept from generic
// handling, and everything else is handled generically, clearing
// directional intent unless a launch's authority is at stake.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CorvaneCore/launch/WorkAreaLaunchActivationObservation.hpp"
#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace activation_policy_tests {

// Runs a table of activation scenarios through activationPolicy and compares the whole answer, the
// route action together with the directional action, with the pair each row expects. A row starts
// from the same baseline, a destination of kRevision published at 10 with no session and the
// terminal's activation at 11, which its arrange and observe callbacks then edit. The arbiter is
// built from the arranged state, so edits must come first; the decision is then judged by its
// return value and by a snapshot taken afterwards. A second test keeps one arbiter for two calls
// to show state being used up between them.
const Uuid kRevision = launchUuid(1);
const Uuid kSession = launchUuid(2);
const Uuid kReservation = launchUuid(3);
const std::string kTarget = "com.example.terminal";
constexpr std::uint64_t kGeneration = 7;

const WorkAreaLaunchActivationPolicy kHandlePreserving{RouteAction::handleGenerically(), DirectionalStateAction::preserveLaunchAuthority()};
// clearAll names the revision the caller expects and the generation found in the observation. Row
// 5 passes no revision, then launchUuid(77), and gets each of them back instead of the published
// kRevision.
const WorkAreaLaunchActivationPolicy kHandleClearing{RouteAction::handleGenerically(), DirectionalStateAction::clearAll(kRevision, kGeneration)};
const WorkAreaLaunchActivationPolicy kSuppress{RouteAction::suppress(DiscardReason::launcherSourceFallback),
                                               DirectionalStateAction::preserveLaunchAuthority()};
// The key holds the same id in its first two fields. For a session or reservation that is its own
// id; for the lease built by claimOn it is the session id 8, not the lease id 9.
WorkAreaLaunchActivationPolicy withheld(const Uuid& id) {
    return {RouteAction::withhold({id, id, kRevision}), DirectionalStateAction::preserveLaunchAuthority()};
}

// The terminal (pid 60) activates at 11 with its window 3 focused.
WorkAreaLaunchActivationObservation terminalActivation() {
    // With a destination published and no launch work pending, this observation yields
    // kHandleClearing. A row that expects anything else owes it to what its two callbacks changed.
    return {.bundleIdentifier = kTarget,
            .processIdentity = launchProcess(60),
            .processIdentifier = 60,
            .focusedNativeIdentity = launchWindow(60, 3),
            .hasRoutableIntent = true,
            .observedAtUptime = 11,
            .directionalGeneration = kGeneration};
}
// An activation of the destination's source application, process 40. It is derived from the
// terminal's, so the time 11, the generation and the routable intent stay the same and just the
// application differs.
WorkAreaLaunchActivationObservation editorActivation() {
    auto observation = terminalActivation();
    observation.bundleIdentifier = "com.example.editor";
    observation.processIdentity = launchProcess(40);
    observation.processIdentifier = 40;
    observation.focusedNativeIdentity = launchWindow(40, 7);
    return observation;
}

// At the activation's time of 11 a session started at 10.2 is 0.8 s old. Target and process 60 are
// already bound here, so rows using it skip the adoption step and test what follows it.
LaunchSession terminalSession(double startedAt = 10.2) {
    auto session = launchSession(kSession, kRevision, startedAt);
    session.targetBundleIdentifier = kTarget;
    session.provisionalProcessIdentities.insert(launchProcess(60));
    return session;
}

// The lease carries its own session id and a deadline of 13, two seconds past the activation. The
// rows using it leave the state's session empty, so their outcome comes from the claim alone.
WorkAreaLaunchClaimLease claimOn(const NativeWindowIdentity& window) {
    return {.id = launchUuid(9),
            .sessionID = launchUuid(8),
            .sessionDeadlineUptime = 13,
            .destination = launchDestination(kRevision, 10),
            .candidate = launchCandidate(launchUuid(8), kRevision, window, 10.5, 10.6, kTarget),
            .authorization = WorkAreaLaunchAuthorization::directWindow(window)};
}

// The number opening a name groups rows that exercise one rule. To add a case, edit the baseline
// in arrange and observe, and change as little as possible from a neighbouring row so that the
// difference explains the outcome.
struct PolicyRow {
    const char* name;
    std::function<void(LaunchArbiterState&)> arrange;
    std::function<void(WorkAreaLaunchActivationObservation&)> observe;
    WorkAreaLaunchActivationPolicy expected;
    // Empty unless a row supplies it. Calling an empty std::function throws, which is why the loop
    // tests it before the call.
    std::function<void(const LaunchArbiterState&)> check = {};
    // What the caller passes as its expectation, independent of the destination's revision in the
    // state.
    std::optional<Uuid> expectedRevision = kRevision;
};

TEST(ActivationPolicy, eachRowOfTheDecisionTable) {
    // A generic lambda, so the same no-op converts to the arrange signature and to the observe
    // signature.
    const auto none = [](auto&) {};
    const auto withSession = [](LaunchArbiterState& s) { s.session = terminalSession(); };
    const std::vector<PolicyRow> rows{
        {"1 the window a launch just placed",
         [](auto& s) { s.completion = LaunchCompletion{{kSession, kSession, kRevision}, kTarget, launchWindow(60, 3), 10.5}; }, none,
         {RouteAction::discard(DiscardReason::recentlyCompleted), DirectionalStateAction::preserveLaunchAuthority()},
         [](const auto& s) { EXPECT_FALSE(s.completion) << "consumed"; }},
        {"1 a completion older than its age is dropped for any application",
         [](auto& s) { s.completion = LaunchCompletion{{kSession, kSession, kRevision}, "com.example.other", launchWindow(70, 1), 7.9}; }, none,
         kHandleClearing, [](const auto& s) { EXPECT_FALSE(s.completion); }},
        {"2 an activation the system requested", none,
         [](auto& o) {
             o.internalActivationOperationToken = launchUuid(20);
             // The echo is recognised by a token together with a process identity equal to the
             // activation's own, here process 60.
             o.internalActivationProcessIdentity = launchProcess(60);
         },
         {RouteAction::discard(DiscardReason::expectedInternalActivation), DirectionalStateAction::preserveLaunchAuthority()}},
        {"2 internal fields without the activation's identity are no echo", none,
         [](auto& o) {
             o.internalActivationOperationToken = launchUuid(20);
             o.internalActivationProcessIdentity = launchProcess(60);
             // The plain processIdentifier is still 60, so this row shows that a matching pid
             // cannot stand in for the full identity.
             o.processIdentity.reset();
         },
         kHandleClearing},
        {"3 a launcher, even without a destination", [](auto& s) { s.destination.reset(); }, [](auto& o) { o.isLauncher = true; },
         kHandlePreserving},
        {"4 no destination", [](auto& s) { s.destination.reset(); }, none, kHandleClearing},
        {"5 no expected revision", none, none, {RouteAction::handleGenerically(), DirectionalStateAction::clearAll(std::nullopt, kGeneration)}, {},
         std::nullopt},
        {"5 another expected revision", none, none,
         {RouteAction::handleGenerically(), DirectionalStateAction::clearAll(launchUuid(77), kGeneration)}, {}, launchUuid(77)},
        {"6 the open reservation's interaction",
         [](auto& s) { s.reservation = WorkAreaLauncherInteractionReservation{kReservation, kRevision, WorkAreaLauncherSessionProvenance::launcherReturn, 10.2, 10.2, 10.95, 1, true}; },
         [](auto& o) {
             o.launcherInteractionID = kReservation;
             // Moved back from 11, because the reservation ends at 10.95 and the baseline time
             // would fall after it.
             o.observedAtUptime = 10.5;
         },
         withheld(kReservation)},
        {"6 the reservation's interaction without a route",
         [](auto& s) { s.reservation = WorkAreaLauncherInteractionReservation{kReservation, kRevision, WorkAreaLauncherSessionProvenance::launcherReturn, 10.2, 10.2, 10.95, 1, true}; },
         [](auto& o) {
             o.launcherInteractionID = kReservation;
             o.observedAtUptime = 10.5;
             // Id and time are those of the row before; the missing route alone turns withholding
             // into generic handling, and the launch still keeps its authority.
             o.hasRoutableIntent = false;
         },
         kHandlePreserving},
        {"7 a launcher's target adopted", [](auto& s) { s.session = launchSession(kSession, kRevision, 10.2); },
         [](auto& o) {
             o.launcherInteractionID = kSession;
             // This session comes straight from launchSession, not terminalSession. The matching
             // interaction id and the explicit provenance let the activation itself supply the
             // target.
             o.explicitLauncherProvenance = true;
         },
         withheld(kSession),
         [](const auto& s) {
             // Adoption writes to the session during the decision, yet the loop below still
             // expects an unchanged state revision.
             EXPECT_EQ(s.session->targetBundleIdentifier, kTarget);
             EXPECT_EQ(s.session->authorization, WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 3)));
         }},
        {"7 live 0.1 s past the session age", [](auto& s) { s.session = terminalSession(7.9), s.session->deadlineUptime = 12; }, none,
         withheld(kSession)},
        {"7 past the session's deadline", [](auto& s) { s.session = terminalSession(), s.session->deadlineUptime = 10.9; }, none, kHandleClearing},
        {"7 a fifth process epoch is not added",
         [](auto& s) {
             s.session = terminalSession();
             // Four identities fill the set. Process 60 would be the fifth, so it is left out and
             // the activation counts as unrelated.
             s.session->provisionalProcessIdentities = {launchProcess(61), launchProcess(62), launchProcess(63), launchProcess(64)};
         },
         none, kHandleClearing,
         [](const auto& s) {
             EXPECT_EQ(s.session->provisionalProcessIdentities.size(), 4u);
             // Running into this limit does not quarantine the launch, unlike an overflow of
             // staged candidates.
             EXPECT_FALSE(s.quarantineReason);
         }},
        {"7 a relaunched process id is not added",
         [](auto& s) {
             s.session = terminalSession();
             // Shares pid 60 with the activation but differs in the rest of the identity, so a
             // reused pid must not count as the launched process.
             s.session->provisionalProcessIdentities = {launchProcess(60, 500)};
         },
         none, kHandleClearing},
        {"7a a provisional process", withSession, none, withheld(kSession),
         [](const auto& s) { EXPECT_EQ(s.session->authorization, WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 3))); }},
        {"7b a sibling authorization with a concrete owner",
         [](auto& s) {
             s.session = terminalSession();
             s.session->authorization = WorkAreaLaunchAuthorization::existingSibling(launchWindow(60, 3), launchProcess(60));
             // This creation of window 8 by process 60 is what gives the authorization an owner.
             // Row 7c has the same session without it and expects kHandlePreserving.
             s.creationObservations.push_back(launchCreation({kSession, kRevision, 10.2, 13.2, 10.4}, launchWindow(60, 8), 10.4));
         },
         [](auto& o) { o.focusedWindowIsTracked = true; }, withheld(kSession)},
        {"7c a sibling authorization without an owner",
         [](auto& s) {
             s.session = terminalSession();
             s.session->authorization = WorkAreaLaunchAuthorization::existingSibling(launchWindow(60, 3), launchProcess(60));
         },
         [](auto& o) { o.focusedWindowIsTracked = true; }, kHandlePreserving},
        {"7d the source application opened the launched window",
         [](auto& s) {
             s.session = terminalSession();
             // The authorization names window 9 while the editor's activation has window 7
             // focused, so withholding here does not depend on the two windows being equal.
             s.session->authorization = WorkAreaLaunchAuthorization::nonactivatingSourceWindow(launchWindow(40, 9));
         },
         [](auto& o) { o = editorActivation(); }, withheld(kSession)},
        {"7e the source application otherwise", withSession, [](auto& o) { o = editorActivation(); }, kSuppress},
        {"7f an application embedded in the target with a tracked focused window", withSession,
         [](auto& o) {
             // The target's identifier followed by ".app." marks the embedded application. Its
             // process 70 is not among the session's provisional ones, so that match cannot decide
             // the row.
             o.bundleIdentifier = kTarget + ".app.Helper";
             o.processIdentity = launchProcess(70);
             o.processIdentifier = 70;
             o.focusedNativeIdentity = launchWindow(70, 1);
             o.focusedWindowIsTracked = true;
         },
         kSuppress},
        {"7f the embedded application without a tracked focused window", withSession,
         [](auto& o) {
             o.bundleIdentifier = kTarget + ".app.Helper";
             o.processIdentity = launchProcess(70);
             o.processIdentifier = 70;
             // Apart from the tracked flag this is the observation of the row above, and without
             // the flag the launch gives it no special treatment.
             o.focusedNativeIdentity = launchWindow(70, 1);
         },
         kHandleClearing},
        {"7g an unrelated application during a session", withSession,
         [](auto& o) {
             o.bundleIdentifier = "com.example.other";
             // The plain pid stays 60 and the focused window is still the terminal's; neither is
             // enough to pass for the target.
             o.processIdentity = launchProcess(80);
         },
         kHandleClearing},
        {"8a the claimed window's process", [](auto& s) { s.claim = claimOn(launchWindow(60, 8)); }, none, withheld(launchUuid(8))},
        {"8b the source application while a claim is in flight", [](auto& s) { s.claim = claimOn(launchWindow(60, 8)); },
         [](auto& o) { o = editorActivation(); }, kSuppress},
        {"8c the source application without a claim", none, [](auto& o) { o = editorActivation(); }, kHandlePreserving},
        {"8d an unrelated application while a claim is in flight", [](auto& s) { s.claim = claimOn(launchWindow(60, 8)); },
         [](auto& o) { o.processIdentity = launchProcess(80), o.processIdentifier = 80; }, kHandleClearing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays as arranged once the arbiter is built, serving as the "before" side of the
        // revision and epoch comparisons.
        auto state = launchStateWith(launchDestination(kRevision, 10), std::nullopt);
        row.arrange(state);
        auto observation = terminalActivation();
        row.observe(observation);
        auto arbiter = makeLaunchArbiter(state);
        // The call passes no separate time, so ages are taken against the observation's uptime. At
        // 11 a completion from 10.5 is 0.5 s old and matches, while one from 7.9 is 3.1 s old and
        // exceeds the 3.0 limit.
        EXPECT_EQ(arbiter->activationPolicy(observation, row.expectedRevision, 3.0, 3.0, 3.0, 1.0), row.expected);
        const auto after = arbiter->stateSnapshot();
        // Only the expiry of a session, housekeeping shared by every
        // operation, steps the revision; the decision itself never does.
        const bool expired = state.session && !after.session;
        // Consuming a completion or adopting a target therefore counts as no step, and a session
        // that is gone afterwards counts as exactly one.
        EXPECT_EQ(after.stateRevision, state.stateRevision + (expired ? 1 : 0)) << "the policy never moves the revision";
        // The epoch has to stand even where a session expired.
        EXPECT_EQ(after.authorityEpoch, state.authorityEpoch);
        if (row.check) row.check(after);
    }
}

TEST(ActivationPolicy, aCompletionDiscardsOneActivationOnly) {
    auto state = launchStateWith(launchDestination(kRevision, 10), std::nullopt);
    state.completion = LaunchCompletion{{kSession, kSession, kRevision}, kTarget, launchWindow(60, 3), 10.5};
    // Both calls need this one arbiter, since a new one built from the state would hold the
    // completion again.
    auto arbiter = makeLaunchArbiter(state);
    EXPECT_EQ(arbiter->activationPolicy(terminalActivation(), kRevision, 3.0, 3.0, 3.0, 1.0).routeAction,
              RouteAction::discard(DiscardReason::recentlyCompleted));
    // The same activation now finds no completion and no session, so it falls through to generic
    // handling. The whole policy is compared, which also proves that the directional intent is
    // cleared.
    EXPECT_EQ(arbiter->activationPolicy(terminalActivation(), kRevision, 3.0, 3.0, 3.0, 1.0), kHandleClearing);
}

}  // namespace activation_policy_tests
}  // namespace corvane::testing
