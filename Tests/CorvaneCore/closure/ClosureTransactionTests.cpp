/*
 * Takes closure transactions through their life in the coordinator: a lease is claimed, or
 * promoted from a preflight plan, then registered, and at last superseded, expired, finished or
 * released. The thread through it is ownership: a closed window's displacement belongs to its
 * reservation first, passes to the transaction that claims or promotes it, and goes back when an
 * unregistered lease is released. Time moves only as the tests advance the runtime, and results
 * are read from a state snapshot or from terminals recorded by handlers. The later tests ask whose
 * doing an activation or a focus is while closure work is live and after the user has acted.
 */
#include <gtest/gtest.h>

#include "ClosureFlowWorld.hpp"

namespace corvane::testing {
namespace {

using Reason = WindowClosureTerminalReason;
using Accounting = WindowClosureFallbackAccounting;

TEST(WindowClosureTransaction, aNewerClaimSupersedesARegisteredTransactionOnceAndAnUnregisteredLeaseSilently) {
    ClosureFlowWorld world;
    const auto registered = world.transaction("first");
    bool sawNewerLease = false;
    // The superseded handler runs after the state lock is released: it may
    // call back in.
    world.change([&](CoordinatorState& state) {
        // Replaces the recorder set at registration with one that calls back into the coordinator.
        // When it runs, the newer lease must already be in place, or isLatest would still say yes
        // for the old one.
        state.transactionsByID.at(registered.transactionID).onTerminal = [&](Reason reason) {
            sawNewerLease = !world.coordinator.isLatest(registered);
            world.transactionTerminals.push_back({"first", reason});
        };
    });
    const auto newer = world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, std::nullopt));
    ASSERT_TRUE(newer);
    ASSERT_EQ(world.transactionTerminals.size(), 1u);
    EXPECT_EQ(world.transactionTerminals[0].second, Reason::superseded);
    EXPECT_TRUE(sawNewerLease) << "the handler ran outside the lock and saw the newer lease as latest";
    const auto state = world.snapshot();
    ASSERT_TRUE(state.transactionsByID.contains(registered.transactionID)) << "the record stays for its finish";
    // The mark stays on the record left behind. It is why neither the third claim nor the watchdog
    // at the deadline may report the same end again, and the count of terminals stays at one to
    // the end of the test.
    EXPECT_TRUE(state.transactionsByID.at(registered.transactionID).terminalSignaled);
    EXPECT_FALSE(world.coordinator.isLatest(registered));
    EXPECT_TRUE(world.coordinator.isLatest(*newer));

    // The newer lease was never registered: a third claim replaces it
    // without a word, and the old record's watchdog finds nothing to end.
    const auto third = world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, std::nullopt));
    ASSERT_TRUE(third);
    // No time has passed and the generation, 4, still matches, so the third claim is the only
    // thing that can have made this lease stale.
    EXPECT_FALSE(world.coordinator.isCurrent(*newer, 4, std::nullopt, 0));
    ASSERT_TRUE(world.runtime.runUntilIdle());
    EXPECT_EQ(world.transactionTerminals.size(), 1u);
}

TEST(WindowClosureTransaction, deadlinesAreStrictForTheReservationAndInclusiveForTheLease) {
    ClosureFlowWorld world;
    // The reservation as its holder saw it, its deadline now or just after:
    // the stored one is still live either way.
    auto reservation = world.reserveWindow();
    // Only the copy handed to the claim is altered, so the answer depends on the deadline the
    // request carries. A deadline of exactly now is refused, and one a millisecond ahead is
    // accepted.
    reservation.deadlineUptime = world.now();
    EXPECT_FALSE(world.coordinator.claimLeaseInternal(world.leaseRequest(reservation, std::nullopt))) << "the reservation's deadline is past it";
    reservation.deadlineUptime = world.now() + 0.001;
    EXPECT_TRUE(world.coordinator.claimLeaseInternal(world.leaseRequest(reservation, std::nullopt)));

    ClosureFlowWorld late;
    const auto lease = late.coordinator.claimLeaseInternal(late.leaseRequest(std::nullopt, std::nullopt));
    ASSERT_TRUE(lease);
    EXPECT_DOUBLE_EQ(lease->deadlineUptime - lease->startedAtUptime, 1.25);
    // Moves the clock to exactly 1.25 seconds after the start, the last instant at which the lease
    // counts.
    late.runtime.advance(lease->deadlineUptime - late.now());
    EXPECT_TRUE(late.coordinator.isCurrent(*lease, 4, std::nullopt, 0)) << "the deadline itself counts";
    // A time passed in takes the place of the clock, which still stands on the deadline: a
    // millisecond beyond it the lease is no longer current.
    EXPECT_FALSE(late.coordinator.isCurrent(*lease, 4, lease->deadlineUptime + 0.001, 0));
    EXPECT_FALSE(late.coordinator.isCurrent(*lease, 5, std::nullopt, 0)) << "another generation";
    // Registration follows the same inclusive rule. The watchdog still has to end such a late
    // transaction, which is why one expired terminal is expected rather than none.
    EXPECT_TRUE(late.coordinator.registerTransaction(*lease, FocusTransitionID{3}, late.recordTerminal("late"))) << "registered at the deadline";
    ASSERT_TRUE(late.runtime.runUntilIdle());
    EXPECT_EQ(late.transactionTerminals, (std::vector<std::pair<std::string, Reason>>{{"late", Reason::expired}}));
}

TEST(WindowClosureTransaction, anOrdinarilyReconciledFallbackIsTakenOverOnlyCloseToTheDestruction) {
    struct Case {
        double lead;  // seconds the displacement was observed before the destruction
        bool accepted;
    };
    // A negative lead puts the observation after the destruction: -0.04 is observed at destroyedAt
    // + 0.04. The rows enclose both limits without naming them: the early one lies between 0.08
    // and 0.12 seconds before the destruction, the late one between 0.04 and 0.06 seconds after
    // it.
    for (const Case c : {Case{0.08, true}, Case{-0.04, true}, Case{0.12, false}, Case{-0.06, false}}) {
        SCOPED_TRACE(c.lead);
        ClosureFlowWorld world;
        const double destroyedAt = world.now();
        auto recorded = ClosureCoordinatorWorld::displacement(kDesktopA, kClosed, kFallback, std::nullopt, FocusDisplacementProvenance::reconciledOrdinarily);
        recorded.observedAtUptime = destroyedAt - c.lead;
        recorded.fallbackWasPreexistingCanonical = true;
        world.seedDisplacement(recorded);
        // The basis and the accounting name the same recorded displacement, and the token repeats
        // the closed window's tracking id and destruction time. Everything but the observation
        // time agrees, so that time alone decides each case.
        const WindowClosureFocusAuthorization authorization{
            .basis = {WindowClosureDisplacementToken{recorded.id, tracking(kClosed), destroyedAt}},
            .fallbackNativeIdentity = window(kFallback),
            .fallbackAccounting = {Accounting::ReconciledOrdinarily{recorded.id}},
            .fallbackWasPreexistingCanonical = true};
        const auto lease = world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, authorization));
        ASSERT_EQ(lease.has_value(), c.accepted);
        if (lease) {
            // Acceptance shows in the stored displacement too, whose owner becomes the transaction
            // of the returned lease.
            EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(kClosed)).owner,
                      FocusDisplacementOwner::closureTransaction(lease->transactionID));
        }
    }
}

TEST(WindowClosureTransaction, aClaimWithoutAnyRevisionTakesTheLegacyOneAndFallbacksAPlanWithheldAreRefused) {
    ClosureFlowWorld world;
    // The accepted focus sits on kDesktopB, so its revision 5 must not find its way into the
    // lease. With neither a reservation nor an authorization to supply another, the legacy
    // revision is what remains.
    world.acceptFocus(focusBaseline(kDesktopB, revision(5), 40));
    const auto lease = world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, std::nullopt));
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->sourceProfileRevision, world.coordinator.legacyProfileRevision()) << "the accepted focus is another Desktop's";

    // The accounting alone rules the claim out: it is refused with the basis left at its default
    // and equally with a displacement token in it.
    for (const bool correlated : {false, true}) {
        WindowClosureFocusAuthorization withheld{.fallbackAccounting = {Accounting::WithheldByPreflightPlan{tracking(3), window(kFallback), 0}}};
        if (correlated) withheld.basis.value = WindowClosureDisplacementToken{};
        EXPECT_FALSE(world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, withheld)));
    }
    // The opposite mismatch, a displacement token with the accounting left at its default, is
    // refused as well.
    const WindowClosureFocusAuthorization noneButCorrelated{.basis = {WindowClosureDisplacementToken{}}};
    EXPECT_FALSE(world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, noneButCorrelated)));
}

TEST(WindowClosureTransaction, aPromotionWaitsWhileThePlansOwnFocusChangeIsUnderWayAndAdoptsItOnceVerified) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    const auto plan = world.claimedPlan(reservation);
    std::vector<std::pair<Uuid, Reason>> ended;
    const auto onTerminal = [&](const Uuid& id, Reason reason) { ended.push_back({id, reason}); };
    // The plan passes through claimed, executing and verified, and a promotion is tried at each
    // step. The two early refusals must leave the plan usable, since the same plan is executed,
    // committed and finally promoted below.
    EXPECT_FALSE(world.coordinator.promotePreflightFocusPlan(plan, reservation, 4, onTerminal)) << "claimed";
    ASSERT_TRUE(world.coordinator.claimPreflightFocusExecution(plan.id));
    // Ties the plan to the transition that the commit has to present. The same 77 later appears as
    // the adopted transition and finds the promoted lease.
    ASSERT_TRUE(world.coordinator.bindPreflightFocusTransition(plan.id, FocusTransitionID{77}));
    EXPECT_FALSE(world.coordinator.promotePreflightFocusPlan(plan, reservation, 4, onTerminal)) << "executing";
    // The commit moves the profile from revision 1 to revision 2. The promoted lease must start
    // from 2, otherwise the plan's own step would look like a change made by someone else.
    ASSERT_EQ(world.coordinator.commitPreflightFocusIfCurrent(plan.id, FocusTransitionID{77}, 4, ClosureSuccessorReadinessProof::exactWindowServerPresence,
                                                              std::nullopt, world.focusCommit(revision(1), revision(2), kSuccessor)),
              WindowClosureVerifiedCommitResult::committed());
    // Puts 0.3 seconds between the focus commit and the promotion, so a lease counted from the
    // promotion would fail the check on its start.
    world.runtime.advance(0.3);

    const auto promoted = world.coordinator.promotePreflightFocusPlan(plan, reservation, 4, onTerminal);
    ASSERT_TRUE(promoted);
    ASSERT_TRUE(promoted->adoptedFocusState);
    EXPECT_EQ(promoted->adoptedFocusState->transitionID, FocusTransitionID{77});
    EXPECT_EQ(promoted->adoptedFocusState->successorNativeIdentity, window(kSuccessor));
    EXPECT_EQ(promoted->lease.startedAtUptime, reservation.destructionObservedAtUptime) << "the lease runs from the destruction";
    EXPECT_EQ(promoted->lease.sourceProfileRevision, revision(2));
    const auto state = world.snapshot();
    // The promotion uses up the plan but not the reservation, and the displacement changes its
    // owner in the same step. A second promotion of this plan would therefore have nothing to work
    // on.
    EXPECT_TRUE(state.preflightPlansByID.empty());
    EXPECT_TRUE(state.reservationsByIdentity.contains(window(kClosed))) << "the reservation stays for its claimant";
    EXPECT_EQ(state.displacementsByTrackingID.at(tracking(kClosed)).owner, FocusDisplacementOwner::closureTransaction(promoted->lease.transactionID));
    const auto& record = state.transactionsByID.at(promoted->lease.transactionID);
    // Adopting a verified focus also creates the transaction's record, with the plan's transition
    // and the initial focus already established. That is why no registerTransaction call follows
    // here.
    EXPECT_TRUE(record.initialFocusEstablished);
    EXPECT_EQ(record.focusTransitionID, FocusTransitionID{77});
    EXPECT_EQ(world.coordinator.transactionLease(FocusTransitionID{77}), promoted->lease);
    EXPECT_TRUE(world.planTerminals.empty()) << "the transaction took over without a plan terminal";

    ASSERT_TRUE(world.runtime.runUntilIdle());
    ASSERT_EQ(ended.size(), 1u) << "one watchdog end for the adopted transaction";
    EXPECT_EQ(ended[0], (std::pair<Uuid, Reason>{promoted->lease.transactionID, Reason::expired}))
        << "the plan's verification is not the transaction's: nothing committed it under the lease";
}

// Two claims of one close: the one woken by the verified provisional focus
// promotes the plan; the other read the model before that focus moved the
// profile on, finds no plan left to account for the step and declines. Its
// decline leaves the reservation to the promoted transaction, whose removal
// commit needs it; once that transaction has ended, a decline ends it.
TEST(WindowClosureTransaction, aDeclineByTheOtherClaimOfAPromotedCloseLeavesTheReservationToTheTransaction) {
    using Resolution = WindowClosureReservationResolution;
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    const auto plan = world.claimedPlan(reservation);
    ASSERT_EQ(world.verifyPlan(plan), WindowClosureVerifiedCommitResult::committed());
    std::vector<Reason> ended;
    const auto promoted =
        world.coordinator.promotePreflightFocusPlan(plan, reservation, 4, [&](const Uuid&, Reason reason) { ended.push_back(reason); });
    ASSERT_TRUE(promoted && promoted->adoptedFocusState);

    // The refusal must be free of side effects: besides the false result, the reservation is still
    // there, nothing was released, no terminal work started and the transaction has not ended.
    EXPECT_FALSE(world.coordinator.resolveReservation(reservation, Resolution::declined));
    EXPECT_TRUE(world.coordinator.hasReservation(reservation)) << "the promoted transaction's removal commit still finds it";
    EXPECT_TRUE(world.released.empty()) << "the window's generic work stays with the transaction";
    EXPECT_TRUE(world.terminalStarts.empty());
    EXPECT_TRUE(ended.empty());

    // Finishing the transaction is the only thing that changes between the two declines, so the
    // second one succeeding shows that the live transaction was what held the reservation.
    ASSERT_TRUE(world.coordinator.finish(promoted->lease.transactionID, false));
    EXPECT_TRUE(world.coordinator.resolveReservation(reservation, Resolution::declined));
    EXPECT_FALSE(world.coordinator.hasReservation(reservation));
}

TEST(WindowClosureTransaction, aPromotionThatWouldStartExpiredIsRefused) {
    ClosureFlowWorld world;
    // The destruction was reported late: its reservation outlives the lease
    // a promotion would start at the destruction.
    const double destroyedAt = world.now() - 1.0;
    const auto reservation = world.reserveWindow(kClosed, destroyedAt);
    auto request = world.armRequest(reservation, *world.coordinator.authorization(tracking(kClosed), window(kClosed), kDesktopA, 1, true, destroyedAt, 4));
    const auto armed = world.coordinator.armPreflightFocusPlan(request);
    // Makes sure that a plan really is armed, so the refusal below cannot come from there being
    // nothing to promote.
    ASSERT_EQ(armed.kind, WindowClosurePreflightArmResult::Kind::waitingForFallback);
    // The lease would start at the destruction, 1.0 second before the test began. With another 0.3
    // seconds it would be 1.3 seconds old against a lifetime of 1.25, and so over before it
    // started.
    world.runtime.advance(0.3);
    EXPECT_FALSE(world.coordinator.promotePreflightFocusPlan(*armed.token, reservation, 4, {}));
    EXPECT_EQ(world.snapshot().preflightPlansByID.size(), 1u) << "the plan is left as it was";
}

// The claim promoted the plan as it stood, armed, and the transaction
// focuses the successor. The window manager's activation after it is the
// closure's to withhold while nothing was pressed since the close; a press
// after the close makes it the user's.
TEST(WindowClosureTransaction, theWindowManagersFallbackAfterAnArmedPlanWasPromotedIsTheClosuresUntilTheUserPresses) {
    // Another process id, 612, is what makes this window another program's.
    const NativeWindowIdentity otherApplication = window(12, 612);
    for (const bool pressedSinceClose : {false, true}) {
        SCOPED_TRACE(pressedSinceClose ? "a key pressed since the close" : "nothing pressed");
        ClosureFlowWorld world;
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), kClosed, {window(kSuccessor), window(kFallback), otherApplication}));
        const auto reservation = world.reserveWindow();
        const auto plan = world.armedPlan(reservation);
        world.runtime.advance(0.02);
        const auto promoted = world.coordinator.promotePreflightFocusPlan(plan, reservation, 4, {});
        ASSERT_TRUE(promoted);
        EXPECT_FALSE(promoted->adoptedFocusState) << "the plan had moved no focus";
        // A plan that was only armed brings no transition along, so the promoted lease still has
        // to be registered, here under transition 91. Without this step no closure focus would
        // stand behind the fallback judged below.
        ASSERT_TRUE(world.coordinator.registerTransaction(promoted->lease, FocusTransitionID{91}, world.recordTerminal("closure")));
        world.runtime.advance(0.1);
        // The press is stamped 0.12 seconds after the close, from the two advances of 0.02 and
        // 0.1. It is the only difference between the two runs, and it alone turns the same
        // activation into the user's.
        if (pressedSinceClose) world.press(world.now());

        EXPECT_EQ(world.coordinator.isWindowManagersClosureFallback(otherApplication), !pressedSinceClose);
        EXPECT_TRUE(world.transactionTerminals.empty()) << "the fallback supersedes nothing";
    }
}

// A focus key pressed before the closure claimed ends the reservation. The
// window the window manager focused in the closed window's place, another
// program's, stays no choice of the user's whether its activation was
// withheld before the key or is not heard yet when the key reads the focus:
// the accepted focus does not take it in, so the key starts from the closed
// window's WorkArea. A window of the closed program, a Desktop whose focus
// was committed since, or a newer intent ends that.
TEST(WindowClosureTransaction, aFocusKeyThatEndsTheReservationLeavesTheWindowManagersPickSuppressed) {
    const NativeWindowIdentity otherApplication = window(12, 612);
    // What happens between the key press and the question whether the focus is suppressed. Two of
    // the values each end the suppression that the key leaves behind.
    enum class After { nothing, focusCommitted, newerIntent };
    struct Case {
        const char* name;
        bool fallbackHeard;
        NativeWindowIdentity focused;
        After after;
        bool suppressed;
    };
    const Case cases[] = {
        {"the fallback withheld before the key", true, otherApplication, After::nothing, true},
        {"the fallback not heard yet when the key reads the focus", false, otherApplication, After::nothing, true},
        {"a window of the closed program", false, window(kFallback), After::nothing, false},
        {"the Desktop's focus committed since", false, otherApplication, After::focusCommitted, false},
        {"a newer intent since", false, otherApplication, After::newerIntent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        world.acceptFocus(focusBaseline(kDesktopA, revision(1), kClosed, {window(kSuccessor), window(kFallback), otherApplication}));
        world.reserveWindow();
        world.runtime.advance(0.07);
        // Where this is skipped, the coordinator has not been told of the fallback by the time the
        // key arrives, and it still has to recognise the window as the window manager's pick.
        if (c.fallbackHeard) EXPECT_TRUE(world.coordinator.withholdWindowManagersClosureFallback(c.focused));

        const ExplicitWorkspaceOperationAuthority key{{1}, 1};
        // The binding pairs the key with the intent revision as it stands now. This invalidation
        // ends the reservation, so the suppression asked about below has to outlive it.
        world.coordinator.invalidateForKnownIntent(Coordinator::KnownIntentBinding{key, world.coordinator.knownIntentRevision()});
        EXPECT_TRUE(world.snapshot().reservationsByIdentity.empty());
        const auto intent = world.coordinator.explicitIntentAuthority(key);
        ASSERT_TRUE(intent);
        // The suppression must not cost the key its own rights: its intent still obtains an effect
        // lease for the Desktop.
        EXPECT_TRUE(world.arbitration.issueExplicitEffectLease(*intent, {kDesktopA})) << "the key owns the Desktop's focus";
        // An invalidation without a binding counts as an intent newer than the key, and the
        // suppression goes with it.
        if (c.after == After::newerIntent) world.coordinator.invalidateForKnownIntent(std::nullopt);
        // No commit is carried out. The query is merely asked with revision 2 while the focus was
        // accepted at revision 1, and that difference tells the coordinator that the Desktop's
        // focus has moved on.
        const auto profileRevision = c.after == After::focusCommitted ? revision(2) : revision(1);
        // The rows come down to this: another program's window at revision 1 with no newer intent
        // is suppressed, heard or not, while kFallback, belonging to the closed program, is not.
        EXPECT_EQ(world.coordinator.suppressesAcceptedFocus(c.focused, kDesktopA, profileRevision), c.suppressed);
    }
}

TEST(WindowClosureTransaction, aRegisteredLeaseIsNotReleasedAndAClaimedOneGivesItsDisplacementBack) {
    ClosureFlowWorld world;
    const auto reservation = world.reserveWindow();
    // The withheld report ties the displacement to the reservation. Its owner is then followed
    // from the reservation to the transaction and back to that same reservation.
    ASSERT_EQ(world.report(kFallback, world.now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
    const auto authorization = world.authorize(reservation);
    ASSERT_TRUE(authorization);
    const auto lease = world.coordinator.claimLeaseInternal(world.leaseRequest(reservation, authorization));
    ASSERT_TRUE(lease);
    EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(kClosed)).owner, FocusDisplacementOwner::closureTransaction(lease->transactionID));
    // Possible because the lease was claimed but not registered. The displacement returns to the
    // reservation it came from, which can then serve another claim.
    EXPECT_TRUE(world.coordinator.releaseLease(*lease));
    EXPECT_EQ(world.snapshot().displacementsByTrackingID.at(tracking(kClosed)).owner, FocusDisplacementOwner::reservation(reservation.id));
    EXPECT_FALSE(world.coordinator.releaseLease(*lease)) << "released once";

    // Once registered, a lease can no longer be handed back, and the refused release must leave it
    // current.
    const auto registered = world.transaction("registered", 2);
    EXPECT_FALSE(world.coordinator.releaseLease(registered));
    EXPECT_TRUE(world.coordinator.isCurrent(registered, 4, std::nullopt, 0));
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// An activation heard before the focused window closed, and taken in only
// after, is about that closed window while closure work for it is live
// (its reservation, then its transaction); not about a window that closed
// without the focus, nor once a newer intent ended the closure's claim.
TEST(WindowClosureEarlierActivation, anActivationHeardBeforeTheFocusedWindowClosedIsAboutThatWindowWhileTheClosureLasts) {
    // How far the closure has got when the question is asked. With reserved, the plain reservation
    // is all there is, and the other stages each change one thing about it.
    enum class Stage { reserved, transaction, backgroundWindowClosed, newerIntent };
    struct Case {
        const char* name;
        Stage stage;
        // Seconds from hearing the activation to the close. A negative value means it was heard
        // afterwards: -0.03 stands for closedAt + 0.03.
        double heardBeforeClose;
        std::int32_t pid;
        bool aboutTheClosedWindow;
    };
    const std::int32_t closedPID = window(kClosed).process.pid;
    const Case cases[] = {
        {"heard before the close", Stage::reserved, 0.03, closedPID, true},
        {"heard after the close", Stage::reserved, -0.03, closedPID, false},
        {"of another process", Stage::reserved, 0.03, kUnrelatedPID, false},
        {"heard before the close, the transaction running", Stage::transaction, 0.03, closedPID, true},
        {"a window without the focus closed", Stage::backgroundWindowClosed, 0.03, closedPID, false},
        {"a newer intent since the close", Stage::newerIntent, 0.03, closedPID, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClosureFlowWorld world;
        // Read before the reservation is made and with no advance in between, so the offsets count
        // from the moment of the close.
        const double closedAt = world.now();
        // In the background case kFallback closes while kClosed keeps the focus, so the closure
        // has no focused window to name.
        const auto reservation = world.reserveWindow(c.stage == Stage::backgroundWindowClosed ? kFallback : kClosed);
        if (c.stage == Stage::transaction) {
            // Moves the closure from its reservation to a transaction in three steps: promote the
            // armed plan, register the lease, then resolve the reservation as claimed. The last
            // step removes the reservation, so the answer below can come only from the
            // transaction.
            const auto promoted = world.coordinator.promotePreflightFocusPlan(world.armedPlan(reservation), reservation, 4, {});
            ASSERT_TRUE(promoted);
            ASSERT_TRUE(world.coordinator.registerTransaction(promoted->lease, FocusTransitionID{91}, world.recordTerminal("closure")));
            world.coordinator.resolveReservation(reservation, WindowClosureReservationResolution::claimed);
            ASSERT_FALSE(world.snapshot().reservationsByIdentity.contains(window(kClosed))) << "the transaction alone holds the closure";
        }
        if (c.stage == Stage::newerIntent) world.coordinator.invalidateForKnownIntent(std::nullopt);
        // The activation is taken in 0.2 seconds after the close in each case, even the one heard
        // at closedAt + 0.03. The time it was heard, not the time of asking, has to decide.
        world.runtime.advance(0.2);

        // In the first row the question is put for closedAt - 0.03 with the closed window's pid,
        // and kClosed is the answer. Changing the pid, or moving the time to after the close, has
        // to give an empty result.
        const auto closed = world.coordinator.focusedWindowClosedAfter(c.pid, closedAt - c.heardBeforeClose);
        EXPECT_EQ(closed, c.aboutTheClosedWindow ? std::optional(window(kClosed)) : std::nullopt);
    }
}

}  // namespace
}  // namespace corvane::testing
