/*
 * Plays out application activation notices that reach the focus controller after the transition
 * that asked for them has ended or been replaced. A test opens a transition, asks for a window
 * whose application stays silent, then activates an application in the simulated desktop or hands
 * the controller a notice directly. Simulated time must pass before the outcome is read, because
 * notices and follow-up requests are worked off then. Results are read from two places: trace
 * lines, which name the transition a notice was matched to, and the effect log, which lists what
 * was done to windows and applications in order.
 */
#include "CorvaneCore/system/FocusTestWorld.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FocusWorld;

// Two distinct numbers let the traces tell the transition that made a request from the one active
// when the notice arrives, as in "transaction=5 activeTransaction=7".
constexpr FocusTransitionID kRecoveryFive{5};
constexpr FocusTransitionID kRecoverySeven{7};

using Log = std::vector<std::string>;

std::string pidText(ProcessID pid) { return std::to_string(pid); }

// Browser activates only when the test says so: its requests stay open.
void silenceBrowserForRecovery(FocusWorld& world) {
    world.world().configureApplication(world.browser(), [](SimApplication& app) { app.activationDelay.reset(); });
}

// A request of transition 5 for Browser's window, left unanswered until the
// transition ends.
void requestBrowserInFive(FocusWorld& world, AccessibilityWindowController& controller, const std::string& title = "Docs") {
    // The order matters: the request must be made while transition 5 is active, and ending it
    // unanswered leaves a record that a later notice can match. The 0.2 seconds spent here count
    // towards that record's age. Clearing the effects last means a caller's effect log holds only
    // what happens after the transition.
    controller.beginFocusTransition(kRecoveryFive);
    controller.focus(world.recordOf(title), {}, WindowFocusRestoration::onApplicationActivation, kRecoveryFive);
    world.pass(0.2);
    controller.endFocusTransition(kRecoveryFive);
    world.world().clearEffects();
}

// With no transition active, the notice falls back on the plan of the transition that ended last,
// including the windows to be raised along with the target.
TEST(FocusRecovery, ALateActivationWithNoTransitionAppliesTheCompletedPlan) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    // Mail is listed for the moment of activation, not for the immediate step, so the recovery has
    // to raise it first and Docs after it. Docs thus ends up as the focused window.
    const WindowFocusPreservationPlan plan{.immediateFrontWindows = {}, .activationFrontWindows = {world.recordOf("Mail")}};
    controller.beginFocusTransition(kRecoveryFive);
    controller.focus(world.recordOf("Docs"), plan, WindowFocusRestoration::onApplicationActivation, kRecoveryFive);
    world.pass(0.2);
    controller.endFocusTransition(kRecoveryFive);
    world.world().clearEffects();

    world.world().activateApplication(world.browser());
    world.pass(0.01);

    EXPECT_EQ(world.traces("app.did-activate.stale-request"),
              Log{"event=app.did-activate.stale-request transaction=5 activeTransaction=none observedPID=" + pidText(world.browser())});
    EXPECT_EQ(world.traces("focus.completed-plan-recovery"),
              Log{"event=focus.completed-plan-recovery transaction=5 observedPID=" + pidText(world.browser()) +
                  " targetPID=" + pidText(world.browser())});
    EXPECT_EQ(world.effectLog(), (Log{"disable", "raise Mail", "raise Docs", "re-enable"}));
    EXPECT_EQ(world.focusedWindowOfFrontmost(), world.desktop.windowNumber("Docs"));
    // Nobody waits for a verdict: nothing is counted or finished.
    EXPECT_TRUE(world.traces("focus.correction").empty());
}

TEST(FocusRecovery, ACompletedPlanForAnotherApplicationAsksThatApplicationAgain) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    // Transition 5 asked Browser, then settled on Editor's window without a verdict.
    requestBrowserInFive(world, controller);
    controller.beginFocusTransition(FocusTransitionID{6});
    // Only remembers the target and sends no request, so the completed plan now belongs to
    // transition 6 while the open request to Browser still belongs to 5. The recovery traces
    // therefore carry 6.
    controller.rememberFocusTarget(world.recordOf("Notes"), {}, WindowFocusRestoration::onApplicationActivation, FocusTransitionID{6});
    controller.endFocusTransition(FocusTransitionID{6});
    world.world().activateApplication(world.browser());
    // Must follow the activation of Browser and precede the pass, so that the log starts with the
    // recovery's own steps.
    world.world().clearEffects();
    world.pass(0.01);

    // The last preselect trace is the one made by the recovery; the marker
    // "recovery=completed-plan" sets it apart from those of an ordinary request.
    EXPECT_EQ(world.traces("ax.activation-target.preselect").back(),
              "event=ax.activation-target.preselect transaction=6 method=focusedWindow recovery=completed-plan result=success "
              "succeeded=true targetPID=" + pidText(world.editor()));
    // Editor's notice then matches that request and finishes the plan.
    world.pass(0.01);
    EXPECT_EQ(world.world().frontmostPID(), world.editor());
    EXPECT_EQ(world.focusedWindowOfFrontmost(), world.desktop.windowNumber("Notes"));
    // One recovery comes from Browser's notice, which asks for Editor, and the second from
    // Editor's notice, which raises Notes.
    EXPECT_EQ(world.traces("focus.completed-plan-recovery").size(), 2u);
    EXPECT_EQ(world.effectLog(), (Log{"write AXFocusedWindow", "activate Editor", "disable", "raise Notes", "re-enable"}));
}

// A program activated after the late one (a click, a pager's request) is the
// latest choice: the late notice does not bring the finished plan back.
TEST(FocusRecovery, ALateActivationOutdatedByAnotherProgramsLeavesThatProgramInFront) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    requestBrowserInFive(world, controller);

    world.world().activateApplication(world.browser());
    // Both activations happen before time passes, so when Browser's notice is handled Editor is
    // already in front. The controller compares the observed process with the frontmost one and
    // drops the recovery when they differ.
    world.world().activateApplication(world.editor());
    world.pass(0.01);

    EXPECT_EQ(world.traces("focus.completed-plan-recovery.activation-outdated"),
              Log{"event=focus.completed-plan-recovery.activation-outdated transaction=5 frontmostPID=" + pidText(world.editor()) +
                  " observedPID=" + pidText(world.browser())});
    // Traces are looked up by the whole event name, so the longer ".activation-outdated" event
    // does not count here.
    EXPECT_TRUE(world.traces("focus.completed-plan-recovery").empty());
    EXPECT_EQ(world.world().frontmostPID(), world.editor());
    EXPECT_TRUE(world.effectLog().empty());
}

TEST(FocusRecovery, ALauncherHandOffDefersTheCompletedPlanUntilALaterNotice) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    requestBrowserInFive(world, controller);
    // Set after the request but before the notice, so it is the handling of the notice that meets
    // the pending hand-off. The plan is then neither applied nor reported as recovered.
    world.launcherHandoffPending = true;

    world.world().activateApplication(world.browser());
    world.pass(0.01);

    EXPECT_EQ(world.traces("focus.completed-plan-recovery.deferred-for-external-handoff"),
              Log{"event=focus.completed-plan-recovery.deferred-for-external-handoff transaction=5 observedPID=" + pidText(world.browser())});
    EXPECT_TRUE(world.effectLog().empty());
}

TEST(FocusRecovery, AStaleRequestsNoticeRebuildsTheCurrentPlan) {
    struct Case {
        std::string name;
        std::string target;
        Log effects;
    };
    const std::vector<Case> cases{
        // The current request waits for Browser to come by itself; Browser's
        // notice corrects it at once, without asking anything.
        {"the notice is from the target's application", "Mail", {"disable", "write AXFocusedWindow", "raise Mail", "re-enable"}},
        // Editor was left behind Browser; the rebuilt request asks for it.
        {"the target is elsewhere", "Notes", {"write AXFocusedWindow", "activate Editor", "disable", "raise Notes", "re-enable"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        silenceBrowserForRecovery(world);
        auto& controller = world.makeFocusController();
        requestBrowserInFive(world, controller);
        controller.beginFocusTransition(kRecoverySeven);
        // Only the Notes case needs Editor out of the way. With no frontmost application the
        // controller has to ask Editor to activate, which is why that case expects "activate
        // Editor" and the Mail case does not.
        if (testCase.target == "Notes") {
            // Editor goes to the background without telling anyone.
            world.world().configure([&](SimDesktopState& state) { state.frontmostInstance.reset(); });
            // Unlike Browser, Editor answers its request, after 0.01 seconds, so the rebuilt plan
            // can reach a verdict.
            world.world().configureApplication(world.editor(), [](SimApplication& app) { app.activationDelay = 0.01; });
        }
        controller.focus(world.recordOf(testCase.target), {}, WindowFocusRestoration::desktopVisit, kRecoverySeven);

        world.world().activateApplication(world.browser());
        const auto verdict = world.verdict(kRecoverySeven);

        EXPECT_TRUE(verdict.value);
        EXPECT_EQ(world.traces("app.did-activate.stale-request"),
                  Log{"event=app.did-activate.stale-request transaction=5 activeTransaction=7 observedPID=" + pidText(world.browser())});
        EXPECT_EQ(world.effectLog(), testCase.effects);
        // The last correction still carries attempt 1: in both cases the plan succeeds on its
        // first correction after the stale notice.
        EXPECT_NE(world.traces("focus.correction").back().find("attempt=1"), std::string::npos);
    }
}

TEST(FocusRecovery, AStaleRequestsNoticeBeforeTheNewTransitionAsksForAnythingChangesNothing) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    requestBrowserInFive(world, controller);
    // Transition 7 is active but has no target yet. Its mere presence keeps transition 5's
    // finished plan from being applied, and there is no current plan to rebuild.
    controller.beginFocusTransition(kRecoverySeven);

    world.world().activateApplication(world.browser());
    world.pass(0.01);

    // Shows that the notice did arrive and was matched to the old request, so the empty results
    // below are a decision and not a missing notice.
    EXPECT_EQ(world.traces("app.did-activate.stale-request").size(), 1u);
    EXPECT_TRUE(world.traces("focus.completed-plan-recovery").empty());
    EXPECT_EQ(world.effectLog(), Log{});
}

TEST(FocusRecovery, NoticesMatchOnlyTheirOwnProcessInstanceAndOnlyForTwoSeconds) {
    struct Case {
        std::string name;
        // Seconds from the request to the notice, not from the end of the transition.
        double noticeAfter;
        bool relaunched;
        bool recovers;
    };
    const std::vector<Case> cases{
        {"in time", 1.9, false, true},
        {"too late", 2.1, false, false},
        {"from a relaunched process under the same pid", 0.5, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        silenceBrowserForRecovery(world);
        auto& controller = world.makeFocusController();
        requestBrowserInFive(world, controller);
        // The helper has already let 0.2 seconds pass since the request, so 1.9 waits another 1.7
        // and stays inside the two seconds, while 2.1 waits 1.9 and falls outside.
        world.pass(testCase.noticeAfter - 0.2);
        std::optional<Date> launchDate;
        if (testCase.relaunched) {
            // The identity has to be read before the application quits. A launch date 60 seconds
            // later then stands for a different instance under the same pid. That case uses 0.5
            // seconds, so age cannot be what rules the notice out.
            const auto process = ProcessInstanceIdentity::current(world.browser(), *world.platform.processServices);
            launchDate = Date{process->launchDate.secondsSinceReferenceDate + 60};
            // The process is gone, so only the notice's own date can tell.
            world.world().quitApplication(world.browser());
        }

        // A live process's notice comes with its activation: it is in front.
        if (testCase.relaunched) {
            controller.observeApplicationActivation(world.browser(), launchDate);
        } else {
            world.world().activateApplication(world.browser());
        }
        world.pass(0.01);

        // The notice is traced in all three cases; only whether it leads to a recovery differs.
        EXPECT_EQ(world.traces("app.did-activate").size(), 1u);
        EXPECT_EQ(world.traces("focus.completed-plan-recovery").size(), testCase.recovers ? 1u : 0u);
    }
}

TEST(FocusRecovery, ASecondRequestToTheSameProcessReplacesTheFirstRecord) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kRecoveryFive);
    controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kRecoveryFive);
    // Transition 7 begins without 5 having been ended, and both ask the same process, so the
    // second request overwrites the first one's record.
    controller.beginFocusTransition(kRecoverySeven);
    controller.focus(world.recordOf("Mail"), {}, WindowFocusRestoration::onApplicationActivation, kRecoverySeven);
    world.pass(0.2);
    controller.endFocusTransition(kRecoverySeven);

    // The first notice takes transition 7's record; none is left for a second.
    controller.observeApplicationActivation(world.browser(), std::nullopt);
    // Matching a notice uses up the record, and a notice without a launch date can still match.
    // Both calls are traced as activations, but only the first yields a stale-request line, for 7
    // and not for 5.
    controller.observeApplicationActivation(world.browser(), std::nullopt);
    world.pass(0.01);

    EXPECT_EQ(world.traces("app.did-activate").size(), 2u);
    EXPECT_EQ(world.traces("app.did-activate.stale-request"),
              Log{"event=app.did-activate.stale-request transaction=7 activeTransaction=none observedPID=" + pidText(world.browser())});
}

TEST(FocusRecovery, ANoticeOfAnUnrelatedProcessIsOnlyTraced) {
    FocusWorld world;
    silenceBrowserForRecovery(world);
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kRecoverySeven);
    controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kRecoverySeven);
    // Drops the effects of the request itself, so that an empty log below means the foreign notice
    // caused none.
    world.world().clearEffects();

    controller.observeApplicationActivation(412, std::nullopt);
    world.pass(0.01);

    // The line carries the active transition 7 although the pid matches no request: the number
    // tells what was active, not what the notice belongs to.
    EXPECT_EQ(world.traces("app.did-activate"), (Log{"event=app.did-activate transaction=7 observedPID=412"}));
    EXPECT_TRUE(world.effectLog().empty());
    EXPECT_TRUE(world.traces("focus.correction").empty());
}

}  // namespace
}  // namespace corvane
