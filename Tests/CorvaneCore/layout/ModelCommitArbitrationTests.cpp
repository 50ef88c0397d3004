/*
 * Runs commits through commitMutationIfAuthorized and checks what was called, what the
 * coordinator's state holds afterwards and which trace lines were written. A request carries the
 * revisions and generations its caller read earlier, and a probe supplies the four closures of the
 * commit. The path has two gates: authorization, before the mutation, where a refusal runs
 * nothing, and publication, after it, where a rejection rolls back. Only a published result
 * changes the recorded focus and yields an effect lease. The starting state and the base request
 * agree, so each test needs to disturb just what it examines.
 */
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArbitrationTestSupport.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using testing::ArbitrationHarness;
using testing::kIncarnation;
using testing::kOtherIncarnation;
using testing::windowIdentity;
using State = WindowClosureFocusCoordinator::State;
using Result = WorkspaceAutomaticCommitResult<int>;

// Shared by all baselines here, so two of them can differ only in Desktop, revision or window.
const Uuid kTrackingID = testing::uuidOf("33333333-3333-4333-8333-333333333333");
// The closing 2 equals the known-intent revision the state is given below. The cases that need a
// stale authority copy this one and set that revision to 1, so nothing else about it differs.
const WindowClosureExplicitIntentAuthority kExplicitAuthority{testing::uuidOf("44444444-4444-4444-8444-444444444444"),
                                                               {WorkspaceOperationCoordinator::ExplicitOperationToken{3}, 9}, 2};

// The source revision has sequence 4, so a commit that ends at 5 is one step on. The 9 comes back
// as the lease's operation generation, and the 2 must match the state's known-intent revision. No
// explicit authority is given and no window is retired, so those two checks pass unless a case
// fills them in.
ModelCommitRequest baseRequest() {
    return {"space-1", {"space-1"}, {kIncarnation, 4}, 9, 2, std::nullopt, {}};
}

// The sequence must equal that of the result carrying the baseline, or publication is rejected.
// Window 10 is in none of the closure work sets used below, so the default never collides with
// them.
WindowClosureFocusBaselineSnapshot baselineAt(std::uint64_t sequence, std::int64_t windowID = 10, std::string profileID = "space-1") {
    return {std::move(profileID), {kIncarnation, sequence}, kTrackingID, windowIdentity(windowID)};
}

// The result and its baseline share one sequence, so the pair agrees whatever the number is. A
// rejection of focusedResult(6) therefore comes from the step 4 to 6 and not from the baseline.
Result focusedResult(std::uint64_t sequence) { return {42, {kIncarnation, sequence}, baselineAt(sequence), false}; }

// A commit whose closures count their calls.
struct CommitProbe {
    bool preflight = true;
    bool locked = true;
    // Sequence 5 is the successor of the 4 in the base request, so an unmodified probe is
    // publishable.
    std::function<Result()> result = [] { return focusedResult(5); };
    int lockedCalls = 0;
    int operationCalls = 0;
    int rollbackCalls = 0;

    // The closures capture this and read the fields when called. The probe must outlive the
    // operation, and a test may swap result between two commits. Preflight has no counter; whether
    // it stopped the commit shows in the other three staying at zero.
    WorkspaceAutomaticCommitOperation<int> operation() {
        return {[this] { return preflight; },
                [this] {
                    ++lockedCalls;
                    return locked;
                },
                [this] {
                    // Counted before result() runs, so a commit that throws still counts as having
                    // been called.
                    ++operationCalls;
                    return result();
                },
                [this] { ++rollbackCalls; }};
    }
};

struct ArbitrationTest : ::testing::Test {
    // Matches the 2 in the base request; without it every commit would be refused because the
    // known intent is not current.
    ArbitrationTest() { harness.changeState([](State& state) { state.knownIntentRevision = 2; }); }

    // Declared before the harness, which is built from it and has to be destroyed first.
    DeterministicRuntime runtime{deterministicTestOptions()};
    ArbitrationHarness harness{runtime};
};

TEST_F(ArbitrationTest, RefusalsRunNothingAndTraceEveryCheck) {
    struct Case {
        std::string name;
        // Receives the request, the probe and the harness, because a case may go stale on any of
        // the three sides: what the caller expects, what the locked check answers, or what the
        // coordinator holds.
        std::function<void(ModelCommitRequest&, CommitProbe&, ArbitrationHarness&)> arrange;
        std::string expectedTrace;
    };
    const std::string prefix = "event=automatic.commit-arbitration.rejected ";
    // The flags do not tell the whole story in two cases. An empty set of Desktops shows only as
    // affectedProfileCount=0, and shutting down leaves every flag true and the count at 1, so
    // there only the rejected event itself tells of the refusal.
    const std::vector<Case> cases{
        {"an empty set of affected Desktops, all else current",
         [](ModelCommitRequest& request, CommitProbe&, ArbitrationHarness&) { request.affectedProfileIDs.clear(); },
         "affectedProfileCount=0 explicitIntentIsCurrent=true hasNoActiveOwners=true knownIntentIsCurrent=true modelAuthorityIsCurrent=true "
         "retirementIsAvailable=true"},
        {"closure work owns focus in a second affected Desktop",
         [](ModelCommitRequest& request, CommitProbe&, ArbitrationHarness& harness) {
             // The request's own Desktop stays free and only the added one is owned, so the check
             // has to cover the whole affected set and not just profileID.
             request.affectedProfileIDs.insert("space-2");
             harness.coordinator.setFocusOwner("space-2", true);
         },
         "affectedProfileCount=2 explicitIntentIsCurrent=true hasNoActiveOwners=false knownIntentIsCurrent=true modelAuthorityIsCurrent=true "
         "retirementIsAvailable=true"},
        {"closure work still needs a retired window",
         [](ModelCommitRequest& request, CommitProbe&, ArbitrationHarness& harness) {
             // Of the two windows to retire, closure work needs only 21. One overlap is enough to
             // refuse the whole commit.
             request.retirementNativeIdentities = {windowIdentity(20), windowIdentity(21)};
             harness.coordinator.setClosureWork({{}, {windowIdentity(21)}, {}});
         },
         "affectedProfileCount=1 explicitIntentIsCurrent=true hasNoActiveOwners=true knownIntentIsCurrent=true modelAuthorityIsCurrent=true "
         "retirementIsAvailable=false"},
        {"the model moved on and a known intent arrived",
         [](ModelCommitRequest& request, CommitProbe& probe, ArbitrationHarness&) {
             // Two conditions fail together, and both must read false in the trace. That would not
             // hold if the checks stopped at the first failure.
             probe.locked = false;
             request.expectedKnownIntentRevision = 1;
         },
         "affectedProfileCount=1 explicitIntentIsCurrent=true hasNoActiveOwners=true knownIntentIsCurrent=false modelAuthorityIsCurrent=false "
         "retirementIsAvailable=true"},
        {"an explicit authority that differs only in its known-intent revision",
         [](ModelCommitRequest& request, CommitProbe&, ArbitrationHarness& harness) {
             harness.changeState([](State& state) { state.explicitIntentAuthority = kExplicitAuthority; });
             request.explicitIntentAuthority = kExplicitAuthority;
             // The stored authority keeps revision 2 and the request's copy gets 1.
             // knownIntentIsCurrent stays true all the same, since it depends on the request's
             // separate expectedKnownIntentRevision, which is still 2.
             request.explicitIntentAuthority->knownIntentRevision = 1;
         },
         "affectedProfileCount=1 explicitIntentIsCurrent=false hasNoActiveOwners=true knownIntentIsCurrent=true modelAuthorityIsCurrent=true "
         "retirementIsAvailable=true"},
        {"an explicit authority equal to the stored one but behind the state's known intent",
         [](ModelCommitRequest& request, CommitProbe&, ArbitrationHarness& harness) {
             // Stored and requested authority are equal here, both at revision 1, yet the state's
             // known intent is at 2. Equality alone is therefore not enough: the authority must
             // also be level with the state.
             auto stale = kExplicitAuthority;
             stale.knownIntentRevision = 1;
             harness.changeState([&](State& state) { state.explicitIntentAuthority = stale; });
             request.explicitIntentAuthority = stale;
         },
         "affectedProfileCount=1 explicitIntentIsCurrent=false hasNoActiveOwners=true knownIntentIsCurrent=true modelAuthorityIsCurrent=true "
         "retirementIsAvailable=true"},
        {"shutting down, all else current",
         [](ModelCommitRequest&, CommitProbe&, ArbitrationHarness& harness) { harness.changeState([](State& state) { state.isShuttingDown = true; }); },
         "affectedProfileCount=1 explicitIntentIsCurrent=true hasNoActiveOwners=true knownIntentIsCurrent=true modelAuthorityIsCurrent=true "
         "retirementIsAvailable=true"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own runtime and harness instead of the fixture's, because a focus
        // owner, closure work or shutdown arranged by one case would otherwise refuse the next one
        // too.
        DeterministicRuntime caseRuntime(deterministicTestOptions());
        ArbitrationHarness caseHarness(caseRuntime);
        caseHarness.changeState([](State& state) { state.knownIntentRevision = 2; });
        ModelCommitRequest request = baseRequest();
        CommitProbe probe;
        testCase.arrange(request, probe, caseHarness);
        // Taken after arrange, so a difference later on can only come from the refused commit.
        const State before = caseHarness.state();

        EXPECT_FALSE(caseHarness.arbitration.commitMutationIfAuthorized(request, probe.operation()).has_value());
        EXPECT_EQ(probe.lockedCalls, 1) << "every check is made";
        EXPECT_EQ(probe.operationCalls, 0);
        EXPECT_EQ(probe.rollbackCalls, 0) << "nothing ran, so nothing is rolled back";
        // Compares the whole list, so a second rejected event would fail as well as a wrong flag.
        EXPECT_EQ(caseHarness.traces("automatic.commit-arbitration.rejected"), std::vector<std::string>{prefix + testCase.expectedTrace});
        EXPECT_EQ(caseHarness.state().focusEpoch, before.focusEpoch);
        EXPECT_EQ(caseHarness.state().focusBaseline, before.focusBaseline);
    }
}

TEST_F(ArbitrationTest, AFailedPreflightTakesNoLockAndLeavesNoTrace) {
    CommitProbe probe;
    probe.preflight = false;
    // An owner on the affected Desktop would refuse the commit and be traced if the predicates
    // were asked. With the empty predicateCalls and the empty log, this shows that a failed
    // preflight ends the attempt before that point.
    harness.coordinator.setFocusOwner("space-1", true);
    EXPECT_FALSE(harness.arbitration.commitMutationIfAuthorized(baseRequest(), probe.operation()).has_value());
    EXPECT_EQ(probe.lockedCalls + probe.operationCalls + probe.rollbackCalls, 0);
    EXPECT_TRUE(harness.coordinator.predicateCalls().empty());
    EXPECT_TRUE(harness.systemLog.traceLines().empty());
}

TEST_F(ArbitrationTest, PublicationNeedsTheNextRevisionAndAValidBaseline) {
    struct Case {
        std::string name;
        Result result;
        bool accepted;
    };
    // With the source at 4, sequences 4 and 5 of the same incarnation are accepted, while 3, 6 and
    // another incarnation are not. A result has a baseline exactly when its focus is not cleared,
    // and the baseline must name the request's Desktop, carry the post-commit revision and avoid
    // withheld windows.
    const std::vector<Case> cases{
        {"one step of the same incarnation", focusedResult(5), true},
        {"an unchanged revision", {42, {kIncarnation, 4}, baselineAt(4), false}, true},
        {"a cleared focus without a baseline", {42, {kIncarnation, 5}, std::nullopt, true}, true},
        {"two steps", focusedResult(6), false},
        {"a step back", focusedResult(3), false},
        {"another incarnation", {42, {kOtherIncarnation, 5}, WindowClosureFocusBaselineSnapshot{"space-1", {kOtherIncarnation, 5}, kTrackingID, {}}, false},
         false},
        {"a cleared focus with a baseline", {42, {kIncarnation, 5}, baselineAt(5), true}, false},
        {"a focus without a baseline", {42, {kIncarnation, 5}, std::nullopt, false}, false},
        {"a baseline of another Desktop", {42, {kIncarnation, 5}, baselineAt(5, 10, "space-2"), false}, false},
        {"a baseline at another revision", {42, {kIncarnation, 5}, baselineAt(4), false}, false},
        {"a baseline on a withheld fallback window", {42, {kIncarnation, 5}, baselineAt(5, 66), false}, false},
    };
    // The cases share one harness although accepted ones leave a baseline in the state. Each is
    // still judged against sequence 4, because the source revision comes from a fresh base
    // request.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        harness.systemLog.clear();
        // Window 66 is withheld in every case, but only the last one names it. The others use
        // window 10 or no baseline.
        harness.coordinator.setClosureWork({{}, {}, {windowIdentity(66)}});
        CommitProbe probe;
        probe.result = [&] { return testCase.result; };
        const auto committed = harness.arbitration.commitMutationIfAuthorized(baseRequest(), probe.operation());
        EXPECT_EQ(committed.has_value(), testCase.accepted);
        // The mutation runs even when publication fails, since its result is what publication
        // judges. That is why a rejection here needs one rollback, while a refused authorization
        // needs none.
        EXPECT_EQ(probe.operationCalls, 1);
        EXPECT_EQ(probe.rollbackCalls, testCase.accepted ? 0 : 1);
        EXPECT_EQ(harness.traces("automatic.commit-publication.rejected").size(), testCase.accepted ? 0u : 1u);
    }
}

TEST_F(ArbitrationTest, ARejectedPublicationTracesBothRevisions) {
    CommitProbe probe;
    // The step from 4 to 6 is the only fault: the baseline also says 6, so baselineIsValid stays
    // true beside revisionIsValid=false.
    probe.result = [] { return focusedResult(6); };
    EXPECT_FALSE(harness.arbitration.commitMutationIfAuthorized(baseRequest(), probe.operation()).has_value());
    const std::string revision = kIncarnation.uuidString();
    EXPECT_EQ(harness.traces("automatic.commit-publication.rejected"),
              std::vector<std::string>{"event=automatic.commit-publication.rejected acceptedFocusIsClear=false baselineIsValid=true "
                                       "baselinePresent=true postCommitRevision=" +
                                       revision + ":6 revisionIsValid=false sourceRevision=" + revision + ":4"});
    EXPECT_EQ(harness.state().focusBaseline, std::nullopt);
}

TEST_F(ArbitrationTest, PublishingRecordsTheAcceptedFocusAndIssuesTheLease) {
    // The request has no ownership generation, so the 12 found in the lease must have been read
    // from the state. The 9 and the 2 match the request.
    harness.changeState([](State& state) { state.focusOwnershipGeneration = 12; });
    ModelCommitRequest request = baseRequest();
    request.affectedProfileIDs = {"space-1", "space-2"};
    CommitProbe probe;
    const auto committed = harness.arbitration.commitMutationIfAuthorized(request, probe.operation());
    ASSERT_TRUE(committed.has_value());
    EXPECT_EQ(committed->value, 42);
    // A reference into committed, which stays alive to the end of the test, so the id can still be
    // compared after the second commit.
    const WindowClosureAutomaticEffectLease& lease = committed->effectLease;
    EXPECT_EQ(lease.profileIDs, (std::set<std::string>{"space-1", "space-2"}));
    EXPECT_EQ(lease.ownershipGeneration, 12u);
    EXPECT_EQ(lease.operationGeneration, 9u);
    EXPECT_EQ(lease.knownIntentRevision, 2u);
    EXPECT_EQ(harness.state().focusBaseline, baselineAt(5));
    EXPECT_EQ(harness.state().focusEpoch, 1u);

    // The same accepted focus again leaves the epoch alone; the lease id is new.
    request.sourceProfileRevision = {kIncarnation, 5};
    // Source and result are both at 5, the accepted case of an unchanged revision. The value
    // differs from the first commit, which shows that the epoch follows the accepted focus and not
    // the value.
    probe.result = [] { return Result{7, {kIncarnation, 5}, baselineAt(5), false}; };
    const auto again = harness.arbitration.commitMutationIfAuthorized(request, probe.operation());
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->effectLease.id, lease.id);
    EXPECT_EQ(harness.state().focusEpoch, 1u);

    // Clearing the focus of this Desktop drops its baseline and records the clear.
    probe.result = [] { return Result{0, {kIncarnation, 6}, std::nullopt, true}; };
    ASSERT_TRUE(harness.arbitration.commitMutationIfAuthorized(request, probe.operation()).has_value());
    EXPECT_EQ(harness.state().focusBaseline, std::nullopt);
    // The epoch has counted two changes by now, the first focus and its clearing; the repeated
    // focus between them added none.
    EXPECT_EQ(harness.state().focusEpoch, 2u);
    const auto clear = harness.state().acceptedFocusClearBaselinesByProfileID;
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear.at("space-1"), (WindowClosureFocusCoordinator::AcceptedFocusClearBaseline{"space-1", {kIncarnation, 6}}));

    // A focus accepted again removes the clear record.
    request.sourceProfileRevision = {kIncarnation, 6};
    // The source was moved to 6, the revision of the clear, so that 7 is again a single step.
    probe.result = [] { return Result{0, {kIncarnation, 7}, baselineAt(7), false}; };
    ASSERT_TRUE(harness.arbitration.commitMutationIfAuthorized(request, probe.operation()).has_value());
    EXPECT_TRUE(harness.state().acceptedFocusClearBaselinesByProfileID.empty());
    EXPECT_EQ(harness.state().focusEpoch, 3u);
}

TEST_F(ArbitrationTest, ClearingAnotherDesktopKeepsThisBaseline) {
    // The stored baseline belongs to space-1, while the request below clears space-2. Clearing
    // drops a baseline only if it is of the same Desktop.
    harness.changeState([](State& state) { state.focusBaseline = baselineAt(4); });
    ModelCommitRequest request = baseRequest();
    request.profileID = "space-2";
    request.affectedProfileIDs = {"space-2"};
    CommitProbe probe;
    probe.result = [] { return Result{0, {kIncarnation, 5}, std::nullopt, true}; };
    ASSERT_TRUE(harness.arbitration.commitMutationIfAuthorized(request, probe.operation()).has_value());
    EXPECT_EQ(harness.state().focusBaseline, baselineAt(4));
    EXPECT_EQ(harness.state().focusEpoch, 0u) << "the accepted focus did not change";
    // The clear is still recorded under its own Desktop, even though neither the baseline nor the
    // epoch moved.
    EXPECT_TRUE(harness.state().acceptedFocusClearBaselinesByProfileID.contains("space-2"));
}

TEST_F(ArbitrationTest, AnErrorOfTheCommitRollsBackOnceAndPropagates) {
    CommitProbe probe;
    // Throwing differs from returning an unpublishable result: the rollback runs once in both, but
    // the error reaches the caller and no rejected event is traced.
    probe.result = []() -> Result { throw std::runtime_error("invariant violated"); };
    EXPECT_THROW(harness.arbitration.commitMutationIfAuthorized(baseRequest(), probe.operation()), std::runtime_error);
    EXPECT_EQ(probe.rollbackCalls, 1);
    EXPECT_EQ(harness.state().focusEpoch, 0u);
    EXPECT_TRUE(harness.systemLog.traceLines().empty());
    // The lock was released on the way out.
    EXPECT_TRUE(harness.arbitration.commitMutationIfAuthorized(baseRequest(), CommitProbe{}.operation()).has_value());
}

}  // namespace
}  // namespace corvane
