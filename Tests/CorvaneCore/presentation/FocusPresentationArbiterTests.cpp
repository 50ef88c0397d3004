/*
 * Checks the arbiter that decides whether a highlight, or its removal, may still reach the
 * overlay. A receipt is registered first and then applied with an operation, which runs at most
 * once; the outcome is remembered and can be asked for afterwards. Registering a higher epoch
 * defeats the receipts of lower ones, while within one epoch a clear or a revocation succeeds only
 * against the highlight now shown. Receipts can also be settled without being applied, by a hide,
 * a missing target or a shutdown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"

namespace corvane {
namespace {

using Outcome = FocusPresentationOutcome;

// The two windows differ in every number, so no comparison can succeed on a part they share.
const NativeWindowIdentity kWindowA{{501, Date::fromSecondsSinceReferenceDate(10)}, 11};
const NativeWindowIdentity kWindowB{{502, Date::fromSecondsSinceReferenceDate(20)}, 22};

struct ArbiterTest : ::testing::Test {
    // Every call draws a new id, so two receipts with equal arguments are still different receipts
    // to the arbiter.
    FocusPresentationReceipt accepted(std::uint64_t epoch, NativeWindowIdentity identity = kWindowA, std::string profile = "space-1") {
        return {ids.makeUuid(), epoch, std::move(profile), {}, 0, 0, FocusPresentationReceipt::PublishAccepted{identity}};
    }
    // The profile appears twice, as the receipt's own and as the owner whose highlight is to go.
    // Without an identity the clear fits any window of that profile.
    FocusPresentationReceipt clear(std::uint64_t epoch, std::string profile, std::optional<NativeWindowIdentity> identity) {
        return {ids.makeUuid(), epoch, profile, {}, 0, 0, FocusPresentationReceipt::ClearIfPresentedOwnerMatches{profile, identity}};
    }
    // Applies and says whether the overlay's operation ran.
    std::pair<Outcome, bool> apply(const FocusPresentationReceipt& receipt) {
        // Reset for each call, so a repeated receipt can report applied again while showing that
        // its operation did not run.
        bool ran = false;
        const auto outcome = arbiter.apply(receipt, [&] { ran = true; });
        return {outcome, ran};
    }

    // A fixed seed gives the same ids in every run.
    SeededUuidGenerator ids{3};
    FocusPresentationArbiter arbiter;
};

TEST_F(ArbiterTest, AReceiptLosesToAHigherEpochRegisteredBeforeItApplies) {
    const auto five = accepted(5);
    const auto six = accepted(6, kWindowB);
    ASSERT_TRUE(arbiter.registerReceipt(five));
    // Registering the higher epoch is enough: epoch 5 loses although 6 has not been applied yet.
    ASSERT_TRUE(arbiter.registerReceipt(six));
    EXPECT_EQ(apply(five), std::pair(Outcome::supersededByNewerEpoch, false));
    EXPECT_EQ(apply(six), std::pair(Outcome::applied, true));
    EXPECT_EQ(arbiter.confirmedOutcome(five), Outcome::supersededByNewerEpoch);
}

TEST_F(ArbiterTest, ReceiptsOfOneEpochApplyInTheOrderTheyArrive) {
    const auto first = accepted(4);
    const auto second = accepted(4, kWindowB);
    arbiter.registerReceipt(first);
    arbiter.registerReceipt(second);
    // Registration order does not count within an epoch. The second receipt goes first here, then
    // the first replaces it, which leaves window A shown.
    EXPECT_EQ(apply(second), std::pair(Outcome::applied, true));
    EXPECT_EQ(apply(first), std::pair(Outcome::applied, true));
    // The highlight is the first's now: a clear naming the second's window misses.
    const auto missing = clear(4, "space-1", kWindowB);
    arbiter.registerReceipt(missing);
    EXPECT_EQ(apply(missing), std::pair(Outcome::alreadyAbsentOrDifferentOwner, false));
}

TEST_F(ArbiterTest, AReceiptAppliesOnceAndIsRegisteredOnce) {
    const auto receipt = accepted(1);
    EXPECT_TRUE(arbiter.registerReceipt(receipt));
    EXPECT_FALSE(arbiter.registerReceipt(receipt));
    EXPECT_EQ(apply(receipt), std::pair(Outcome::applied, true));
    EXPECT_EQ(apply(receipt), std::pair(Outcome::applied, false)) << "the first outcome, the operation not run again";
    // This is a new receipt with its own id, so it is refused even though its epoch equals that of
    // the one just applied.
    EXPECT_EQ(apply(accepted(1)), std::pair(Outcome::supersededByNewerEpoch, false)) << "never registered";
}

TEST_F(ArbiterTest, AClearRemovesOnlyTheHighlightItNames) {
    struct Case {
        std::string name;
        std::string profile;
        std::optional<NativeWindowIdentity> identity;
        Outcome outcome;
    };
    const std::vector<Case> cases{
        {"that Desktop, any window", "space-1", std::nullopt, Outcome::applied},
        {"that Desktop and window", "space-1", kWindowA, Outcome::applied},
        {"that Desktop, another window", "space-1", kWindowB, Outcome::alreadyAbsentOrDifferentOwner},
        {"another Desktop", "space-2", std::nullopt, Outcome::alreadyAbsentOrDifferentOwner},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A separate arbiter per case, so no highlight carries over. The apply helper works on the
        // fixture's arbiter and is therefore not used in this loop.
        FocusPresentationArbiter caseArbiter;
        const auto shown = accepted(1);
        // Same epoch as the highlight, so the outcome depends on profile and window alone.
        const auto removal = clear(1, testCase.profile, testCase.identity);
        caseArbiter.registerReceipt(shown);
        caseArbiter.registerReceipt(removal);
        caseArbiter.apply(shown, [] {});
        bool ran = false;
        EXPECT_EQ(caseArbiter.apply(removal, [&] { ran = true; }), testCase.outcome);
        EXPECT_EQ(ran, testCase.outcome == Outcome::applied);
    }
    // The fixture's arbiter has not been used so far, so nothing is shown that the clear could
    // match.
    const auto nothingShown = clear(1, "space-1", std::nullopt);
    arbiter.registerReceipt(nothingShown);
    EXPECT_EQ(apply(nothingShown), std::pair(Outcome::alreadyAbsentOrDifferentOwner, false));
}

TEST_F(ArbiterTest, AHideEndsTheHighlightWhoeverShowedIt) {
    const auto shown = accepted(1);
    const auto hidden = accepted(1, kWindowB);
    arbiter.registerReceipt(shown);
    arbiter.registerReceipt(hidden);
    apply(shown);
    // The receipt being settled is not the one that put up the highlight, yet the hide takes the
    // highlight away as well.
    arbiter.resolveWithoutApplication(hidden, Outcome::abandonedByPresentationHide);
    EXPECT_EQ(arbiter.confirmedOutcome(hidden), Outcome::abandonedByPresentationHide);
    EXPECT_EQ(apply(hidden), std::pair(Outcome::abandonedByPresentationHide, false));
    EXPECT_FALSE(arbiter.revokePresentedOwner(shown)) << "nothing is shown any more";
}

TEST_F(ArbiterTest, ResolvingLeavesAppliedOutcomesAndSettledReceiptsAlone) {
    const auto receipt = accepted(1);
    arbiter.registerReceipt(receipt);
    // An applied outcome cannot be claimed without an application: the call is ignored and the
    // receipt stays open, so the later apply still works.
    arbiter.resolveWithoutApplication(receipt, Outcome::applied);
    EXPECT_EQ(arbiter.confirmedOutcome(receipt), std::nullopt);
    apply(receipt);
    // The receipt is settled by now, and its first outcome stays.
    arbiter.resolveWithoutApplication(receipt, Outcome::abandonedWithoutPresentationTarget);
    EXPECT_EQ(arbiter.confirmedOutcome(receipt), Outcome::applied);
}

TEST_F(ArbiterTest, RevokingNeedsTheReceiptThatEstablishedTheHighlight) {
    const auto shown = accepted(2);
    arbiter.registerReceipt(shown);
    apply(shown);
    auto sameIDOtherEpoch = shown;
    // The id is unchanged and only the epoch goes from 2 to 3, so a matching id is not enough to
    // revoke.
    sameIDOtherEpoch.focusEpoch = 3;
    EXPECT_FALSE(arbiter.revokePresentedOwner(sameIDOtherEpoch));
    EXPECT_TRUE(arbiter.revokePresentedOwner(shown));
    EXPECT_FALSE(arbiter.revokePresentedOwner(shown));
}

TEST_F(ArbiterTest, AfterShutdownNothingRegistersOrApplies) {
    const auto waiting = accepted(1);
    arbiter.registerReceipt(waiting);
    // Settles the receipts still waiting and closes registration, even for the higher epoch tried
    // below.
    arbiter.abandonDuringShutdown();
    EXPECT_EQ(arbiter.confirmedOutcome(waiting), Outcome::abandonedDuringShutdown);
    EXPECT_FALSE(arbiter.registerReceipt(accepted(2)));
    EXPECT_EQ(apply(waiting), std::pair(Outcome::abandonedDuringShutdown, false));
}

TEST_F(ArbiterTest, MemoryStaysFlatAndForgottenReceiptsStillLose) {
    const auto early = accepted(1);
    arbiter.registerReceipt(early);
    apply(early);
    // The count at 10,000 is compared with the one at 100,000; if they are equal, storage did not
    // grow over the 90,000 receipts in between.
    std::size_t retainedAt10000 = 0;
    for (std::uint64_t epoch = 2; epoch <= 100'000; ++epoch) {
        const auto receipt = accepted(epoch);
        // ASSERT ends the test at the first failure instead of repeating it for every remaining
        // epoch.
        ASSERT_TRUE(arbiter.registerReceipt(receipt));
        ASSERT_EQ(apply(receipt).first, Outcome::applied);
        if (epoch == 10'000) retainedAt10000 = arbiter.retainedReceiptCount();
    }
    EXPECT_EQ(arbiter.retainedReceiptCount(), retainedAt10000);
    // Equality alone would allow a large constant amount, so the count is also held to a bound
    // derived from the retention limit.
    EXPECT_LE(arbiter.retainedReceiptCount(), 4 * (FocusPresentationArbiter::kRetainedConsumedReceipts + 1));
    // Published again after it was forgotten: refused, and nothing applies.
    EXPECT_FALSE(arbiter.registerReceipt(early));
    EXPECT_EQ(apply(early), std::pair(Outcome::supersededByNewerEpoch, false));
}

}  // namespace
}  // namespace corvane
