/*
 * Drives a SpaceTransferDiscoveryCoordinator through virtual time and checks when attempts start,
 * how each kind of completion moves the session on, and what ends it. A DiscoveryWorld ties the
 * runtime, one serial queue, a recording retry scheduler and the coordinator together; its attempt
 * callback logs each attempt and can answer it on the spot. A test calls start before arm, lets
 * time pass with runFor, and compares attempt times with the moment of arming. Without an answer
 * an attempt stays in flight until the test completes it by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/autotile/SpaceTransferDiscoveryCoordinator.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/autotile/RecordingCandidateRetryScheduler.hpp"

namespace corvane {
namespace {

using Coordinator = SpaceTransferDiscoveryCoordinator;

// A coordinator on the auto-tile queue in virtual time. Each attempt is
// recorded with its uptime; `answer` (on the queue) may complete it at once,
// or leave it in flight for the test to complete.
struct DiscoveryWorld {
    // The attempt callback captures this, so a world has to stay where it was constructed; the
    // tests keep it as a local and neither copy nor move it.
    explicit DiscoveryWorld(std::uint64_t seed, Coordinator::Configuration configuration = {}) : runtime(deterministicTestOptions(seed)) {
        coordinator = Coordinator::make(std::make_shared<SystemAutomaticMonotonicClock>(runtime.clock()), retries.scheduler(), std::move(configuration),
                                        std::make_shared<RandomUuidGenerator>(), [this](const Coordinator::Attempt& attempt) {
                                            // Logging comes before answering, so the attempt is on
                                            // record even when its completion ends the session.
                                            attempts.push_back(attempt);
                                            attemptTimes.push_back(runtime.uptime());
                                            // An unset answer and one that returns nullopt have
                                            // the same effect: the attempt stays in flight.
                                            if (answer) {
                                                if (auto disposition = answer(attempt)) coordinator->complete(attempt, *disposition);
                                            }
                                        });
    }

    // Declaration order matters from here on: the queue is made from the runtime and the retry
    // scheduler from the queue. The coordinator comes last, so the world lets go of it before the
    // vectors and the answer that its callback uses are destroyed.
    DeterministicRuntime runtime;
    std::shared_ptr<DispatchQueue> queue = runtime.makeSerialQueue("corvane.autotile");
    testing::RecordingCandidateRetryScheduler retries{queue};
    std::function<std::optional<Coordinator::AttemptDisposition>(const Coordinator::Attempt&)> answer;
    std::vector<Coordinator::Attempt> attempts;
    std::vector<double> attemptTimes;
    std::shared_ptr<Coordinator> coordinator;

    // Exactly `seconds` of virtual time pass, with everything due by then run.
    void runFor(double seconds) { runtime.advance(seconds); }
    // Turns absolute uptimes into offsets: an attempt at uptime 12.5 with origin 12 gives 0.5.
    std::vector<double> relativeTimes(double origin) const {
        std::vector<double> times;
        for (double time : attemptTimes) times.push_back(time - origin);
        return times;
    }
};

void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected) {
    // ASSERT_EQ leaves just this helper on a mismatch. That keeps the loop below from indexing
    // past the shorter vector, but the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) EXPECT_NEAR(actual[index], expected[index], 1e-9) << "attempt " << index + 1;
}

TEST(SpaceTransferDiscoveryCoordinator, aStoppedCoordinatorArmsNothingAndAStartedOneRunsFiveAttemptsAtTheRetryDelays) {
    forEachSeed(8, [](std::uint64_t seed) {
        DiscoveryWorld world(seed);
        // Completing inside the callback takes no virtual time, so each retry delay counts from
        // the start of the attempt before it.
        world.answer = [](const Coordinator::Attempt&) { return Coordinator::AttemptDisposition{Coordinator::Captured{1}}; };
        // Before start, arm returns no session and asks the scheduler for no timer, which the
        // empty delay list confirms after 5 s.
        EXPECT_FALSE(world.coordinator->arm(1, 1));
        world.runFor(5);
        EXPECT_TRUE(world.retries.delays().empty());

        world.coordinator->start();
        // No virtual time passes between this reading and arm, so the session's times can be
        // compared with it directly.
        const double armedAt = world.runtime.uptime();
        const auto session = world.coordinator->arm(3, 7);
        ASSERT_TRUE(session);
        EXPECT_DOUBLE_EQ(session->armedAtUptime, armedAt);
        EXPECT_DOUBLE_EQ(session->deadlineUptime, armedAt + 3.0);
        EXPECT_EQ(session->spaceGeneration, 3u);
        EXPECT_EQ(session->operationGeneration, 7u);
        world.runFor(10);

        // The first attempt waits for the 0.5 s backstop. The retry delays 0.05, 0.15, 0.3 and 0.5
        // then add up: 0.5 + 0.05 = 0.55, then 0.70, 1.0 and 1.5. One first attempt plus four
        // delays makes five, well inside the 3 s lifetime.
        expectTimes(world.relativeTimes(armedAt), {0.5, 0.55, 0.70, 1.0, 1.5});
        ASSERT_EQ(world.attempts.size(), 5u);
        for (std::size_t index = 0; index < 5; ++index) EXPECT_EQ(world.attempts[index].attemptNumber, static_cast<std::int64_t>(index + 1));
        // No session after the fifth completed capture.
        EXPECT_FALSE(world.coordinator->currentSession());
    });
}

TEST(SpaceTransferDiscoveryCoordinator, retriesCountLikeCapturesAndAbandonedEndsTheSession) {
    forEachSeed(4, [](std::uint64_t seed) {
        DiscoveryWorld world(seed);
        world.coordinator->start();
        int calls = 0;
        world.answer = [&calls](const Coordinator::Attempt&) -> std::optional<Coordinator::AttemptDisposition> {
            ++calls;
            // Retry and Captured each use up one delay, so the attempts follow at 0.55 and 0.70.
            // Abandoned on the third call ends the session although the next slot, at 1.0, lies
            // before the deadline.
            if (calls == 1) return Coordinator::Retry{"managementPaused"};
            if (calls == 2) return Coordinator::Captured{0};
            return Coordinator::Abandoned{};
        };
        const double armedAt = world.runtime.uptime();
        world.coordinator->arm(1, 1);
        world.runFor(10);
        expectTimes(world.relativeTimes(armedAt), {0.5, 0.55, 0.70});
        EXPECT_FALSE(world.coordinator->currentSession());
    });
}

TEST(SpaceTransferDiscoveryCoordinator, idleFocusTransitionsStartTheNextAttemptAtOnce) {
    forEachSeed(8, [](std::uint64_t seed) {
        DiscoveryWorld world(seed);
        world.coordinator->start();
        const double armedAt = world.runtime.uptime();
        world.coordinator->arm(1, 1);
        world.runFor(0.1);
        // With no attempt in flight, the note starts one right away, 0.1 s after arming, instead
        // of waiting for the backstop.
        world.coordinator->noteFocusTransitionsBecameIdle();
        world.runFor(0.1);
        // Before the 0.5 s backstop; the backstop's own timer later does nothing.
        expectTimes(world.relativeTimes(armedAt), {0.1});
        ASSERT_EQ(world.attempts.size(), 1u);

        // Idle while in flight, then deferred: the next attempt goes at 0 s.
        world.coordinator->noteFocusTransitionsBecameIdle();
        // The clock moves from 0.2 to 0.4 with the first attempt still in flight. The idle note
        // must not start a second one beside it; it is held until the completion.
        world.runFor(0.2);
        world.coordinator->complete(world.attempts[0], Coordinator::Deferred{});
        // Advancing by 0 runs work that is already due without moving the clock, so the next
        // attempt is logged at 0.4.
        world.runFor(0);
        expectTimes(world.relativeTimes(armedAt), {0.1, 0.4});
        // A deferral does not use up an attempt number. Both attempts are number 1 and differ in
        // their scheduled uptime.
        EXPECT_EQ(world.attempts[1].attemptNumber, 1);
        EXPECT_GT(world.attempts[1].scheduledAtUptime, world.attempts[0].scheduledAtUptime);

        // Idle while in flight, then captured: the wake is discarded, the retry delay applies.
        world.coordinator->noteFocusTransitionsBecameIdle();
        world.coordinator->complete(world.attempts[1], Coordinator::Captured{2});
        // The capture at 0.4 puts the next attempt at 0.4 + 0.05 = 0.45. At 0.449 it has not
        // started; at 0.459 it has.
        world.runFor(0.049);
        EXPECT_EQ(world.attempts.size(), 2u);
        world.runFor(0.01);
        expectTimes(world.relativeTimes(armedAt), {0.1, 0.4, 0.45});
        EXPECT_EQ(world.attempts[2].attemptNumber, 2);
    });
}

TEST(SpaceTransferDiscoveryCoordinator, aDeferralNearTheDeadlineEndsTheSessionWithoutAnotherAttempt) {
    forEachSeed(6, [](std::uint64_t seed) {
        DiscoveryWorld world(seed);
        world.coordinator->start();
        const double armedAt = world.runtime.uptime();
        world.coordinator->arm(1, 1);
        world.runFor(0.5);
        ASSERT_EQ(world.attempts.size(), 1u);
        world.runFor(2.3);  // 2.8 s after arming
        // Drops the delays recorded so far, so the one counted below comes from the deferral.
        world.retries.clear();
        world.coordinator->complete(world.attempts[0], Coordinator::Deferred{});
        ASSERT_EQ(world.retries.delays().size(), 1u);
        // The wait is the life the session has left: 3.0 - 2.8 = 0.2. That timer fires at the
        // deadline and ends the session instead of starting an attempt.
        EXPECT_NEAR(world.retries.delays()[0], 0.2, 1e-9);
        world.runFor(5);
        EXPECT_EQ(world.attempts.size(), 1u);
        EXPECT_FALSE(world.coordinator->currentSession());
        EXPECT_GE(world.runtime.uptime(), armedAt + 3.0);
    });
}

TEST(SpaceTransferDiscoveryCoordinator, staleCompletionsAndTimersDoNothing) {
    forEachSeed(8, [](std::uint64_t seed) {
        DiscoveryWorld world(seed);
        world.coordinator->start();
        const auto first = world.coordinator->arm(1, 1);
        world.runFor(0.5);
        ASSERT_EQ(world.attempts.size(), 1u);
        // A copy, because later attempts are pushed onto the same vector and may move its
        // elements.
        const Coordinator::Attempt oldAttempt = world.attempts[0];

        // Arming anew while the old attempt is in flight: the new session
        // waits for its own timer, the old completion changes nothing.
        const double rearmedAt = world.runtime.uptime();
        const auto second = world.coordinator->arm(2, 1);
        ASSERT_TRUE(second);
        EXPECT_NE(second->id, first->id);
        world.coordinator->complete(oldAttempt, Coordinator::Captured{1});
        // The new backstop counts from the second arm: nothing at 0.49, one attempt by 0.51. Had
        // the old completion been accepted, a retry would have come 0.05 s after it.
        world.runFor(0.49);
        EXPECT_EQ(world.attempts.size(), 1u);
        world.runFor(0.02);
        ASSERT_EQ(world.attempts.size(), 2u);
        EXPECT_NEAR(world.attemptTimes[1] - rearmedAt, 0.5, 1e-9);
        EXPECT_EQ(world.attempts[1].session, *second);

        // A deferral, then the earlier attempt completed again after the later one started.
        world.coordinator->complete(world.attempts[1], Coordinator::Deferred{});
        world.runFor(0.5);
        ASSERT_EQ(world.attempts.size(), 3u);
        // The number repeats after a deferral, so it cannot tell the two attempts apart; the
        // attempts still compare unequal, which lets a late completion be recognised.
        EXPECT_EQ(world.attempts[2].attemptNumber, world.attempts[1].attemptNumber);
        EXPECT_NE(world.attempts[2], world.attempts[1]);
        world.retries.clear();
        world.coordinator->complete(world.attempts[1], Coordinator::Captured{1});
        EXPECT_TRUE(world.retries.delays().empty());
        // The in-flight attempt is still the current one.
        world.coordinator->complete(world.attempts[2], Coordinator::Captured{1});
        EXPECT_EQ(world.retries.delays().size(), 1u);
    });
}

TEST(SpaceTransferDiscoveryCoordinator, rebaseKeepsTheSessionAndRestartsAnAttemptInFlight) {
    forEachSeed(8, [](std::uint64_t seed) {
        DiscoveryWorld world(seed);
        world.coordinator->start();
        const auto session = world.coordinator->arm(1, 1);
        // Removes the delay recorded by arm, so an empty list after the rebase means that no
        // second timer was set.
        world.retries.clear();
        // Unchanged generations: the session and its timer stay.
        EXPECT_EQ(world.coordinator->rebase(1, 1), session);
        EXPECT_TRUE(world.retries.delays().empty());
        world.runFor(0.5);
        ASSERT_EQ(world.attempts.size(), 1u);

        // New generations make the attempt in flight outdated. It is forgotten and issued again at
        // once under the same number, 1.
        const auto rebased = world.coordinator->rebase(2, 5);
        ASSERT_TRUE(rebased);
        EXPECT_EQ(rebased->id, session->id);
        // The deadline is carried over unchanged, so rebasing does not prolong a session.
        EXPECT_EQ(rebased->deadlineUptime, session->deadlineUptime);
        EXPECT_EQ(rebased->spaceGeneration, 2u);
        EXPECT_EQ(rebased->operationGeneration, 5u);
        world.runFor(0);
        ASSERT_EQ(world.attempts.size(), 2u);
        EXPECT_EQ(world.attempts[1].attemptNumber, 1);
        EXPECT_EQ(world.attempts[1].session, *rebased);
        // The forgotten attempt's completion does nothing.
        world.retries.clear();
        world.coordinator->complete(world.attempts[0], Coordinator::Captured{1});
        EXPECT_TRUE(world.retries.delays().empty());

        // At or past the deadline a rebase ends the session.
        world.runFor(3);
        // The clock is at 0.5 + 3 = 3.5, past the deadline at 3.0, while the second attempt is
        // still in flight.
        EXPECT_FALSE(world.coordinator->rebase(3, 5));
        EXPECT_FALSE(world.coordinator->currentSession());
    });
}

TEST(SpaceTransferDiscoveryCoordinator, invalidateDropsOnlyASessionOfAnotherGeneration) {
    // A generation that is not given is not compared. The session armed with 4 and 9 is dropped
    // when a given value differs, such as space 5, or operation 8 with no space.
    struct Case {
        const char* name;
        std::optional<std::uint64_t> space;
        std::optional<std::uint64_t> operation;
        bool kept;
    };
    const std::vector<Case> cases{
        {"own generations", 4, 9, true},
        {"absent space, same operation", std::nullopt, 9, true},
        {"nothing given", std::nullopt, std::nullopt, true},
        {"other space", 5, 9, false},
        {"absent space, other operation", std::nullopt, 8, false},
    };
    for (const Case& testCase : cases) {
        DiscoveryWorld world(1);
        world.coordinator->start();
        world.coordinator->arm(4, 9);
        world.coordinator->invalidate(testCase.space, testCase.operation);
        EXPECT_EQ(world.coordinator->currentSession().has_value(), testCase.kept) << testCase.name;
        world.runFor(1);
        // One second is enough for the 0.5 s backstop. A kept session has one unanswered attempt
        // by then; a dropped one has none, so its timer has lost its effect too.
        EXPECT_EQ(world.attempts.size(), testCase.kept ? 1u : 0u) << testCase.name;
    }
}

TEST(SpaceTransferDiscoveryCoordinator, stopDropsTheSessionAndItsTimer) {
    DiscoveryWorld world(2);
    world.coordinator->start();
    world.coordinator->arm(1, 1);
    world.coordinator->stop();
    // The timer set by arm is cancelled at the scheduler, not merely ignored when it fires.
    EXPECT_EQ(world.retries.cancellations(), 1);
    world.runFor(1);
    EXPECT_TRUE(world.attempts.empty());
    EXPECT_FALSE(world.coordinator->currentSession());
}

TEST(SpaceTransferDiscoveryCoordinator, aNegativeConfigurationIsNormalisedAndEndsEverySessionAtItsFirstTimer) {
    const auto configuration = Coordinator::Configuration::normalized(-1, {-0.2, 0.1}, 0);
    EXPECT_EQ(configuration.releaseBackstopDelay, 0);
    EXPECT_EQ(configuration.retryDelays, (std::vector<double>{0, 0.1}));
    EXPECT_EQ(configuration.maximumLifetime, 0);
    // A lifetime that is not a number becomes 0.5 here, the same as the backstop delay given with
    // it.
    EXPECT_EQ(Coordinator::Configuration::normalized(0.5, {}, std::nan("")).maximumLifetime, 0.5);

    // Raw values go in here, and the coordinator normalises them itself, as the comparison below
    // shows.
    DiscoveryWorld world(3, Coordinator::Configuration{-1, {-0.2, 0.1}, 0});
    EXPECT_EQ(world.coordinator->configuration(), configuration);
    world.coordinator->start();
    world.coordinator->arm(1, 1);
    world.runFor(1);
    // With a lifetime of 0 the deadline equals the moment of arming, so the first timer finds it
    // reached and ends the session before any attempt.
    EXPECT_TRUE(world.attempts.empty());
    EXPECT_FALSE(world.coordinator->currentSession());
}

}  // namespace
}  // namespace corvane
