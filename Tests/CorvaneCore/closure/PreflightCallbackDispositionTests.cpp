/*
 * Checks how the closure coordinator answers a focus callback that arrives around a window's
 * destruction, and what that answer does to its state. Each test builds a fresh ClosureFlowWorld,
 * reserves the closed window, usually arms or claims a focus plan for it, and then feeds in
 * callbacks stamped relative to the destruction. The disposition kind is compared first. Several
 * tests then read the snapshot, the plan terminals and the released work to see who owns the
 * window's pending work afterwards. That ownership moves from reservation or plan to hand-off to
 * terminal reconciliation, so the set-up calls must run in that order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

using PreflightKind = WindowClosurePreflightCallbackDisposition::Kind;

// Claims the plan's correction again, unless its focus is already under
// way, and commits its focus once more.
void verifyAgain(ClosureFlowWorld& world, const WindowClosurePreflightFocusPlanToken& token) {
    // An executing plan has already been claimed, as in the executingAtClose stage, so the claim
    // is made just for the other phases. A failed ASSERT in here returns from this helper alone;
    // the calling test goes on with its next step.
    if (world.snapshot().preflightPlansByID.at(token.id).focusProgress.phase != WindowClosureFocusProgress::Phase::executing) {
        ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(token.id));
    }
    // The plan is copied after the claim so that the transition and revision read below are those
    // the claim left behind.
    const auto plan = world.snapshot().preflightPlansByID.at(token.id);
    // A transition is bound once per execution. The executingAtClose stage binds 77 itself, so the
    // commit below names 77 whether the binding was made there or here.
    if (!plan.transitionID) {
        ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{77}));
    }
    // The revision is read from the plan on each call instead of being fixed, so a row that
    // verifies twice commits its second focus from whatever the plan holds by then. The commit
    // moves the sequence on by one within the same incarnation.
    const auto source = plan.currentProfileRevision;
    const auto result = world.coordinator.commitPreflightFocusIfCurrent(token.id, FocusTransitionID{77}, 4,
                                                                        ClosureSuccessorReadinessProof::exactWindowServerPresence, std::nullopt,
                                                                        world.focusCommit(source, {source.incarnation, source.sequence + 1}, kSuccessor));
    ASSERT_EQ(result, WindowClosureVerifiedCommitResult::committed());
}

// Walks one reservation or plan per row through a short series of reports, since the answer to a
// report depends on those before it. The same fallback is corrected when it comes first and
// withheld when it comes again 0.02 s later, while after a verification it is corrected once more
// and then cancels the plan.
TEST(WindowClosurePreflightCallbackDisposition, eachCallbackIsWithheldCorrectedHandedOverOrLeftAloneByWhatTheClosureHolds) {
    // A plan claimed at the close, with no fallback reported, whose focus
    // is under way (its execution claimed and bound to a transition).
    enum class Stage { reservation, shutDown, armedPlan, claimedPlan, executingAtClose };
    // A report of a window's focus at `lag` seconds after the destruction;
    // window 0 instead verifies the plan's focus then.
    struct Step {
        std::int64_t windowID;
        double lag;
        // Not read for a kVerify step, where the rows fill in ordinary just to complete the
        // initialiser.
        PreflightKind expected;
    };
    // Marks a step rather than a window: the loop tests for it before it builds a report, so no
    // callback for window 0 reaches the coordinator.
    constexpr std::int64_t kVerify = 0;
    struct Row {
        const char* name;
        Stage stage;
        std::vector<Step> steps;
    };
    // The pairs of rows around a limit pin its edge: -0.05 s is still corrected and -0.06 s is
    // ordinary, 0.1 s is still a first fallback and 0.11 s is not. Steps within a row must be in
    // rising order of lag, because the clock cannot be turned back between them.
    const Row rows[] = {
        {"shutting down", Stage::shutDown, {{kFallback, 0.02, PreflightKind::ordinary}}},
        {"the reservation's first fallback, then its repeat", Stage::reservation,
         {{kFallback, 0.02, PreflightKind::withholdReservation}, {kFallback, 0.04, PreflightKind::withholdReservation}}},
        {"a fallback after the first-callback window", Stage::reservation, {{kFallback, 0.11, PreflightKind::ordinary}}},
        {"an unrelated window after the reservation withheld its fallback", Stage::reservation,
         {{kFallback, 0.02, PreflightKind::withholdReservation}, {kUnrelated, 0.05, PreflightKind::cancelReservationAndReconcile}}},
        {"0.06 s before the destruction", Stage::armedPlan, {{kFallback, -0.06, PreflightKind::ordinary}}},
        {"0.05 s before the destruction", Stage::armedPlan, {{kFallback, -0.05, PreflightKind::correct}}},
        {"the first fallback 0.1 s after", Stage::armedPlan, {{kFallback, 0.1, PreflightKind::correct}, {kFallback, 0.12, PreflightKind::withhold}}},
        {"the first fallback later than 0.1 s", Stage::armedPlan, {{kFallback, 0.11, PreflightKind::cancelAndReconcile}}},
        {"the successor itself as the fallback", Stage::armedPlan, {{kSuccessor, 0.02, PreflightKind::successorEvidence}}},
        {"an unrelated focused window", Stage::armedPlan, {{kUnrelated, 0.02, PreflightKind::cancelReservationAndReconcile}}},
        {"the closed window itself", Stage::armedPlan, {{kClosed, 0.02, PreflightKind::cancelAndReconcile}}},
        {"the verified plan's fallback returns twice", Stage::claimedPlan,
         {{kVerify, 0.03, PreflightKind::ordinary},
          {kFallback, 0.1, PreflightKind::correct},
          {kVerify, 0.15, PreflightKind::ordinary},
          {kFallback, 0.2, PreflightKind::cancelAndReconcile}}},
        {"the successor's echo of a focus held back past the first-callback window", Stage::executingAtClose,
         {{kSuccessor, 0.2, PreflightKind::successorEvidence}, {kVerify, 0.25, PreflightKind::ordinary}, {kSuccessor, 0.3, PreflightKind::successorEvidence}}},
        {"a first fallback later than 0.1 s while the focus is under way", Stage::executingAtClose, {{kFallback, 0.2, PreflightKind::cancelAndReconcile}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClosureFlowWorld world;
        // Taken before the reservation and the stage are set up, so each lag counts from the
        // destruction and not from the end of the set-up.
        const double destroyedAt = world.now();
        const auto reservation = world.reserveWindow();
        // Stays empty for the reservation and shutDown stages. A kVerify step dereferences it, so
        // such a step belongs in rows whose stage makes a plan.
        std::optional<WindowClosurePreflightFocusPlanToken> plan;
        if (row.stage == Stage::shutDown) world.coordinator.shutdown();
        if (row.stage == Stage::armedPlan) plan = world.armedPlan(reservation);
        if (row.stage == Stage::claimedPlan) plan = world.claimedPlan(reservation);
        // The order matters: the plan is claimed at the close, then its execution is claimed, then
        // the transition is bound. It leaves the plan executing, which lets the row's kVerify step
        // skip its own claim, and no fallback has been reported to it yet.
        if (row.stage == Stage::executingAtClose) {
            plan = world.armedPlan(reservation);
            ASSERT_TRUE(world.coordinator.claimPreflightFocusAtClose(plan->id));
            ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(plan->id));
            ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(plan->id, FocusTransitionID{77}));
        }
        for (std::size_t index = 0; index < row.steps.size(); ++index) {
            const Step& step = row.steps[index];
            const double at = destroyedAt + step.lag;
            // Moves the clock forward by the missing part alone: lags of 0.02 and 0.04 advance it
            // by 0.02 s twice if the set-up took no time. A negative lag leaves the clock where it
            // is and shows in the report's timestamp only.
            if (at > world.now()) world.runtime.advance(at - world.now());
            if (step.windowID == kVerify) {
                verifyAgain(world, *plan);
                continue;
            }
            EXPECT_EQ(world.report(step.windowID, at, reservation).kind, step.expected) << "step " << index;
        }
        // After a shutdown the fallback must leave no trace in the state either. The same report
        // to a live reservation is withheld and recorded as a displacement.
        if (row.stage == Stage::shutDown) {
            EXPECT_TRUE(world.snapshot().displacementsByTrackingID.empty());
        }
    }
}

// The closed window's own focus, reported late (behind Corvane's own
// focus work under way at the close), while the plan's focus has given the
// successor of another application the keyboard: the closed window cannot
// be focused any more, so the report is old news and the plan goes on. Its
// process alone, seen after the close, may be the window manager's pick of
// another of its windows, and still cancels.
TEST(WindowClosurePreflightCallbackDisposition, aLateReportOfTheClosedWindowsOwnFocusLeavesThePlanFocusingItsSuccessor) {
    struct Case {
        const char* name;
        // With named and shown, this separates what the answer depends on: whether the plan's
        // focus was committed before the report, whether the report carries the closed window's
        // identity or its process alone, and which window the system shows at that time.
        bool verified;
        bool named;
        std::int64_t shown;
        double lag;
        PreflightKind expected;
    };
    // A named report keeps the plan even 0.2 s after the close, as long as the successor is the
    // window shown. For a report by process alone the sign of the lag decides: -0.03 s keeps the
    // plan, 0.03 s cancels it. The last row differs from the first in the shown window alone.
    const Case cases[] = {
        {"named, while the focus is under way", false, true, kUnrelated, 0.2, PreflightKind::successorEvidence},
        {"named, once the focus is verified", true, true, kUnrelated, 0.2, PreflightKind::successorEvidence},
        {"by its process, seen just before the close", false, false, kUnrelated, -0.03, PreflightKind::successorEvidence},
        {"by its process, seen after the close", false, false, kUnrelated, 0.03, PreflightKind::cancelAndReconcile},
        {"named, with another window shown", false, true, kFallback, 0.2, PreflightKind::cancelAndReconcile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        const double destroyedAt = world.now();
        const auto reservation = world.reserveWindow();
        // kUnrelated is armed as the successor here, so the reports that show it show the plan's
        // own target, unlike in the other tests, where it stands for a window outside the plan.
        const auto armed = world.arm(reservation, kUnrelated);
        ASSERT_EQ(armed.kind, WindowClosurePreflightArmResult::Kind::waitingForFallback);
        const auto plan = *armed.token;
        ASSERT_TRUE(world.coordinator.claimPreflightFocusAtClose(plan.id));
        ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(plan.id));
        ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(plan.id, FocusTransitionID{77}));
        if (c.verified) {
            const auto source = world.snapshot().preflightPlansByID.at(plan.id).currentProfileRevision;
            ASSERT_EQ(world.coordinator.commitPreflightFocusIfCurrent(plan.id, FocusTransitionID{77}, 4,
                                                                      ClosureSuccessorReadinessProof::exactWindowServerPresence, std::nullopt,
                                                                      world.focusCommit(source, {source.incarnation, source.sequence + 1}, kUnrelated)),
                      WindowClosureVerifiedCommitResult::committed());
        }
        const double at = destroyedAt + c.lag;
        if (at > world.now()) world.runtime.advance(at - world.now());
        auto callback = world.callbackFor(c.shown, at, reservation);
        // The process is set in each case and the identity just in the named ones. Both replace
        // what callbackFor filled in for the shown window, so the event speaks of the closed
        // window while the system shows another.
        callback.eventNativeIdentity = c.named ? std::optional(window(kClosed)) : std::nullopt;
        callback.eventProcessIdentity = window(kClosed).process;

        EXPECT_EQ(world.coordinator.preflightCallbackDisposition(callback).kind, c.expected);
        // The answer must agree with the state: successorEvidence leaves the plan active under its
        // reservation, cancelAndReconcile removes it.
        const bool kept = c.expected == PreflightKind::successorEvidence;
        EXPECT_EQ(world.coordinator.activePreflightFocusPlanToken(reservation.id).has_value(), kept);
    }
}

// A focus callback that names no window (a change from before the close
// reported late, or one the platform could not name) leaves a plan alone
// only while the system shows exactly the fallback the plan holds and
// nothing was pressed since the close.
TEST(WindowClosurePreflightCallbackDisposition, aCallbackNamingNoWindowLeavesThePlanAloneOnlyWhileTheSystemShowsItsFallback) {
    struct Case {
        const char* name;
        // Chooses a claimed plan, which already holds a fallback to compare with, or an armed one,
        // which has none yet and so has nothing that could match the shown window.
        bool fallbackTaken;
        std::int64_t shown;
        std::int32_t frontmostPID;
        double lag;
        PreflightKind expected;
        bool pressedSinceTheClose = false;
    };
    const std::int32_t fallbackPID = window(kFallback).process.pid;
    const Case cases[] = {
        {"the plan's fallback shown, reported from before the close", true, kFallback, fallbackPID, -0.03, PreflightKind::withhold},
        {"the plan's fallback shown, reported after the close", true, kFallback, fallbackPID, 0.03, PreflightKind::withhold},
        {"the plan's fallback shown after a click since the close", true, kFallback, fallbackPID, 0.03, PreflightKind::cancelAndReconcile, true},
        {"another window shown", true, kUnrelated, kUnrelatedPID, 0.03, PreflightKind::cancelAndReconcile},
        {"the fallback shown with another application in front", true, kFallback, kUnrelatedPID, 0.03, PreflightKind::cancelAndReconcile},
        {"a plan still waiting for its fallback", false, kFallback, fallbackPID, 0.03, PreflightKind::cancelAndReconcile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        const auto reservation = world.reserveWindow();
        const auto plan = c.fallbackTaken ? world.claimedPlan(reservation) : world.armedPlan(reservation);
        // The press is stamped 0.2 s after the destruction and the report 0.03 s after it. The
        // plan is cancelled all the same, so what counts is that the press falls after the close,
        // not that it comes before the report.
        if (c.pressedSinceTheClose) world.press(reservation.destructionObservedAtUptime + 0.2);
        auto callback = world.callbackFor(c.shown, reservation.destructionObservedAtUptime + c.lag, reservation);
        callback.eventNativeIdentity.reset();
        callback.freshFrontmostPID = c.frontmostPID;
        // The fallback is marked ineligible in each case, yet the first two are still withheld:
        // the match of window and frontmost process keeps the plan, not eligibility.
        callback.fallbackIsEligible = false;

        EXPECT_EQ(world.coordinator.preflightCallbackDisposition(callback).kind, c.expected);
        const bool kept = c.expected == PreflightKind::withhold;
        EXPECT_EQ(world.planTerminals.empty(), kept);
        EXPECT_EQ(world.coordinator.activePreflightFocusPlanToken(reservation.id).has_value(), kept) << plan.id.uuidString();
    }
}

// A repeat must be answered like the first report without a second record or a second request to
// arm, otherwise one displaced focus would be tracked twice.
TEST(WindowClosurePreflightCallbackDisposition, theReservationRecordsItsFallbackOnceAndAsksForOneArmReevaluation) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    int reevaluations = 0;
    // The counter is hooked into the stored reservation before the first report, since that is the
    // report which asks for the re-evaluation.
    world.change([&](CoordinatorState& state) { state.reservationsByIdentity.at(window(kClosed)).armReevaluation = [&] { ++reevaluations; }; });
    const auto first = world.report(kFallback, world.now() + 0.02, reservation);
    const auto repeat = world.report(kFallback, world.now() + 0.03, reservation);
    ASSERT_EQ(first.kind, PreflightKind::withholdReservation);
    EXPECT_EQ(first.reservationID, reservation.id);
    EXPECT_EQ(repeat, first) << "the repeat names the same displacement";
    // Runs work that is due now without moving the clock, so a request that was queued and not
    // called directly is counted before the check.
    world.runtime.advance(0);
    EXPECT_EQ(reevaluations, 1);

    const auto state = world.snapshot();
    ASSERT_EQ(state.displacementsByTrackingID.size(), 1u);
    const auto& recorded = state.displacementsByTrackingID.at(tracking(kClosed));
    EXPECT_EQ(recorded.id, first.displacementID);
    EXPECT_EQ(recorded.owner, FocusDisplacementOwner::reservation(reservation.id));
    EXPECT_EQ(recorded.provenance, FocusDisplacementProvenance::withheldCallback);
    EXPECT_TRUE(recorded.fallbackWasPreexistingCanonical);
}

// Follows the closed window's work through its owners. The plan ends as superseded but does not
// release it, the hand-off takes the displacement over, and at expiry the terminal reconciliation
// receives it, so released stays empty throughout.
TEST(WindowClosurePreflightCallbackDisposition, anUnrelatedFocusedWindowHandsThePlansCallbackOverAndTheHandOffExpiresAfterOneAndAHalfSeconds) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    const auto plan = world.claimedPlan(reservation);
    // Kept in a variable because the lookup of the hand-off below passes the same observation time
    // along with the window, Desktop, revision and generation.
    const double observedAt = world.now() + 0.05;
    const auto disposition = world.report(kUnrelated, observedAt, reservation);
    ASSERT_EQ(disposition.kind, PreflightKind::cancelReservationAndReconcile);
    // Refers into disposition, which has to stay alive for the comparisons and the completion at
    // the end of the test.
    const WindowClosureObservationHandoff& handoff = *disposition.handoff;
    EXPECT_EQ(handoff.predecessorOwner, FocusDisplacementOwner::preflightPlan(plan.id));
    EXPECT_EQ(handoff.profileRevision, revision(1));
    ASSERT_EQ(world.planTerminals.size(), 1u);
    EXPECT_EQ(world.planTerminals[0].reason, WindowClosureFailureCode::superseded);
    EXPECT_FALSE(world.planTerminals[0].outcome.releaseGenericWork) << "the hand-off holds the work now";
    EXPECT_TRUE(world.released.empty());
    EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(kClosed)).owner, FocusDisplacementOwner::callbackHandoff(handoff.id));
    EXPECT_EQ(world.coordinator.callbackHandoff(window(kUnrelated, kUnrelatedPID), observedAt, kDesktopA, revision(1), 4), handoff);

    const double createdAt = world.now();
    // Stops 1 ms short of the limit and then steps onto it: nothing starts at 1.499 s, and one
    // terminal reconciliation starts at exactly 1.5 s after the hand-off was made.
    world.runtime.advance(1.5 - 0.001);
    EXPECT_TRUE(world.terminalStarts.empty());
    world.runtime.advance(0.001);
    ASSERT_EQ(world.terminalStarts.size(), 1u) << "expired unconsumed at " << world.now() - createdAt;
    EXPECT_EQ(world.terminalStarts[0].fallbackNativeIdentity, window(kFallback));
    EXPECT_TRUE(world.released.empty()) << "the terminal reconciliation holds the work";
    EXPECT_FALSE(world.coordinator.completeCallbackHandoff(handoff, true)) << "too late";
}

// The same report of an unrelated window cancels plan and reservation together while both belong
// to each other. Here the reservation has a new token, so the plan may end itself but must neither
// touch the reservation nor make a hand-off from it.
TEST(WindowClosurePreflightCallbackDisposition, aPlanWhoseReservationWasReplacedEndsAloneAndTheNewerReservationKeepsItsWork) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    const auto plan = world.armedPlan(reservation);
    const Uuid newer = tracking(99);
    // Only the token's id changes; the entry stays under the closed window's identity. The plan
    // still names the old id, which is how the two come apart.
    world.change([&](CoordinatorState& state) { state.reservationsByIdentity.at(window(kClosed)).token.id = newer; });

    const auto disposition = world.report(kUnrelated, world.now() + 0.02, reservation);
    // Compares the whole disposition and not just its kind, so a reservation or hand-off attached
    // to the answer would fail here too.
    EXPECT_EQ(disposition, WindowClosurePreflightCallbackDisposition::ofPlan(PreflightKind::cancelAndReconcile, plan.id));
    ASSERT_EQ(world.planTerminals.size(), 1u) << "the plan's terminal comes with it";
    EXPECT_EQ(world.planTerminals[0].reason, WindowClosureFailureCode::superseded);
    EXPECT_FALSE(world.planTerminals[0].outcome.releaseGenericWork);
    const auto state = world.snapshot();
    EXPECT_TRUE(state.preflightPlansByID.empty());
    EXPECT_TRUE(state.callbackHandoffsByID.empty());
    ASSERT_TRUE(state.reservationsByIdentity.contains(window(kClosed)));
    EXPECT_EQ(state.reservationsByIdentity.at(window(kClosed)).token.id, newer);
    EXPECT_TRUE(world.released.empty()) << "the newer reservation still holds its work";
}

}  // namespace
}  // namespace corvane::testing
