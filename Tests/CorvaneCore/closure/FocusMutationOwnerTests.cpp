/*
 * Checks when the coordinator hands out a focus mutation token and what that token is still worth
 * at commit. Each test builds its own world, puts plans, transactions, reconciliations or
 * displacements into its state where it needs them, and then asks for a token as a given owner.
 * Commits go through callbacks that count themselves, so a test can tell an attempt refused
 * outright from one that got as far as validating. The tests advance the runtime by hand to land
 * exactly on a deadline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"
#include "CommitBoxes.hpp"

namespace corvane::testing {
namespace {

// Revision 1 and generation 4 are also what the tests put into the leases and reconciliation
// tokens they plant, so the two sides agree unless a test changes one. Native identity and
// tracking id are built from the same number, and a test that needs one missing resets it
// afterwards.
FocusMutationRequest request(FocusMutationOwnerKind owner, std::int64_t windowID = 5, std::string nativeSpaceID = kDesktopA) {
    return {.ownerKind = std::move(owner),
            .profileID = kDesktopA,
            .profileRevision = revision(1),
            .nativeSpaceID = std::move(nativeSpaceID),
            .knownIntentRevision = 0,
            .operationGeneration = 4,
            .observedNativeIdentity = window(windowID),
            .observedTrackingID = tracking(windowID)};
}

TEST(ClosureFocusOwners, anAutomaticObservationWaitsForAnArmedPlansDeadlineAndNotBeyond) {
    ClosureCoordinatorWorld world;
    const double deadline = world.now() + 1.0;
    // The plan gets only an id, a profile and a deadline. Being filed by id with its deadline
    // still ahead is enough to hold the Desktop.
    world.change([&](CoordinatorState& state) {
        WindowClosurePreflightFocusPlan plan;
        plan.token = {.id = tracking(70), .profileID = kDesktopA, .deadlineUptime = deadline};
        state.preflightPlansByID[plan.token.id] = plan;
    });
    const auto automatic = request(FocusMutationOwnerKind::automaticObservation(4, 0));
    EXPECT_FALSE(world.coordinator.issueFocusMutationToken(automatic, std::nullopt));
    EXPECT_TRUE(world.coordinator.hasActiveFocusOwner(kDesktopA));
    world.runtime.advance(1.0);
    // Equality must be exact here: a clock slightly past the deadline would let the next check
    // pass without testing the boundary.
    ASSERT_EQ(world.now(), deadline);
    EXPECT_TRUE(world.coordinator.issueFocusMutationToken(automatic, std::nullopt)) << "the deadline itself counts as passed";
}

TEST(ClosureFocusOwners, aClosureTransactionMayCommitAtItsLeasesDeadlineButNotAfter) {
    ClosureCoordinatorWorld world;
    const double deadline = world.now() + 0.5;
    // The lease repeats the Desktop and generation of the request below, and the owner kind finds
    // the record through transaction id 71.
    world.change([&](CoordinatorState& state) {
        WindowClosureTransactionRecord record;
        record.lease = {.transactionID = tracking(71), .profileID = kDesktopA, .workAreaID = 1, .operationGeneration = 4, .deadlineUptime = deadline};
        state.transactionsByID[tracking(71)] = record;
    });
    const auto owner = request(FocusMutationOwnerKind::closureTransaction(tracking(71)));
    EXPECT_FALSE(world.coordinator.issueFocusMutationToken(request(FocusMutationOwnerKind::ordinaryObservation()), std::nullopt))
        << "the transaction owns the Desktop";
    // A lease authorizes up to and including its deadline, the same instant at which an armed plan
    // stops blocking. At 0.5 seconds the owner still gets a token, at 0.501 it gets none. The
    // clock stands still between issue and commit, so both happen at the deadline.
    world.runtime.advance(0.5);
    const auto atDeadline = world.coordinator.issueFocusMutationToken(owner, std::nullopt);
    ASSERT_TRUE(atDeadline);
    CommitCounts counts;
    EXPECT_TRUE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(*atDeadline, std::nullopt,
                                                                             focusCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5))));
    EXPECT_EQ(world.snapshot().transactionsByID.at(tracking(71)).currentProfileRevision, revision(2)) << "the transaction follows its own commit";
    world.runtime.advance(0.001);
    EXPECT_FALSE(world.coordinator.issueFocusMutationToken(owner, std::nullopt));
}

TEST(ClosureFocusOwners, anExplicitOperationCommitsWhileClosureWorkOwnsTheDesktopUntilAnotherIntentArrives) {
    ClosureCoordinatorWorld world;
    const ExplicitWorkspaceOperationAuthority operation{{3}, 11};
    // The authority below is looked up by operation, so the intent has to be made known first.
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{operation, 0});
    const auto intent = world.coordinator.explicitIntentAuthority(operation);
    ASSERT_TRUE(intent);
    const ExplicitWorkspaceOperationCapability capability{operation, *intent};
    // The reservation's displacement is what makes the Desktop owned. Without it, the token issued
    // below would show nothing about getting past closure work.
    world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 30, 31, FocusDisplacementOwner::reservation(tracking(60)), std::nullopt, 1));
    ASSERT_TRUE(world.coordinator.hasActiveFocusOwner(kDesktopA));
    EXPECT_TRUE(world.coordinator.issueExplicitFocusMutationToken(capability, kDesktopA, revision(1), kDesktopA, 4, window(5)));
    EXPECT_FALSE(world.coordinator.issueExplicitFocusMutationToken(capability, kDesktopA, revision(1), kDesktopB, 4, window(5)))
        << "the Desktop and its Space must be one";

    // The arguments of the next call are those accepted above. Only the known intent has changed,
    // so the refusal comes from the capability having gone stale.
    world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{{{4}, 12}, 1});
    EXPECT_FALSE(world.coordinator.issueExplicitFocusMutationToken(capability, kDesktopA, revision(1), kDesktopA, 4, window(5)));
}

TEST(ClosureFocusOwners, aTokenIsSpentByItsFirstCommitAttemptEvenWhenThatIsRefused) {
    ClosureCoordinatorWorld world;
    const auto token = world.coordinator.issueFocusMutationToken(request(FocusMutationOwnerKind::ordinaryObservation()), std::nullopt);
    ASSERT_TRUE(token);
    CommitCounts counts;
    auto refused = focusCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5));
    // This validation counts itself and says no. The count goes to 1 on the first attempt and
    // stays there on the second, although the second brings its own commit.
    refused.validation = [&counts] {
        ++counts.lockedValidations;
        return false;
    };
    EXPECT_FALSE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(*token, std::nullopt, refused));
    EXPECT_FALSE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(*token, std::nullopt,
                                                                              focusCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5))));
    EXPECT_EQ(counts.lockedValidations, 1) << "the second attempt runs nothing";
    EXPECT_EQ(counts.operations, 0);

    // The request is one that earned a token above and only the id was never handed out, so a
    // token cannot vouch for itself by its contents.
    const OwnedFocusMutationToken forged{tracking(99), request(FocusMutationOwnerKind::ordinaryObservation())};
    EXPECT_FALSE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(forged, std::nullopt,
                                                                              focusCommit(counts, revision(2), focusBaseline(kDesktopA, revision(2), 5))));
    EXPECT_EQ(counts.lockedValidations, 1) << "a token never issued here is refused before anything runs";
}

TEST(ClosureFocusOwners, unpresentedTokensDoNotPileUp) {
    ClosureCoordinatorWorld world;
    CommitCounts counts;
    std::optional<OwnedFocusMutationToken> oldest;
    for (int pair = 0; pair < 100'000; ++pair) {
        const auto issued = world.coordinator.issueFocusMutationToken(request(FocusMutationOwnerKind::ordinaryObservation()), std::nullopt);
        ASSERT_TRUE(issued);
        // Round 0 is even, so this token stays unpresented while 99,999 later ones are issued,
        // which makes it the first to go once the limit is reached.
        if (!oldest) oldest = issued;
        // Every other token is never presented.
        if (pair % 2 == 0) continue;
        // The commit carries revision 1 again, the revision named by the request of each round, so
        // the rounds do not age one another.
        ASSERT_TRUE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(
            *issued, std::nullopt, focusCommit(counts, revision(1), focusBaseline(kDesktopA, revision(1), 5))));
    }
    EXPECT_LE(world.snapshot().ownedFocusMutationRequestsByID.size(), Coordinator::kMaximumFiledFocusMutationRequests);
    const int operations = counts.operations;
    EXPECT_FALSE(world.coordinator.commitClosureSensitiveMutationIfAuthorized(
        *oldest, std::nullopt, focusCommit(counts, revision(1), focusBaseline(kDesktopA, revision(1), 5))));
    EXPECT_EQ(counts.operations, operations) << "the dropped oldest token counts as spent";
}

TEST(ClosureFocusOwners, aTerminalReconciliationClearsFocusOnlyWithoutAnObservedTrackingID) {
    ClosureCoordinatorWorld world;
    const WindowClosureTerminalReconciliationToken token{.id = tracking(80), .profileID = kDesktopA, .sourceProfileRevision = revision(1),
                                                         .operationGeneration = 4};
    world.change([&](CoordinatorState& state) {
        state.terminalReconciliationsByID[token.id] = {.token = token, .displacementTrackingID = tracking(30)};
    });
    // The displacement is owned by the reconciliation's id and uses tracking id 30, the one its
    // entry names, so the two records point at each other.
    world.seedDisplacement(ClosureCoordinatorWorld::displacement(kDesktopA, 30, 31, FocusDisplacementOwner::terminalReconciliation(token.id), std::nullopt));
    auto clearing = request(FocusMutationOwnerKind::terminalReconciliation(token));
    // Dropping the native identity alone is not enough, because the request still claims that
    // window 5 was tracked. Only with both gone does it describe a Desktop without an observed
    // focus.
    clearing.observedNativeIdentity.reset();
    EXPECT_FALSE(world.coordinator.issueFocusMutationToken(clearing, std::nullopt));
    clearing.observedTrackingID.reset();
    EXPECT_TRUE(world.coordinator.issueFocusMutationToken(clearing, std::nullopt));
}

}  // namespace
}  // namespace corvane::testing
