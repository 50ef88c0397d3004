// Binding a launch session to the application it launches and authorising
// the window that may take the destination, and the pending-launch queries.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace target_authorization_tests {

// The destination, the session, the staged candidates and the creation observations below are all
// built with this one revision, and the last three with this one session id. A case that should be
// refused for a process, window or time reason must keep them equal, or it could be refused for a
// mismatched id instead.
const Uuid kRevision = launchUuid(1);
const Uuid kSession = launchUuid(2);
const std::string kTarget = "com.example.terminal";

// The evidence names process 50, which differs from the target's process 60. The intake table
// needs it: its foreground row passes process 50 and expects a refusal.
WorkAreaLaunchDestination destinationWithForeground() {
    auto destination = launchDestination(kRevision, 10);
    destination.foregroundEvidence = WorkAreaLaunchForegroundEvidence{launchProcess(50), "com.example.browser", 9.5};
    return destination;
}

// A launcher Return at 10.2 opened the session; its target is bound already.
LaunchArbiterState boundSession(std::vector<ProcessInstanceIdentity> processes = {launchProcess(60)}) {
    // Times in the tests that use this state are read against the 10.2 start, so 10.7 is half a
    // second into the session and 13.5 is 3.3 s in.
    auto session = launchSession(kSession, kRevision, 10.2);
    session.targetBundleIdentifier = kTarget;
    // These identities decide which processes count as the target's. Passing a different list is
    // how a test fills the session up or gives pid 60 another identity.
    for (const auto& process : processes) session.provisionalProcessIdentities.insert(process);
    return launchStateWith(destinationWithForeground(), session);
}

// Each row changes one thing about an acceptable request, so a refusal points at a single rule.
// The accepted rows also prove that the bundle, the process and the revision are written together.
TEST(TargetAuthorization, bindingAtIntakeTakesOnlyAFreshUnboundLauncherSessionOfAnotherApplication) {
    struct Row {
        const char* name;
        // Runs before the arbiter is built, so the arranged state is also the baseline that the
        // result is compared with.
        std::function<void(LaunchArbiterState&)> arrange;
        ProcessInstanceIdentity process;
        double now;
        bool bound;
    };
    // Starts at 10.0 rather than at the 10.2 of boundSession, which puts the 3.1 s limit at
    // exactly 13.1. The rows at 13.1 and 13.11 sit on either side of it, so the limit itself is
    // still accepted. Those rows move the deadline to 14 to keep it from refusing first, while the
    // deadline row uses 12.01, only 2.01 s in, where the age limit cannot be the cause.
    const auto unbound = [] {
        return launchStateWith(destinationWithForeground(), launchSession(kSession, kRevision, 10.0));
    };
    const std::vector<Row> rows{
        {"a new application", [](auto&) {}, launchProcess(60), 11, true},
        {"the destination's source process", [](auto&) {}, launchProcess(40), 11, false},
        {"the foreground process", [](auto&) {}, launchProcess(50), 11, false},
        {"a launcher activation's own session", [](auto& s) { s.session->provenance = WorkAreaLauncherSessionProvenance::launcherActivation; },
         launchProcess(60), 11, false},
        {"a session already bound", [](auto& s) { s.session->targetBundleIdentifier = "com.example.other"; }, launchProcess(60), 11, false},
        {"3.1 s after the start", [](auto& s) { s.session->deadlineUptime = 14; }, launchProcess(60), 13.1, true},
        {"past 3.1 s after the start", [](auto& s) { s.session->deadlineUptime = 14; }, launchProcess(60), 13.11, false},
        {"past the session's deadline", [](auto& s) { s.session->deadlineUptime = 12; }, launchProcess(60), 12.01, false},
        {"while quarantined", [](auto& s) { s.quarantineReason = LaunchQuarantineReason::processOverflow; }, launchProcess(60), 11, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto state = unbound();
        row.arrange(state);
        auto arbiter = makeLaunchArbiter(state);
        EXPECT_EQ(arbiter->bindLauncherActivationAtIntake(kSession, kTarget, row.process, row.now), row.bound);
        const auto after = arbiter->stateSnapshot();
        if (row.bound) {
            EXPECT_EQ(after.session->targetBundleIdentifier, kTarget);
            EXPECT_TRUE(after.session->provisionalProcessIdentities.contains(row.process));
            // One successful bind advances the revision by exactly one, although it sets the
            // bundle and adds a process.
            EXPECT_EQ(after.stateRevision, state.stateRevision + 1);
        } else {
            // Comparing whole states includes the revision, so a refusal may not advance it
            // either.
            EXPECT_EQ(after, state) << "a refusal changes nothing";
        }
    }
    // The table passes the session's own id in every row, so the mismatched id is tried separately
    // on an otherwise acceptable request.
    auto arbiter = makeLaunchArbiter(unbound());
    EXPECT_FALSE(arbiter->bindLauncherActivationAtIntake(launchUuid(99), kTarget, launchProcess(60), 11)) << "another interaction";
}

TEST(TargetAuthorization, joiningStopsAtFourProcessesAndRefusesARelaunchedProcessID) {
    auto arbiter = makeLaunchArbiter(boundSession({launchProcess(60), launchProcess(61), launchProcess(62), launchProcess(63)}));
    // The session is already full, so this holds only if membership is recognised before the limit
    // is applied. Otherwise a repeated join would quarantine a healthy session.
    EXPECT_TRUE(arbiter->joinProvisionalTargetProcess(kTarget, launchProcess(62), 11, 3.0)) << "re-joining one of the four";
    EXPECT_FALSE(arbiter->stateSnapshot().quarantineReason);
    EXPECT_FALSE(arbiter->joinProvisionalTargetProcess(kTarget, launchProcess(64), 11, 3.0));
    // Unlike a refused bind at intake, this refusal leaves a mark: the fifth process is not
    // stored, but the quarantine reason is set.
    const auto overflowed = arbiter->stateSnapshot();
    EXPECT_EQ(overflowed.quarantineReason, LaunchQuarantineReason::processOverflow);
    EXPECT_EQ(overflowed.session->provisionalProcessIdentities.size(), 4u);
    EXPECT_FALSE(arbiter->bindLauncherActivationAtIntake(kSession, kTarget, launchProcess(65), 11)) << "quarantined";

    auto relaunched = makeLaunchArbiter(boundSession());
    // The pid matches the stored process but the second value does not, so the identities differ.
    // Joining and authorising must both compare the full identity, since a pid alone would accept
    // the new process.
    EXPECT_FALSE(relaunched->joinProvisionalTargetProcess(kTarget, launchProcess(60, 2000), 11, 3.0));
    EXPECT_FALSE(relaunched->authorizeTargetActivation(kTarget, launchProcess(60, 2000), launchWindow(60, 9, 2000), false, 11, 3.0));
    EXPECT_FALSE(relaunched->stateSnapshot().quarantineReason) << "a relaunch is refused, not an overflow";

    auto created = boundSession();
    // One staged window closes joining even though the session holds a single process, so the
    // refusal of process 61 has nothing to do with the limit of four.
    created.stagedCandidates.push_back(launchCandidate(kSession, kRevision, launchWindow(60, 8), 10.5, 10.6, kTarget));
    auto afterCreation = makeLaunchArbiter(created);
    EXPECT_FALSE(afterCreation->joinProvisionalTargetProcess(kTarget, launchProcess(61), 11, 3.0)) << "a window of the target exists";
}

TEST(TargetAuthorization, aStagedCreationTakingFocusTurnsASiblingAuthorizationIntoTheWindowItself) {
    auto state = boundSession();
    const auto created = launchWindow(60, 8);
    state.stagedCandidates.push_back(launchCandidate(kSession, kRevision, created, 10.5, 10.6, kTarget));
    auto arbiter = makeLaunchArbiter(state);

    // With the flag true, a window that is not staged is recorded as an existing sibling together
    // with its process. The test after this one passes false for an unstaged window and gets a
    // direct window.
    ASSERT_TRUE(arbiter->authorizeTargetActivation(kTarget, launchProcess(60), launchWindow(60, 3), true, 10.7, 3.0));
    EXPECT_EQ(arbiter->stateSnapshot().session->authorization, WorkAreaLaunchAuthorization::existingSibling(launchWindow(60, 3), launchProcess(60)));

    EXPECT_TRUE(arbiter->authorizeTargetActivation(kTarget, launchProcess(60), launchWindow(60, 4), true, 10.8, 3.0))
        << "a focused window that is no staged creation keeps the authorization and still answers true";
    // The time stays at 10.7 rather than 10.8, so a true answer does not imply that anything was
    // updated.
    EXPECT_EQ(arbiter->stateSnapshot().session->authorizationUptime, 10.7);

    // Window 8 is the staged creation, so it replaces the sibling authorization and its time,
    // despite the same flag and process as the two calls before.
    ASSERT_TRUE(arbiter->authorizeTargetActivation(kTarget, launchProcess(60), created, true, 10.9, 3.0));
    const auto session = *arbiter->stateSnapshot().session;
    EXPECT_EQ(session.authorization, WorkAreaLaunchAuthorization::directWindow(created));
    EXPECT_EQ(session.authorizationUptime, 10.9);
}

TEST(TargetAuthorization, anAuthorizationDoesNotMoveToAnotherProcessWhileItsProcessHoldsAnExactCandidate) {
    auto state = boundSession();
    state.session->authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 8));
    state.stagedCandidates.push_back(launchCandidate(kSession, kRevision, launchWindow(60, 8), 10.5, 10.6, kTarget));
    auto arbiter = makeLaunchArbiter(state);
    EXPECT_FALSE(arbiter->authorizeTargetActivation(kTarget, launchProcess(61), launchWindow(61, 2), false, 10.7, 3.0));
    // The refusal must not add process 61 to the session on the way, which comparing the full
    // state would reveal.
    EXPECT_EQ(arbiter->stateSnapshot(), state);

    // The candidate is the only difference from the refused call. With it gone, the authorization
    // moves to process 61, which the session did not list beforehand.
    state.stagedCandidates.clear();
    auto free = makeLaunchArbiter(state);
    EXPECT_TRUE(free->authorizeTargetActivation(kTarget, launchProcess(61), launchWindow(61, 2), false, 10.7, 3.0));
    EXPECT_EQ(free->stateSnapshot().session->authorization, WorkAreaLaunchAuthorization::directWindow(launchWindow(61, 2)));
}

TEST(TargetAuthorization, aStagedCandidateTakingFocusIsAuthorisedOnlyWhenItIsTheOneExactCreation) {
    auto state = boundSession();
    const auto created = launchWindow(60, 8);
    state.stagedCandidates.push_back(launchCandidate(kSession, kRevision, created, 10.5, 10.6, kTarget));
    // The context repeats the session, revision and 10.2 start of boundSession, so the cases below
    // differ in the window and in the process identity alone.
    const WorkAreaLaunchEventContext context{kSession, kRevision, 10.2, 13.2, 10.7};
    auto arbiter = makeLaunchArbiter(state);
    EXPECT_FALSE(arbiter->authorizeStagedCandidateFocus(context, launchWindow(60, 9), 10.7, 3.0)) << "not staged";
    ASSERT_TRUE(arbiter->authorizeStagedCandidateFocus(context, created, 10.7, 3.0));
    EXPECT_EQ(arbiter->stateSnapshot().session->authorization, WorkAreaLaunchAuthorization::directWindow(created));

    // The candidate still belongs to the default identity of pid 60, while the session now lists
    // that pid with 500. An exact staged window is therefore not enough: its process must also be
    // one the session holds.
    auto relaunch = boundSession({launchProcess(60, 500)});
    relaunch.stagedCandidates = state.stagedCandidates;
    EXPECT_FALSE(makeLaunchArbiter(relaunch)->authorizeStagedCandidateFocus(context, created, 10.7, 3.0)) << "another epoch of its pid";
}

TEST(TargetAuthorization, pendingLaunchesAreLiveSessionsOfTheBundleAndProvisionalProcesses) {
    auto arbiter = makeLaunchArbiter(boundSession());
    // An empty bundle or pid means no filter on it. When both are given, both have to match.
    EXPECT_TRUE(arbiter->hasPending(std::nullopt, std::nullopt, 11, 3.0));
    EXPECT_TRUE(arbiter->hasPending(kTarget, std::nullopt, 11, 3.0));
    EXPECT_FALSE(arbiter->hasPending("com.example.other", std::nullopt, 11, 3.0));
    EXPECT_TRUE(arbiter->hasPending(kTarget, 60, 11, 3.0));
    EXPECT_FALSE(arbiter->hasPending(std::nullopt, 61, 11, 3.0)) << "only provisional processes count";
    EXPECT_FALSE(arbiter->hasPending(std::nullopt, std::nullopt, 13.5, 3.0)) << "expired";
    // The query is not read-only: finding the session expired also removes it. That is why the
    // 13.5 call comes last on this arbiter.
    EXPECT_FALSE(arbiter->stateSnapshot().session);

    // Pid and bundle both match here, so the refusal comes from how the session was opened.
    EXPECT_FALSE(makeLaunchArbiter(boundSession())->hasPendingDirectWindowCreation(60, kTarget, 11)) << "a launcher's session";
    auto direct = launchSession(kSession, kRevision, 10.3, WorkAreaLauncherSessionProvenance::windowCreation);
    direct.targetBundleIdentifier = "com.example.editor";
    direct.authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(40, 8));
    const auto directState = launchStateWith(launchDestination(kRevision, 10), direct);
    // A new arbiter for each question keeps one answer, such as the expired one, from influencing
    // the next.
    EXPECT_TRUE(makeLaunchArbiter(directState)->hasPendingDirectWindowCreation(40, "com.example.editor", 11));
    EXPECT_FALSE(makeLaunchArbiter(directState)->hasPendingDirectWindowCreation(41, "com.example.editor", 11));
    EXPECT_FALSE(makeLaunchArbiter(directState)->hasPendingDirectWindowCreation(40, "com.example.editor", 13.5)) << "expired";
}

TEST(TargetAuthorization, aDestroyedCreationKeepsTheDestinationOnlyForALaterFallbackToASibling) {
    // A direct creation of the editor's window 8 observed at 10.3.
    auto session = launchSession(kSession, kRevision, 10.3, WorkAreaLauncherSessionProvenance::windowCreation);
    session.targetBundleIdentifier = "com.example.editor";
    session.provisionalProcessIdentities.insert(launchProcess(40));
    session.authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(40, 8));
    auto state = launchStateWith(launchDestination(kRevision, 10), session);
    // The creation is recorded at 10.3, the moment the fallback times are measured against: focus
    // seen at 10.5 came after it and keeps the destination, focus seen at 10.2 came before and
    // does not.
    state.creationObservations.push_back(launchCreation({kSession, kRevision, 10.3, 13.3, 10.3}, launchWindow(40, 8), 10.3));
    // Only the fallback window and its time vary. To keep the destination, the fallback has to be
    // another window of process 40, seen after the creation.
    const auto ask = [&](const NativeWindowIdentity& fallback, double observedAt) {
        return makeLaunchArbiter(state)->shouldRetainDestinationForPotentialDestroyedCreationFallback(launchWindow(40, 7), fallback, observedAt, 10.6,
                                                                                                      3.0, 3.0);
    };
    EXPECT_TRUE(ask(launchWindow(40, 5), 10.5));
    EXPECT_FALSE(ask(launchWindow(40, 8), 10.5)) << "the created window itself";
    EXPECT_FALSE(ask(launchWindow(40, 5), 10.2)) << "focus fell back before the creation";
    EXPECT_FALSE(ask(launchWindow(41, 5), 10.5)) << "another process";
}

}  // namespace target_authorization_tests
}  // namespace corvane::testing
