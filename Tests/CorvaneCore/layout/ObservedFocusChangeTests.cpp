/*
 * Sends reports of a newly focused window into the layout manager's observed-focus entry and
 * checks which of them reach the model. The model starts with Inbox focused while the simulated
 * system has Draft in front, so Draft focused in the model means a report was committed, and Inbox
 * still focused means it was not. A report is either turned away before a transition begins or
 * runs inside an automatic transition that commits, is withheld or is rejected. A transition that
 * began has to complete on each of these outcomes, or later focus work would stay held back. The
 * trace lines and the world's counters show which path was taken.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/layout/ObservedFocusTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane {
namespace {

using Kind = WindowClosureFocusCallbackDisposition::Kind;
using testing::ObservedWorld;

// Follows one report from entry to completion. Besides the model, the counts matter: one report
// gives one reconciled line, one completed transition and one idle note, and no transition stays
// current afterwards.
TEST(ObservedFocusEntry, AReportedFocusIsCommittedInItsOwnAutomaticTransition) {
    ObservedWorld world;

    EXPECT_TRUE(world.report(world.hintFor(world.draftIdentity())));

    EXPECT_TRUE(world.focusedInModel(world.draft));
    EXPECT_EQ(world.profile->activeWorkAreaID(), 1);
    const auto reconciled = world.traces("workspace.focused-window-change.reconciled");
    ASSERT_EQ(reconciled.size(), 1u);
    EXPECT_NE(reconciled[0].find("activationRecency=recorded"), std::string::npos) << reconciled[0];
    EXPECT_NE(reconciled[0].find("workArea=1"), std::string::npos) << reconciled[0];
    EXPECT_NE(world.beginTrace().find("cause=focusedWindowChanged"), std::string::npos) << world.beginTrace();
    EXPECT_EQ(world.traces("transition.completed").size(), 1u);
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_EQ(world.idleNotes, 1) << "held-back focus work resumes";
    EXPECT_EQ(world.presentation->observed.size(), 1u);
    EXPECT_TRUE(world.launchPresentationEvents.empty()) << "no exact proof without Space membership";
}

// Ownership is settled before a transition begins. That is why a refused report leaves no begin
// line, does not call the busy callback and keeps Inbox focused.
TEST(ObservedFocusEntry, AReportAnotherPathOwnsReturnsFalseWithoutATransition) {
    const struct {
        const char* name;
        std::function<void(ObservedWorld&)> setUp;
        // The event names expected in the entire trace, in order, empty where the refusal is
        // silent. Its size doubles as the number of layer switches expected (0, 0 and 1), so a new
        // case that traces an event without scheduling a switch does not fit the last check.
        std::vector<std::string> traced;
    } cases[] = {
        {"the awaited full-screen return window", [](auto& w) { w.fullScreenOwns = true; }, {}},
        {"a callback the window-closure focus withholds",
         [](auto& w) { w.closureCallbacks->setAnswers({.atEntry = WindowClosureFocusCallbackDisposition::of(Kind::withheld)}); },
         {}},
        {"a window of a hidden layer",
         [](auto& w) { w.backLayerRequest = w.secondLayerRequest(); },
         {"layer.auto-switch.back-layer-window-focused"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ObservedWorld world;
        testCase.setUp(world);

        EXPECT_FALSE(world.report(world.hintFor(world.draftIdentity())));

        EXPECT_TRUE(world.focusedInModel(world.inbox));
        EXPECT_TRUE(world.traces("transition.begin").empty());
        EXPECT_EQ(world.busyCalls, 0);
        std::vector<std::string> traced;
        // The event name starts after six leading characters and ends before the first space,
        // hence the length of that position less 6. Collecting the names of all lines, rather than
        // searching for one, also proves that nothing else was traced.
        for (const auto& line : world.traces("")) traced.push_back(line.substr(6, line.find(' ') - 6));
        EXPECT_EQ(traced, testCase.traced);
        EXPECT_EQ(world.scheduledSwitches.size(), testCase.traced.size()) << "only the hidden layer's switch is scheduled";
    }
}

TEST(ObservedFocusEntry, ABusyReportOnlyCallsOnBusy) {
    ObservedWorld world;
    // Stays unfinished for the whole test, so the report arrives while another transition is
    // current.
    const auto running = world.model->modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation);
    ASSERT_TRUE(running);

    EXPECT_FALSE(world.report());

    EXPECT_EQ(world.busyCalls, 1);
    EXPECT_TRUE(world.traces("").empty());
    EXPECT_TRUE(world.focusedInModel(world.inbox));
    // The running transition keeps its place: the busy report neither replaces nor ends it.
    EXPECT_TRUE(world.focusTransitions.currentTransitionID() == running->id);
}

TEST(ObservedFocusEntry, TheBeginTraceSaysWhatTheReportRestsOnAndHowLaunchesClaimedIt) {
    const struct {
        const char* name;
        std::function<std::optional<WindowCandidateRoutingHint>(ObservedWorld&)> setUp;
        std::string evidence;
        std::string expected, correlated, suppressed;
        bool reconciled;
    } cases[] = {
        {"a hint naming the window", [](auto& w) { return std::optional(w.hintFor(w.draftIdentity())); }, "event-native", "false", "false", "false", true},
        {"a hint naming only the process",
         [](auto& w) {
             // Without the address and with process-only evidence the hint no longer names a
             // window. The report still ends on Draft, but the begin line must say that it rests
             // on the process alone.
             auto hint = w.hintFor(w.draftIdentity());
             hint.address.reset();
             hint.evidence = WindowCandidateRoutingEvidence::pidOnly;
             return std::optional(hint);
         },
         "event-process", "false", "false", "false", true},
        {"no hint, the focused window read", [](auto&) { return std::optional<WindowCandidateRoutingHint>{}; }, "current-native", "false", "false", "false", true},
        {"a focus the launch expected",
         [](auto& w) {
             // An expected focus counts as correlated with the launch, yet it is not suppressed,
             // so the commit goes ahead.
             w.launchArbiter->expectsFocus = true;
             return std::optional(w.hintFor(w.draftIdentity()));
         },
         "event-native", "true", "true", "false", true},
        {"a focus a live launch owns",
         [](auto& w) {
             // Suppression also counts as correlation, though the focus was not expected. The
             // transition still begins and completes; only the commit is left out.
             w.launchArbiter->suppressesReconciliation = true;
             return std::optional(w.hintFor(w.draftIdentity()));
         },
         "event-native", "false", "true", "true", false},
        {"a live launch whose application focused a tracked window",
         [](auto& w) {
             w.launchArbiter->suppressesReconciliation = true;
             w.launchTargetIsTracked = true;
             // Suppression is switched on as in the case before, but the tracked target and the
             // ended session undo it: correlated and suppressed both read false and Draft is
             // committed.
             w.launchArbiter->endedSession = LaunchAuthorityKey{.interactionID = Uuid::fromString("00000000-0000-0000-0000-0000000000C1").value()};
             return std::optional(w.hintFor(w.draftIdentity()));
         },
         "event-native", "false", "false", "false", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ObservedWorld world;
        const auto hint = testCase.setUp(world);

        EXPECT_EQ(world.report(hint), testCase.reconciled);

        const std::string begin = world.beginTrace();
        EXPECT_NE(begin.find("launchRoutingEvidence=" + testCase.evidence), std::string::npos) << begin;
        EXPECT_NE(begin.find("launchExpectedFocus=" + testCase.expected), std::string::npos) << begin;
        EXPECT_NE(begin.find("launchObservationCorrelated=" + testCase.correlated), std::string::npos) << begin;
        EXPECT_NE(begin.find("launchReconciliationSuppressed=" + testCase.suppressed), std::string::npos) << begin;
        EXPECT_EQ(world.focusedInModel(world.draft), testCase.reconciled);
        // Holds for the suppressed case as well, where the report returned false.
        EXPECT_EQ(world.traces("transition.completed").size(), 1u) << "completed on every path";
    }
}

TEST(ObservedFocusEntry, ASuppressedReportChangesNoModelAndEndsItsTransition) {
    ObservedWorld world;
    world.launchArbiter->suppressesReconciliation = true;
    // Taken before the report, so that comparing it afterwards catches a change to the profile
    // other than the focused window too.
    const auto revision = world.profile->revision();

    EXPECT_FALSE(world.report(world.hintFor(world.draftIdentity())));

    EXPECT_EQ(world.traces("workspace.logical-launch-handoff.focus-reconciliation-withheld").size(), 1u);
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_TRUE(world.focusedInModel(world.inbox));
    // Being withheld is not a reason to keep the transition: it must be gone and the idle note
    // sent, just as after a commit.
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_EQ(world.idleNotes, 1);
}

TEST(ObservedFocusEntry, AThrowingCommitIsTracedAsRejectedAndStillEndsTheTransition) {
    ObservedWorld world;
    // Makes the desktop tracking throw at its lease check, which the report reaches only after its
    // transition has begun. The exception must not leave the report; it becomes a false result and
    // a rejected line carrying the error's message.
    world.desktopTracking->beforeLeaseCheck = [](int) { throw DesktopProfileError::focusTransitionSuperseded(); };

    EXPECT_FALSE(world.report());

    const auto rejected = world.traces("workspace.focused-window-change.rejected");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_NE(rejected[0].find("A newer focus transition superseded this operation."), std::string::npos) << rejected[0];
    EXPECT_EQ(world.traces("transition.completed").size(), 1u);
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_EQ(world.idleNotes, 1) << "held-back focus work resumes after a failure too";
    EXPECT_TRUE(world.focusedInModel(world.inbox));
}

TEST(ObservedFocusEntry, AProcessIdentityConflictClearsDirectionalIntentAndReconcilesFromTheFocusedWindow) {
    ObservedWorld world;
    std::vector<std::string> cleared;
    // Replaces the focus services to record the reasons passed on clearing; the presentation and
    // executor are handed over again so that the commit still uses the world's own.
    world.model->setFocusModelServices({.presentation = world.presentation,
                                        .executor = world.executor,
                                        .clearAllDirectionalIntent = [&](const std::string& reason) { cleared.push_back(reason); },
                                        .publishActiveWorkAreaLaunchDestination = {}});
    auto stale = world.draftIdentity();
    // Same identity except that the process was launched 60 seconds earlier, as if the process ID
    // now belonged to another launch. The hint therefore conflicts with the running Editor.
    stale.process.launchDate = Date{stale.process.launchDate.secondsSinceReferenceDate - 60};

    EXPECT_TRUE(world.report(world.hintFor(stale)));

    EXPECT_EQ(cleared, std::vector<std::string>{"observed-focused-window-process-identity-conflict"});
    // The conflicting hint is dropped rather than the report: the evidence is the same as for a
    // report that came with no hint, and the focused window read from the system is still
    // committed.
    EXPECT_NE(world.beginTrace().find("launchRoutingEvidence=current-native"), std::string::npos) << world.beginTrace();
}

// A focus command began and has finished; the report comes later, observed
// half a second before or after the command began.
TEST(ObservedFocusEntry, AReportObservedBeforeTheLatestFocusCommandIsSupersededByIt) {
    const struct {
        const char* name;
        FocusTransitionCause cause;
        bool underExplicitOperation, reconciled;
        // Seconds added to the moment the command began. With the command at t and the report
        // delivered at about t+1, -0.5 gives an observation at t-0.5 and 0.5 one at t+0.5, both
        // already in the past on delivery.
        double observedAfterBegin;
    } cases[] = {
        {"observed before a focus command", FocusTransitionCause::directionalWorkAreaNavigation, true, false, -0.5},
        {"observed after a focus command", FocusTransitionCause::directionalWorkAreaNavigation, true, true, 0.5},
        {"observed before a launch handoff, which follows the system's focus", FocusTransitionCause::logicalLaunchHandoff, true, true, -0.5},
        {"observed before a transition no command began", FocusTransitionCause::workAreaSelection, false, true, -0.5},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ObservedWorld world;
        // Moves the clock on first, so that an observation half a second before the command still
        // lies after the world's start.
        world.runtime.runMainLoopFor(1);
        const double began = world.now();
        // Marks the transition as begun by a command. The last case goes without it, and there an
        // older observation is not superseded.
        const auto token = testCase.underExplicitOperation ? world.operations.beginExplicitOperation() : std::nullopt;
        // Begun and finished at once, so the report cannot be turned away as busy; only the time
        // of the command can supersede it.
        world.model->modelFocusTransitions().finishFocusTransition(world.model->modelFocusTransitions().beginFocusTransition(testCase.cause, std::nullopt, std::nullopt, std::nullopt).id);
        if (token) world.operations.endExplicitOperation(*token);
        world.runtime.runMainLoopFor(1);
        // Drops the setup's own trace lines, or its begin line would be taken for one of the
        // report.
        world.systemLog.clear();

        // Called directly instead of through the world's report helper, because the time of
        // observation has to be set for each case.
        EXPECT_EQ(world.model->observedFocus().reconcileObservedFocusedWindowChange(world.draft->pid(), world.hintFor(world.draftIdentity()), began + testCase.observedAfterBegin,
                                                                    [&] { ++world.busyCalls; }, {}),
                  testCase.reconciled);

        EXPECT_EQ(world.focusedInModel(world.draft), testCase.reconciled);
        EXPECT_EQ(world.traces("workspace.focused-window-change.superseded-by-focus-command").size(), testCase.reconciled ? 0u : 1u);
        EXPECT_EQ(world.traces("transition.begin").empty(), !testCase.reconciled) << "a superseded report begins no transition";
        EXPECT_EQ(world.busyCalls, 0) << "and is not handed back to be delivered again";
    }
}

TEST(ObservedFocusEntry, ReconcilingTheCurrentFocusNeedsAReadableFocusedWindow) {
    ObservedWorld world;
    EXPECT_TRUE(world.model->observedFocus().reconcileCurrentFocusedWindow({}));
    EXPECT_TRUE(world.focusedInModel(world.draft));

    ObservedWorld unreadable;
    // With no frontmost application there is no focused window to read. The call returns false
    // before it traces or begins anything.
    unreadable.world().configure([](SimDesktopState& state) { state.frontmostInstance.reset(); });
    EXPECT_FALSE(unreadable.model->observedFocus().reconcileCurrentFocusedWindow({}));
    EXPECT_TRUE(unreadable.traces("").empty());
}

}  // namespace
}  // namespace corvane
