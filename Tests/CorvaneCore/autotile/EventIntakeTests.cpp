/*
 * Feeds window and application events to the controller and checks which are dropped, which only
 * leave a trace or a flag, and which become candidates for the coordinator. An accepted event
 * passes through intent capture in the model before its hint reaches the coordinator, so the tests
 * watch the model's calls, the coordinator's records and the controller's state together. Moves
 * and resizes take a timed path instead, settling first and then forcing a burst of ticks. Virtual
 * time moves only as far as the tests run it, so the lengths of the runs are part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;
using Result = RestrictedCandidateExecutionResult;

TEST(AutoTileEventIntake, pollingModeTakesOnlyQuitApplicationsAndDestroyedWindowsAndSubmitsNoHint) {
    AutoTileWorld world;
    world.configuration.eventDrivenAutoTileEnabled = false;
    // Gives the model a closure event to hand back when the application terminates, so that the
    // termination also goes through the destroyed-window steps.
    world.model->closureEvent = autoTileEvent(Kind::windowDestroyed, 40, 1.0, 8);
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 1.0, 8));
    EXPECT_TRUE(world.model->calls.empty()) << "a created window does nothing at all";

    world.submit(autoTileEvent(Kind::applicationTerminated, 40, 1.0));
    world.run(0.5);
    // Taking the smaller of six and the real count keeps the range inside the vector; with fewer
    // calls the comparison fails instead of reading past the end.
    const std::vector<std::string> firstCalls(world.model->calls.begin(), world.model->calls.begin() + std::min<std::size_t>(6, world.model->calls.size()));
    EXPECT_EQ(firstCalls, (std::vector<std::string>{"invalidateIntents 40", "closureEventForApplicationTermination", "invalidateIntents 40",
                                                    "reserveDestruction", "noteWindowDestroyed", "enqueueTermination 40"}))
        << "the closure event is reserved and noted before the termination";
    EXPECT_TRUE(world.coordinator->recorded().empty());
    EXPECT_FALSE(world.controller->state().lastCandidateAttemptID);
}

TEST(AutoTileEventIntake, theDestroyedWindowOfALauncherIsOnlyTraced) {
    AutoTileWorld world;
    world.started();
    world.submit(autoTileEvent(Kind::windowDestroyed, world.launcherPID, 1.0, 8));
    world.run(0.05);
    EXPECT_TRUE(world.model->calls.empty());
    const auto traces = world.traces("workspace.window-closure.launcher-dismissal-ignored");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("pid=90"), std::string::npos);
}

TEST(AutoTileEventIntake, aProcessLessEventUnderScopedCaptureOnlyForcesTheNextFullTick) {
    AutoTileWorld world;
    world.started();
    world.run(0.5);
    // The flag must be down before the event, or its being up at the end would prove nothing. It
    // is still up a second later, so the event has not brought a full tick of its own forward.
    ASSERT_FALSE(world.controller->state().forceFullScan);
    world.submit(autoTileEvent(Kind::windowMoved, 0, 0.5));
    world.run(1);
    EXPECT_TRUE(world.controller->state().forceFullScan);
    EXPECT_TRUE(world.coordinator->recorded().empty());
    EXPECT_EQ(world.model->count("captureIntent windowMoved"), 0u);
}

TEST(AutoTileEventIntake, aFocusChangeNamingAnotherProcessIsWithheldFromReconciliationYetBecomesACandidate) {
    AutoTileWorld world;
    world.started();
    // The event belongs to pid 40 while its last argument names 41; the trace reports 40 as the
    // target.
    world.submit(autoTileEvent(Kind::focusedWindowChanged, 40, 0.0, 8, 41));
    world.run(0.05);
    const auto withheld = world.traces("workspace.focused-window-change.reconciliation-withheld");
    ASSERT_EQ(withheld.size(), 1u);
    EXPECT_NE(withheld[0].find("reason=missing-event-process-evidence targetPID=40"), std::string::npos);
    ASSERT_FALSE(world.coordinator->recorded().empty());
    EXPECT_TRUE(world.coordinator->recorded()[0].hint.enrollmentIntentID) << "with its intent";
}

TEST(AutoTileEventIntake, anIntentArrivingAfterAStopIsRemovedAndNoHintIsSubmitted) {
    AutoTileWorld world;
    // Holds the intent back so that the stop comes while the candidate is still waiting for it.
    // When it is released, the controller has to remove it from the model, or it would stay live
    // with no candidate to use it.
    world.model->holdsIntents = true;
    world.started();
    world.submit(autoTileEvent(Kind::windowCreated, 40, 0.0, 8));
    world.controller->stop(false);
    world.model->releaseIntents();
    world.run(1);
    EXPECT_TRUE(world.model->liveIntents.empty());
    EXPECT_EQ(world.model->count("removeIntent"), 1u);
    EXPECT_TRUE(world.coordinator->recorded().empty());
}

TEST(AutoTileEventIntake, onlyVisibilityChangesClaimTheTitlePass) {
    for (std::size_t index = 0; index < CaseNames<Kind>::names.size(); ++index) {
        const auto kind = static_cast<Kind>(index);
        SCOPED_TRACE(caseName(kind));
        // A new world for each kind keeps the count from carrying over. The claim is counted
        // straight after the submit, with no run, so it has to be made within the submit itself.
        AutoTileWorld world;
        world.started();
        world.submit(autoTileEvent(kind, 40, 0.0));
        EXPECT_EQ(world.model->count("claimWindowRuleTitlePass 40"), kind == Kind::windowVisibilityChanged ? 1u : 0u);
        world.controller->stop(false);
    }
}

// A retitle is read only while something shows titles or a window rule
// tests them; otherwise nothing runs at all, not even a hop to the
// controller's queue, and no candidate is judged.
TEST(AutoTileEventIntake, aTitleChangeIsReadOnlyWhileTitlesAreShownOrARuleTestsThem) {
    struct Case {
        bool showsTitles;
        bool rulesTestTitles;
        bool read;
    };
    for (const Case& each : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "shows titles " << each.showsTitles << ", rules test titles " << each.rulesTestTitles);
        AutoTileWorld world;
        world.showsWindowTitles = each.showsTitles;
        world.model->rulesTestTitles = each.rulesTestTitles;
        world.started();
        world.run(0.5);
        // Taken after half a second of running, so that calls made while starting up are not
        // counted against the retitle.
        const std::size_t callsBefore = world.model->calls.size();
        ManagedWindowEvent retitle = autoTileEvent(Kind::windowVisibilityChanged, 40, 0.5, 8);
        retitle.titleChanged = true;
        // Both notices go in with no run between them, so the second finds the first still
        // waiting. Each claims the title pass, but they share one read.
        world.submit(retitle);
        world.submit(retitle);
        world.run(0.05);
        EXPECT_EQ(world.model->count("takeInTitleChange 40"), each.read ? 1u : 0u) << "two notices waiting together are read once";
        if (!each.read) EXPECT_EQ(world.model->calls.size(), callsBefore + 2) << "only the two title-pass claims";
        EXPECT_FALSE(world.controller->state().lastCandidateAttemptID);
        world.controller->stop(false);
    }
}

TEST(AutoTileEventIntake, aMoveThenAResizeSettleOnceAndForceABurstOfTicksThatANewMoveCutsShort) {
    AutoTileWorld world;
    // The excluded rejection is terminal in the retry policy, so the candidates bring no retries
    // into the timeline.
    world.coordinator->answer({Result::Rejected{RestrictedCandidateRejection::excluded}});
    world.started();
    world.run(1.0);
    world.submit(autoTileEvent(Kind::windowMoved, 40, 1.0, 8));
    world.run(0.1);
    world.submit(autoTileEvent(Kind::windowResized, 40, 1.1, 8));
    // Runs to 4.05, just past the last tick of the burst at 1.35 + 2.6 = 3.95.
    world.run(1.35 - world.runtime.uptime() + 2.7);

    std::vector<double> settled;
    for (const auto& record : world.coordinator->recorded()) {
        if (record.hint.event.kind == Kind::manualFrameSettled) settled.push_back(record.hint.event.observedAtUptime);
    }
    ASSERT_EQ(settled.size(), 1u);
    // The resize at 1.1 starts the 0.25 s wait again, so the frame settles at 1.35 and not at
    // 1.25, and only one settled event comes out of the two changes.
    EXPECT_NEAR(settled[0], 1.35, 1e-9);
    std::vector<double> burst;
    // Offsets from the settling are rounded to milliseconds so that sums of doubles can be
    // compared exactly with the list.
    for (const double uptime : world.updateTimes(WorkspaceEventKind::windowServer)) burst.push_back(std::round((uptime - 1.35) * 1000) / 1000);
    EXPECT_EQ(burst, (std::vector<double>{0, 0.15, 0.3, 0.9, 2.3, 2.45, 2.6}));

    // A second burst, cut short by a move 0.5 s into it.
    world.submit(autoTileEvent(Kind::windowMoved, 40, world.runtime.uptime(), 8));
    const double secondMove = world.runtime.uptime();
    world.run(0.3);
    world.submit(autoTileEvent(Kind::windowMoved, 40, world.runtime.uptime(), 8));
    // Covers the 0.25 s wait after the latest move and then 0.5 s of the burst, by which time its
    // ticks at 0, 0.15 and 0.3 have passed.
    world.run(0.25 + 0.5);
    const auto updatesBefore = world.updateTimes(WorkspaceEventKind::windowServer).size();
    world.submit(autoTileEvent(Kind::windowMoved, 40, world.runtime.uptime(), 8));
    // Shorter than the 0.25 s wait, so the burst that belongs to this newest move cannot add a
    // tick before the count.
    world.run(0.2);
    EXPECT_EQ(world.updateTimes(WorkspaceEventKind::windowServer).size(), updatesBefore) << "the move cancelled the rest of the burst";
    EXPECT_GT(world.runtime.uptime(), secondMove);
}

TEST(AutoTileEventIntake, theOldestCandidateRecordMakesRoomForThe129th) {
    AutoTileWorld world;
    world.model->recordsIntents = false;
    // A terminal answer again, so that no retry adds to what these candidates leave behind.
    world.coordinator->answer({Result::Rejected{RestrictedCandidateRejection::excluded}});
    world.started();
    // Pids 100 to 228 make 129 candidates, one more than the 128 records kept, so the record of
    // pid 100 is dropped and 101 becomes the oldest.
    for (std::int32_t pid = 100; pid < 229; ++pid) world.submit(autoTileEvent(Kind::applicationActivated, pid, 0.0));
    const auto state = world.controller->state();
    ASSERT_EQ(state.candidateDiagnosticOrder.size(), 128u);
    // The map has to shrink together with the order list; an id left in only one of them would
    // break the lookup of the oldest record below.
    EXPECT_EQ(state.candidateDiagnostics.size(), 128u);
    EXPECT_EQ(state.candidateDiagnostics.at(state.candidateDiagnosticOrder.front()).pid, 101) << "the first candidate's record is gone";
    EXPECT_EQ(state.lastCandidateAttemptID, state.candidateDiagnosticOrder.back());
    EXPECT_EQ(state.lastCandidatePID, 228);
}

}  // namespace
}  // namespace corvane::testing
