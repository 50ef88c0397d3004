/*
 * Checks how a hint about a window event becomes a chain of timed attempts, and how chains replace
 * one another, claim windows and end. Calls that change the candidate scheduler go through
 * onQueue; an attempt that comes due lands in deliveries and may be completed by the answer
 * callback, and the end of a chain lands in reported. A transient completion leads to another
 * attempt until the ladder is used up, while a final outcome, a stronger trigger, a lost claim, an
 * invalidation or a stop ends the chain. The last tests cover the settled frame scheduler and the
 * dispatch timers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CandidateSchedulerWorld.hpp"
#include "CorvaneCore/autotile/SettledManualFrameScheduler.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;
using Outcome = AutomaticCandidateOutcome;

// Gives one gap fewer than there are times, and none for an empty list. Rounding to whole
// milliseconds removes the error of the subtraction, so the results can be compared exactly with
// literals such as 0.04.
std::vector<double> gaps(const std::vector<double>& times) {
    std::vector<double> result;
    for (std::size_t index = 1; index < times.size(); ++index) result.push_back(std::round((times[index] - times[index - 1]) * 1000) / 1000);
    return result;
}

TEST(WindowCandidateScheduler, aHintOfEqualStrengthIsAbsorbedAndAStrongerOneStartsANewChain) {
    CandidateSchedulerWorld world;
    // One block on the queue, so that no attempt is delivered in between.
    std::optional<Uuid> focus, created;
    world.onQueue([&] {
        focus = world.scheduler->submit(schedulerHint(schedulerEvent(Kind::focusedWindowChanged, 40)));
        // No ID comes back for an absorbed hint: the chain already waiting for the same process
        // stands for it, and nothing is reported.
        EXPECT_FALSE(world.scheduler->submit(schedulerHint(schedulerEvent(Kind::focusedWindowChanged, 40))));
        EXPECT_FALSE(world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowMoved, 40)))) << "a weaker trigger never replaces a chain";
        created = world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40)));
    });
    ASSERT_TRUE(focus && created);
    world.run();

    // One report for three further hints: only the chain that was replaced has ended.
    ASSERT_EQ(world.reported.size(), 1u);
    EXPECT_EQ(world.reported[0].attempt.id, *focus);
    EXPECT_EQ(world.reported[0].outcome, Outcome::superseded);
    EXPECT_EQ(world.reported[0].reason, "stronger candidate trigger");
    ASSERT_EQ(world.deliveries.size(), 1u) << "the superseded chain's timer delivers nothing";
    EXPECT_EQ(world.deliveries[0].attempt.id, *created);
    // The stronger hint opens a chain of its own, which counts its attempts from 1 again.
    EXPECT_EQ(world.deliveries[0].attempt.attemptNumber, 1);
}

TEST(WindowCandidateScheduler, aStrongerTriggerForTheSameWindowReleasesTheReplacedChainsClaimOnce) {
    // Each stronger trigger over a claimed chain of a weaker one for window 8.
    struct Case {
        Kind weaker;
        Kind stronger;
    };
    // Read together, the pairs rank destroyed below moved, moved below a settled manual frame,
    // that below a focus change, and a focus change below a creation. The other two pairs place
    // resized below a discovered transfer, and an activation below a visibility change.
    const std::vector<Case> cases{
        {Kind::windowDestroyed, Kind::windowMoved},
        {Kind::windowMoved, Kind::manualFrameSettled},
        {Kind::windowResized, Kind::spaceTransferDiscovered},
        {Kind::applicationActivated, Kind::windowVisibilityChanged},
        {Kind::manualFrameSettled, Kind::focusedWindowChanged},
        {Kind::focusedWindowChanged, Kind::windowCreated},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(testCase.weaker) << " then " << static_cast<int>(testCase.stronger));
        CandidateSchedulerWorld world;
        const auto replaced = world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(testCase.weaker, 40, 8))); });
        ASSERT_TRUE(replaced);
        // The weaker chain holds the window before the stronger hint arrives. If its claim
        // outlived it, the new chain would be refused the same window.
        ASSERT_TRUE(world.onQueue([&] { return world.scheduler->claim(*replaced, {40, 8}, std::nullopt, {}); }));

        const auto stronger = world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(testCase.stronger, 40, 8))); });
        ASSERT_TRUE(stronger);
        // Checked before the new chain claims anything, so a count of 0 can only mean that the old
        // entry was removed.
        EXPECT_EQ(world.scheduler->inspect().claims, 0u) << "the replaced chain's claim is gone with it";
        EXPECT_FALSE(world.scheduler->claimedWindowKey(*replaced));
        EXPECT_TRUE(world.onQueue([&] { return world.scheduler->claim(*stronger, {40, 8}, std::nullopt, {}); }))
            << "nothing left behind refuses the new chain's claim";
        EXPECT_EQ(world.scheduler->inspect().claims, 1u);
        ASSERT_EQ(world.reported.size(), 1u);
        EXPECT_EQ(world.reported[0].attempt.id, *replaced);
        EXPECT_EQ(world.reported[0].reason, "stronger candidate trigger");
    }
}

TEST(WindowCandidateScheduler, hintsOfAnotherLaunchSessionOrGenerationStartTheirOwnChains) {
    struct Case {
        const char* name;
        std::function<void(WindowCandidateHint&)> change;
    };
    // Each entry changes one property of the hint and leaves the rest. Both hints are creations of
    // equal strength, so without that difference the second would be absorbed and get no ID.
    const std::vector<Case> cases{
        {"space generation", [](WindowCandidateHint& hint) { hint.spaceGeneration = 2; }},
        {"operation generation", [](WindowCandidateHint& hint) { hint.operationGeneration = 2; }},
        {"launch session",
         [](WindowCandidateHint& hint) {
             hint.event.launchContext = WorkAreaLaunchEventContext{RandomUuidGenerator().makeUuid(), RandomUuidGenerator().makeUuid(), 0.5, {}, 1.0};
         }},
        {"window", [](WindowCandidateHint& hint) { hint.event = schedulerEvent(Kind::windowCreated, 40, 9); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CandidateSchedulerWorld world;
        WindowCandidateHint other = schedulerHint(schedulerEvent(Kind::windowCreated, 40, 8));
        testCase.change(other);
        EXPECT_TRUE(world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40, 8))); }));
        EXPECT_TRUE(world.onQueue([&] { return world.scheduler->submit(other); }));
        world.run();
        // Both chains deliver, and neither is reported, because neither replaced the other.
        EXPECT_EQ(world.deliveries.size(), 2u);
        EXPECT_TRUE(world.reported.empty());
    }
}

TEST(WindowCandidateScheduler, transientOutcomesFollowTheLadderUntilTheSixthTimesOut) {
    CandidateSchedulerWorld world;
    // Completing inside the delivery means that the next delay counts from that same moment, so
    // the gaps between deliveries are the delays themselves.
    world.answer = [&](const WindowCandidateScheduler::Attempt& attempt) {
        world.scheduler->complete(attempt.id, Outcome::transient, "observerNotReady");
    };
    world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40, 8))); });
    world.run();

    ASSERT_EQ(world.deliveries.size(), 6u);
    EXPECT_EQ(world.deliveries.front().uptime, 0.0) << "the first attempt fires at once";
    // As uptimes the deliveries fall at 0, 0.04, 0.14, 0.34, 0.74 and 1.54.
    EXPECT_EQ(gaps(world.deliveryTimes()), (std::vector<double>{0.04, 0.1, 0.2, 0.4, 0.8}));
    for (std::size_t index = 0; index < world.deliveries.size(); ++index) EXPECT_EQ(world.deliveries[index].attempt.attemptNumber, index + 1);
    // The first five transient completions report nothing. The sixth ends the chain as timed out
    // and hands on the reason it was given.
    ASSERT_EQ(world.reported.size(), 1u);
    EXPECT_EQ(world.reported[0].outcome, Outcome::timedOut);
    EXPECT_EQ(world.reported[0].reason, "observerNotReady");
    EXPECT_EQ(world.scheduler->inspect().attemptNumber, 6);
}

TEST(WindowCandidateScheduler, aStableCandidateIsConfirmedOnceMoreEvenAfterTheSixthAttempt) {
    CandidateSchedulerWorld world;
    world.answer = [&](const WindowCandidateScheduler::Attempt& attempt) {
        // Attempts 1 to 5 fail for another reason; from the sixth on the candidate is called
        // stable.
        const bool stable = attempt.attemptNumber >= 6;
        world.scheduler->complete(attempt.id, Outcome::transient, stable ? "stability" : "geometryMismatch");
    };
    world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40, 8))); });
    world.run();

    // Six attempts would normally end the chain, but the reason "stability" earns a seventh after
    // 25 ms. That one answers "stability" as well and gets no eighth, so the chain times out.
    ASSERT_EQ(world.deliveries.size(), 7u);
    EXPECT_EQ(gaps(world.deliveryTimes()).back(), 0.025);
    ASSERT_EQ(world.reported.size(), 1u);
    EXPECT_EQ(world.reported[0].outcome, Outcome::timedOut);
    EXPECT_EQ(world.reported[0].attempt.attemptNumber, 7);
}

TEST(WindowCandidateScheduler, claimsKeepOneWindowPerAttemptAndOneAttemptPerWindow) {
    // The exact identity, which includes the process instance, in contrast to the plain pair of
    // process and window number used as the claim's key.
    const NativeWindowIdentity window8{schedulerProcess(40), 8};
    struct Case {
        const char* name;
        // The first attempt's event, then the second's; the second claims window 8.
        ManagedWindowEvent holder;
        ManagedWindowEvent claimant;
        std::optional<NativeWindowIdentity> claimantIdentity;
        bool allowed;
        std::optional<std::string> reason;
    };
    // Taking over a claim needs three things at once: the claimant is a creation, it brings the
    // exact identity, and the holder is not a creation itself. The last two cases each drop one of
    // these and are refused.
    const std::vector<Case> cases{
        {"a second attempt is refused", schedulerEvent(Kind::focusedWindowChanged, 40), schedulerEvent(Kind::applicationActivated, 41),
         std::nullopt, false, "exact window key claimed"},
        {"an exact creation takes over from a process-only focus", schedulerEvent(Kind::focusedWindowChanged, 40, std::nullopt),
         schedulerEvent(Kind::windowCreated, 40, 8), window8, true, "exact creation replaced process claim"},
        {"never from another creation", schedulerEvent(Kind::windowCreated, 40), schedulerEvent(Kind::windowCreated, 40, 8), window8, false,
         "exact window key claimed"},
        {"never without the exact identity", schedulerEvent(Kind::focusedWindowChanged, 40), schedulerEvent(Kind::windowCreated, 40, 8),
         std::nullopt, false, "exact window key claimed"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CandidateSchedulerWorld world;
        // The two hints differ in the last argument, so both chains live side by side even where
        // the process is the same. Otherwise one could absorb or replace the other before any
        // claim is made.
        const auto holder = world.onQueue([&] { return world.scheduler->submit(schedulerHint(testCase.holder, 1, 1)); });
        const auto claimant = world.onQueue([&] { return world.scheduler->submit(schedulerHint(testCase.claimant, 1, 2)); });
        ASSERT_TRUE(holder && claimant);
        // The holder names the window by its address, without a launch date.
        EXPECT_TRUE(world.onQueue([&] { return world.scheduler->claim(*holder, {40, 8}, std::nullopt, {}); }));
        // Counts the callback passed with the claim, which runs when the claim is taken over and
        // not when it is refused.
        int replaced = 0;
        EXPECT_EQ(world.onQueue([&] { return world.scheduler->claim(*claimant, {40, 8}, testCase.claimantIdentity, [&] { ++replaced; }); }),
                  testCase.allowed);
        ASSERT_EQ(world.reported.size(), 1u);
        // A conflict ends exactly one chain: the holder if the takeover is allowed, otherwise the
        // claimant.
        EXPECT_EQ(world.reported[0].attempt.id, testCase.allowed ? *holder : *claimant);
        EXPECT_EQ(world.reported[0].outcome, Outcome::superseded);
        EXPECT_EQ(world.reported[0].reason, testCase.reason);
        EXPECT_EQ(replaced, testCase.allowed ? 1 : 0);
        EXPECT_EQ(world.scheduler->inspect().claims, 1u) << "a refused or replaced claim leaves no entries";
    }
}

TEST(WindowCandidateScheduler, anAttemptThatClaimsASecondWindowEnds) {
    CandidateSchedulerWorld world;
    const auto id = world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40))); });
    EXPECT_TRUE(world.onQueue([&] { return world.scheduler->claim(*id, {40, 8}, std::nullopt, {}); }));
    // Claiming the same window again succeeds and changes nothing, even when the native identity
    // is now known.
    EXPECT_TRUE(world.onQueue([&] { return world.scheduler->claim(*id, {40, 8}, NativeWindowIdentity{schedulerProcess(40), 8}, {}); }))
        << "the same window in its native form";
    EXPECT_EQ(world.scheduler->claimedWindowKey(*id), (AutomaticWindowKey{40, 8}));
    // A different window is refused, and the refusal ends the chain, so its first claim on window
    // 8 is released too.
    EXPECT_FALSE(world.onQueue([&] { return world.scheduler->claim(*id, {40, 9}, std::nullopt, {}); }));
    ASSERT_EQ(world.reported.size(), 1u);
    EXPECT_EQ(world.reported[0].reason, "exact window key claimed");
    EXPECT_FALSE(world.scheduler->claimedWindowKey(*id));
    world.onQueue([&] { world.scheduler->complete(*id, Outcome::committed, std::nullopt); });
    EXPECT_EQ(world.reported.size(), 1u) << "an ended chain is reported once";
}

TEST(WindowCandidateScheduler, resumingFiresOnlyTheAttemptsWaitingForThatReasonAndTheirOldTimersDoNothing) {
    CandidateSchedulerWorld world;
    world.answer = [&](const WindowCandidateScheduler::Attempt& attempt) {
        if (attempt.attemptNumber > 1) return world.scheduler->complete(attempt.id, Outcome::committed, std::nullopt);
        // Process 40 waits for a focus transition and process 41 for its observer, so a resume by
        // reason can tell them apart. From the second attempt on both commit.
        const bool focus = attempt.hint.event.pid == 40;
        world.scheduler->complete(attempt.id, Outcome::transient, focus ? "focusTransition" : "observerNotReady");
    };
    world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40))); });
    world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 41))); });
    // Shorter than the first retry delay of 0.04 s, so both chains have had one attempt and are
    // waiting for their second.
    world.run(0.01);
    ASSERT_EQ(world.deliveries.size(), 2u);
    // Returns how many waiting attempts were resumed; process 41 waits for another reason and is
    // left alone.
    EXPECT_EQ(world.onQueue([&] { return world.scheduler->resumePendingAttempts("focusTransition"); }), 1);
    // The clock stands at about 0.02 s, still short of the retry at 0.04 s, so the third delivery
    // can only come from the resume.
    world.run(0.01);
    ASSERT_EQ(world.deliveries.size(), 3u);
    EXPECT_EQ(world.deliveries[2].attempt.hint.event.pid, 40);
    EXPECT_EQ(world.deliveries[2].attempt.attemptNumber, 2) << "the attempt number is kept";
    world.run();
    // The fourth delivery is the ordinary retry of process 41. A fifth would mean that the old
    // timer of process 40 had delivered again.
    EXPECT_EQ(world.deliveries.size(), 4u) << "each attempt is delivered once; the resumed one's old timer does nothing";
    EXPECT_EQ(world.reported.size(), 2u);
}

TEST(WindowCandidateScheduler, invalidationDropsAttemptsOfOtherGenerationsEvenWhileTheyRun) {
    CandidateSchedulerWorld world;
    const auto old = world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40), 1)); });
    const auto current = world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 41), 2)); });
    // No answer is set, so the delivered attempts stay open and the invalidation meets them while
    // they run.
    world.run();
    ASSERT_EQ(world.deliveries.size(), 2u) << "both are running";
    // Keeps the chain of space generation 2 and drops the one of generation 1.
    world.onQueue([&] { world.scheduler->invalidate(2, std::nullopt); });
    ASSERT_EQ(world.reported.size(), 1u);
    EXPECT_EQ(world.reported[0].attempt.id, *old);
    EXPECT_EQ(world.reported[0].reason, "lease invalidated");
    world.onQueue([&] { world.scheduler->complete(*old, Outcome::committed, std::nullopt); });
    EXPECT_EQ(world.reported.size(), 1u) << "the late completion of a dropped attempt does nothing";

    // With no generation given, the chain that survived the first call is dropped as well.
    world.onQueue([&] { world.scheduler->invalidate(std::nullopt, std::nullopt); });
    ASSERT_EQ(world.reported.size(), 2u);
    EXPECT_EQ(world.reported[1].attempt.id, *current);
}

TEST(WindowCandidateScheduler, stoppingReportsEveryChainOnceInStartingOrderAndAStartAcceptsHintsAgain) {
    CandidateSchedulerWorld world;
    std::vector<Uuid> started;
    // Submitting and stopping in one block keeps the queue from delivering an attempt in between.
    world.onQueue([&] {
        // Each process gets a chain of its own, so every submit here returns an ID that can be
        // dereferenced.
        for (std::int32_t pid = 40; pid < 45; ++pid) started.push_back(*world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, pid))));
        world.scheduler->stop();
        // The second stop finds no chain left and adds no report, which the count below confirms.
        world.scheduler->stop();
    });
    ASSERT_EQ(world.reported.size(), started.size());
    for (std::size_t index = 0; index < started.size(); ++index) {
        EXPECT_EQ(world.reported[index].attempt.id, started[index]);
        EXPECT_EQ(world.reported[index].reason, "scheduler stopped");
    }
    // While stopped, the scheduler takes no hint and returns no ID; after start the same hint is
    // accepted.
    EXPECT_FALSE(world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 50))); }));
    world.run();
    EXPECT_TRUE(world.deliveries.empty()) << "timers of stopped chains deliver nothing";
    world.onQueue([&] { world.scheduler->start(); });
    EXPECT_TRUE(world.onQueue([&] { return world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 50))); }));
}

TEST(WindowCandidateScheduler, cancellingAHandleIsOnlyARequest) {
    CandidateSchedulerWorld world;
    world.onQueue([&] {
        world.scheduler->submit(schedulerHint(schedulerEvent(Kind::focusedWindowChanged, 40)));
        // The stronger trigger replaces the focus chain and cancels the handle of its waiting
        // timer.
        world.scheduler->submit(schedulerHint(schedulerEvent(Kind::windowCreated, 40)));
    });
    world.run();
    // Cancelling does not keep the timer from firing, so the scheduler has to recognise a stale
    // timer itself when it runs.
    EXPECT_EQ(world.retries.cancellations(), 1) << "the superseded chain's handle was cancelled";
    EXPECT_EQ(world.deliveries.size(), 1u) << "its timer still ran, and delivered nothing";
    EXPECT_EQ(world.reported.size(), 1u);
}

TEST(SettledManualFrameScheduler, aMoveAndAResizeOfOneWindowSettleOnceAfterTheLastEvent) {
    CandidateSchedulerWorld world;
    std::vector<std::pair<WindowCandidateScopeKey, double>> settled;
    // The quiet period is 0.25 s, and an accepted event for the same window starts it anew.
    auto frames = SettledManualFrameScheduler::make(CandidateRetryScheduler::dispatch(world.queue), 0.25,
                                                    [&](const WindowCandidateScopeKey& scope) { settled.emplace_back(scope, world.runtime.uptime()); });
    frames->start();
    EXPECT_TRUE(frames->submit(schedulerEvent(Kind::windowMoved, 40, 8)));
    world.runtime.advance(0.1);
    EXPECT_TRUE(frames->submit(schedulerEvent(Kind::windowResized, 40, 8)));
    EXPECT_FALSE(frames->submit(schedulerEvent(Kind::windowMoved, 0))) << "no process";
    // A focus change says nothing about a window's frame, so it is refused and does not extend the
    // quiet period.
    EXPECT_FALSE(frames->submit(schedulerEvent(Kind::focusedWindowChanged, 40, 8)));
    world.run();
    ASSERT_EQ(settled.size(), 1u);
    // The resize came at 0.1 s, and 0.1 + 0.25 gives 0.35. Had the move alone counted, the report
    // would have come at 0.25 s.
    EXPECT_NEAR(settled[0].second, 0.35, 1e-9);

    EXPECT_TRUE(frames->submit(schedulerEvent(Kind::windowMoved, 40, 8)));
    world.runtime.advance(0.1);
    frames->stop();
    // Restarted at once, before the old timer is due. The timer then fires into a running
    // scheduler and must still report nothing, so being started is not enough to accept it.
    frames->start();
    world.run();
    EXPECT_EQ(settled.size(), 1u) << "a stop in the quiet period reports nothing, also after a restart";
}

TEST(CandidateRetrySchedulerDispatch, aDelayThatIsNotANumberRunsAtOnce) {
    CandidateSchedulerWorld world;
    std::vector<double> ran;
    const CandidateRetryScheduler dispatch = CandidateRetryScheduler::dispatch(world.queue);
    // Comparisons with a value that is not a number are false, so a plain check for a negative
    // delay would not catch it. It is treated like the delay of -1 below and runs at uptime 0.
    dispatch.schedule(std::nan(""), [&] { ran.push_back(world.runtime.uptime()); });
    dispatch.schedule(-1, [&] { ran.push_back(world.runtime.uptime()); });
    // Cancelled before it is due, yet the block still runs at 0.5 s. Code that schedules through
    // this dispatch must therefore check for itself whether a block is still wanted.
    dispatch.schedule(0.5, [&] { ran.push_back(world.runtime.uptime()); }).cancel();
    world.run();
    EXPECT_EQ(ran, (std::vector<double>{0, 0, 0.5})) << "a cancelled handle does not stop its block";
}

}  // namespace
}  // namespace corvane::testing
