// Staging enrolled windows as launch candidates, the authorization staging
// may give, the one candidate that may claim, and the commit gate.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CorvaneCore/launch/EnrollmentCommitScope.hpp"
#include "LaunchTestRecords.hpp"

namespace corvane::testing {
namespace candidate_staging_tests {

// Follows evidence of new windows through the arbiter: stage admits or refuses it,
// uniqueAuthorizedCandidate picks the one window that may claim once it has been stable long
// enough, and admitsEnrollmentCommit decides which enrolments may go ahead meanwhile. Most tests
// edit a copy of boundState, build an arbiter from it and read the outcome through isStaged or a
// snapshot, because they take no verdict from stage itself. Asking for the unique candidate can
// change state, as it ends a session whose candidates are ambiguous, so the order of calls on one
// arbiter matters.
const Uuid kRevision = launchUuid(1);
const Uuid kSession = launchUuid(2);
const std::string kTarget = "com.example.terminal";

// A launcher Return at 10.2 whose target, the terminal (pid 60), is bound.
LaunchArbiterState boundState() {
    // No authorization is set here; the tests about claiming add one together with its uptime,
    // because the stability delay depends on both.
    auto session = launchSession(kSession, kRevision, 10.2);
    session.targetBundleIdentifier = kTarget;
    session.provisionalProcessIdentities.insert(launchProcess(60));
    return launchStateWith(launchDestination(kRevision, 10), session);
}
// Equal arguments give equal evidence, so tests rebuild a candidate to compare it. The staging
// time takes part in that equality: window 8 staged at 10.6 differs from window 8 staged at 10.7.
WorkAreaLaunchCandidateEvidence terminalWindow(std::int64_t windowID, double stagedAt = 10.6, bool focused = false) {
    return launchCandidate(kSession, kRevision, launchWindow(60, windowID), 10.5, stagedAt, kTarget, focused);
}

TEST(CandidateStaging, onlyAnExactlyCreatedNewWindowIsStaged) {
    // Each row spoils one property of evidence that would otherwise be accepted; the same window 8
    // staged unchanged at 10.6 is admitted in the session test below.
    struct Row {
        const char* name;
        std::function<void(WorkAreaLaunchCandidateEvidence&)> change;
    };
    const std::vector<Row> rows{
        {"a wrapper replacement", [](auto& c) { c.classification = RestrictedCandidateCommitClassification::wrapperReplacement; }},
        {"a focus change", [](auto& c) { c.eventKind = ManagedWindowEventKind::focusedWindowChanged; }},
        {"no routing hint", [](auto& c) { c.routingHint.reset(); }},
        {"no window number", [](auto& c) { c.key.windowID.reset(); }},
        {"a hint naming another window", [](auto& c) { c.routingHint->address->windowID = 99; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto candidate = terminalWindow(8);
        row.change(candidate);
        auto arbiter = makeLaunchArbiter(boundState());
        arbiter->stage(candidate, 10.6, 3.0, 3.0);
        EXPECT_FALSE(arbiter->isStaged(candidate));
        // isStaged looks for this exact evidence, so the empty list is checked too, in case an
        // altered form of it had been stored.
        EXPECT_TRUE(arbiter->stateSnapshot().stagedCandidates.empty());
    }
}

TEST(CandidateStaging, keepsTheNewerEvidenceOfAWindowAndTheNewestEight) {
    auto arbiter = makeLaunchArbiter(boundState());
    arbiter->stage(terminalWindow(8, 10.6), 10.6, 3.0, 3.0);
    // The later evidence for window 8 takes the place of the earlier one, so the list still has
    // one entry.
    arbiter->stage(terminalWindow(8, 10.7), 10.7, 3.0, 3.0);
    EXPECT_EQ(arbiter->stateSnapshot().stagedCandidates, std::vector{terminalWindow(8, 10.7)});
    EXPECT_FALSE(arbiter->isStaged(terminalWindow(8, 10.6))) << "evidences differing in their staging time are different candidates";

    // Eight more windows join window 8. Windows 9 to 15 fill the list to eight, and window 16
    // pushes out window 8, leaving 9 at the front.
    for (std::int64_t window = 9; window <= 16; ++window) arbiter->stage(terminalWindow(window, 10.8), 10.8, 3.0, 3.0);
    const auto state = arbiter->stateSnapshot();
    ASSERT_EQ(state.stagedCandidates.size(), 8u);
    EXPECT_EQ(state.stagedCandidates.front(), terminalWindow(9, 10.8)) << "the oldest was dropped";
    // Dropping a candidate loses evidence about what the launch opened, and the quarantine records
    // that. A replacement for the same window drops none and does not count towards the limit.
    EXPECT_EQ(state.quarantineReason, LaunchQuarantineReason::candidateOverflow);
    // Window 1 of process 70 has nothing to do with the launch and is refused all the same, so the
    // quarantine covers new windows in general.
    EXPECT_FALSE(arbiter->admitsEnrollmentCommit({EnrollmentCommitScope::Enrollment{{{launchProcess(70), launchWindow(70, 1), std::nullopt, {EnrollmentOwnershipClass::NewOwnership{}}}}}}, 10.8))
        << "new windows wait while quarantined";
}

TEST(CandidateStaging, aReservationStagesOnlyCreationsInsideItsProofWindow) {
    auto state = launchStateWith(launchDestination(kRevision, 10), std::nullopt);
    // The reservation uses kSession as its id, which is the id the candidates below carry, and its
    // proof window runs from 10.2 to 10.95.
    state.reservation = WorkAreaLauncherInteractionReservation{kSession, kRevision, WorkAreaLauncherSessionProvenance::launcherClick, 10.2, 10.2, 10.95, 1, true};
    // One time lies before the window and one after it. Staging happens at 10.5 in both cases, so
    // being staged in time does not make up for a creation outside the window.
    for (const double eventAt : {10.1, 11.0}) {
        auto early = makeLaunchArbiter(state);
        auto candidate = launchCandidate(kSession, kRevision, launchWindow(60, 8), eventAt, 10.5, kTarget);
        early->stage(candidate, 10.5, 3.0, 3.0);
        EXPECT_FALSE(early->isStaged(candidate)) << eventAt;
        // A refused candidate must leave no trace, whereas the accepted one further down steps the
        // revision by exactly one.
        EXPECT_EQ(early->stateSnapshot().stateRevision, state.stateRevision);
    }
    auto arbiter = makeLaunchArbiter(state);
    const auto inside = launchCandidate(kSession, kRevision, launchWindow(60, 8), 10.4, 10.5, kTarget);
    arbiter->stage(inside, 10.5, 3.0, 3.0);
    EXPECT_TRUE(arbiter->isStaged(inside));
    EXPECT_EQ(arbiter->stateSnapshot().stateRevision, state.stateRevision + 1);
}

TEST(CandidateStaging, aSessionStagesItsTargetsWindowsAnyWindowBeforeItHasOneAndAlsoDuringAClaim) {
    auto arbiter = makeLaunchArbiter(boundState());
    // Session, revision and times all fit the launch; the bundle and process 70 are what set it
    // apart from the terminal's windows.
    const auto other = launchCandidate(kSession, kRevision, launchWindow(70, 1), 10.5, 10.6, "com.example.other");
    arbiter->stage(other, 10.6, 3.0, 3.0);
    EXPECT_FALSE(arbiter->isStaged(other)) << "another bundle than the target";

    auto unbound = boundState();
    // Process 60 remains among the provisional identities, so once the target is gone that set
    // alone does not keep process 70 out.
    unbound.session->targetBundleIdentifier.reset();
    auto open = makeLaunchArbiter(unbound);
    open->stage(other, 10.6, 3.0, 3.0);
    EXPECT_TRUE(open->isStaged(other)) << "no target yet";

    auto claimed = boundState();
    // A claim blocks the choice of another candidate but not staging, so windows appearing
    // meanwhile are still recorded.
    claimed.claim = WorkAreaLaunchClaimLease{.id = launchUuid(9), .sessionID = kSession, .destination = *claimed.destination};
    auto during = makeLaunchArbiter(claimed);
    during->stage(terminalWindow(8), 10.6, 3.0, 3.0);
    EXPECT_TRUE(during->isStaged(terminalWindow(8)));
}

TEST(CandidateStaging, aFocusedWindowOfTheSourceAfterAProvenReturnAuthorisesTheSourceWindow) {
    // This session has no target bound by the test. Staging the focused editor window has to fill
    // in target, authorization, its uptime and the process in one step.
    auto state = launchStateWith(launchDestination(kRevision, 10), launchSession(kSession, kRevision, 10.2));
    auto arbiter = makeLaunchArbiter(state);
    const auto editorWindow = launchCandidate(kSession, kRevision, launchWindow(40, 9), 10.5, 10.6, "com.example.editor", /*focused=*/true);
    arbiter->stage(editorWindow, 10.6, 3.0, 3.0);
    const auto session = *arbiter->stateSnapshot().session;
    EXPECT_EQ(session.targetBundleIdentifier, "com.example.editor");
    EXPECT_EQ(session.authorization, WorkAreaLaunchAuthorization::nonactivatingSourceWindow(launchWindow(40, 9)));
    // The staging time, not the creation at 10.5. It matters because the stability delay counts
    // from the authorization when that is later than the staging.
    EXPECT_EQ(session.authorizationUptime, 10.6);
    EXPECT_TRUE(session.provisionalProcessIdentities.contains(launchProcess(40)));
}

TEST(CandidateStaging, theUniqueAuthorisedCandidateWaitsForStabilityAndEndsAnAmbiguousSession) {
    auto state = boundState();
    state.session->authorization = WorkAreaLaunchAuthorization::directWindow(launchWindow(60, 8));
    // Earlier than the staging at 10.6, so the delay runs from the staging here.
    state.session->authorizationUptime = 10.55;
    state.stagedCandidates.push_back(terminalWindow(8, 10.6));
    auto arbiter = makeLaunchArbiter(state);
    EXPECT_FALSE(arbiter->uniqueAuthorizedCandidate(10.67, 3.0, 3.0, 0.08)) << "0.07 s after it was staged";
    // 10.69 is 0.09 s after the staging, past the 0.08 s given as the last argument.
    EXPECT_EQ(arbiter->uniqueAuthorizedCandidate(10.69, 3.0, 3.0, 0.08), terminalWindow(8, 10.6));

    auto later = state;
    // Now the authorization is the later of the two, and 10.69 is just 0.04 s after it.
    later.session->authorizationUptime = 10.65;
    EXPECT_FALSE(makeLaunchArbiter(later)->uniqueAuthorizedCandidate(10.69, 3.0, 3.0, 0.08)) << "measured from the later authorization";

    auto claimed = state;
    claimed.claim = WorkAreaLaunchClaimLease{.id = launchUuid(9), .sessionID = kSession, .destination = *claimed.destination};
    // At 11 the delay has long passed, so the claim alone is what refuses the candidate.
    EXPECT_FALSE(makeLaunchArbiter(claimed)->uniqueAuthorizedCandidate(11, 3.0, 3.0, 0.08)) << "during a claim";

    auto twoMatches = state;
    // The authorization still names window 8, but that does not settle the choice once a second
    // window of the target is staged beside it.
    twoMatches.stagedCandidates.push_back(terminalWindow(9, 10.6));
    auto ambiguous = makeLaunchArbiter(twoMatches);
    EXPECT_FALSE(ambiguous->uniqueAuthorizedCandidate(11, 3.0, 3.0, 0.08));
    EXPECT_FALSE(ambiguous->stateSnapshot().session) << "two windows could be the launched one";

    auto twoCreations = state;
    const WorkAreaLaunchEventContext context{kSession, kRevision, 10.2, 13.2, 10.5};
    // A single candidate is staged in this case. Two creations recorded under the same session,
    // windows 8 and 11, are enough to make the launch ambiguous.
    twoCreations.creationObservations = {launchCreation(context, launchWindow(60, 8), 10.5), launchCreation(context, launchWindow(60, 11), 10.52)};
    auto twoStandard = makeLaunchArbiter(twoCreations);
    EXPECT_FALSE(twoStandard->uniqueAuthorizedCandidate(11, 3.0, 3.0, 0.08));
    EXPECT_FALSE(twoStandard->stateSnapshot().session);
}

TEST(CandidateStaging, theCommitGateHoldsBackOnlyTheLaunchesOwnNewWindows) {
    auto state = boundState();
    state.stagedCandidates.push_back(terminalWindow(8));
    // Wraps one window as an enrolment, so the rows differ just in window identity and ownership.
    const auto subject = [](const NativeWindowIdentity& window, EnrollmentOwnershipClass ownership) {
        return EnrollmentCommitScope{EnrollmentCommitScope::Enrollment{{{window.process, window, std::nullopt, ownership}}}};
    };
    const EnrollmentOwnershipClass fresh{EnrollmentOwnershipClass::NewOwnership{}};
    const EnrollmentOwnershipClass tracked{EnrollmentOwnershipClass::ExistingTracked{launchUuid(30)}};
    auto quarantined = state;
    quarantined.quarantineReason = LaunchQuarantineReason::candidateOverflow;
    auto claimed = state;
    // Placement is checked against this lease: its candidate, window 8, and its deadline of 13.2.
    // The epoch is copied from the state so that lease and arbiter agree.
    claimed.claim = WorkAreaLaunchClaimLease{
        .id = launchUuid(9), .sessionID = kSession, .sessionDeadlineUptime = 13.2, .destination = *state.destination, .candidate = terminalWindow(8),
        .authorityEpoch = state.authorityEpoch};
    struct Row {
        const char* name;
        LaunchArbiterState state;
        EnrollmentCommitScope scope;
        double now;
        bool admitted;
    };
    // Neighbouring rows vary one input. Window 8 is held back as new but passes as tracked, and
    // window 9 passes as new until the quarantine. A new window without identity cannot be matched
    // to staged window 8 and is admitted. For placements, 11 lies before the lease's deadline of
    // 13.2 and 13.3 after it.
    const std::vector<Row> rows{
        {"no enrollment", quarantined, {EnrollmentCommitScope::NonEnrollment{}}, 11, true},
        {"a new window of the launch", state, subject(launchWindow(60, 8), fresh), 11, false},
        {"another new window", state, subject(launchWindow(60, 9), fresh), 11, true},
        {"the launch's window already tracked", state, subject(launchWindow(60, 8), tracked), 11, true},
        {"a tracked window while quarantined", quarantined, subject(launchWindow(60, 9), tracked), 11, true},
        {"a new window while quarantined", quarantined, subject(launchWindow(60, 9), fresh), 11, false},
        {"a new window without identity", state, {EnrollmentCommitScope::Enrollment{{{launchProcess(60), std::nullopt, std::nullopt, fresh}}}}, 11, true},
        {"placing the claimed window", claimed, {EnrollmentCommitScope::LaunchPlacement{launchWindow(60, 8)}}, 11, true},
        {"placing it past the claimed session's deadline", claimed, {EnrollmentCommitScope::LaunchPlacement{launchWindow(60, 8)}}, 13.3, false},
        {"placing another window", claimed, {EnrollmentCommitScope::LaunchPlacement{launchWindow(60, 9)}}, 11, false},
        {"placing without a claim", state, {EnrollmentCommitScope::LaunchPlacement{launchWindow(60, 8)}}, 11, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(makeLaunchArbiter(row.state)->admitsEnrollmentCommit(row.scope, row.now), row.admitted);
    }
}

}  // namespace candidate_staging_tests
}  // namespace corvane::testing
