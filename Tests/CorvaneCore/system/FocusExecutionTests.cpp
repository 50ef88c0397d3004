/*
 * Drives the focus controller against a simulated desktop and compares its answers, its effects on
 * that desktop and its trace lines. Typically a test opens transition 7, calls focus() and then
 * lets simulated time run until the verdict is in. A target whose application is already frontmost
 * is corrected within the call; another one is asked to activate and corrected when the notice
 * comes, while a desktop visit first waits for the system to act. The cases vary what happens in
 * between, such as refusals, late answers, clicks and failed raises. The last test only asks
 * whether one exact window has the focus.
 */
#include "CorvaneCore/system/FocusTestWorld.hpp"

#include <gtest/gtest.h>
#include "CorvaneCore/system/ControllerAdjustment.hpp"

namespace corvane {
namespace {

using testing::FocusWorld;

// The same id goes to beginFocusTransition() and focus(), and it appears as transaction=7 in the
// trace lines.
constexpr FocusTransitionID kExecutionSeven{7};

using Log = std::vector<std::string>;

// Draft belongs to Editor, which is already frontmost, so no activation is needed: the write, the
// raises and the check of the result all happen inside focus().
TEST(FocusExecution, AFrontmostTargetIsCorrectedAtOnceBehindSuppressedScreenUpdates) {
    FocusWorld world;
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kExecutionSeven);
    world.world().clearEffects();
    const auto draft = world.recordOf("Draft");
    // The plan's first list is raised when the target's application is already frontmost, the
    // second once an activation has been noticed. Either way its windows go up before the target,
    // so that the target ends on top.
    WindowFocusPreservationPlan plan{.immediateFrontWindows = {world.recordOf("Notes")}, .activationFrontWindows = {}};
    // Draft would otherwise have the focus already, and no write of AXFocusedWindow would appear
    // in the log.
    world.world().configureApplication(world.editor(), [&](SimApplication& app) { app.focusedWindow = world.desktop.windowNumber("Notes"); });

    const auto attempt = controller.focus(draft, plan, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

    EXPECT_EQ(attempt, (WindowFocusAttempt{true, AXError::success, AXError::success}));
    // The verdict is in before the request returns.
    EXPECT_TRUE(controller.waitForFocusTransition(kExecutionSeven, 0));
    EXPECT_DOUBLE_EQ(world.runtime.uptime(), world.start);
    // The order is the point: updates are off before the first change and on again after the last,
    // so Notes is not shown above Draft on the way.
    EXPECT_EQ(world.effectLog(), (Log{"disable", "write AXFocusedWindow", "raise Notes", "raise Draft", "re-enable"}));
    EXPECT_EQ(world.focusedWindowOfFrontmost(), world.desktop.windowNumber("Draft"));
    EXPECT_EQ(world.world().onScreenOrder().front(), world.desktop.windowNumber("Draft"));
    EXPECT_EQ(world.traces("focus.request"),
              Log{"event=focus.request transaction=7 appAlreadyFrontmost=true preservedFrontCount=1 restoration=onApplicationActivation "
                  "targetPID=" + std::to_string(world.editor())});
    EXPECT_EQ(world.traces("focus.correction"),
              Log{"event=focus.correction transaction=7 attempt=1 focusResult=success focused=true raiseResult=success "
                  "raiseUnsupportedButInFront=false targetPID=" + std::to_string(world.editor())});
    EXPECT_EQ(world.traces("focus.execution.completed").size(), 1u);
    EXPECT_TRUE(world.activationEvents.snapshot().empty());
}

// A failed disable must not be followed by a re-enable, which would have nothing to undo. The log
// therefore has no "re-enable" and the depth stays at 0, while the correction itself goes on
// without the cover of suppressed updates.
TEST(FocusExecution, ScreenUpdatesThatCannotBeSwitchedOffAreNeverSwitchedOn) {
    FocusWorld world;
    world.world().configure([](SimDesktopState& state) { state.disableUpdateResult = 1000; });
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kExecutionSeven);
    world.world().clearEffects();

    controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

    // Already focused: no write, and the correction still runs and verifies.
    EXPECT_EQ(world.effectLog(), (Log{"disable failed", "raise Draft"}));
    EXPECT_EQ(world.world().screenUpdateDisableDepth(), 0);
    EXPECT_TRUE(controller.waitForFocusTransition(kExecutionSeven, 0));
    EXPECT_EQ(world.traces("focus.correction").front().find("focusResult=unchanged") != std::string::npos, true);
}

// The work is split in two by the activation notice. Before it, the controller only picks the
// window and asks Browser to activate; the raises wait for the notice 0.05 seconds later, when
// Browser is in front.
TEST(FocusExecution, ABackgroundTargetIsPreselectedActivatedAndCorrectedWhenTheNoticeComes) {
    FocusWorld world;
    world.world().configureApplication(world.browser(), [](SimApplication& app) { app.activationDelay = 0.05; });
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kExecutionSeven);
    world.world().clearEffects();
    // Mail is in the list for activation, so it is missing from the log right after focus() and is
    // raised only once the notice has come.
    WindowFocusPreservationPlan plan{.immediateFrontWindows = {}, .activationFrontWindows = {world.recordOf("Mail")}};

    const auto attempt = controller.focus(world.recordOf("Docs"), plan, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

    // Docs is made Browser's focused window before Browser is asked.
    EXPECT_EQ(attempt, (WindowFocusAttempt{true, AXError::success, AXError::success}));
    EXPECT_EQ(world.effectLog(), (Log{"write AXFocusedWindow", "activate Browser"}));
    const auto events = world.activationEvents.snapshot();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ApplicationActivationRequestEvent::Kind::willRequest);
    EXPECT_EQ(events[0].processIdentifier, world.browser());
    EXPECT_EQ(world.handoffs.snapshot(), std::vector<std::uint64_t>{7});

    // Lets simulated time run until the transition is decided; `after` is the time that took, here
    // the activation delay of 0.05.
    const auto verdict = world.verdict(kExecutionSeven);
    EXPECT_TRUE(verdict.value);
    EXPECT_NEAR(verdict.after, 0.05, 1e-9);
    // AXFocusedWindow is written once. When the notice comes Docs is still Browser's focused
    // window, so the correction has only raises left to do.
    EXPECT_EQ(world.effectLog(), (Log{"write AXFocusedWindow", "activate Browser", "disable", "raise Mail", "raise Docs", "re-enable"}));
    EXPECT_EQ(world.focusedWindowOfFrontmost(), world.desktop.windowNumber("Docs"));
    EXPECT_EQ(world.traces("ax.activation-target.preselect"),
              Log{"event=ax.activation-target.preselect transaction=7 method=focusedWindow result=success succeeded=true targetPID=" +
                  std::to_string(world.browser())});
}

// A closure asked for its successor (Browser's Docs) and the answer comes
// late: meanwhile Editor's Draft took the keyboard. A window mapped since
// the close (the user opened it) keeps it: the correction the notice would
// run gives way and the focus fails. The window manager's fallback to a
// window the closure knew, or a focus that is no closure's, is corrected.
// Draft may also take the keyboard before the request leaves, while it
// waits for the busy main thread to hand over: the request is not sent.
TEST(FocusExecution, AClosuresLateSuccessorFocusGivesWayToAWindowMappedSinceTheClose) {
    struct Case {
        std::string name;
        // Whether the controller is given the closure's question at all. Without it the focus
        // counts as no closure's and is corrected as usual.
        bool hooked;
        // What the closure answers about Draft. It also decides which window must have the
        // keyboard at the end: Draft if true, Docs if false.
        bool draftMappedSince;
        bool draftFocusedDuringTheHandoff;
        bool requestSent;
        bool verdict;
        Log effects;
    };
    // In the first row Draft has the keyboard from the start, so the request is held back at once.
    // In the second Notes has it at first, and Draft takes it during the handoff, which must still
    // stop the request. In the last two the request leaves, Draft steps in at 0.03, and the notice
    // at 0.05 puts Docs back in front.
    const std::vector<Case> cases{
        {"mapped since the close", true, true, false, false, false, {}},
        {"mapped since the close, focused before the request leaves", true, true, true, false, false, {}},
        {"tracked at the close: the window manager's fallback", true, false, false, true, true, {"disable", "raise Docs", "re-enable"}},
        {"no closure asks", false, false, false, true, true, {"disable", "raise Docs", "re-enable"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        world.world().configureApplication(world.browser(), [](SimApplication& app) { app.activationDelay = 0.05; });
        const auto draft = world.desktop.windowNumber("Draft");
        // With Draft focused from the start, this row would be the same as the first one and would
        // not show that the keyboard is looked at again after the handoff.
        if (testCase.draftFocusedDuringTheHandoff) {
            // Editor's Notes has the keyboard as the closure asks, Draft once it is opened.
            world.world().configureApplication(world.editor(), [&](SimApplication& app) { app.focusedWindow = world.desktop.windowNumber("Notes"); });
        }
        std::vector<std::optional<ProcessID>> asked;
        auto& controller = world.makeFocusController([&](AccessibilityWindowController::FocusParameters& focus) {
            // The handoff runs before the request is sent, so focusing Draft inside it puts the
            // change exactly between the decision to ask and the asking.
            if (testCase.draftFocusedDuringTheHandoff) focus.applicationActivationPresentationHandoff = [&](FocusTransitionID) { world.world().focusWindow(draft); };
            if (!testCase.hooked) return;
            // Answers yes only for transition 7 while Draft is the focused window. Each question
            // is recorded, so the end of the loop can tell that the closure was asked at all.
            focus.closureFindsAWindowMappedSinceItsClose = [&](FocusTransitionID transitionID, const std::optional<NativeWindowIdentity>& focused,
                                                               std::optional<ProcessID> frontmost) {
                asked.push_back(frontmost);
                return testCase.draftMappedSince && transitionID == kExecutionSeven && focused && focused->windowID == draft;
            };
        });
        controller.beginFocusTransition(kExecutionSeven);
        world.world().clearEffects();
        // Browser is told Docs, then asked to activate; the answer takes 0.05 s.
        controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);
        // Read before the log is cleared below, which leaves the later comparison with nothing but
        // what the notice set off.
        const bool requested = world.effectLog() == Log{"write AXFocusedWindow", "activate Browser"};
        EXPECT_EQ(requested, testCase.requestSent) << "Browser asked to activate";
        // 0.03 lies between the request and Browser's answer at 0.05, so the correction finds
        // another window focused than the one it asked for.
        if (!testCase.draftFocusedDuringTheHandoff) world.runtime.mainQueue()->asyncAfter(0.03, [&] { world.world().focusWindow(draft); });
        world.world().clearEffects();
        const auto verdict = world.verdict(kExecutionSeven);

        EXPECT_EQ(verdict.value, testCase.verdict);
        // The verdict alone would not show a late retry; half a second more gives one time to turn
        // up in the log.
        world.pass(0.5);
        EXPECT_EQ(world.effectLog(), testCase.effects) << "what the notice set off";
        EXPECT_EQ(world.traces("focus.closure.yielded-to-window-mapped-since-close").size(), testCase.draftMappedSince ? 1u : 0u);
        EXPECT_EQ(world.focusedWindowOfFrontmost(), testCase.draftMappedSince ? draft : world.desktop.windowNumber("Docs"));
        if (testCase.hooked) EXPECT_FALSE(asked.empty()) << "the closure is asked before Docs is focused again";
    }
}

// An activation that is accepted but never carried out and one that is refused end alike, with a
// false verdict and one "unconfirmed" line. They differ in what focus() returns and in the events
// sent out.
TEST(FocusExecution, AnActivationThatNeverComesFailsAfterItsTimeOut) {
    struct Case {
        std::string name;
        std::function<void(SimApplication&)> browser;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"accepted but never activated", [](SimApplication& app) { app.activationDelay.reset(); }, true},
        {"refused", [](SimApplication& app) { app.acceptsActivation = false; }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        world.world().configureApplication(world.browser(), testCase.browser);
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kExecutionSeven);

        const auto attempt = controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

        EXPECT_EQ(attempt.applicationActivated, testCase.accepted);
        const auto verdict = world.verdict(kExecutionSeven);
        EXPECT_FALSE(verdict.value);
        // A refusal is known at once, yet the verdict still comes at the time-out of 0.12 seconds,
        // just as for a request that gets no activation.
        EXPECT_NEAR(verdict.after, 0.12, 1e-9);
        EXPECT_EQ(world.traces("app.activation.unconfirmed"),
                  Log{"event=app.activation.unconfirmed transaction=7 targetPID=" + std::to_string(world.browser())});
        EXPECT_EQ(world.traces("app.activate.result"), Log{"event=app.activate.result transaction=7 accepted=" +
                                                           std::string(testCase.accepted ? "true" : "false") +
                                                           " targetPID=" + std::to_string(world.browser())});
        const auto events = world.activationEvents.snapshot();
        // An accepted request sends only its announcement. A refused one sends a rejection after
        // it, which carries the id of the announcement so that a listener can pair the two.
        ASSERT_EQ(events.size(), testCase.accepted ? 1u : 2u);
        if (!testCase.accepted) {
            EXPECT_EQ(events[1], ApplicationActivationRequestEvent::didReject(events[0].id, world.browser()));
            // The refused request's record is gone: a later activation of
            // Browser is not taken for ours.
            world.world().activateApplication(world.browser());
            world.pass(0.01);
            EXPECT_TRUE(world.traces("app.did-activate.stale-request").empty());
            EXPECT_TRUE(world.traces("focus.completed-plan-recovery").empty());
        }
    }
}

// A busy window manager carries out an accepted activation after the
// request's time-out: while the system has yet to answer, the answer is
// waited for, as long as its notice can still be matched to the request.
TEST(FocusExecution, AnActivationTheSystemHasYetToAnswerIsWaitedForWhileItsNoticeCanStillBeMatched) {
    struct Case {
        std::string name;
        double activationDelay;
        bool verdict;
        double verdictAfter;
        std::size_t waitsPastTheTimeOut;
    };
    // The wait is renewed in steps of 0.12 seconds. An answer at 0.15 falls in the first extra
    // step (0.12 to 0.24) and one at 0.3 in the second (0.24 to 0.36). Without an answer, step 16
    // ends at 1.92, still under the 2 seconds in which a notice can be matched, so one more
    // follows and the wait ends at 17 x 0.12 = 2.04.
    const std::vector<Case> cases{
        {"answered soon after the time-out", 0.15, true, 0.15, 1},
        {"answered after two more waits", 0.3, true, 0.3, 2},
        // The request's notice could no longer be matched after 2 s.
        {"unanswered for longer than a notice is matched", 5, false, 0.12 * 17, 16},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        world.world().configureApplication(world.browser(), [&](SimApplication& app) { app.activationDelay = testCase.activationDelay; });
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kExecutionSeven);

        controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

        // The slowest case is decided at 2.04 seconds, so this wait is given 3.
        const auto verdict = world.verdict(kExecutionSeven, 3);
        EXPECT_EQ(verdict.value, testCase.verdict);
        EXPECT_NEAR(verdict.after, testCase.verdictAfter, 1e-6);
        EXPECT_EQ(world.traces("app.activation.on-its-way").size(), testCase.waitsPastTheTimeOut);
        // Each extra wait leaves an "on-its-way" line, but the request is called unconfirmed only
        // once, when waiting is given up.
        EXPECT_EQ(world.traces("app.activation.unconfirmed").size(), testCase.verdict ? 0u : 1u);
        if (testCase.verdict) EXPECT_EQ(world.focusedWindowOfFrontmost(), world.desktop.windowNumber("Docs"));
    }
}

// On a visit focus() only arms a wait and changes nothing. If the system activates Browser within
// 0.12 seconds, the notice leads straight to the correction; if not, the controller picks the
// window and asks Browser itself.
TEST(FocusExecution, ADesktopVisitWaitsForTheSystemToActivateTheApplication) {
    struct Case {
        std::string name;
        // When the system activates Browser by itself, seconds after the request.
        std::optional<double> systemActivation;
        Log effects;
        double verdictAfter;
    };
    // In the second row Browser answers the controller's own request without delay, so the verdict
    // comes at 0.12, the moment the wait ends.
    const std::vector<Case> cases{
        {"the system activates it in time", 0.05, {"disable", "raise Docs", "re-enable"}, 0.05},
        {"nothing happens", std::nullopt, {"write AXFocusedWindow", "activate Browser", "disable", "raise Docs", "re-enable"}, 0.12},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kExecutionSeven);
        world.world().clearEffects();

        const auto attempt = controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::desktopVisit, kExecutionSeven);

        // False does not mean refused here: no activation has been asked for yet, and no window
        // has been written.
        EXPECT_EQ(attempt, (WindowFocusAttempt{false, std::nullopt, AXError::success}));
        EXPECT_TRUE(world.effectLog().empty());
        EXPECT_EQ(world.traces("ax.focus.deferred-for-natural-activation").size(), 1u);
        if (testCase.systemActivation) {
            world.runtime.mainQueue()->asyncAfter(*testCase.systemActivation, [&] { world.world().activateApplication(world.browser()); });
        }
        const auto verdict = world.verdict(kExecutionSeven);
        EXPECT_TRUE(verdict.value);
        EXPECT_NEAR(verdict.after, testCase.verdictAfter, 1e-9);
        EXPECT_EQ(world.effectLog(), testCase.effects);
    }
}

// The user leaves the visited Desktop while the visit waits for the
// system's own choice: focusing or raising the saved front now would make
// the window manager switch back to the Desktop left, so the visit gives up
// there, whether the system then activates the target's application or not.
TEST(FocusExecution, ADesktopVisitActsOnNothingOnceTheUserLeftItsDesktop) {
    struct Case {
        std::string name;
        // When the system activates Browser by itself, seconds after the request.
        std::optional<double> systemActivation;
        double verdictAfter;
    };
    // The Desktop is left at 0.05 in both rows, but the visit ends only when it would next act: at
    // the end of its wait (0.12), or at the notice if that comes earlier (0.08).
    const std::vector<Case> cases{
        {"nothing happens until the wait ends", std::nullopt, 0.12},
        {"the system activates the target's application afterwards", 0.08, 0.08},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kExecutionSeven);
        world.world().clearEffects();

        controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::desktopVisit, kExecutionSeven);
        world.runtime.mainQueue()->asyncAfter(0.05, [&] { world.world().showSpace(world.desktop.desktop(2)); });
        if (testCase.systemActivation) {
            world.runtime.mainQueue()->asyncAfter(*testCase.systemActivation, [&] { world.world().activateApplication(world.browser()); });
        }
        const auto verdict = world.verdict(kExecutionSeven);

        EXPECT_FALSE(verdict.value);
        EXPECT_NEAR(verdict.after, testCase.verdictAfter, 1e-9);
        EXPECT_EQ(world.traces("focus.visit.desktop-left"),
                  Log{"event=focus.visit.desktop-left transaction=7 targetPID=" + std::to_string(world.browser())});
        // Gives a retry or a late activation the time to appear; the log must still be empty, so
        // the user stays on the Desktop they went to.
        world.pass(0.5);
        EXPECT_EQ(world.effectLog(), Log{});
    }
}

// The visit waits for the system's own choice of window; a click of the
// user's during that wait is no such choice, and the saved front must not
// be put over the window clicked. Without a click the wait ends as before.
TEST(FocusExecution, ADesktopVisitYieldsToTheWindowTheUserClickedDuringItsWait) {
    struct Case {
        std::string name;
        // The window the user clicks 0.05 s into the wait; none for the
        // system activating Browser by itself then.
        std::optional<std::string> clicked;
        bool verdict;
        double verdictAfter;
        Log effects;
    };
    // Editor is frontmost already, so a click on Draft brings no notice from Browser and the visit
    // ends with its wait, at 0.12. A click on Mail activates Browser, and that notice at 0.05 is
    // where the visit learns of the click.
    const std::vector<Case> cases{
        {"a window of another application", "Draft", false, 0.12, {}},
        {"another window of the target's application", "Mail", false, 0.05, {}},
        {"no click: the system's own activation", std::nullopt, true, 0.05, {"disable", "raise Docs", "re-enable"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        StateLocked<bool> userClicked{false, "user-clicked"};
        auto& controller = world.makeFocusController([&](AccessibilityWindowController::FocusParameters& focus) {
            // Stands in for the record of the user's clicks: it names the process clicked, or
            // nothing while there was no click or the target is not Docs.
            focus.userChosenProcess = [&](const ManagedWindow& target) -> std::optional<ProcessID> {
                if (!userClicked.snapshot() || target.title() != "Docs") return std::nullopt;
                // Reading `clicked` is sound here because userClicked turns true only in the
                // branch below where a window was clicked.
                return world.desktop.pid(*testCase.clicked == "Draft" ? "Editor" : "Browser");
            };
        });
        controller.beginFocusTransition(kExecutionSeven);
        world.world().clearEffects();

        controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::desktopVisit, kExecutionSeven);
        world.runtime.mainQueue()->asyncAfter(0.05, [&] {
            if (!testCase.clicked) {
                world.world().activateApplication(world.browser());
                return;
            }
            // The click is recorded before the window is focused. Focusing Mail sets off Browser's
            // notice, and a question asked then must already find the click, or the visit would
            // raise Docs over Mail.
            userClicked.withLock([](bool& clicked) { clicked = true; });
            world.world().focusWindow(world.desktop.windowNumber(*testCase.clicked));
        });
        const auto verdict = world.verdict(kExecutionSeven);

        EXPECT_EQ(verdict.value, testCase.verdict);
        EXPECT_NEAR(verdict.after, testCase.verdictAfter, 1e-9);
        EXPECT_EQ(world.effectLog(), testCase.effects);
        EXPECT_EQ(world.traces("focus.visit.yielded-to-user-choice").size(), testCase.clicked ? 1u : 0u);
        // The verdict is false both for a visit that yielded and for one that failed; this second
        // answer lets a caller tell them apart.
        EXPECT_EQ(controller.visitYieldedToUserChoice(kExecutionSeven), testCase.clicked.has_value()) << "a false verdict that is no failure";
        if (testCase.clicked) EXPECT_EQ(world.focusedWindowOfFrontmost(), world.desktop.windowNumber(*testCase.clicked));
        // Nothing of the visit's comes after the click.
        world.pass(0.5);
        // The log is compared twice, at the verdict and half a second later, so that a raise
        // arriving late over the clicked window is caught too.
        EXPECT_EQ(world.effectLog(), testCase.effects);
    }
}

// The window manager's own choice on the switch (Editor's Draft, the saved
// front) came after the user's click on Browser's Docs: the visit yields,
// and Browser gets its activation back. Without a click nothing is done.
TEST(FocusExecution, AVisitWhoseFrontTheSystemChoseGivesTheActivationBackToTheClickedWindow) {
    // Here focus() is not called. The system has already put Draft in front, and the controller is
    // only asked whether that choice must give way.
    for (const bool clicked : {true, false}) {
        SCOPED_TRACE(clicked ? "clicked Docs" : "no click");
        FocusWorld world;
        auto& controller = world.makeFocusController([&](AccessibilityWindowController::FocusParameters& focus) {
            focus.userChosenProcess = [&](const ManagedWindow&) -> std::optional<ProcessID> {
                if (!clicked) return std::nullopt;
                return world.browser();
            };
        });
        controller.beginFocusTransition(kExecutionSeven);
        world.world().clearEffects();

        // Besides answering, the call acts: when the process the user chose is Browser, it asks
        // Browser to activate. Without a choice it answers false and leaves Editor in front.
        EXPECT_EQ(controller.visitYieldsToUserChoice(world.recordOf("Draft"), kExecutionSeven), clicked);
        // Leaves time for the activation to be carried out before the frontmost process is read.
        world.pass(0.1);

        EXPECT_EQ(world.world().frontmostPID(), clicked ? world.browser() : world.editor());
        EXPECT_EQ(world.effectLog(), clicked ? std::vector<std::string>{"activate Browser"} : std::vector<std::string>{});
        EXPECT_EQ(world.traces("focus.visit.yielded-to-user-choice").size(), clicked ? 1u : 0u);
    }
}

TEST(FocusExecution, AFailedCorrectionIsRetriedOnceAfterFiftyMilliseconds) {
    struct Case {
        std::string name;
        // What the raiser answers, in order: the first entry for the correction inside focus(),
        // the second for the retry.
        std::vector<AXError> raises;
        bool verdict;
        double after;
    };
    const std::vector<Case> cases{
        {"the retry succeeds", {AXError::cannotComplete, AXError::success}, true, 0.05},
        {"the retry fails too", {AXError::cannotComplete, AXError::cannotComplete}, false, 0.05},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        StateLocked<std::size_t> raised{0, "raised"};
        auto& controller = world.makeFocusController([&](AccessibilityWindowController::FocusParameters& focus) {
            focus.windowRaiser = [&, raises = testCase.raises](const ManagedWindow&) {
                // The index stops at the last entry, so a third raise would repeat that answer
                // instead of throwing. Such a raise would still be counted, and the check for
                // exactly 2 below would find it.
                return raised.withLock([&](std::size_t& count) { return raises.at(std::min(count++, raises.size() - 1)); });
            };
        });
        controller.beginFocusTransition(kExecutionSeven);

        const auto attempt = controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

        // The attempt returned by focus() describes the first correction only. The retry can still
        // turn the verdict to true, so callers must take the outcome from the transition.
        EXPECT_EQ(attempt.raiseError, AXError::cannotComplete);
        const auto verdict = world.verdict(kExecutionSeven);
        EXPECT_EQ(verdict.value, testCase.verdict);
        EXPECT_NEAR(verdict.after, testCase.after, 1e-9);
        const auto corrections = world.traces("focus.correction");
        ASSERT_EQ(corrections.size(), 2u);
        EXPECT_NE(corrections[1].find("attempt=2"), std::string::npos);
        // Nothing follows the second correction.
        world.pass(0.5);
        EXPECT_EQ(world.traces("focus.correction").size(), 2u);
        EXPECT_EQ(raised.snapshot(), 2u);
    }
}

// There are two corrections at most, whatever starts the second one. A notice that comes before
// the retry is due uses up the second, so the retry planned for 0.05 must not run as a third.
TEST(FocusExecution, ANoticeBeforeTheRetryRunsTheLastCorrection) {
    FocusWorld world;
    StateLocked<int> raised{0, "raised"};
    auto& controller = world.makeFocusController([&](AccessibilityWindowController::FocusParameters& focus) {
        focus.windowRaiser = [&](const ManagedWindow&) {
            raised.withLock([](int& count) { ++count; });
            return AXError::cannotComplete;
        };
    });
    controller.beginFocusTransition(kExecutionSeven);
    controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

    // Editor reports an activation 0.02 s in, before the retry is due.
    world.runtime.mainQueue()->asyncAfter(0.02, [&] { controller.observeApplicationActivation(world.editor(), std::nullopt); });
    const auto verdict = world.verdict(kExecutionSeven);

    EXPECT_FALSE(verdict.value);
    // The verdict falls at the notice, at 0.02, and does not wait for the retry's time.
    EXPECT_NEAR(verdict.after, 0.02, 1e-9);
    world.pass(0.5);
    // One raise inside focus() and one at the notice; time has run well past 0.05, so the planned
    // retry did not raise again.
    EXPECT_EQ(raised.snapshot(), 2);
}

// Preselection writes AXFocusedWindow on the application and falls back to AXMain on the window
// when that cannot be set or its write fails. Activation is requested even if neither works.
TEST(FocusExecution, PreselectionTriesTheFocusedWindowThenTheMainWindow) {
    struct Case {
        std::string name;
        std::function<void(SimDesktop&, ProcessID, WindowNumber)> setUp;
        // The error of the last write tried, or nothing when no attribute could be set and no
        // write was made.
        std::optional<AXError> focusedWindowError;
        Log writes;
        std::string trace;
    };
    // Makes an attribute read-only. The flag sits on the application or on the window, depending
    // on which of them owns the attribute: AXFocusedWindow is the application's, AXMain the
    // window's.
    const auto notSettable = [](std::string attribute, bool onApplication) {
        return [attribute, onApplication](SimDesktop& desktop, ProcessID pid, WindowNumber window) {
            if (onApplication) {
                desktop.configureApplication(pid, [&](SimApplication& app) { app.settable[attribute] = false; });
            } else {
                desktop.configureWindow(window, [&](SimWindow& record) { record.settable[attribute] = false; });
            }
        };
    };
    // The attribute stays settable here, but writing it fails. Such a write shows in the log with
    // its error, whereas an attribute that is not settable leaves no write at all.
    const auto failsWith = [](std::string attribute, AXError error, bool onApplication) {
        return [attribute, error, onApplication](SimDesktop& desktop, ProcessID pid, WindowNumber window) {
            const SimAXFault fault{.call = AXCall::write, .name = attribute, .error = error};
            if (onApplication) {
                desktop.injectApplicationFault(pid, fault);
            } else {
                desktop.injectWindowFault(window, fault);
            }
        };
    };
    // Applies two setups to the same desktop, so that one row can block both ways of picking the
    // window.
    const auto both = [](auto first, auto second) {
        return [first, second](SimDesktop& desktop, ProcessID pid, WindowNumber window) {
            first(desktop, pid, window);
            second(desktop, pid, window);
        };
    };
    // When both writes fail the second error wins: cannotComplete from AXFocusedWindow gives way
    // to illegalArgument from AXMain. If AXMain cannot be tried, the first error stands.
    const std::vector<Case> cases{
        {"the focused window is written", [](SimDesktop&, ProcessID, WindowNumber) {}, AXError::success, {"write AXFocusedWindow"},
         "method=focusedWindow result=success succeeded=true"},
        {"the main window stands in", notSettable("AXFocusedWindow", true), AXError::success, {"write AXMain"},
         "method=mainWindow result=success succeeded=true"},
        {"both refused", both(failsWith("AXFocusedWindow", AXError::cannotComplete, true), failsWith("AXMain", AXError::illegalArgument, false)),
         AXError::illegalArgument, {"write AXFocusedWindow cannotComplete", "write AXMain illegalArgument"},
         "method=unavailable result=illegalArgument succeeded=false"},
        {"the focused window refused and no main window", both(failsWith("AXFocusedWindow", AXError::cannotComplete, true), notSettable("AXMain", false)),
         AXError::cannotComplete, {"write AXFocusedWindow cannotComplete"}, "method=unavailable result=cannotComplete succeeded=false"},
        {"nothing settable", both(notSettable("AXFocusedWindow", true), notSettable("AXMain", false)), std::nullopt, {},
         "method=unavailable result=not-settable succeeded=false"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        const WindowNumber mail = world.desktop.windowNumber("Mail");
        // Browser never carries out the activation, so no notice adds a correction and the log
        // holds just the preselection and the request.
        world.world().configureApplication(world.browser(), [](SimApplication& app) { app.activationDelay.reset(); });
        testCase.setUp(world.world(), world.browser(), mail);
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kExecutionSeven);
        world.world().clearEffects();

        const auto attempt = controller.focus(world.recordOf("Mail"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

        EXPECT_EQ(attempt.focusedWindowError, testCase.focusedWindowError);
        Log expected = testCase.writes;
        expected.push_back("activate Browser");
        EXPECT_EQ(world.effectLog(), expected);
        EXPECT_EQ(world.traces("ax.activation-target.preselect"),
                  Log{"event=ax.activation-target.preselect transaction=7 " + testCase.trace + " targetPID=" + std::to_string(world.browser())});
    }
}

// An application that does not support raising is forgiven if its window is focused and already
// visible in front. The rows differ in what covers Draft; only an overlapping window of another
// regular application in Draft's own layer spoils the verdict.
TEST(FocusExecution, AnUnsupportedRaiseCountsOnlyForAFocusedWindowNothingRegularCovers) {
    struct Case {
        std::string name;
        // Puts a window in front of Draft, overlapping it unless said otherwise.
        std::function<void(FocusWorld&)> cover;
        bool verdict;
    };
    // Returns a setup that starts an application and opens its window unfocused, so Draft keeps
    // the focus and only the covering changes.
    const auto openCover = [](std::string appName, ActivationPolicy policy, std::int64_t layer, Rect frame) {
        return [=](FocusWorld& world) {
            const ProcessID pid = world.world().launchApplication({.name = appName, .activationPolicy = policy});
            world.world().openWindow({.pid = pid, .title = "Cover", .frame = frame, .layer = layer, .focused = false});
        };
    };
    const Rect overlapping(400, 300, 300, 300);
    // The rows change one property of the covering window at a time: its place, its application's
    // policy, its layer and its owner. The second row has them all against Draft and is the one
    // that fails.
    const std::vector<Case> cases{
        {"nothing in front", [](FocusWorld&) {}, true},
        {"another regular application", openCover("Viewer", ActivationPolicy::regular, 0, overlapping), false},
        {"a regular application beside it", openCover("Viewer", ActivationPolicy::regular, 0, Rect(1000, 100, 300, 300)), true},
        {"an accessory application", openCover("Helper", ActivationPolicy::accessory, 0, overlapping), true},
        {"another layer", openCover("Viewer", ActivationPolicy::regular, 3, overlapping), true},
        {"the same application",
         [](FocusWorld& world) { world.world().openWindow({.pid = world.editor(), .title = "Cover", .frame = Rect(400, 300, 300, 300), .focused = false}); },
         true},
        {"this process",
         [](FocusWorld& world) {
             // The covering window is opened under the pid that the process services report as the
             // current process, which is how the controller recognises its own windows.
             const ProcessID own = world.platform.processServices->currentProcessID();
             world.world().launchApplication({.pid = own, .name = "Corvane"});
             world.world().openWindow({.pid = own, .title = "Cover", .frame = Rect(400, 300, 300, 300), .focused = false});
         },
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        testCase.cover(world);
        // The raise answers "unsupported" for whatever window is passed, so the verdict depends on
        // the covering window alone.
        auto& controller = world.makeFocusController([](AccessibilityWindowController::FocusParameters& focus) {
            focus.windowRaiser = [](const ManagedWindow&) { return AXError::actionUnsupported; };
        });
        controller.beginFocusTransition(kExecutionSeven);

        controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

        EXPECT_EQ(world.verdict(kExecutionSeven).value, testCase.verdict);
        // The first correction's trace must give the same judgement as the verdict, which shows
        // that the verdict came from this check and not from something else.
        EXPECT_NE(world.traces("focus.correction").front().find(testCase.verdict ? "raiseUnsupportedButInFront=true"
                                                                                 : "raiseUnsupportedButInFront=false"),
                  std::string::npos);
    }
}

// A window of the plan that cannot be raised does not stop the rest: Mail and Draft are still
// raised. The correction as a whole counts as failed all the same.
TEST(FocusExecution, AFailedPreservedRaiseLeavesTheCorrectionUnverified) {
    FocusWorld world;
    world.world().injectWindowFault(world.desktop.windowNumber("Notes"),
                                    {.call = AXCall::action, .name = "AXRaise", .error = AXError::cannotComplete});
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kExecutionSeven);
    WindowFocusPreservationPlan plan{.immediateFrontWindows = {world.recordOf("Notes"), world.recordOf("Mail")}, .activationFrontWindows = {}};

    const auto attempt = controller.focus(world.recordOf("Draft"), plan, WindowFocusRestoration::onApplicationActivation, kExecutionSeven);

    // The error is the one from raising Notes, although raising Draft itself succeeded.
    EXPECT_EQ(attempt.raiseError, AXError::cannotComplete);
    const auto raises = world.traces("ax.raise.preserved-front");
    // At least two, not exactly two: the fault stays in place, and a retry may raise the plan's
    // windows again before the verdict is read.
    ASSERT_GE(raises.size(), 2u);
    EXPECT_NE(raises[0].find("result=cannotComplete"), std::string::npos);
    EXPECT_NE(raises[1].find("result=success"), std::string::npos);
    EXPECT_NE(world.traces("ax.raise.target").front().find("result=success"), std::string::npos);
    EXPECT_FALSE(world.verdict(kExecutionSeven).value);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Asks the controller whether a given identity is the focused window right now. Pid, launch date
// and window number must all agree, and the application must be frontmost; whatever cannot be
// confirmed counts as no.
TEST(ExactWindowFocus, OnlyTheFocusedWindowOfTheSameProcessInstanceWithAgreeingNumbersCounts) {
    struct Case {
        std::string name;
        // Alters the question, while `change` alters the desktop. Each failing row uses one of the
        // two and leaves the other as it is, so its reason is plain.
        std::function<NativeWindowIdentity(testing::FocusWorld&, NativeWindowIdentity draft)> identity;
        std::function<void(testing::FocusWorld&)> change;
        bool expected;
    };
    const auto same = [](testing::FocusWorld&, NativeWindowIdentity draft) { return draft; };
    const auto nothing = [](testing::FocusWorld&) {};
    const std::vector<Case> cases{
        {"the focused window", same, nothing, true},
        {"another window of the application",
         [](testing::FocusWorld& world, NativeWindowIdentity draft) {
             draft.windowID = world.desktop.windowNumber("Notes");
             return draft;
         },
         nothing, false},
        {"an earlier process under the same pid",
         [](testing::FocusWorld&, NativeWindowIdentity draft) {
             // The pid and window number still match; only a launch date one minute earlier tells
             // this process from the one running now.
             draft.process.launchDate.secondsSinceReferenceDate -= 60;
             return draft;
         },
         nothing, false},
        {"this process",
         [](testing::FocusWorld& world, NativeWindowIdentity draft) {
             draft.process.pid = world.platform.processServices->currentProcessID();
             return draft;
         },
         nothing, false},
        {"the public and private numbers disagree", same,
         [](testing::FocusWorld& world) {
             // Draft now answers 4242 to the private lookup while its public number stays the
             // same. With two numbers for one window, neither is believed.
             world.world().configureWindow(world.desktop.windowNumber("Draft"),
                                           [](SimWindow& window) { window.privateNumberOverride = AXPrivateWindowNumberAnswer{AXError::success, 4242}; });
         },
         false},
        {"the application is in the background", same, [](testing::FocusWorld& world) { world.world().activateApplication(world.browser()); }, false},
        {"no permission", same, [](testing::FocusWorld& world) { world.world().setTrusted(false); }, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::FocusWorld world;
        AXPrivateWindowIdentity privateIdentity(*world.platform.accessibility);
        auto& controller =
            world.makeController([&](AccessibilityWindowController::Parameters& parameters) { parameters.privateWindowIDResolver = privateIdentity.resolver(); });
        // Taken before the change is made, so that the identity describes the intact Draft even in
        // the row that withdraws the permission.
        const auto draft = world.recordOf("Draft")->nativeWindowIdentity();
        ASSERT_TRUE(draft.has_value());
        testCase.change(world);

        EXPECT_EQ(controller.isExactWindowFocused(testCase.identity(world, *draft)), testCase.expected);
    }
}

}  // namespace
}  // namespace corvane
