/*
 * Runs a real focus executor against a simulated desktop and checks how a WorkArea focus ends:
 * with a focus the system shows and the model commits, with an empty WorkArea selected, or with
 * the model given back. Most tests build a fresh world, arrange a fault or a hook, run the focus
 * on the model queue while the test's thread drives the main loop, then compare the profile, the
 * system's focus and frames, and the traces. Snapshots and cleared logs belong between the
 * arrangement and the focus, so that the checks see the focus alone. Failures fall into kinds the
 * tests keep apart: a superseded focus leaves no reconciliation trace, while one the system did
 * not confirm leaves exactly one. The current transition, its owner and the closure hook are the
 * shared state through which a running focus is made obsolete.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "CorvaneCore/focus/LayoutManagerPreferredWorkAreaVisitFocusing.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/focus/WorkAreaFocusTestWorld.hpp"
#include "CorvaneCore/layout/FrameRejectionTestSupport.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/DeterministicTest.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::WorkAreaFocusWorld;

// Compared word for word with the text of the thrown error, so a change of wording in the
// executor's errors must be made here too.
constexpr const char* kWorkAreaSuperseded = "A newer focus transition superseded this operation.";
// The ordinary failure: the system never showed Draft as focused and in front. The window is named
// as application and title, "Editor - Draft".
constexpr const char* kWorkAreaDraftNotConfirmed = "Could not confirm focused-window and front-order convergence for Editor - Draft.";

// Both kinds of restoration must pass the same checks; the cases differ only in the cause the
// commit trace carries.
TEST(WorkAreaFocus, FocusesTheFrontWindowInItsFrameAndCommitsTheVerifiedFocusOnce) {
    const struct {
        const char* name;
        WindowFocusRestoration restoration;
        // Looked up as a substring of the one "model.focus.committed" trace, so the rest of that
        // line may change freely.
        std::string cause;
    } cases[] = {
        {"a WorkArea focus", WindowFocusRestoration::onApplicationActivation, "cause=work-area-focus"},
        {"a Desktop visit", WindowFocusRestoration::desktopVisit, "cause=saved-desktop-front"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        // Taken before the focus because the check below is relative: a second publication during
        // the focus would make the difference 2 and fail.
        const auto before = world.profile->revision();

        const auto result = world.focusActive(2, testCase.restoration);

        EXPECT_EQ(result.message, "Focused Desktop 1, WorkArea 2: Editor - Draft.");
        // Compares the window object itself, not its title: the result must hand back the very
        // instance the world opened as Draft.
        EXPECT_EQ(result.verifiedFocusedWindow, world.draft);
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
        // The expected frame comes from the layout applier, not from fixed numbers, so it follows
        // the simulated display. Draft starts at (100, 100, 400, 300), outside its WorkArea's
        // frame.
        EXPECT_EQ(world.frameOf("Draft"), world.model->layoutApplier().accessibilityFrameForWorkArea(*world.workArea(2), world.profile->displayIdentifier()));
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
        EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
        EXPECT_EQ(world.profile->revision().sequence, before.sequence + 1) << "one new revision";
        const auto committed = world.traces("model.focus.committed");
        // An ASSERT, since the lines below index element 0 and would read past the end of an empty
        // list.
        ASSERT_EQ(committed.size(), 1u);
        EXPECT_NE(committed[0].find(testCase.cause), std::string::npos) << committed[0];
        EXPECT_NE(committed[0].find("workArea=2"), std::string::npos) << committed[0];
        // Comparing the whole list checks the count as well as the content: a highlight shown
        // early or twice would add an entry.
        EXPECT_EQ(world.presentation->observed, std::vector<std::string>{"Draft in 2 1"}) << "one highlight, after the commit";
    }
}

// The world stacks windows in WorkAreas 1 and 2, so 9 names none. The failure has to come before
// any change to the model, which the fingerprint taken first makes visible.
TEST(WorkAreaFocus, AnUnknownWorkAreaLeavesTheModelUntouched) {
    WorkAreaFocusWorld world;
    const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
    EXPECT_EQ(world.failureOf(9), "Unknown work area: 9.");
    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    EXPECT_TRUE(world.world().effects().empty() || world.writeOrder().empty()) << "no frame written";
}

// A WorkArea can have nothing to show in two ways: its stack is empty, or the window it tracks is
// on another Desktop. Both select the WorkArea and succeed without a verified window.
TEST(WorkAreaFocus, AWorkAreaShowingNoWindowIsOnlySelected) {
    const struct {
        const char* name;
        bool windowOnAnotherDesktop;
        // Tells the two ways apart in the log: 0 traces for a stack that is really empty, 1 when
        // windows are tracked but none can be shown here.
        std::size_t emptyTraces;
    } cases[] = {
        {"an empty stack", false, 0},
        {"its window is on another Desktop", true, 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        if (testCase.windowOnAnotherDesktop) {
            // Replaces Draft in the stack with a window opened on Desktop 2, so WorkArea 2 still
            // tracks one window while Desktop 1 shows none of its own.
            world.stack(2, {world.open("Notes", "Elsewhere", Rect(100, 100, 400, 300), 2)});
        } else {
            world.stack(2, {});
        }
        // Cleared after the arrangement, so that traces left by opening and stacking windows don't
        // count towards emptyTraces.
        world.systemLog.clear();

        const auto result = world.focusActive(2);

        EXPECT_EQ(result.message, "Selected Desktop 1, empty WorkArea 2.");
        EXPECT_FALSE(result.verifiedFocusedWindow);
        EXPECT_EQ(world.traces("focus.active.empty-with-tracked-windows").size(), testCase.emptyTraces);
        EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
        // The world's publication callback appends the Desktop's native space ID on each call, so
        // one element means the selection was published exactly once.
        EXPECT_EQ(world.structural, std::vector<std::string>{world.profile->nativeSpaceID()});
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Inbox")) << "the system's focus is left alone";
    }
}

// An application that refuses activation lets the focus get as far as writing the frame and then
// fail to be confirmed, so there is both a frame and a model change to undo.
TEST(WorkAreaFocus, AFailedFocusPutsTheModelAndFrameBackAndFollowsTheSystem) {
    WorkAreaFocusWorld world;
    world.world().configureApplication(world.desktop.pid("Editor"), [](SimApplication& app) { app.acceptsActivation = false; });

    // The helper turns the exception into its text, or "" on success, so this one comparison
    // checks both that the focus failed and why.
    EXPECT_EQ(world.failureOf(2), kWorkAreaDraftNotConfirmed);

    EXPECT_EQ(world.frameOf("Draft"), Rect(100, 100, 400, 300)) << "WorkArea focus rollback";
    // The memento, then the focus the system still shows.
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
    EXPECT_EQ(world.profile->activeWorkAreaID(), 1);
    EXPECT_TRUE(world.traces("model.focus.committed").empty());
    const auto reconciled = world.traces("model.focus.reconciled-after-failure");
    // One reconciliation is expected because this is an ordinary failure. It finds Inbox still
    // focused, which is also what the restored model says, so the two steps agree on WorkArea 1.
    ASSERT_EQ(reconciled.size(), 1u);
    EXPECT_NE(reconciled[0].find("context=focus-active"), std::string::npos) << reconciled[0];
}

// The user switches to another Desktop while the visit waits for the
// system's own choice: the saved front is neither activated nor raised, as
// the window manager would switch back to its Desktop for that, and the
// visit ends as overtaken by the switch, with the model as it was.
TEST(WorkAreaFocus, AVisitTheUserLeftWhileItWaitedActsOnNothingThere) {
    WorkAreaFocusWorld world;
    // Queued before the focus starts but run during it: the main loop turns only while the focus
    // is on the model queue, and the 0.05 s are virtual time.
    world.runtime.mainQueue()->asyncAfter(0.05, [&] {
        world.world().showSpace(world.desktop.desktop(2));
        // The simulated system and the tracking fake hold the active Desktop separately, so both
        // have to be switched for the executor to see the user gone.
        world.desktopTracking->activeNativeSpaceID = "another Desktop";
    });
    // The loop over effects below must see what the visit did, not what setting up the world did.
    world.world().clearEffects();
    const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);

    std::string failure;
    try {
        // Called directly because failureOf uses the default restoration, not a Desktop visit.
        // Catching this one type also makes an error of another type fail the test.
        world.focusActive(2, WindowFocusRestoration::desktopVisit);
    } catch (const DesktopProfileError& error) {
        failure = error.what();
    }

    // The expected text is taken from the error's own factory, so the check is on which error it
    // is and not on its wording.
    EXPECT_EQ(failure, DesktopProfileError::activeSpaceChangedDuringObservation().what());
    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Inbox"));
    for (const auto& effect : world.world().effects()) {
        EXPECT_NE(effect.kind, SimEffectKind::activationRequest) << "no activation of the Desktop left";
        EXPECT_NE(effect.kind, SimEffectKind::action) << "no raise there";
    }
    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    EXPECT_TRUE(world.traces("model.focus.committed").empty());
    EXPECT_TRUE(world.traces("model.focus.reconciled-after-failure").empty()) << "the Desktop left is not reconciled";
}

// A focus key of the user's had moved the keyboard to Draft when a Desktop
// visit took over, just before the key could commit it: the visit keeps
// the user's newer choice, and the model follows it, instead of giving the
// keyboard back to the saved front the model still names. So does a second
// visit that took over from the first, as a switch announced twice does.
TEST(WorkAreaFocus, AVisitThatTookOverFromAFocusKeyKeepsTheKeysWindow) {
    // With 1, the visit that interrupted the key does the focusing; with 2, a further transition
    // replaces that visit first, and the key's choice must survive being passed on twice.
    for (const int visits : {1, 2}) {
        SCOPED_TRACE(std::to_string(visits) + " visit(s)");
        WorkAreaFocusWorld world;
        // The world starts with a transition of its own current. It is ended first so that the
        // key's transition is the one the visit takes over from.
        world.endCurrentFocusTransition();
        const FocusTransitionID key = world.beginTransition(FocusTransitionCause::directionalWorkAreaNavigation);
        std::optional<FocusTransitionID> visit;
        // Runs at the last moment before the key's commit, when the keyboard has moved but the
        // model has not. The guard begins one visit however often the hook is called.
        world.closure.beforeClosureSensitiveCommit = [&] {
            if (!visit) visit = world.beginTransition(FocusTransitionCause::desktopNavigation);
        };

        std::string keyFailure;
        try {
            // The helper stores a Result value next to the error, which rules out void; the int
            // and its 0 only fill that place.
            world.onModelQueueWhileMainRuns<int>([&] {
                world.focusExecutor->focusActive(2, world.profile, key, WindowFocusRestoration::onApplicationActivation, world.automaticOwner(), *world.model);
                return 0;
            });
        } catch (const std::exception& error) {
            keyFailure = error.what();
        }
        // Shows that the hook ran. Without it the key would have committed normally, and
        // dereferencing the empty optional below would be undefined.
        ASSERT_TRUE(visit);
        EXPECT_EQ(keyFailure, kWorkAreaSuperseded);
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft")) << "the key moved the keyboard";
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID()) << "but committed nothing";
        // The interruption is over, so the visit's own commit runs without a hook.
        world.closure.beforeClosureSensitiveCommit = {};
        // The newer transition makes the first visit obsolete, and from here on the optional names
        // the one that does the focusing.
        if (visits == 2) visit = world.beginTransition(FocusTransitionCause::desktopNavigation);

        LayoutManagerPreferredWorkAreaVisitFocusing visiting(world.model, world.focusExecutor, nullptr);
        // No WorkArea is passed: the model still names Inbox in WorkArea 1, so an answer of
        // WorkArea 2 shows that the key's window was preferred over the saved front.
        const std::string visited =
            world.onModelQueueWhileMainRuns<std::string>([&] { return visiting.focusPreferredWorkAreaOnVisit(world.profile, *visit, world.automaticOwner()); });

        EXPECT_EQ(visited, "Focused Desktop 1, WorkArea 2: Editor - Draft.");
        EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
        EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
        EXPECT_EQ(world.traces("space.visit.focus-command-kept").size(), 1u);
    }
}

// A focus key of the user's had moved the keyboard to Draft when the user
// went to another Desktop, before the key could commit: the visit of that
// Desktop, which holds no Draft, leaves Draft as the front saved for the
// Desktop left, so the visit back gives Draft the keyboard, not the front
// saved before the key.
TEST(WorkAreaFocus, AFocusKeyTakenOverByASwitchAwayIsTheFrontOnComingBack) {
    WorkAreaFocusWorld world;
    world.endCurrentFocusTransition();
    // Another Desktop's profile, which does not hold Draft; the choice made by the key must not be
    // applied to it.
    const auto other = world.secondDesktop();
    const FocusTransitionID key = world.beginTransition(FocusTransitionCause::directionalWorkAreaNavigation);
    std::optional<FocusTransitionID> away;
    world.closure.beforeClosureSensitiveCommit = [&] {
        if (!away) away = world.beginTransition(FocusTransitionCause::desktopNavigation);
    };
    // The error's text is not checked here. What matters is that the key was overtaken and
    // committed nothing, which the two assertions after it establish.
    try {
        world.onModelQueueWhileMainRuns<int>([&] {
            world.focusExecutor->focusActive(2, world.profile, key, WindowFocusRestoration::onApplicationActivation, world.automaticOwner(), *world.model);
            return 0;
        });
    } catch (const std::exception&) {
    }
    ASSERT_TRUE(away);
    ASSERT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID()) << "the key committed nothing";
    world.closure.beforeClosureSensitiveCommit = {};

    LayoutManagerPreferredWorkAreaVisitFocusing visiting(world.model, world.focusExecutor, nullptr);
    world.onModelQueueWhileMainRuns<int>([&] {
        // Called with the Desktop being visited and the visit's transition, yet the effect is on
        // the Desktop left: Draft is stored there as its front.
        visiting.keepFocusCommandChoiceOnItsDesktop(*other, *away);
        return 0;
    });
    world.endCurrentFocusTransition();
    EXPECT_EQ(world.traces("space.visit.focus-command-saved").size(), 1u);
    EXPECT_TRUE(world.traces("space.visit.focus-command-kept").empty()) << "the Desktop visited holds no Draft";

    // Takes the keyboard away from Draft again. Otherwise the last checks would pass merely
    // because Draft had kept it, without the saved front being used.
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    const FocusTransitionID back = world.beginTransition(FocusTransitionCause::desktopNavigation);
    const std::string visited = world.onModelQueueWhileMainRuns<std::string>([&] {
        // Same order as on a visit away: first settle what a focus key chose, then focus. This
        // time the Desktop visited is the one holding Draft.
        visiting.keepFocusCommandChoiceOnItsDesktop(*world.profile, back);
        return visiting.focusPreferredWorkAreaOnVisit(world.profile, back, world.automaticOwner());
    });
    EXPECT_EQ(visited, "Focused Desktop 1, WorkArea 2: Editor - Draft.");
    EXPECT_EQ(world.systemFocus(), world.windowNumbers.at("Draft"));
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
    EXPECT_EQ(world.profile->activeWorkAreaID(), 2);
}

// The target closes while its focus waits (leaving full screen sets off
// such a focus, and the user closes the window at once): the window's
// closure owns what follows, so the failure is a superseded focus, not an
// error; the model stays as it was rather than following the window
// manager's fallback, and the gone window's frame is not written back.
TEST(WorkAreaFocus, AFocusWhoseTargetClosesMeanwhileLeavesTheModelToTheClosure) {
    WorkAreaFocusWorld world;
    // Refusing activation keeps the focus from succeeding at once, so the window's closing is what
    // decides how it ends.
    world.configureEditor([](SimApplication& app) { app.acceptsActivation = false; });
    const WindowNumber draft = world.windowNumbers.at("Draft");
    // Closes Draft at the first activation request, in the middle of the focus. The flag is set
    // before the call, so effects caused by the closing itself cannot close it again.
    world.world().observeEffects([&world, draft, closed = false](const SimEffect& effect) mutable {
        if (closed || effect.kind != SimEffectKind::activationRequest) return;
        closed = true;
        world.world().closeWindow(draft);
    });
    const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
    // The loop at the end reads every entry in the log, so entries from the arrangement have to go
    // first.
    world.systemLog.clear();

    EXPECT_EQ(world.failureOf(2), kWorkAreaSuperseded);

    EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
    EXPECT_EQ(world.traces("focus.target-closed").size(), 1u);
    EXPECT_TRUE(world.traces("model.focus.reconciled-after-failure").empty()) << "the fallback is not adopted";
    // A superseded focus is an expected end here, so nothing may be logged at error level,
    // whatever the message.
    for (const auto& entry : world.systemLog.entries()) EXPECT_NE(entry.level, LogLevel::error) << entry.message;
}

// The stored index may point at a window that is not on this Desktop. The focus then picks a
// visible one, and the index moves for good only if the focus succeeds.
TEST(WorkAreaFocus, AHiddenStoredIndexGivesThePreferredVisibleWindowUntilAFailureBringsItBack) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "focus fails" : "focus succeeds");
        WorkAreaFocusWorld world;
        const auto hidden = world.open("Editor", "Hidden", Rect(100, 100, 400, 300), 2);
        // Hidden is at index 0, which is stored as focused, and Draft at index 1. Success
        // therefore leaves 1, and a failure brings back 0, although the window there cannot be
        // seen.
        world.stack(2, {hidden, world.draft}, 0);
        if (fails) world.world().configureApplication(world.desktop.pid("Editor"), [](SimApplication& app) { app.acceptsActivation = false; });

        const std::string failure = world.failureOf(2);

        EXPECT_EQ(failure, fails ? kWorkAreaDraftNotConfirmed : "");
        EXPECT_EQ(world.profile->runtimeWindowRegistry()->focusedIndex(2), fails ? 0 : 1);
    }
}

// Two points at which a focus can lose its right to go on: before the frame is written and at the
// commit. Either way the model is restored, and a frame already written stays.
TEST(WorkAreaFocus, ASupersededOrRefusedFocusOnlyRestoresTheMemento) {
    const struct {
        const char* name;
        std::function<void(WorkAreaFocusWorld&)> arrange;
        // Whether Draft has left (100, 100, 400, 300) by the end: false when the owner was
        // outdated from the start, true when the refusal came only at the commit.
        bool frameWritten;
    } cases[] = {
        {"the owner's generation moved on before the frame write",
         [](WorkAreaFocusWorld& w) { w.owner = FocusTransitionOwnerMode::automatic({AutomaticWorkspaceOperationLease{999}, w.closure.knownIntentRevision()}); },
         false},
        {"the commit is refused after an explicit operation began",
         [](WorkAreaFocusWorld& w) { w.closure.beforeClosureSensitiveCommit = [&w] { w.operations.beginExplicitOperation(); }; }, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        testCase.arrange(world);
        // Taken after the arrangement, so that changing the owner or setting the hook cannot be
        // mistaken for an effect of the focus.
        const auto before = WorkspaceStateStore::mutationFingerprint(*world.profile);
        const auto revision = world.profile->revision();

        EXPECT_EQ(world.failureOf(2), kWorkAreaSuperseded);

        EXPECT_EQ(WorkspaceStateStore::mutationFingerprint(*world.profile), before);
        EXPECT_EQ(world.profile->revision(), revision);
        EXPECT_TRUE(world.traces("model.focus.reconciled-after-failure").empty()) << "no reconciliation";
        EXPECT_TRUE(world.traces("model.focus.committed").empty());
        // An inequality compared with a bool: when frameWritten is true the frame must differ from
        // the original, and when false it must equal it.
        EXPECT_EQ(world.frameOf("Draft") != Rect(100, 100, 400, 300), testCase.frameWritten) << "no rollback either";
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// What decides is the state the system reaches, not what a call answers: a late activation or a
// raise that reports an error still counts when Draft ends up focused.
TEST(WorkAreaFocus, SystemFaultsEndInAVerifiedFocusOrInARollback) {
    const struct {
        const char* name;
        std::function<void(WorkAreaFocusWorld&)> fault;
        bool focuses;
        // A trace that must appear in the log, as evidence that the focus got as far as the step
        // the case is about.
        const char* trace;
    } cases[] = {
        {"activation refused", [](WorkAreaFocusWorld& w) { w.configureEditor([](SimApplication& app) { app.acceptsActivation = false; }); }, false,
         "app.activate.result"},
        {"activation never comes", [](WorkAreaFocusWorld& w) { w.configureEditor([](SimApplication& app) { app.activationDelay.reset(); }); }, false,
         "app.activation.unconfirmed"},
        {"activation 0.1 s late", [](WorkAreaFocusWorld& w) { w.configureEditor([](SimApplication& app) { app.activationDelay = 0.1; }); }, true,
         "app.did-activate"},
        {"the raise answers unsupported but raises",
         [](WorkAreaFocusWorld& w) {
             // The call returns an error and raises the window all the same, so an executor that
             // gave up on the error alone would fail this case.
             w.world().injectWindowFault(w.windowNumbers.at("Draft"), SimAXFault{.call = AXCall::action, .name = "AXRaise",
                                                                                 .error = AXError::actionUnsupported, .stillPerforms = true});
         },
         true, "ax.raise.target"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkAreaFocusWorld world;
        testCase.fault(world);
        const double start = world.now();

        const std::string failure = world.failureOf(2);

        EXPECT_FALSE(world.traces(testCase.trace).empty());
        // Measured on the simulation's clock, so the bound limits the waiting built into the focus
        // and not the speed of the machine.
        EXPECT_LE(world.now() - start, 1.2) << "two focus waits and the faulted calls' time-outs at most";
        if (testCase.focuses) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
            continue;
        }
        EXPECT_NE(failure, "");
        // A system fault must not pass for a superseded focus: that kind skips the reconciliation
        // which the last check of this loop expects.
        EXPECT_NE(failure, kWorkAreaSuperseded);
        EXPECT_EQ(world.frameOf("Draft"), Rect(100, 100, 400, 300)) << "rolled back";
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
        EXPECT_TRUE(world.traces("model.focus.committed").empty());
        EXPECT_TRUE(world.presentation->observed.empty()) << "no highlight without a commit";
        EXPECT_EQ(world.traces("model.focus.reconciled-after-failure").size(), 1u);
    }
}

TEST(WorkAreaFocus, AConfirmedFrameConstraintKeepsTheWindowWhereItIs) {
    WorkAreaFocusWorld world;
    // The refusal is recorded against exactly the frame the focus would ask for, computed as in
    // the first test; a refusal of some other frame would not describe this write.
    const Rect target = world.model->layoutApplier().accessibilityFrameForWorkArea(*world.workArea(2), world.profile->displayIdentifier());
    world.model->recordAutomaticFrameRejection(world.draft, testing::constraintRefusal(target, Rect(100, 100, 400, 300)), true);

    // A frame known to be refused is no failure of the focus: the window keeps its place and still
    // gets the keyboard and the commit.
    EXPECT_EQ(world.failureOf(2), "");

    EXPECT_EQ(world.frameOf("Draft"), Rect(100, 100, 400, 300)) << "no frame written";
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
}

TEST(WorkAreaFocus, AClosurePreflightNeverCommits) {
    WorkAreaFocusWorld world;
    // A closure in its preflight stage owns the transition, and that authority does not extend to
    // committing a focus.
    world.owner = FocusTransitionOwnerMode::closure(WindowClosureFocusEffectAuthority::preflight(WindowClosurePreflightFocusPlanToken{}));
    const auto revision = world.profile->revision();
    int commitAttempts = 0;
    // Counts how often the commit is reached. Zero shows that the focus was turned away before
    // that point and not refused there.
    world.closure.beforeClosureSensitiveCommit = [&] { ++commitAttempts; };
    EXPECT_EQ(world.failureOf(2), kWorkAreaSuperseded);
    EXPECT_EQ(commitAttempts, 0);
    EXPECT_EQ(world.profile->revision(), revision);
    EXPECT_TRUE(world.traces("model.focus.committed").empty());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A WorkArea focus from the hot-key queue in its own transition races a
// Desktop visit that begins a newer transition from the main thread, and
// an automatic update taking leases on the auto-tile queue.
TEST(WorkAreaFocus, RacingTransitionsNeverDeadlockAndTheSupersededFocusOnlyRestores) {
    // Each seed gives the three queues another interleaving, so the checks have to hold whether
    // the focus wins or is overtaken.
    forEachSeed(24, [](std::uint64_t seed) {
        WorkAreaFocusWorld world(seed);
        world.endCurrentFocusTransition();
        std::atomic<int> finished{0};
        // Only one focus runs per seed, so these two counters are 0 or 1 and never both 1. Both
        // stay 0 when it ends in a WindowError, which is allowed.
        std::atomic<int> committed{0};
        std::atomic<int> superseded{0};
        world.runtime.makeSerialQueue("corvane.hotkeys.commands")->async([&] {
            const auto began = world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
            const auto owner = FocusTransitionOwnerMode::automatic({*world.operations.automaticOperationLease(), world.closure.knownIntentRevision()});
            try {
                // The executor runs on the model queue, and the hot-key queue waits for it. An
                // exception comes back through the sync to the handlers below.
                world.focusRuntime->queue()->sync([&] {
                    world.focusExecutor->focusActive(2, world.profile, began.id, WindowFocusRestoration::onApplicationActivation, owner, *world.model);
                });
                ++committed;
            } catch (const DesktopProfileError&) {
                ++superseded;
            } catch (const WindowError&) {
            }
            // Placed after the handlers so that it runs on success and on either kind of failure;
            // a transition left open would fail the last check.
            world.model->modelFocusTransitions().finishFocusTransition(began.id);
            ++finished;
        });
        world.runtime.mainQueue()->async([&] {
            const auto visit = world.model->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt);
            // Finished at once, without focusing anything: having begun a newer transition is
            // enough to supersede a focus still under way.
            world.model->modelFocusTransitions().finishFocusTransition(visit.id);
            ++finished;
        });
        world.runtime.makeSerialQueue("corvane.autotile")->async([&] {
            // Gives nothing when another transition is current, so in some interleavings this
            // queue does no work. It counts as finished either way.
            if (const auto automatic = world.model->modelFocusTransitions().beginAutomaticFocusTransitionIfIdle(FocusTransitionCause::systemReconciliation)) {
                world.model->modelFocusTransitions().finishFocusTransition(automatic->id);
            }
            ++finished;
        });
        // An ASSERT because the counters and traces mean something only once all three queues have
        // run dry; a deadlock shows up here.
        ASSERT_TRUE(world.runtime.runUntilIdle(60));
        EXPECT_TRUE(world.runtime.faults().empty());
        EXPECT_EQ(finished.load(), 3);
        // Holds in both directions: no commit trace for a focus that threw, and none missing for
        // one that returned.
        EXPECT_EQ(world.traces("model.focus.committed").size(), static_cast<std::size_t>(committed.load())) << "committed exactly when it succeeded";
        if (superseded.load() > 0) {
            EXPECT_TRUE(world.traces("model.focus.reconciled-after-failure").empty()) << "the superseded focus only restores";
            EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
        }
        EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "every transition finished";
    });
}

}  // namespace
}  // namespace corvane
