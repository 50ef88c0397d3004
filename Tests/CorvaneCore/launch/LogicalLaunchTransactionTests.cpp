// The launch handoff transaction on two simulated displays: a terminal that
// opened on the left display is carried to the launch destination on the
// right one, focused and presented; or the attempt is rejected before its
// claim, or rolled back after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/launch/LaunchTransactionTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Refusal = WorkAreaLaunchClaimAttempt::Refusal;

// Apart from one check of raw spellings, the tests build a LaunchTransactionWorld, change facts in
// its fakes, run a handoff or one of its steps, and read what is left: frame, stacks, lease, focus
// transition, traces and requested updates. Later groups take the steps apart: the currency
// questions after a commit, the move with its read-back, the revalidation of the staged window,
// and the rollback. A commit leaves its lease and transition open until a presentation outcome
// ends them, so tests of the presentation first assert that handOff completed.
bool holds(const std::vector<Uuid>& stack, const Uuid& id) { return std::find(stack.begin(), stack.end(), id) != stack.end(); }

// The success path. The window changes from the left model's stack to the right one's and takes
// the frame of WorkArea 1 there.
TEST(LogicalLaunchTransaction, aClaimedWindowMovesToItsDestinationIsFocusedAndLeavesItsTransitionOpenForThePresentation) {
    LaunchTransactionWorld w;
    // A logical focus is placed on the destination beforehand so that its clearing can be seen:
    // after the handoff focus() is empty and the anchor names the WorkArea instead.
    w.logicalFocus->set({.nativeSpaceID = w.rightSpace.key(), .workAreaID = 1});
    const std::uint64_t generationBefore = w.logicalFocus->generation().value();

    const LogicalLaunchAttemptResult result = w.handOff();

    ASSERT_TRUE(result.completion) << ::testing::PrintToString(w.traces("")) << ::testing::PrintToString(w.layoutErrors());
    EXPECT_EQ(*result.completion, (LogicalLaunchHandoffCompletion{w.claim.sessionID, w.destination.revision, w.replacement.revision}));
    // A completed launch resolves as discard. The failing tests below expect release or
    // invalidate, or no resolution when the launch keeps its authority.
    EXPECT_EQ(result.terminalResolution, LaunchTerminalResolution::discard({w.claim.sessionID, w.claim.sessionID, w.destination.revision}));
    EXPECT_TRUE(holds(w.stackOf(*w.rightProfile, 1), w.shell->trackingID()));
    EXPECT_FALSE(holds(w.stackOf(*w.profile, 1), w.shell->trackingID()));
    EXPECT_EQ(w.frameOf("Shell"), w.rightWorkAreaFrame(1));
    EXPECT_FALSE(w.logicalFocus->focus());
    ASSERT_TRUE(w.anchor->anchor());
    EXPECT_EQ(w.anchor->anchor()->nativeSpaceID, w.replacement.nativeSpaceID);
    EXPECT_EQ(w.anchor->anchor()->workAreaID, 1);
    // Once for the placement, once for each of the two store changes.
    EXPECT_EQ(w.logicalFocus->generation().value(), generationBefore + 3);
    const auto transition = w.focusTransitions.currentTransitionID();
    ASSERT_TRUE(transition);
    const auto lease = w.store->lease(*transition);
    ASSERT_TRUE(lease);
    // The lease records the revision of the replacement destination, not of the one that was
    // claimed. The currency questions below depend on it, since another revision at the arbiter
    // makes them answer no.
    EXPECT_EQ(lease->completedDestinationRevision, w.replacement.revision);
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.committed"), ElementsAre(HasSubstr("result=relocated")));
    EXPECT_THAT(w.publisher->observed, SizeIs(1));
    // The replacement destination keeps the presentation current until the Space generation moves.
    EXPECT_TRUE(w.store->logicalLaunchPresentationContinuationIsCurrent(*transition));
    // This question also takes a Desktop model. The same transition is current for the right
    // model, which received the window, and not for the left one.
    EXPECT_TRUE(w.store->logicalLaunchFocusLeaseIsCurrent(*transition, *w.rightProfile));
    EXPECT_FALSE(w.store->logicalLaunchFocusLeaseIsCurrent(*transition, *w.profile));
    // One step of the generation is enough to end the continuation, although lease and destination
    // are unchanged.
    w.desktopShortcutAuthority->currentGeneration = w.desktopShortcutAuthority->currentGeneration + 1;
    EXPECT_FALSE(w.store->logicalLaunchPresentationContinuationIsCurrent(*transition));
}

TEST(LogicalLaunchTransaction, anAttemptRefusedBeforeItsClaimEndsAsTheArbiterSays) {
    struct Case {
        const char* name;
        std::optional<Refusal> claimRefusal;
        // Makes the evidence name another bundle than the live window has, so the attempt fails at
        // revalidation and no claim is asked for.
        bool bundleMismatch;
        const char* reason;
        // Empty when the launch keeps its authority and nothing is to be ended.
        std::optional<LaunchTerminalResolution::Kind> resolution;
    };
    const std::vector<Case> cases = {
        {"revalidation uses the classification", std::nullopt, true, "candidate-revalidation", LaunchTerminalResolution::Kind::release},
        {"expired releases", Refusal::expired, false, "claim-rejected", LaunchTerminalResolution::Kind::release},
        {"still owned keeps the authority", Refusal::invalidCandidateStillOwned, false, "claim-rejected", std::nullopt},
        {"stale authority invalidates", Refusal::staleAuthority, false, "claim-rejected", LaunchTerminalResolution::Kind::invalidate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        // Set in each case but decisive only in the first, where it turns the failed revalidation
        // into a release. In the others the refused claim decides: "still owned" gives no
        // resolution even though this answer alone would release.
        w.launchArbiter->rejectedClassification = WorkAreaLaunchClaimAttempt::refused(Refusal::expired);
        if (c.claimRefusal) w.launchArbiter->claimAnswer = WorkAreaLaunchClaimAttempt::refused(*c.claimRefusal);
        if (c.bundleMismatch) w.evidence.bundleIdentifier = "com.example.other";
        const LogicalLaunchAttemptResult result = w.handOff();
        EXPECT_FALSE(result.completion);
        // Both sides are optionals, so a missing resolution compares equal to the nullopt in the
        // table.
        EXPECT_EQ(result.terminalResolution ? std::optional(result.terminalResolution->kind) : std::nullopt, c.resolution);
        if (result.terminalResolution) {
            EXPECT_EQ(result.terminalResolution->key, w.key());
        }
        EXPECT_THAT(w.traces("workspace.logical-launch-handoff.rejected"), ElementsAre(HasSubstr(c.reason)));
        // A refusal before the claim leaves the window in its original stack.
        EXPECT_TRUE(holds(w.stackOf(*w.profile, 1), w.shell->trackingID()));
    }
}

TEST(LogicalLaunchTransaction, aMoveThatChangedNothingFailsTheClaimWithoutMutationAndReleasesTheLaunch) {
    LaunchTransactionWorld w;
    // The arbiter is then told to grant this altered claim, so the attempt passes the claim step
    // and fails only when the move looks for WorkArea 99.
    w.claim.destination.workAreaID = 99;
    w.launchArbiter->claimAnswer = WorkAreaLaunchClaimAttempt::claimed(w.claim);

    const LogicalLaunchAttemptResult result = w.handOff();

    EXPECT_FALSE(result.completion);
    EXPECT_EQ(result.terminalResolution, LaunchTerminalResolution::release(w.key()));
    const auto failed = w.traces("workspace.logical-launch-handoff.failed");
    ASSERT_THAT(failed, SizeIs(1));
    EXPECT_THAT(failed[0], HasSubstr("stage=apply"));
    EXPECT_THAT(failed[0], HasSubstr("reason=destinationUnavailable"));
    EXPECT_THAT(failed[0], HasSubstr("rollbackOutcome=no-mutation"));
    EXPECT_THAT(failed[0], HasSubstr("rollbackSucceeded=true"));
    // The claim has to be failed at the arbiter even though nothing moved, and exactly once.
    EXPECT_EQ(w.launchArbiter->failedClaims, 1);
    EXPECT_THAT(w.layoutErrors(), IsEmpty());
}

TEST(LogicalLaunchTransaction, anUnconfirmedFocusRollsWindowAndModelsBackAndKeepsNoLaunchFocus) {
    LaunchTransactionWorld w;
    const Rect before = w.frameOf("Shell");
    // With no observed focus published, the move has already been applied when the focus step
    // fails. That makes this a full rollback of frame and stacks, in contrast to the no-mutation
    // case above.
    w.publisher->publishesObserved = false;

    const LogicalLaunchAttemptResult result = w.handOff();

    EXPECT_FALSE(result.completion);
    EXPECT_EQ(result.terminalResolution, LaunchTerminalResolution::release(w.key()));
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.focus-unconfirmed"), ElementsAre(HasSubstr("reason=focusUnconfirmed")));
    const auto failed = w.traces("workspace.logical-launch-handoff.failed");
    ASSERT_THAT(failed, SizeIs(1));
    EXPECT_THAT(failed[0], HasSubstr("stage=focus"));
    EXPECT_THAT(failed[0], HasSubstr("rollbackOutcome=restored"));
    EXPECT_TRUE(holds(w.stackOf(*w.profile, 1), w.shell->trackingID()));
    EXPECT_FALSE(holds(w.stackOf(*w.rightProfile, 1), w.shell->trackingID()));
    EXPECT_EQ(w.frameOf("Shell"), before);
    // The lease is looked up only when a transition is open. The check passes if there is no
    // transition or if the open one has no lease.
    EXPECT_FALSE(w.focusTransitions.currentTransitionID() && w.store->lease(*w.focusTransitions.currentTransitionID()));
}

TEST(LogicalLaunchTransaction, aClaimTheArbiterWillNotCompleteFailsAtCompleteAndEndsTheTransition) {
    LaunchTransactionWorld w;
    // The arbiter now has no answer for a completed claim. The focus itself succeeds, so the
    // failure is reported at stage=complete, though the reason is still spelled focusUnconfirmed.
    w.launchArbiter->successLease.reset();

    const LogicalLaunchAttemptResult result = w.handOff();

    EXPECT_FALSE(result.completion);
    const auto failed = w.traces("workspace.logical-launch-handoff.failed");
    ASSERT_THAT(failed, SizeIs(1));
    EXPECT_THAT(failed[0], HasSubstr("stage=complete"));
    EXPECT_THAT(failed[0], HasSubstr("reason=focusUnconfirmed"));
    EXPECT_FALSE(w.focusTransitions.currentTransitionID());
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.committed"), IsEmpty());
}

// Both rounds report the outcome applied, so only the acknowledgement differs. Without it the
// presentation counts as failed and one Accessibility update is requested.
TEST(LogicalLaunchTransaction, anAcknowledgedOutcomeCompletesThePresentationAndAnUnacknowledgedOneFailsItWithOneUpdate) {
    for (const bool acknowledged : {true, false}) {
        SCOPED_TRACE(acknowledged ? "acknowledged" : "not acknowledged");
        LaunchTransactionWorld w;
        ASSERT_TRUE(w.handOff().completion);
        // Read before the callback runs, because the callback ends the transition and the current
        // ID is then gone.
        const auto transition = *w.focusTransitions.currentTransitionID();
        w.publisher->completions.back()(FocusPresentationOutcome::applied, acknowledged);
        EXPECT_FALSE(w.store->lease(transition));
        EXPECT_FALSE(w.focusTransitions.currentTransitionID());
        const auto event = acknowledged ? "workspace.logical-launch-handoff.presentation-completed" : "workspace.logical-launch-handoff.presentation-failed";
        EXPECT_THAT(w.traces(event), ElementsAre(AllOf(HasSubstr("attempt=1"), HasSubstr("outcome=applied"))));
        EXPECT_EQ(w.updateRequests.size(), acknowledged ? 0u : 1u);
        if (!acknowledged) {
            EXPECT_EQ(w.updateRequests.back(), WorkspaceEventKind::accessibility);
        }
    }
}

TEST(LogicalLaunchTransaction, aPresentationWithoutAHandlerParksAndAWakeRetriesItAsTheNextAttempt) {
    LaunchTransactionWorld w;
    w.publisher->publishesObserved = false;
    // The outcome arrives while the handoff is still running. The handoff completes all the same,
    // and the lease stays parked at attempt 1 with a retry to come.
    w.publisher->deliveredOutcome = std::pair(FocusPresentationOutcome::abandonedWithoutPresentationHandler, true);
    ASSERT_TRUE(w.handOff().completion);
    const auto transition = *w.focusTransitions.currentTransitionID();
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.presentation-awaiting-event"), ElementsAre(HasSubstr("attempt=1")));

    w.publisher->publishesObserved = true;
    // The new outcome has to be in place before the wake, because the wake starts the retry and
    // the publisher answers it with whatever is set here.
    w.publisher->deliveredOutcome = std::pair(FocusPresentationOutcome::applied, true);
    w.transaction->wakeLogicalLaunchPresentationContinuations();

    // The retry counts as attempt 2. This is what lets the store tell its answer from the late
    // answer to attempt 1 sent below.
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.presentation-completed"), ElementsAre(HasSubstr("attempt=2")));
    EXPECT_FALSE(w.store->lease(transition));
    // A late answer of the first attempt changes nothing.
    w.publisher->completions.front()(FocusPresentationOutcome::applied, false);
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.presentation-failed"), IsEmpty());
}

// Parking a presentation schedules one expiry. Run too early, it must keep the lease and schedule
// itself again, or the parked lease would have nothing left to end it on time.
TEST(LogicalLaunchTransaction, theExpiryFailsAParkedPresentationAtTheSessionDeadlineAndWaitsWhenWokenEarly) {
    LaunchTransactionWorld w;
    w.publisher->publishesObserved = false;
    w.publisher->deliveredOutcome = std::pair(FocusPresentationOutcome::abandonedByPresentationHide, true);
    ASSERT_TRUE(w.handOff().completion);
    const auto transition = *w.focusTransitions.currentTransitionID();
    ASSERT_THAT(w.expiries, SizeIs(1));

    w.runExpiries();  // before the deadline: scheduled again for the rest
    EXPECT_TRUE(w.store->lease(transition));
    ASSERT_THAT(w.expiries, SizeIs(1));
    // Carries the runtime's clock past the session deadline, so the second run of the expiry ends
    // the lease. The failure then reports abandonedWithoutPresentationTarget, not the hide outcome
    // it was parked with.
    w.runtime.sleep(3.5);
    w.runExpiries();

    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.presentation-failed"),
                ElementsAre(AllOf(HasSubstr("attempt=1"), HasSubstr("outcome=abandonedWithoutPresentationTarget"))));
    EXPECT_FALSE(w.store->lease(transition));
    EXPECT_THAT(w.updateRequests, ElementsAre(WorkspaceEventKind::accessibility));
}

// A presentation that cannot be shown yet either waits for an event or,
// when waiting can no longer help, fails once with the attempt and outcome
// it ended on, ends its transition and asks for one Accessibility update.
TEST(LogicalLaunchTransaction, aPresentationThatCanNoLongerBeShownFailsOnceWithItsAttemptAndOutcome) {
    using Outcome = FocusPresentationOutcome;
    struct Case {
        const char* name;
        // Runs after the handoff has committed, while lease and transition are still open.
        std::function<void(LaunchTransactionWorld&)> after;
        const char* attempt;
        const char* outcome;
    };
    // Each answer is acknowledged, so the failures below come from the outcome or the timing and
    // not from a missing acknowledgement.
    const auto answer = [](LaunchTransactionWorld& w, Outcome outcome) { w.publisher->completions.back()(outcome, true); };
    // The attempt number shows where the failure was found. An outcome that cannot be waited out
    // ends attempt 1, while a wake begins attempt 2 first and fails that one when it finds the
    // deadline passed or the Spaces changed.
    const std::vector<Case> cases = {
        {"a wait outcome at the session deadline",
         [&](LaunchTransactionWorld& w) {
             // The deadline has passed before the answer arrives, so an outcome that would
             // otherwise park the presentation fails it at once.
             w.runtime.sleep(3.5);
             answer(w, Outcome::abandonedWithoutPresentationHandler);
         },
         "attempt=1", "outcome=abandonedWithoutPresentationHandler"},
        {"a second wait outcome while a retry is reserved",
         [&](LaunchTransactionWorld& w) {
             // The first answer reserves the retry. The second arrives while that reservation
             // stands, so it cannot reserve another one and ends the presentation with its own
             // outcome.
             answer(w, Outcome::abandonedWithoutPresentationHandler);
             answer(w, Outcome::abandonedByPresentationHide);
         },
         "attempt=1", "outcome=abandonedByPresentationHide"},
        {"a wake after the Spaces changed",
         [&](LaunchTransactionWorld& w) {
             // This answer comes first so that a parked retry exists for the wake. The Space added
             // next makes the wake fail as superseded.
             answer(w, Outcome::abandonedWithoutPresentationHandler);
             auto snapshot = w.spaces->spaceSnapshot();
             snapshot.allSpaces.push_back(nativeSpace(9, "SPACE-9", w.rightDisplay));
             w.spaces->setSnapshot(snapshot);
             w.transaction->wakeLogicalLaunchPresentationContinuations();
         },
         "attempt=2", "outcome=supersededByDesktopChange"},
        {"a wake at the session deadline",
         [&](LaunchTransactionWorld& w) {
             // Parked in time and woken too late: the wake has to check the deadline itself and
             // not count on the expiry having run.
             answer(w, Outcome::abandonedWithoutPresentationHandler);
             w.runtime.sleep(3.5);
             w.transaction->wakeLogicalLaunchPresentationContinuations();
         },
         "attempt=2", "outcome=abandonedWithoutPresentationTarget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        ASSERT_TRUE(w.handOff().completion);
        const auto transition = *w.focusTransitions.currentTransitionID();
        // The cases call completions.back(), which needs at least one recorded completion.
        ASSERT_FALSE(w.publisher->completions.empty());

        c.after(w);

        EXPECT_THAT(w.traces("workspace.logical-launch-handoff.presentation-failed"), ElementsAre(AllOf(HasSubstr(c.attempt), HasSubstr(c.outcome))));
        EXPECT_FALSE(w.store->lease(transition));
        EXPECT_FALSE(w.focusTransitions.currentTransitionID());
        EXPECT_THAT(w.updateRequests, ElementsAre(WorkspaceEventKind::accessibility));
    }
}

TEST(LogicalLaunchTransaction, aClaimThatGoesStaleDuringTheFocusEndsItsTransitionAndKeepsNoLateCompletion) {
    LaunchTransactionWorld w;
    // Drops the claim in the middle of the focus step, when the move has already been applied. The
    // rollback needs a current claim, so it is withheld and the launch is invalidated instead of
    // released.
    w.executor->onFocus = [&] { w.launchArbiter->currentClaim.reset(); };

    const LogicalLaunchAttemptResult result = w.handOff();

    EXPECT_FALSE(result.completion);
    EXPECT_EQ(result.terminalResolution, LaunchTerminalResolution::invalidate(w.key())) << "the rollback withheld: the claim was no longer current";
    const auto failed = w.traces("workspace.logical-launch-handoff.failed");
    ASSERT_THAT(failed, SizeIs(1));
    EXPECT_THAT(failed[0], HasSubstr("stage=focus"));
    EXPECT_THAT(failed[0], HasSubstr("rollbackOutcome=withheld"));
    EXPECT_FALSE(w.focusTransitions.currentTransitionID());
    ASSERT_FALSE(w.publisher->completions.empty());
    // The publisher still holds the callback of the ended transition. Calling it must find nothing
    // to complete.
    w.publisher->completions.back()(FocusPresentationOutcome::applied, true);
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.presentation-completed"), IsEmpty());
}

TEST(LogicalLaunchTransaction, aFocusBegunWhileTheClosureCoordinatorShutsDownSchedulesNoExpiry) {
    LaunchTransactionWorld w;
    // The flag is set from this hook, during the handoff, so the earlier steps still see a
    // coordinator that is running. The focus goes on, but no expiry may be scheduled any more.
    w.launchArbiter->onArm = [&] {
        w.closure.state().withLock([](WindowClosureFocusCoordinator::State& state) { state.isShuttingDown = true; });
    };
    w.handOff();
    EXPECT_THAT(w.executor->contexts, ElementsAre("logical launch handoff")) << "the focus step ran past its scheduling";
    EXPECT_THAT(w.expiries, IsEmpty());
}

TEST(LogicalLaunchTransaction, membershipIsConfirmedOnTheSecondTryAfterOneShortSleep) {
    LaunchTransactionWorld w;
    // The first answer is unknown, the second names the right Space. One recorded sleep of 0.04
    // shows that the wait lies between the two tries and that none follows the confirmation.
    w.membership->answers = {std::nullopt, std::set<std::uint64_t>{w.membership->rightSpaceID}};
    const bool confirmed = w.transaction->confirmWindowMembership(w.evidence.key, w.rightSpace);
    EXPECT_TRUE(confirmed);
    EXPECT_THAT(w.sleeps, ElementsAre(0.04));
}

// Handoffs, wakes, late outcomes and currency questions in many
// interleavings: the locks are always taken in their ranked order.
TEST(LogicalLaunchTransactionSeeds, handoffsWakesAndQuestionsNeverTakeLocksOutOfOrder) {
    // Each seed gets a world of its own, so a failure can be repeated from the seed in the trace.
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        LaunchTransactionWorld w(seed);
        w.publisher->publishesObserved = false;
        // Parks the first attempt so that the wake below has a retry to start.
        w.publisher->deliveredOutcome = std::pair(FocusPresentationOutcome::abandonedWithoutPresentationTarget, true);
        ASSERT_TRUE(w.handOff().completion);
        const FocusTransitionID transition = *w.focusTransitions.currentTransitionID();
        // Asks the store from a second thread while this one wakes the presentation. The answers
        // depend on the interleaving and are dropped; the two threads only have to compete for the
        // locks.
        const auto questions = w.runtime.startThread("launch-questions", QualityOfService::userInitiated, [&] {
            for (int i = 0; i < 4; ++i) {
                w.store->logicalLaunchPresentationContinuationIsCurrent(transition);
                w.store->pendingPresentationRetries();
            }
        });
        // Even seeds acknowledge the retry and odd ones do not. Completion and failure both remove
        // the lease, so the final checks hold for either.
        w.publisher->deliveredOutcome = std::pair(FocusPresentationOutcome::applied, seed % 2 == 0);
        w.publisher->publishesObserved = true;
        w.transaction->wakeLogicalLaunchPresentationContinuations();
        questions->join();
        // The late answer to the first attempt, sent after the retry has ended, must neither
        // revive the lease nor fault.
        w.publisher->completions.front()(FocusPresentationOutcome::applied, true);
        EXPECT_FALSE(w.store->lease(transition));
        EXPECT_FALSE(w.store->logicalLaunchFocusLeaseIsCurrent(transition, *w.rightProfile));
    }
}

// The two records spell their values differently: rollback outcomes use hyphens, handoff errors
// use camel case. A spelling in the other style gives nullopt instead of a near match.
TEST(LogicalLaunchRecords, outcomesAndErrorsReadBackOnlyTheirOwnSpellings) {
    EXPECT_EQ(logicalLaunchRollbackOutcome("no-mutation"), LogicalLaunchRollbackOutcome::noMutation);
    EXPECT_EQ(logicalLaunchRollbackOutcome("noMutation"), std::nullopt);
    EXPECT_EQ(LogicalLaunchHandoffError::fromRawValue("rollbackFailed"), LogicalLaunchHandoffError::Case::rollbackFailed);
    EXPECT_EQ(LogicalLaunchHandoffError::fromRawValue("rollback-failed"), std::nullopt);
    EXPECT_STREQ(LogicalLaunchHandoffError(LogicalLaunchHandoffError::Case::geometryUnavailable).what(), "geometryUnavailable");
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// After a committed launch whose presentation is still open: what each
// change of the screen or the arbiter does to the two currency questions.
TEST(LogicalLaunchFocusLeaseCurrency, theLaunchFocusHoldsOnlyWhileScreenAndDestinationStayAsTheLaunchLeftThem) {
    // The two expected answers agree in each case here. They differ when another Desktop model is
    // passed, as the success test above shows for the left one.
    struct Case {
        const char* name;
        std::function<void(LaunchTransactionWorld&)> change;
        bool continuation;
        bool focusLease;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](LaunchTransactionWorld&) {}, true, true},
        {"the arbiter names the display in other letter case",
         [](LaunchTransactionWorld& w) {
             // Display identifiers from the arbiter are compared without regard to letter case, so
             // the same display in lower case changes neither answer.
             std::string lower = w.rightDisplay;
             std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
             w.launchArbiter->destination->displayIdentifier = lower;
         },
         true, true},
        {"another destination replaced the launch's", [](LaunchTransactionWorld& w) { w.launchArbiter->destination->revision = w.uuids.makeUuid(); }, false,
         false},
        {"a Space was added elsewhere",
         [](LaunchTransactionWorld& w) {
             // The new Space is not the launch's target, yet any change of this kind to the list
             // of Spaces ends both answers.
             auto snapshot = w.spaces->spaceSnapshot();
             snapshot.allSpaces.push_back(nativeSpace(9, "SPACE-9", w.rightDisplay));
             w.spaces->setSnapshot(snapshot);
         },
         false, false},
        {"the target display's visible frame moved",
         [](LaunchTransactionWorld& w) {
             DisplayGeometry moved = *w.geometry->geometry(w.rightDisplay);
             // The top edge moves to 60 while the bottom stays at 900. The geometry generation is
             // untouched, so it is the frame comparison that has to notice.
             moved.accessibilityVisibleFrame = Rect(1440, 60, 1440, 840);
             w.geometry->overrides[w.rightDisplay] = moved;
         },
         false, false},
        {"the geometry generation moved", [](LaunchTransactionWorld& w) { w.geometryGate.generation = 99; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        ASSERT_TRUE(w.handOff().completion);
        const FocusTransitionID transition = *w.focusTransitions.currentTransitionID();
        c.change(w);
        EXPECT_EQ(w.store->logicalLaunchPresentationContinuationIsCurrent(transition), c.continuation);
        EXPECT_EQ(w.store->logicalLaunchFocusLeaseIsCurrent(transition, *w.rightProfile), c.focusLease);
    }
}

// An ID seven above the open transition has no lease, and both questions answer no.
TEST(LogicalLaunchFocusLeaseCurrency, noLeaseOrAModelOfAnotherDisplaySpellingIsNeverCurrent) {
    LaunchTransactionWorld w;
    ASSERT_TRUE(w.handOff().completion);
    const FocusTransitionID transition = *w.focusTransitions.currentTransitionID();
    EXPECT_FALSE(w.store->logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID{transition.rawValue + 7}));
    EXPECT_FALSE(w.store->logicalLaunchFocusLeaseIsCurrent(FocusTransitionID{transition.rawValue + 7}, *w.rightProfile));
    // The model is compared exactly: a display identifier in other letter case is another Desktop record.
    auto lower = DesktopProfile::make(w.rightProfile->id(), w.rightProfile->nativeSpaceID(), w.rightProfile->nativeSpaceUUID(), "lower-case-display");
    // The model carries the same ID and Space as the right one and differs only in the spelling of
    // its display, which is enough to refuse it.
    EXPECT_FALSE(w.store->logicalLaunchFocusLeaseIsCurrent(transition, *lower));
}

// The move's refusals before anything changed, and after the frame write.
TEST(LogicalLaunchMove, eachRefusalSaysWhatMayHaveChanged) {
    // In each of these cases the move stops before the frame write, so the outcome is no-mutation
    // and the window stands where it was. The reason tells which check stopped it.
    struct Case {
        const char* name;
        std::function<void(LaunchTransactionWorld&)> change;
        const char* reason;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"stale Space generation", [](LaunchTransactionWorld& w) { w.claim.destination.spaceGeneration += 1; }, "staleGeneration", "no-mutation"},
        {"destination Space not shown", [](LaunchTransactionWorld& w) { w.claim.destination.nativeSpaceID = "display:gone"; }, "destinationUnavailable",
         "no-mutation"},
        {"target lease of another generation", [](LaunchTransactionWorld& w) { w.claim.targetManagementLease.generation += 5; }, "managementUnavailable",
         "no-mutation"},
        {"the destination's model took the window meanwhile",
         [](LaunchTransactionWorld& w) {
             // The hook runs when the claim is made, after revalidation has passed. A second owner
             // present earlier would already be refused by the revalidation, so this reaches the
             // move's own ownership check.
             w.launchArbiter->onClaim = [&w] { w.rightProfile->runtimeWindowRegistry()->replaceStack({w.shell}, 0, {}, 2, w.rightProfile->nativeSpaceID()); };
         },
         "windowOwnershipMismatch", "no-mutation"},
        {"the window's frame can no longer be read",
         [](LaunchTransactionWorld& w) {
             w.launchArbiter->onClaim = [&w] {
                 // Set at the claim for the same reason: the position can still be read during
                 // revalidation, but not when the move wants the frame it would have to restore.
                 w.world().configureWindow(w.windowNumbers.at("Shell"), [](SimWindow& window) {
                     window.faults.push_back({.call = AXCall::read, .name = "AXPosition", .error = AXError::cannotComplete});
                 });
             };
         },
         "geometryUnavailable", "no-mutation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        c.change(w);
        // Comes after the change, because the first cases edit w.claim and the move has to see the
        // edited claim.
        w.launchArbiter->claimAnswer = WorkAreaLaunchClaimAttempt::claimed(w.claim);
        const Rect before = w.frameOf("Shell");
        const LogicalLaunchAttemptResult result = w.handOff();
        EXPECT_FALSE(result.completion);
        const auto failed = w.traces("workspace.logical-launch-handoff.failed");
        ASSERT_THAT(failed, SizeIs(1));
        EXPECT_THAT(failed[0], HasSubstr(std::string("reason=") + c.reason));
        EXPECT_THAT(failed[0], HasSubstr(std::string("rollbackOutcome=") + c.outcome));
        EXPECT_EQ(w.frameOf("Shell"), before);
    }
}

TEST(LogicalLaunchMove, aFrameWriteTheWindowRefusedIsPutBackAndTheModelsAreLeftAlone) {
    LaunchTransactionWorld w;
    const Rect before = w.frameOf("Shell");
    // The application keeps the window on the left display.
    w.world().configureWindow(w.windowNumbers.at("Shell"), [](SimWindow& window) { window.clampArea = Rect(0, 0, 1440, 900); });

    const LogicalLaunchAttemptResult result = w.handOff();

    EXPECT_FALSE(result.completion);
    const auto failed = w.traces("workspace.logical-launch-handoff.failed");
    ASSERT_THAT(failed, SizeIs(1));
    EXPECT_THAT(failed[0], HasSubstr("stage=apply"));
    // The failure comes from the window write and not from one of the move's own checks, so the
    // reason is the general one and the error's type is traced separately.
    EXPECT_THAT(failed[0], HasSubstr("reason=effect-or-model-error"));
    // The write error may have moved the window: the frame is asked back and put back.
    EXPECT_THAT(failed[0], HasSubstr("errorType=WindowError"));
    EXPECT_THAT(failed[0], HasSubstr("rollbackOutcome=restored"));
    EXPECT_EQ(w.frameOf("Shell"), before);
    EXPECT_TRUE(holds(w.stackOf(*w.profile, 1), w.shell->trackingID()));
}

// What the window shows once the frame write has ended decides whether the
// move may commit: its frame within 3 points of the target, or of the frame
// it fitted itself to; a frame that cannot be read only when the window is
// gone.
TEST(LogicalLaunchMove, theFrameReadBackAfterTheWriteDecidesWhetherTheMoveCommits) {
    struct Case {
        const char* name;
        // How much wider than the WorkArea the window insists on being (0: it takes any size).
        double widerBy;
        std::function<void(LaunchTransactionWorld&)> afterWrite;
        bool commits;
    };
    // The returned function keeps points by value, because it runs long after this call has ended.
    const auto shiftRight = [](double points) {
        return [points](LaunchTransactionWorld& w) {
            w.world().configureWindow(w.windowNumbers.at("Shell"), [points](SimWindow& window) { window.frame.origin.x += points; });
        };
    };
    // The limit is inclusive: 3.0 points off passes and 3.5 does not. A window that insists on 3.5
    // extra points would fail against the target, but it is measured against its fitted frame,
    // where it is 0 off. Shifted by a further 3.0 it still passes, and by 3.5 it fails.
    const std::vector<Case> cases = {
        {"3.0 points off the target", 0, shiftRight(3.0), true},
        {"3.5 points off the target", 0, shiftRight(3.5), false},
        {"a fitted frame 3.5 points wider than the target", 3.5, nullptr, true},
        {"3.0 points off the fitted frame", 3.5, shiftRight(3.0), true},
        {"3.5 points off the fitted frame", 3.5, shiftRight(3.5), false},
        {"unreadable while the window may still be there",
         0,
         [](LaunchTransactionWorld& w) {
             w.world().configureWindow(w.windowNumbers.at("Shell"), [](SimWindow& window) {
                 // The position fault hides the frame and the role fault hides whether the window
                 // still exists. Since it may still be there at an unknown place, the move must
                 // not commit.
                 window.faults.push_back({.call = AXCall::read, .name = "AXPosition", .error = AXError::cannotComplete});
                 window.faults.push_back({.call = AXCall::read, .name = "AXRole", .error = AXError::cannotComplete});
             });
         },
         false},
        {"closed during the write", 0, [](LaunchTransactionWorld& w) { w.world().closeWindow(w.windowNumbers.at("Shell")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        const Rect target = w.rightWorkAreaFrame(1);
        if (c.widerBy > 0) {
            // The minimum width forces the fit. A minimum height of 1 leaves the target's height
            // as it is.
            w.world().configureWindow(w.windowNumbers.at("Shell"), [&](SimWindow& window) { window.minimumSize = Size{target.width() + c.widerBy, 1}; });
        }
        // Has to be registered before the move starts, since the change must fall between the
        // frame write and the read-back.
        if (c.afterWrite) w.afterNextFrameWrite([&w, &c] { c.afterWrite(w); });

        const LaunchTransactionWorld::MoveOutcome outcome = w.moveAlone();

        EXPECT_EQ(w.windows.frameMover().fittedFrame(*w.shell, target).has_value(), c.widerBy > 0) << "the fixture fits the window as intended";
        const auto rejected = w.traces("workspace.logical-launch-handoff.effect-rejected");
        EXPECT_EQ(holds(w.stackOf(*w.rightProfile, 1), w.shell->trackingID()), c.commits);
        EXPECT_EQ(holds(w.stackOf(*w.profile, 1), w.shell->trackingID()), !c.commits);
        if (c.commits) {
            EXPECT_TRUE(outcome.commit && outcome.commit->modelEffectLease) << (outcome.failure ? outcome.failure->what() : "");
            EXPECT_THAT(rejected, IsEmpty());
        } else if (outcome.failure) {
            EXPECT_STREQ(outcome.failure->what(), DesktopProfileError::activeSpaceChangedDuringObservation().what());
            // The failure tells the caller what there is to undo. The frame may have moved and
            // carries its compensation, while the models were not changed and so there is no model
            // lease.
            EXPECT_TRUE(outcome.failure->physicalEffectMayHaveRun);
            EXPECT_FALSE(outcome.failure->modelEffectLease);
            EXPECT_TRUE(outcome.failure->effectCompensation);
            // All other conditions are traced as true, so the frame alone stopped the commit.
            EXPECT_THAT(rejected, ElementsAre(AllOf(HasSubstr("frameRealized=false"), HasSubstr("claimCurrent=true"), HasSubstr("destinationCurrent=true"),
                                                    HasSubstr("membershipMatches=true"), HasSubstr("sourceOwnershipUnique=true"))));
        } else {
            ADD_FAILURE() << "the move committed";
        }
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The text is taken as unsigned char because std::tolower is undefined for negative values, which
// a plain char can hold.
std::string launchLowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Each rule of the revalidation, on the terminal that just opened on the left display.
TEST(LogicalLaunchRevalidation, theStagedWindowIsRebuiltOnlyFromLiveFactsThatStillHold) {
    // Each case breaks or stretches one fact about the staged window. The evidence itself stays as
    // staged, except where the case alters its process id.
    struct Case {
        const char* name;
        std::function<void(LaunchTransactionWorld&)> change;
        bool rebuilt;
        // Whether the rebuilt candidate still counts as the focused window.
        bool focused = true;
    };
    // Replaces the shown Spaces and keeps the rest of the snapshot, so the failure comes from the
    // ambiguity among them and not from an unknown Space.
    const auto setShown = [](LaunchTransactionWorld& w, std::vector<NativeSpaceInfo> shown) {
        auto snapshot = w.spaces->spaceSnapshot();
        snapshot.currentSpaces = std::move(shown);
        w.spaces->setSnapshot(snapshot);
    };
    // Shifts the frame Accessibility reports against the window's own frame. A gap of 18 points
    // still counts as the same window, and 18.5 does not.
    const auto offset = [](LaunchTransactionWorld& w, double dx) {
        w.world().configureWindow(w.windowNumbers.at("Shell"), [dx](SimWindow& window) { window.axOffset.dx = dx; });
    };
    // With a share of 0.2 the window starts at 1240 and has 200 of its 1000 points left of the
    // display edge at 1440. With 0.199 it starts at 1241 and has 199, just below the required
    // fifth.
    const auto straddle = [](LaunchTransactionWorld& w, double leftShare) {
        // 1000 points wide, `leftShare` of it on the left display, reported on the left Space.
        w.world().configureWindow(w.windowNumbers.at("Shell"), [leftShare](SimWindow& window) { window.frame = Rect(1440 - 1000 * leftShare, 40, 1000, 400); });
        // Fixes the window's Space, so that the share of its area is the only thing in doubt.
        w.membership->scriptedSpaces[w.windowNumbers.at("Shell")] = {w.membership->leftSpaceID};
    };
    const auto failRoleRead = [](LaunchTransactionWorld& w, AXError error) {
        // Only the liveness probe's read: the role is read again for manageability.
        w.world().configureWindow(w.windowNumbers.at("Shell"), [error](SimWindow& window) {
            window.faults.push_back({.call = AXCall::read, .name = "AXRole", .error = error, .remainingUses = 1});
        });
    };
    const std::vector<Case> cases = {
        {"as staged", [](LaunchTransactionWorld&) {}, true},
        {"two shown Spaces with one key",
         [&](LaunchTransactionWorld& w) { setShown(w, {w.space, nativeSpace(7, w.space.uuid, w.rightDisplay)}); }, false},
        {"two displays differing only in letter case",
         [&](LaunchTransactionWorld& w) { setShown(w, {w.space, nativeSpace(7, "SPACE-7", launchLowerCase(w.space.displayIdentifier))}); }, false},
        {"the window server puts the window on two Spaces",
         [](LaunchTransactionWorld& w) { w.membership->scriptedSpaces[w.windowNumbers.at("Shell")] = {w.membership->leftSpaceID, w.membership->rightSpaceID}; },
         false},
        {"frames 18 points apart", [&](LaunchTransactionWorld& w) { offset(w, 18.0); }, true},
        {"frames 18.5 points apart", [&](LaunchTransactionWorld& w) { offset(w, 18.5); }, false},
        {"20 % on its Space's display", [&](LaunchTransactionWorld& w) { straddle(w, 0.2); }, true},
        {"19.9 % on its Space's display", [&](LaunchTransactionWorld& w) { straddle(w, 0.199); }, false},
        {"another process id", [](LaunchTransactionWorld& w) { w.evidence.processIdentifier += 1; }, false},
        {"a second Desktop model also tracks the window",
         [](LaunchTransactionWorld& w) { w.rightProfile->runtimeWindowRegistry()->replaceStack({w.shell}, 0, {}, 2, w.rightProfile->nativeSpaceID()); },
         false},
        // A role read the application could not complete says nothing about the window being gone.
        {"liveness unknown", [&](LaunchTransactionWorld& w) { failRoleRead(w, AXError::cannotComplete); }, true},
        {"liveness invalid", [&](LaunchTransactionWorld& w) { failRoleRead(w, AXError::invalidUIElement); }, false},
        {"the focused window cannot be read",
         [](LaunchTransactionWorld& w) {
             // An application in front without any window: the system-wide focus question throws.
             w.desktop.app("Tray", "com.example.tray");
             // Tray has no window, so the question for the focused window fails, which the next
             // line confirms for the fixture. The candidate is still rebuilt, but it may not count
             // as focused.
             w.world().activateApplication(w.desktop.pid("Tray"));
             EXPECT_ANY_THROW(w.windows.focusedWindow());
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        c.change(w);
        const auto candidate = w.onModel([&] { return w.transaction->revalidatedLogicalLaunchCandidate(w.evidence); });
        EXPECT_EQ(candidate.has_value(), c.rebuilt);
        if (candidate) {
            EXPECT_EQ(candidate->isFocused, c.focused);
        }
        // The full set of fields is compared for the untouched window only; the other cases check
        // whether a candidate comes back and whether it is focused.
        if (candidate && std::string(c.name) == "as staged") {
            EXPECT_EQ(candidate->trackingID, w.shell->trackingID());
            EXPECT_EQ(candidate->activeSpaceDescriptor, w.space.key());
            EXPECT_EQ(candidate->destinationWorkAreaID, 1);
            EXPECT_EQ(candidate->geometryBasis, RestrictedCandidateGeometryBasis::exactWindowIdentity);
            EXPECT_EQ(candidate->runtimeWindow, w.shell);
        }
    }
}

// Asks for both leases of a move, once with the staged facts and then with one of them wrong at a
// time.
TEST(LogicalLaunchRevalidation, leasesNeedTheStagedDestinationAndTraceOnlyADestinationThatNoLongerValidates) {
    LaunchTransactionWorld w;
    const auto candidate = *w.onModel([&] { return w.transaction->revalidatedLogicalLaunchCandidate(w.evidence); });
    const auto leases = [&](const RestrictedWindowCandidate& asked, const Uuid& revision) {
        return w.onModel([&] { return w.transaction->logicalLaunchManagementLeases(asked, revision); });
    };
    const auto granted = leases(candidate, w.destination.revision);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->target, w.destination.managementLease);

    // A revision the arbiter does not hold belongs to another launch. It is refused before the
    // destination is validated, so there is nothing to trace.
    EXPECT_FALSE(leases(candidate, w.uuids.makeUuid()));
    EXPECT_THAT(w.traces("workspace.logical-launch-handoff.destination-validation"), IsEmpty()) << "another revision is no trace";

    RestrictedWindowCandidate elsewhere = candidate;
    // The revision is right this time but the descriptor names a Space that is not shown. The
    // destination fails its validation, and the trace shows leaseCurrent=true, so the lease was
    // not the cause.
    elsewhere.activeSpaceDescriptor = "display:any|space-uuid:NOT-SHOWN";
    EXPECT_FALSE(leases(elsewhere, w.destination.revision));
    const auto traced = w.traces("workspace.logical-launch-handoff.destination-validation");
    ASSERT_THAT(traced, SizeIs(1));
    for (const char* detail : {"source=", "visible=", "destinationGeneration=", "currentGeneration=", "destinationGeometry=", "currentGeometry=",
                               "leaseCurrent=true", "frame=", "signature="}) {
        EXPECT_THAT(traced[0], HasSubstr(detail));
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A move that committed, then the rollback asked as the test says, inside
// the same explicit operation.
TEST(LogicalLaunchRollback, eachOutcomeTouchesOnlyWhatItMay) {
    // The last three fields are the expected result: the outcome, whether the window is back in
    // the left stack, and how many window-server updates were requested.
    struct Case {
        const char* name;
        std::function<void(LaunchTransactionWorld&)> before;
        bool withMemento;
        bool withCompensation;
        LogicalLaunchRollbackOutcome outcome;
        bool backOnTheLeft;
        std::size_t windowServerUpdates;
    };
    // An update is requested when the claim is current and a change is known but cannot be undone:
    // the failed case and the three withheld after a change of screen, window or model. A stale
    // claim, no change at all and a full restore request none.
    const std::vector<Case> cases = {
        {"the claim is no longer current", [](LaunchTransactionWorld& w) { w.launchArbiter->currentClaim.reset(); }, true, true,
         LogicalLaunchRollbackOutcome::withheld, false, 0},
        {"nothing was changed", [](LaunchTransactionWorld&) {}, false, true, LogicalLaunchRollbackOutcome::noMutation, false, 0},
        {"no right to undo the frame", [](LaunchTransactionWorld&) {}, true, false, LogicalLaunchRollbackOutcome::failed, false, 1},
        {"the target display's visible frame changed",
         [](LaunchTransactionWorld& w) {
             // The rollback must not put a frame back on a screen that changed since the move, so
             // it is withheld although claim and window still hold.
             DisplayGeometry moved = *w.geometry->geometry(w.rightDisplay);
             moved.accessibilityVisibleFrame = Rect(1440, 60, 1440, 840);
             w.geometry->overrides[w.rightDisplay] = moved;
         },
         true, true, LogicalLaunchRollbackOutcome::withheld, false, 1},
        {"the window closed meanwhile",
         [](LaunchTransactionWorld& w) {
             // The process lookup now reports an invalid element, so the window counts as gone and
             // there is nothing to put back.
             w.world().configureWindow(w.windowNumbers.at("Shell"),
                                       [](SimWindow& window) { window.faults.push_back({.call = AXCall::pid, .error = AXError::invalidUIElement}); });
         },
         true, true, LogicalLaunchRollbackOutcome::withheld, false, 1},
        {"a second Desktop model tracks the same window", [](LaunchTransactionWorld& w) { w.stack(2, {w.editor, w.shell}); }, true, true,
         LogicalLaunchRollbackOutcome::withheld, false, 1},
        {"everything still holds", [](LaunchTransactionWorld&) {}, true, true, LogicalLaunchRollbackOutcome::restored, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchTransactionWorld w;
        // Stands for a focus set by another command between the move and its rollback. It points
        // at WorkArea 2 on the left, which the launch does not use.
        const LogicalWorkAreaFocus foreign{.nativeSpaceID = w.space.key(), .displayIdentifier = w.space.displayIdentifier, .workAreaID = 2};
        std::optional<LogicalLaunchRollbackOutcome> outcome;
        w.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) {
            // The revalidation comes first because the move needs a candidate built from the live
            // window, and in the last step the window is no longer where it was staged.
            const auto candidate = *w.onModel([&] { return w.transaction->revalidatedLogicalLaunchCandidate(w.evidence); });
            // No claim is asked for in this test, so the arbiter is told by hand that this one is
            // current. Without it the move and the rollback would both find the claim stale.
            w.launchArbiter->currentClaim = w.claim;
            const LogicalLaunchHandoffCommit commit = w.onModel([&] { return w.transaction->applyLogicalLaunchHandoff(w.claim, candidate, capability); });
            w.logicalFocus->set(foreign);
            c.before(w);
            outcome = w.onModel([&] {
                // Leaving out the memento says that nothing was changed and gives noMutation.
                // Leaving out the compensation takes away the means to undo the frame and gives
                // failed, with the window still in the right model.
                return w.transaction->completeLogicalLaunchFailureAndRollback(
                    w.claim, c.withMemento ? std::optional(commit.rollbackMemento) : std::nullopt, commit.modelEffectLease,
                    c.withCompensation ? commit.effectCompensation : std::nullopt, true, std::nullopt, std::nullopt);
            });
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(holds(w.stackOf(*w.profile, 1), w.shell->trackingID()), c.backOnTheLeft);
        // The count is signed, so the expected size is cast to match it. Only updates of this kind
        // are counted, whatever else was requested.
        EXPECT_EQ(std::ranges::count(w.updateRequests, WorkspaceEventKind::windowServer), static_cast<long>(c.windowServerUpdates));
        // A logical focus another command set is not the failed claim's to clear.
        if (c.outcome != LogicalLaunchRollbackOutcome::restored) {
            EXPECT_EQ(w.logicalFocus->focus(), foreign);
        }
    }
}

}  // namespace
}  // namespace corvane::testing
