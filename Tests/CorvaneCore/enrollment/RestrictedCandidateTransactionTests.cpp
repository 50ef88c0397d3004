#include <gtest/gtest.h>

#include "RestrictedCandidateWorld.hpp"

namespace corvane::testing {
namespace {

using Result = RestrictedCandidateExecutionResult;
using Rejection = RestrictedCandidateRejection;

TEST(RestrictedCandidateTransaction, ANewWindowIsCommittedWrittenAndItsEntriesReleased) {
    RestrictedCandidateWorld world;
    const auto window = world.openOnDesktop("Inbox");

    const auto result = world.settledAttempt();

    const auto* committed = result.as<Result::Committed>();
    ASSERT_TRUE(committed) << result.value.index();
    const auto number = world.windowNumbers.at("Inbox");
    EXPECT_EQ(committed->message, "Committed event-driven enrollment for window " + std::to_string(number) + " on Desktop " +
                                      std::to_string(world.profile->id()) + ".");
    EXPECT_EQ(world.frameOf("Inbox"), world.target(committed->candidate.destinationWorkAreaID));
    EXPECT_EQ(world.assignedWorkArea(*window), committed->candidate.destinationWorkAreaID);
    EXPECT_FALSE(world.holdsRestrictedEntries());
}

}  // namespace
}  // namespace corvane::testing
