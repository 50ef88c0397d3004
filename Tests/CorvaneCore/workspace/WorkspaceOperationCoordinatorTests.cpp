/*
 * Checks how explicit operations and automatic work are kept from overlapping, using a generation
 * counter and the set of active explicit operations. Beginning an explicit operation issues a new
 * token and raises the generation; ending it retires the token but leaves the generation alone. An
 * automatic lease or an explicit authority records the generation it was made at and is later
 * tested with isCurrent. Shutdown raises the generation once more and refuses new work, though
 * active operations must still be ended, each exactly once.
 */
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Token = WorkspaceOperationCoordinator::ExplicitOperationToken;

// Runs `count` explicit operations from begin to end.
void runExplicitOperations(WorkspaceOperationCoordinator& coordinator, int count) {
    // The begin result is dereferenced unchecked, so this must not run after shutdown, when begin
    // returns nothing. Each pass adds one to the generation and leaves no operation active.
    for (int index = 0; index < count; ++index) coordinator.endExplicitOperation(*coordinator.beginExplicitOperation());
}

TEST(WorkspaceOperationCoordinator, TheFirstExplicitOperationGetsTokenOneAndGenerationOne) {
    WorkspaceOperationCoordinator coordinator;
    EXPECT_EQ(coordinator.currentGeneration(), 0u);
    const auto token = coordinator.beginExplicitOperation();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->rawValue, 1u);
    EXPECT_EQ(coordinator.currentGeneration(), 1u);
    EXPECT_EQ(coordinator.explicitAuthority(*token), (ExplicitWorkspaceOperationAuthority{Token{1}, 1}));

    // A second one, begun while the first is active, moves both counters on;
    // the first one's authority now reads the newer generation.
    const auto second = coordinator.beginExplicitOperation();
    EXPECT_EQ(second->rawValue, 2u);
    EXPECT_EQ(coordinator.explicitAuthority(*token), (ExplicitWorkspaceOperationAuthority{Token{1}, 2}));

    // The first operation ends while the second is still active: operations need not end in the
    // reverse order of their beginning.
    coordinator.endExplicitOperation(*token);
    EXPECT_EQ(coordinator.explicitAuthority(*token), std::nullopt);
    // Token 7 was never issued, and it gets the same empty answer as an ended one.
    EXPECT_EQ(coordinator.explicitAuthority(Token{7}), std::nullopt);
    coordinator.endExplicitOperation(*second);
}

TEST(WorkspaceOperationCoordinator, AnExplicitOperationOvertakesAutomaticLeases) {
    WorkspaceOperationCoordinator coordinator;
    runExplicitOperations(coordinator, 5);
    const auto lease = coordinator.automaticOperationLease();
    ASSERT_TRUE(lease.has_value());
    EXPECT_EQ(lease->generation, 5u);
    EXPECT_TRUE(coordinator.isCurrent(*lease));

    const auto token = *coordinator.beginExplicitOperation();
    EXPECT_FALSE(coordinator.isCurrent(*lease)) << "stale while an explicit operation is active";
    EXPECT_EQ(coordinator.automaticOperationLease(), std::nullopt) << "no lease while an explicit operation is active";
    // Built by hand with generation 6, which matches the current one, so only the active operation
    // can make it stale.
    EXPECT_FALSE(coordinator.isCurrent(AutomaticWorkspaceOperationLease{6})) << "even one of the current generation";

    coordinator.endExplicitOperation(token);
    EXPECT_FALSE(coordinator.isCurrent(*lease)) << "the generation moved to 6 although no operation is active";
    const auto fresh = coordinator.automaticOperationLease();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->generation, 6u);
    EXPECT_TRUE(coordinator.isCurrent(*fresh));
}

TEST(WorkspaceOperationCoordinator, AnExplicitAuthorityIsCurrentOnlyWhileItsOperationLeadsAndRuns) {
    WorkspaceOperationCoordinator coordinator;
    const auto first = *coordinator.beginExplicitOperation();
    const auto authority = *coordinator.explicitAuthority(first);
    EXPECT_TRUE(coordinator.isCurrent(authority));
    const auto second = *coordinator.beginExplicitOperation();
    EXPECT_FALSE(coordinator.isCurrent(authority)) << "a later operation moved the generation";
    const auto secondAuthority = *coordinator.explicitAuthority(second);
    // No later operation has begun, so the generation still matches; ending alone is what
    // invalidates this authority.
    coordinator.endExplicitOperation(second);
    EXPECT_FALSE(coordinator.isCurrent(secondAuthority)) << "an ended operation has no authority";
    coordinator.endExplicitOperation(first);
    const auto third = *coordinator.beginExplicitOperation();
    const auto thirdAuthority = *coordinator.explicitAuthority(third);
    // The third operation is still active here, yet shutdown takes away its authority. It can
    // still be ended afterwards.
    coordinator.beginShutdown();
    EXPECT_FALSE(coordinator.isCurrent(thirdAuthority));
    coordinator.endExplicitOperation(third);
}

TEST(WorkspaceOperationCoordinator, ShutdownRefusesEverythingNewButLetsActiveOperationsEnd) {
    WorkspaceOperationCoordinator coordinator;
    // Taken at generation 0, before the explicit operation.
    const auto lease = *coordinator.automaticOperationLease();
    const auto token = *coordinator.beginExplicitOperation();
    coordinator.beginShutdown();
    // One step came from the explicit operation and one from shutdown: 0, 1, 2. The refused begin
    // below does not add a third, as the last check confirms.
    EXPECT_EQ(coordinator.currentGeneration(), 2u);
    EXPECT_EQ(coordinator.beginExplicitOperation(), std::nullopt);
    coordinator.endExplicitOperation(token);
    EXPECT_EQ(coordinator.automaticOperationLease(), std::nullopt);
    EXPECT_FALSE(coordinator.isCurrent(lease));
    EXPECT_FALSE(coordinator.isCurrent(AutomaticWorkspaceOperationLease{2})) << "not even the generation after shutdown";
    EXPECT_EQ(coordinator.currentGeneration(), 2u);
}

TEST(WorkspaceOperationCoordinatorDeathTest, EndingAnOperationTwiceStopsTheProcess) {
    WorkspaceOperationCoordinator coordinator;
    const auto token = *coordinator.beginExplicitOperation();
    coordinator.endExplicitOperation(token);
    // The death test runs the second end in a child process and matches the text against its error
    // output, so this process carries on.
    EXPECT_DEATH(coordinator.endExplicitOperation(token), "ending an explicit operation that is not active");
}

}  // namespace
}  // namespace corvane
