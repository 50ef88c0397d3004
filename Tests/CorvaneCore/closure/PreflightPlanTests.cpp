/*
 * Drives the closure coordinator step by step through a flow world with a clock the tests advance
 * themselves. The usual path is to reserve the closed window, arm a plan, claim its execution once
 * a fallback is known, bind a transition and commit the focus; each step depends on the state the
 * one before it left. Tests stop along that path, bring in a deadline, a key press, a rival plan
 * or a late callback, and then compare the returned kind with a snapshot of the coordinator's
 * state and the recorded plan endings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

using ArmKind = WindowClosurePreflightArmResult::Kind;
using Accounting = WindowClosureFallbackAccounting;
using Phase = WindowClosureFocusProgress::Phase;
using CommitKind = WindowClosureVerifiedCommitResult::Kind;

// The displacement of the closed window to window 10, observed `lag`
// seconds after the destruction (negative: before it).
Coordinator::FocusDisplacement displacementAfter(double destroyedAt, double lag, FocusDisplacementProvenance provenance) {
    auto recorded = ClosureCoordinatorWorld::displacement(kDesktopA, kClosed, kFallback, std::nullopt, provenance);
    // The lag is signed: -0.5 puts the displacement half a second before the destruction, 0.08
    // puts it 80 ms after.
    recorded.observedAtUptime = destroyedAt + lag;
    // Set for all the cases alike, so they differ only in lag, provenance and whether the closer
    // was focused.
    recorded.fallbackWasPreexistingCanonical = true;
    return recorded;
}

// The cases bracket separate time limits. Before the destruction, 0.1 s still correlates as the
// basis and 0.3 s does not, while for a focused closer the accounting still holds at 0.5 s and is
// gone at 0.6 s. After it, an ordinary callback counts at 0.04 s but not at 0.08 s, where a
// withheld one still does. An unfocused closer is authorised here just when the displacement
// correlates; a focused one is authorised even without that.
TEST(WindowClosurePreflightAuthorization, aDisplacementCountsForTheAccountingWellBeforeItCorrelatesAsTheBasis) {
    struct Case {
        const char* name;
        double lag;
        FocusDisplacementProvenance provenance;
        bool wasGloballyFocused;
        // Expected: absent, or the basis is a correlated displacement, and
        // whether the accounting names the displacement.
        bool authorized;
        bool correlated;
        // Means ordinarily reconciled accounting in particular, so it is false for the withheld
        // callback even though that case does name a fallback.
        bool accounted;
    };
    const Case cases[] = {
        {"focused closer, displacement 0.5 s before", -0.5, FocusDisplacementProvenance::reconciledOrdinarily, true, true, false, true},
        {"unfocused closer, displacement 0.5 s before", -0.5, FocusDisplacementProvenance::reconciledOrdinarily, false, false, false, false},
        {"unfocused closer, displacement 0.3 s before", -0.3, FocusDisplacementProvenance::reconciledOrdinarily, false, false, false, false},
        {"unfocused closer, displacement 0.1 s before", -0.1, FocusDisplacementProvenance::reconciledOrdinarily, false, true, true, true},
        {"focused closer, displacement 0.6 s before", -0.6, FocusDisplacementProvenance::reconciledOrdinarily, true, true, false, false},
        {"withheld callback 0.08 s after", 0.08, FocusDisplacementProvenance::withheldCallback, false, true, true, false},
        {"ordinary callback 0.08 s after", 0.08, FocusDisplacementProvenance::reconciledOrdinarily, false, false, false, false},
        {"ordinary callback 0.04 s after", 0.04, FocusDisplacementProvenance::reconciledOrdinarily, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        // Read once, so that the displacement's lag and the authorisation are measured from the
        // same instant.
        const double destroyedAt = world.now();
        world.seedDisplacement(displacementAfter(destroyedAt, c.lag, c.provenance));
        const auto granted = world.coordinator.authorization(tracking(kClosed), window(kClosed), kDesktopA, 1, c.wasGloballyFocused, destroyedAt, 4);
        ASSERT_EQ(granted.has_value(), c.authorized);
        // A refusal carries nothing more to compare, and the assertion above has already checked
        // that it was expected.
        if (!granted) continue;
        EXPECT_EQ(std::holds_alternative<WindowClosureDisplacementToken>(granted->basis.value), c.correlated);
        EXPECT_EQ(std::holds_alternative<Accounting::ReconciledOrdinarily>(granted->fallbackAccounting.value), c.accounted);
        // A fallback is named if it was accounted for or withheld. The 0.6 s case is neither, so
        // it is authorised with no fallback identity, while the withheld case has one despite
        // `accounted` being false.
        EXPECT_EQ(granted->fallbackNativeIdentity.has_value(), c.accounted || c.provenance == FocusDisplacementProvenance::withheldCallback);
    }
}

// A plan armed with no fallback known starts out armed and waits. One armed after the fallback
// starts out claimed, even when the system already chose the successor and nothing is left to
// correct.
TEST(WindowClosurePreflightArming, armingAnswersByTheFallbackTheSystemAlreadyChose) {
    struct Case {
        const char* name;
        // The window the system focused before arming, if any.
        std::optional<std::int64_t> fallback;
        std::int64_t successor;
        // Separates the last two cases, which share the same fallback. With the successor focused
        // by the system, true gives `alreadyOnSuccessor`, while false still asks for a correction.
        bool successorIsCurrent;
        ArmKind expected;
        Phase phase;
    };
    const Case cases[] = {
        {"no fallback yet", std::nullopt, kSuccessor, false, ArmKind::waitingForFallback, Phase::armed},
        {"fallback to another window", kFallback, kSuccessor, false, ArmKind::correctNow, Phase::claimed},
        {"fallback to the current successor", kSuccessor, kSuccessor, true, ArmKind::alreadyOnSuccessor, Phase::claimed},
        {"fallback to the successor, not current", kSuccessor, kSuccessor, false, ArmKind::correctNow, Phase::claimed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        const auto reservation = world.reserveWindow();
        if (c.fallback) {
            // No plan exists yet, so it is the reservation that withholds this report. That leaves
            // a displacement owned by the reservation, which arming must then find and take over.
            ASSERT_EQ(world.report(*c.fallback, world.now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        }
        const auto armed = world.arm(reservation, c.successor, c.successorIsCurrent);
        ASSERT_EQ(armed.kind, c.expected);
        // In the last case the fallback named here is the successor itself: it is focused, but not
        // yet current, so it is still handed out for correction.
        if (c.expected == ArmKind::correctNow) {
            EXPECT_EQ(armed.fallback, window(*c.fallback));
        }
        const auto plan = world.snapshot().preflightPlansByID.at(armed.token->id);
        EXPECT_EQ(plan.focusProgress.phase, c.phase);
        // The plan gets the reservation's deadline, not a fresh period counted from the moment of
        // arming.
        EXPECT_EQ(armed.token->deadlineUptime, reservation.deadlineUptime);
        if (c.fallback) {
            EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(kClosed)).owner, FocusDisplacementOwner::preflightPlan(armed.token->id))
                << "the plan took the reservation's displacement over";
        }
    }
}

// The attempts share one world and one reservation, so each refusal must leave the state untouched
// for the next to mean anything. The grant is valid at first, and each copy is spoiled in one
// respect.
TEST(WindowClosurePreflightArming, anAuthorisationThatNoLongerHoldsIsDeclinedAndChangesNothing) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    const auto granted = world.authorize(reservation);
    ASSERT_TRUE(granted);

    // Builds a new request from the same reservation each time, so a refusal comes from the
    // altered authorisation or, at the end, from the clock.
    const auto armedWith = [&](WindowClosureFocusAuthorization authorization) {
        return world.coordinator.armPreflightFocusPlan(world.armRequest(reservation, authorization)).kind;
    };
    // Tried both with an empty basis and with a displacement token, to show that a correlated
    // basis does not rescue an accounting that belongs to another plan.
    for (const auto& basis : {WindowClosureFocusAuthorizationBasis{}, WindowClosureFocusAuthorizationBasis{WindowClosureDisplacementToken{}}}) {
        auto withheldByPlan = *granted;
        withheldByPlan.basis = basis;
        withheldByPlan.fallbackAccounting.value = Accounting::WithheldByPreflightPlan{tracking(1), window(kFallback), world.now()};
        withheldByPlan.fallbackNativeIdentity = window(kFallback);
        EXPECT_EQ(armedWith(withheldByPlan), ArmKind::declined) << "a fallback a plan withheld is that plan's";
    }
    auto olderIntent = *granted;
    // Moves the revision one past the one granted under, so it no longer matches the intent the
    // coordinator knows.
    olderIntent.knownIntentRevision += 1;
    EXPECT_EQ(armedWith(olderIntent), ArmKind::declined);
    auto request = world.armRequest(reservation, *granted);
    request.allowedDestroyedProcessFallbackIdentities.insert(window(kClosed));
    EXPECT_EQ(world.coordinator.armPreflightFocusPlan(request).kind, ArmKind::declined) << "the closed window is no fallback of its own";
    // Checked before the clock moves, so an empty map shows that no plan was armed, not that one
    // was armed and then expired.
    EXPECT_TRUE(world.snapshot().preflightPlansByID.empty());

    // Kept for last: the refusals above must happen while the reservation is still alive, or the
    // deadline alone could explain them.
    world.runtime.advance(1.5);
    EXPECT_EQ(armedWith(*granted), ArmKind::declined) << "the reservation's deadline passed";
}

TEST(WindowClosurePreflightArming, armingTwiceAnswersTheSamePlanAndArmsNoSecondExpiry) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    const auto first = world.armedPlan(reservation);
    const auto second = world.arm(reservation);
    // The answer is computed again for the existing plan: still no fallback, so it is told to wait
    // a second time.
    EXPECT_EQ(second.kind, ArmKind::waitingForFallback);
    EXPECT_EQ(second.token, first);
    EXPECT_EQ(world.snapshot().preflightPlansByID.size(), 1u);

    // Runs the pending expiry too. A second one could show as another terminal, or as a clock that
    // ends later than the deadline compared below.
    ASSERT_TRUE(world.runtime.runUntilIdle());
    ASSERT_EQ(world.planTerminals.size(), 1u) << "one plan, one expiry";
    EXPECT_EQ(world.planTerminals[0].reason, WindowClosureFailureCode::expired);
    EXPECT_EQ(world.runtime.uptime(), first.deadlineUptime) << "it expired at the reservation's deadline";
    EXPECT_TRUE(world.planTerminals[0].outcome.releaseGenericWork);
    // The withheld work is released before the plan's handler runs, so the handler sees it already
    // let go.
    EXPECT_EQ(world.order, (std::vector<std::string>{"release:8", "plan:expired"}));
}

TEST(WindowClosurePreflightArming, aPlanInAnotherWorkAreaSupersedesTheOneBeforeIt) {
    ClosureFlowWorld world;
    const auto first = world.reserveWindow(kClosed);
    const auto planA = world.armedPlan(first);
    // Puts the second destruction later than the first, so the two plans do not tie on time.
    world.runtime.advance(0.2);
    const auto second = world.reserveWindow(12);
    // Written by hand instead of asked from the coordinator: revision 0 with no displacement, as
    // no fallback has been reported for the second window.
    auto request = world.armRequest(second, WindowClosureFocusAuthorization{.knownIntentRevision = 0});
    const auto armed = world.coordinator.armPreflightFocusPlan(request);
    ASSERT_EQ(armed.kind, ArmKind::waitingForFallback);
    EXPECT_NE(armed.token->workAreaID, planA.workAreaID);

    ASSERT_EQ(world.planTerminals.size(), 1u);
    EXPECT_EQ(world.planTerminals[0].token, planA);
    EXPECT_EQ(world.planTerminals[0].reason, WindowClosureFailureCode::superseded);
    EXPECT_EQ(world.order, (std::vector<std::string>{"release:8", "plan:superseded"})) << "A's release, then its handler";
    const auto state = world.snapshot();
    EXPECT_EQ(state.preflightPlansByID.size(), 1u) << "one plan system-wide";
    EXPECT_FALSE(state.reservationsByIdentity.contains(window(kClosed))) << "A's reservation ended with its plan";
    // An empty reservation ID asks for whichever plan is active. Asking by the first reservation
    // below gets the same answer, as that ID no longer leads to a plan of its own.
    EXPECT_EQ(world.coordinator.activePreflightFocusPlanToken(std::nullopt), armed.token);
    EXPECT_EQ(world.coordinator.activePreflightFocusPlanToken(first.id), armed.token) << "A's mapping went with it";
}

TEST(WindowClosurePreflightArming, ofPlansDestroyedAtTheSameTimeTheOneArmedFirstIsActive) {
    ClosureFlowWorld world;
    const auto armed = world.armedPlan(world.reserveWindow());
    const auto model = world.snapshot().preflightPlansByID.at(armed.id);
    // Arming supersedes every other plan: two plans of one instant are put
    // there by hand, in both orders of arming against the map's order.
    for (const bool lowerArmedFirst : {true, false}) {
        world.change([&](CoordinatorState& state) {
            // Without this the real plan would remain as a third candidate.
            state.preflightPlansByID.clear();
            for (const std::int64_t id : {1, 2}) {
                auto plan = model;
                plan.token.id = tracking(id);
                // With `lowerArmedFirst` true, ID 1 gets serial 1 and ID 2 gets serial 2; with
                // false they swap, ID 1 getting 2 and ID 2 getting 1. A choice made by map order
                // would pass the first round and fail the second.
                plan.armingSerial = (id == 1) == lowerArmedFirst ? 1 : 2;
                state.preflightPlansByID[plan.token.id] = plan;
            }
        });
        EXPECT_EQ(world.coordinator.activePreflightFocusPlanToken(std::nullopt)->id, tracking(lowerArmedFirst ? 1 : 2));
    }
}

// An outside activation of the successor's process is the plan's own while
// the plan lives, before and after it binds its transition; not once a
// known intent, the deadline or a cancel ended it.
TEST(WindowClosurePreflightArming, aLivePlanFocusesItsSuccessorsProcessOnly) {
    // The check works by process, not by window, so any window of this process would be treated
    // alike.
    const std::int32_t successor = ClosureFlowWorld::identity(kSuccessor).process.pid;
    struct Ending {
        const char* name;
        std::function<void(ClosureFlowWorld&, const WindowClosurePreflightFocusPlanToken&)> end;
    };
    const Ending endings[] = {
        {"a known intent", [](ClosureFlowWorld& w, const auto&) { w.coordinator.invalidateForKnownIntent(std::nullopt); }},
        {"the deadline", [](ClosureFlowWorld& w, const auto& token) { w.runtime.advance(token.deadlineUptime - w.now()); }},
        {"a cancel", [](ClosureFlowWorld& w, const auto& token) { w.coordinator.cancelPreflightFocusPlan(token.id, WindowClosureFailureCode::superseded); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        ClosureFlowWorld world;
        EXPECT_FALSE(world.coordinator.preflightPlanFocusesProcess(successor)) << "no plan yet";
        const auto token = world.claimedPlan(world.reserveWindow());
        EXPECT_TRUE(world.coordinator.preflightPlanFocusesProcess(successor));
        EXPECT_FALSE(world.coordinator.preflightPlanFocusesProcess(kUnrelatedPID));
        ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(token.id));
        ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{5}));
        EXPECT_TRUE(world.coordinator.preflightPlanFocusesProcess(successor)) << "bound to its transition";
        // Runs once the plan is bound, so each ending has to stop a plan that is already
        // executing, not just one that waits.
        ending.end(world, token);
        EXPECT_FALSE(world.coordinator.preflightPlanFocusesProcess(successor));
    }
}

// The expiry stays scheduled after a promotion, so when it fires it has to notice that the plan
// now belongs to the transaction and do nothing.
TEST(WindowClosurePreflightArming, theExpiryCancelsAnUnpromotedPlanAtItsDeadlineAndLeavesAPromotedOneAlone) {
    for (const bool promoted : {false, true}) {
        SCOPED_TRACE(promoted ? "promoted" : "armed");
        ClosureFlowWorld world;
        const auto reservation = world.reserveWindow();
        const auto token = world.armedPlan(reservation);
        if (promoted) {
            const auto promotion = world.coordinator.promotePreflightFocusPlan(token, reservation, 4, {});
            ASSERT_TRUE(promotion);
            EXPECT_FALSE(promotion->adoptedFocusState) << "an armed plan has no focus of its own to adopt";
        }
        // Stops 1 ms short of the deadline, to show that nothing ends early; the 1 ms step below
        // then lands on the deadline itself.
        world.runtime.advance(token.deadlineUptime - world.now() - 0.001);
        EXPECT_TRUE(world.planTerminals.empty());
        // Read just before the expiry fires, so a change made by arming or promotion is not
        // mistaken for one made by the ending.
        const std::uint64_t generation = world.snapshot().focusOwnershipGeneration;
        world.runtime.advance(0.001);
        EXPECT_EQ(world.snapshot().focusOwnershipGeneration, generation) << "a plan that owned no displacement changes no ownership as it ends";
        if (promoted) {
            EXPECT_TRUE(world.planTerminals.empty()) << "the transaction took the plan over";
        } else {
            ASSERT_EQ(world.planTerminals.size(), 1u);
            EXPECT_EQ(world.planTerminals[0].reason, WindowClosureFailureCode::expired);
        }
    }
}

TEST(WindowClosurePreflightExecution, aClaimedCorrectionRunsOnceUnderOneTransitionAndCommitsOnlyBeforeTheDeadline) {
    ClosureFlowWorld world;
    const auto waiting = world.armedPlan(world.reserveWindow());
    EXPECT_FALSE(world.coordinator.claimPreflightFocusExecution(waiting.id)) << "nothing to correct before the fallback came";

    // A second world whose plan already has its fallback, since the waiting plan above cannot be
    // claimed for execution.
    ClosureFlowWorld claimed;
    const auto reservation = claimed.reserveWindow();
    const auto token = claimed.claimedPlan(reservation);
    // Binding needs a claimed execution first. In the other order it is refused and leaves the
    // plan able to go through the proper steps below.
    EXPECT_FALSE(claimed.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{5})) << "not executing yet";
    EXPECT_TRUE(claimed.coordinator.claimPreflightFocusExecution(token.id));
    EXPECT_FALSE(claimed.coordinator.claimPreflightFocusExecution(token.id)) << "a second claim fails";
    EXPECT_TRUE(claimed.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{5}));
    EXPECT_FALSE(claimed.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{6})) << "bound once";
    EXPECT_EQ(claimed.coordinator.preflightPlanFocusTransitionID(token.id), FocusTransitionID{5});
    EXPECT_EQ(claimed.coordinator.preflightPlanToken(FocusTransitionID{5}), token);

    // Varies just the time and the transition and keeps the rest acceptable, so a stale answer can
    // be traced to one of those two.
    const auto commitAt = [&](double at, std::uint64_t transition) {
        return claimed.coordinator.commitPreflightFocusIfCurrent(token.id, FocusTransitionID{transition}, 4,
                                                                 ClosureSuccessorReadinessProof::exactWindowServerPresence, at,
                                                                 claimed.focusCommit(revision(1), revision(2), kSuccessor));
    };
    // The deadline is passed as an argument while the clock stays put, so the plan is still there
    // and the commit's own time check is what refuses. Reaching the deadline counts as too late.
    EXPECT_EQ(commitAt(token.deadlineUptime, 5).kind, CommitKind::stale) << "the deadline itself is past the plan";
    EXPECT_EQ(commitAt(claimed.now(), 6).kind, CommitKind::stale) << "another transition";
    // A stale commit is turned away before the model's commit is called, so there is nothing to
    // roll back.
    EXPECT_EQ(claimed.commitRuns, 0);
}

// The focused window is seen gone with no fallback reported: its plan's
// correction may be claimed at once, but not once the user pressed
// something since the close (the press that closed it, taken in late, is
// no such press), nor for a plan whose fallback came first, nor twice.
TEST(WindowClosurePreflightExecution, aCorrectionIsClaimedAtTheCloseOnlyWithoutAFallbackAndWithNothingPressedSince) {
    struct Case {
        const char* name;
        std::function<WindowClosurePreflightFocusPlanToken(ClosureFlowWorld&, const WindowClosurePreflightReservation&)> plan;
        bool claimed;
    };
    // Arms a plan with no fallback reported, the one state in which a claim at the close can
    // succeed.
    const auto waiting = [](ClosureFlowWorld& w, const WindowClosurePreflightReservation& r) { return w.armedPlan(r); };
    const std::vector<Case> cases{
        {"nothing pressed since the close", waiting, true},
        {"a key pressed after the close",
         [](ClosureFlowWorld& w, const WindowClosurePreflightReservation& r) {
             // Pressed before arming but 0.2 s after the destruction. What counts is the time of
             // the press against the close, not against the moment the plan was armed.
             w.press(r.destructionObservedAtUptime + 0.2);
             return w.armedPlan(r);
         },
         false},
        {"the press that closed the window, taken in after its close",
         [](ClosureFlowWorld& w, const WindowClosurePreflightReservation& r) {
             // The press carries exactly the destruction's time, and an equal time does not count
             // as pressed since.
             w.press(r.destructionObservedAtUptime);
             return w.armedPlan(r);
         },
         true},
        {"the fallback came first", [](ClosureFlowWorld& w, const WindowClosurePreflightReservation& r) { return w.claimedPlan(r); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        const auto reservation = world.reserveWindow();
        const auto token = c.plan(world, reservation);

        EXPECT_EQ(world.coordinator.claimPreflightFocusAtClose(token.id), c.claimed);
        // Holds for the refused cases as well: asking again does not turn a refusal into a claim.
        EXPECT_FALSE(world.coordinator.claimPreflightFocusAtClose(token.id)) << "claimed once at most";
        if (c.claimed) {
            // Claiming at the close only readies the plan; execution is still claimed separately,
            // and the execution state then names no fallback because none was reported.
            EXPECT_TRUE(world.coordinator.claimPreflightFocusExecution(token.id)) << "the correction runs as a claimed one does";
            EXPECT_FALSE(world.coordinator.preflightExecutionState(token.id)->fallbackNativeIdentity);
        }
    }
}

// An attempt that finds a focus transition of Corvane's own running gives
// its claimed execution back, to be claimed again once that transition
// ends; never once the user pressed something since the close, once the
// attempt bound its own transition, or past the plan's deadline.
TEST(WindowClosurePreflightExecution, aClaimedExecutionIsGivenBackOnlyUnboundBeforeTheDeadlineWithNothingPressedSinceTheClose) {
    struct Case {
        const char* name;
        std::function<void(ClosureFlowWorld&, const WindowClosurePreflightFocusPlanToken&)> meanwhile;
        bool givenBack;
    };
    const auto nothing = [](ClosureFlowWorld&, const WindowClosurePreflightFocusPlanToken&) {};
    const std::vector<Case> cases{
        {"nothing pressed since the close", nothing, true},
        {"the press that closed the window, taken in after its close",
         [](ClosureFlowWorld& w, const WindowClosurePreflightFocusPlanToken& t) { w.press(t.destructionObservedAtUptime); }, true},
        {"a key pressed after the close",
         [](ClosureFlowWorld& w, const WindowClosurePreflightFocusPlanToken& t) { w.press(t.destructionObservedAtUptime + 0.2); }, false},
        {"the attempt bound its own transition",
         [](ClosureFlowWorld& w, const WindowClosurePreflightFocusPlanToken& t) {
             // A failed assertion leaves just this lambda and the test goes on, so the
             // expectations after it may then fail as well.
             ASSERT_TRUE(w.coordinator.bindPreflightFocusTransition(t.id, FocusTransitionID{5}));
         },
         false},
        {"the plan's deadline passed",
         [](ClosureFlowWorld& w, const WindowClosurePreflightFocusPlanToken& t) { w.runtime.advance(t.deadlineUptime - w.now()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        const auto token = world.claimedPlan(world.reserveWindow());
        // Asked before the execution is claimed, so a release cannot be used to reset a plan that
        // is merely ready.
        EXPECT_FALSE(world.coordinator.releasePreflightFocusExecution(token.id)) << "nothing to give back before it is executing";
        ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(token.id));
        c.meanwhile(world, token);

        EXPECT_EQ(world.coordinator.releasePreflightFocusExecution(token.id), c.givenBack);
        // After a successful release the execution is free and can be claimed again. After a
        // refused one it is still held, or the plan is over, and the claim fails too.
        EXPECT_EQ(world.coordinator.claimPreflightFocusExecution(token.id), c.givenBack) << "claimed again by the next attempt";
    }
}

// The plan starts from revision 1, so only revision 2 of the same incarnation proves that nothing
// else changed the model in between.
TEST(WindowClosurePreflightExecution, aCommitIsVerifiedOnlyWhenTheModelFocusedTheSuccessorAtTheNextRevision) {
    struct Case {
        const char* name;
        WorkspaceProfileRevision reported;
        std::optional<WindowClosureFailureCode> failure;
        WindowClosureVerifiedCommitResult expected;
        // A rollback is expected where the model did commit but at the wrong revision. When the
        // model itself reports a failure, there is no commit to undo and the count stays 0.
        int rollbacks;
        Phase phase;
    };
    const Case cases[] = {
        {"next revision", revision(2), std::nullopt, WindowClosureVerifiedCommitResult::committed(), 0, Phase::verified},
        {"two revisions on", revision(3), std::nullopt, WindowClosureVerifiedCommitResult::failed(WindowClosureFailureCode::canonicalOwnershipChanged), 1,
         Phase::executing},
        {"another incarnation", revision(2, kOtherIncarnation), std::nullopt,
         WindowClosureVerifiedCommitResult::failed(WindowClosureFailureCode::canonicalOwnershipChanged), 1, Phase::executing},
        {"focus not verified", revision(2), WindowClosureFailureCode::focusNotVerified,
         WindowClosureVerifiedCommitResult::failed(WindowClosureFailureCode::focusNotVerified), 0, Phase::executing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        int wakes = 0;
        const auto reservation = world.reserveWindow();
        // Installed on the reservation before the commit, so the wake-up can be counted without a
        // real claim waiting on it.
        world.change([&](CoordinatorState& state) { state.reservationsByIdentity.at(window(kClosed)).claimReevaluation = [&] { ++wakes; }; });
        const auto token = world.claimedPlan(reservation);
        ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(token.id));
        ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{5}));
        // Taken after the claim and the binding, so the comparison below measures the commit
        // alone.
        const std::uint64_t epoch = world.snapshot().focusEpoch;
        const auto result = world.coordinator.commitPreflightFocusIfCurrent(token.id, FocusTransitionID{5}, 4,
                                                                            ClosureSuccessorReadinessProof::singularActiveSpaceMembership, std::nullopt,
                                                                            world.focusCommit(revision(1), c.reported, kSuccessor, c.failure));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(world.rollbacks, c.rollbacks);
        // Lets work due at the current time run before `wakes` is read, as the wake-up need not
        // happen inside the commit call.
        world.runtime.advance(0);
        const auto state = world.snapshot();
        const auto& plan = state.preflightPlansByID.at(token.id);
        EXPECT_EQ(plan.focusProgress.phase, c.phase);
        const bool verified = c.phase == Phase::verified;
        EXPECT_EQ(state.focusEpoch, verified ? epoch + 1 : epoch);
        EXPECT_EQ(plan.currentProfileRevision, verified ? revision(2) : revision(1));
        // The accepted focus moves with the commit: to the successor when verified, otherwise it
        // stays on the closed window.
        EXPECT_EQ(state.focusBaseline->focusedNativeIdentity, window(verified ? kSuccessor : kClosed));
        EXPECT_EQ(wakes, verified ? 1 : 0) << "a verified commit wakes the closure's claim";
        const auto execution = world.coordinator.preflightExecutionState(token.id);
        ASSERT_TRUE(execution);
        EXPECT_EQ(execution->provisionalFocusVerified, verified);
        EXPECT_EQ(execution->fallbackNativeIdentity, window(kFallback));
        // Compares the acceptance with `verified`: after a verified commit the successor must be
        // accepted with process 501 in front, and after a failed one the closed window must be
        // refused.
        EXPECT_TRUE(execution->promotionFocusRequirement().accepts(verified ? window(kSuccessor) : window(kClosed), 501) == verified);
    }
}

TEST(WindowClosurePreflightExecution, aPlansWithheldFallbackIsNotATransactionsActivationButItsSuccessorsProcessIsClosureWork) {
    ClosureFlowWorld world;
    const auto token = world.claimedPlan(world.reserveWindow());
    ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(token.id));
    ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{5}));
    EXPECT_FALSE(world.coordinator.ownsFallbackActivation(window(kFallback), FocusTransitionID{5}, 4))
        << "a plan's displacement is not consulted, even while it executes";
    // Ownership goes by process and transition together: the same process under transition 6 is
    // refused, since the plan is bound to 5.
    EXPECT_TRUE(world.coordinator.ownsFocusActivation(window(kSuccessor).process, FocusTransitionID{5}));
    EXPECT_FALSE(world.coordinator.ownsFocusActivation(window(kSuccessor).process, FocusTransitionID{6}));

    const auto execution = world.coordinator.preflightExecutionState(token.id);
    ASSERT_TRUE(execution);
    // Executing but not yet committed, the plan does not ask for a particular window; a promotion
    // has to await the verification.
    EXPECT_EQ(execution->promotionFocusRequirement(),
              WindowClosurePromotionFocusRequirement{WindowClosurePromotionFocusRequirement::AwaitingVerification{}});
    EXPECT_FALSE(WindowClosurePromotionFocusRequirement{WindowClosurePromotionFocusRequirement::ExactWindow{window(kClosed)}}.accepts(window(kClosed),
                                                                                                                                      std::nullopt))
        << "the right window without a frontmost process is not enough";
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A plan armed before any fallback; then the window manager focuses a
// window of another application. On the closing Desktop, with nothing
// pressed since the close, the plan withholds it and corrects to its
// successor; otherwise the plan hands the callback over, as for any
// window the user chose.
TEST(WindowClosurePreflightPlanCallback, theWindowManagersFallbackToAnotherApplicationIsThePlansOwnOnlyWithoutUserInputOnItsDesktop) {
    using Kind = WindowClosurePreflightCallbackDisposition::Kind;
    // A separate process, 612, makes this a window of another application, while the baseline in
    // each case lists it among the closing Desktop's windows.
    const NativeWindowIdentity otherApplication = window(12, 612);
    struct Case {
        const char* name;
        NativeWindowIdentity focused;
        bool userPressedSinceClose;
        Kind expected;
    };
    const std::vector<Case> cases{
        {"a window of the closing Desktop, nothing pressed", otherApplication, false, Kind::correct},
        {"a window of the closing Desktop, a key pressed since the close", otherApplication, true, Kind::cancelReservationAndReconcile},
        {"a window of another Desktop, nothing pressed", window(kUnrelated, kUnrelatedPID), false, Kind::cancelReservationAndReconcile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        // This list is what places a window on the closing Desktop. `kUnrelated` is left out, and
        // so the third case counts as another Desktop's window.
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), kClosed, {window(kSuccessor), window(kFallback), otherApplication}));
        const auto reservation = world.reserveWindow();
        const auto token = world.armedPlan(reservation);
        // Raised after arming, so the input revision has moved on from what the plan could have
        // seen.
        if (c.userPressedSinceClose) world.userInput.revision += 1;
        const auto callback = world.callbackFor(c.focused, reservation.destructionObservedAtUptime + 0.02, reservation);

        const auto disposition = world.coordinator.preflightCallbackDisposition(callback);

        EXPECT_EQ(disposition.kind, c.expected);
        // Handing the callback over also ends the plan; withholding it for a correction keeps the
        // plan alive and records the focused window as its fallback.
        const bool planLives = world.snapshot().preflightPlansByID.contains(token.id);
        EXPECT_EQ(planLives, c.expected == Kind::correct);
        if (c.expected == Kind::correct) {
            EXPECT_EQ(world.coordinator.preflightExecutionState(token.id)->fallbackNativeIdentity, c.focused);
        }
    }
}

// The window manager focused another application's window as the closed
// window went; the plan corrected to its successor and verified it. A late
// report of the window manager's activation, naming that window while the
// system reports the successor focused, or the window still focused but the
// successor's application already in front, is stale. It ends the plan only
// when the user has pressed something since the close or the window is not
// the closing Desktop's, as any window the user chose would.
TEST(WindowClosurePreflightPlanCallback, aLateEchoOfTheWindowManagersFallbackAfterTheSuccessorIsFocusedLeavesThePlanAndItsReservation) {
    using Kind = WindowClosurePreflightCallbackDisposition::Kind;
    const NativeWindowIdentity otherApplication = window(12, 612);
    const NativeWindowIdentity otherDesktop = window(kUnrelated, kUnrelatedPID);
    struct Case {
        const char* name;
        NativeWindowIdentity echoed;
        // The focused window the late report read; the successor's
        // application is in front.
        NativeWindowIdentity readAsFocused;
        // Decides between the two outcomes for the same echo: the first and third cases differ in
        // nothing else.
        bool userPressedSinceClose;
        Kind expected;
    };
    const std::vector<Case> cases{
        {"the successor focused, a window of the closing Desktop, nothing pressed", otherApplication, window(kSuccessor), false, Kind::withhold},
        {"the window read focused behind the successor in front, nothing pressed", otherApplication, otherApplication, false, Kind::withhold},
        {"the successor focused, a key pressed since the close", otherApplication, window(kSuccessor), true, Kind::cancelAndReconcile},
        {"the window read focused behind the successor in front, a key pressed", otherApplication, otherApplication, true, Kind::cancelAndReconcile},
        {"the successor focused, a window of another Desktop, nothing pressed", otherDesktop, window(kSuccessor), false, Kind::cancelAndReconcile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), kClosed, {window(kSuccessor), window(kFallback), otherApplication}));
        const auto reservation = world.reserveWindow();
        const auto token = world.armedPlan(reservation);
        // The real activation comes first and is corrected and verified, so the later report finds
        // a plan that has finished its work but has not been promoted.
        const auto activation = world.callbackFor(otherApplication, reservation.destructionObservedAtUptime + 0.02, reservation);
        ASSERT_EQ(world.coordinator.preflightCallbackDisposition(activation).kind, Kind::correct);
        ASSERT_EQ(world.verifyPlan(token), WindowClosureVerifiedCommitResult::committed());
        // The press comes after the successor was verified, yet it still counts: verification does
        // not shield the plan from later input.
        if (c.userPressedSinceClose) world.userInput.revision += 1;

        world.runtime.advance(0.05);
        // Built as a report about the successor so that its process stays the one in front, then
        // given the echoed window as its event. In the second case window 12 is both the event and
        // the window read as focused, with the successor's process still in front.
        auto echo = world.callbackFor(kSuccessor, world.now(), reservation);
        echo.eventNativeIdentity = c.echoed;
        echo.eventProcessIdentity = c.echoed.process;
        echo.freshGlobalNativeIdentity = c.readAsFocused;

        EXPECT_EQ(world.coordinator.preflightCallbackDisposition(echo).kind, c.expected);
        const bool planLives = c.expected == Kind::withhold;
        const auto state = world.snapshot();
        EXPECT_EQ(state.preflightPlansByID.contains(token.id), planLives);
        // Plan and reservation stand or fall together here; an echo that ended just one of them
        // would leave the later claim with half of what it needs.
        EXPECT_EQ(state.reservationsByIdentity.contains(window(kClosed)), planLives) << "the reservation the claim promotes";
        // A withheld echo must also leave no ending recorded, whereas a cancelled plan has to
        // report one.
        EXPECT_EQ(world.planTerminals.empty(), planLives);
    }
}

}  // namespace
}  // namespace corvane::testing
