// The return of focus after a full-screen Space, on the simulated desktop:
// what reserves a return, which events wake or cancel it, the readiness of
// the reserved window, and how an attempt applies or gives up the return.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "Support/presentation/RecordingFocusPresentationPublisher.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane::testing {
namespace {

using Readiness = FullScreenFocusReturnReadiness;

// Desktop 1 in halves; "Editor - Draft" sits in the left half, focused in
// the model and on the system, and the window server lists it on Desktop 1.
struct ReturnWorld : LayoutWorld {
    explicit ReturnWorld(std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space});
        layout(halves());
        profile->setInitialized(true);
        editor = open("Editor", "Draft", Rect(40, 40, 600, 800));
        // Notes belongs to the same application as Draft. That lets the tests move exact focus
        // without changing the frontmost process, and send events of the reserved process that
        // concern another window.
        notes = open("Editor", "Notes", Rect(760, 40, 600, 800), 0);
        stack(1, {editor});
        stack(2, {notes});
        // System focus and model focus are set separately, and a reservation needs both on Draft.
        // The table of failing tests breaks one or the other.
        world().focusWindow(windowNumbers.at("Draft"));
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(editor->trackingID());
        // Scripts which Spaces the window server reports for the window. An empty list means on no
        // Space, while a missing entry means that the answer is unknown, and the readiness tests
        // treat a missing entry as a reason to wait.
        membership->spacesByWindow[windowID()] = {space.id64};
        LayoutManager::EnrollmentServices services;
        services.windowSpaceMembershipProvider = membership;
        manager->setEnrollmentServices(std::move(services));
        manager->setFocusModelServices({.presentation = presentation, .executor = executor, .clearAllDirectionalIntent = {},
                                        .publishActiveWorkAreaLaunchDestination = {}});
        // Drops what the set-up logged, so that the entries a test looks at come from its own
        // steps.
        systemLog.clear();
    }

    std::int64_t windowID() const { return windowNumbers.at("Draft"); }
    NativeWindowIdentity identity() const { return *editor->nativeWindowIdentity(); }
    LayoutManagerFullScreenFocusReturn& returns() { return manager->fullScreenFocusReturn(); }
    std::optional<FullScreenFocusReturnReservation> reservation() const { return fullScreenFocusReturn->snapshot().reservation; }

    // The user enters the window's full-screen Space.
    void enterFullScreen() {
        // The membership changes first, so the window is already listed in the full-screen Space,
        // and nowhere else, when the reservation looks for it.
        membership->spacesByWindow[windowID()] = {fullScreen.id64};
        manager->modelFocusTransitions().reserveFullScreenReturnIfEligible(space, fullScreen);
    }
    // The user comes back to Desktop 1: the Space change's transition is
    // bound to the return, which tries its first attempt.
    bool comeBack() {
        // Also done before the return begins: the first attempt would otherwise find the window
        // still in full screen and wait for an event that comeBack() does not send.
        membership->spacesByWindow[windowID()] = {space.id64};
        spaces->show(space);
        // Begun before the return, which is bound to it by id. The recorder compares against the
        // same member to tell whether the transition is still running.
        transition = manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, fullScreen.key(), space.key(), std::nullopt).id;
        return returns().beginReturn(fullScreen, space, transition, recorder("reconciled"), recorder("completed"));
    }
    LayoutManager::SpaceChangeCallback recorder(const std::string& name) {
        return [this, name](bool value) {
            // The text holds the callback's value and two conditions read at the time of the call.
            // "reconciled false before-finish" means it was called with false, on main, while this
            // return's transition was still current; "off-main" would show a wrong queue.
            reports.push_back(name + " " + (value ? "true" : "false") + (runtime.mainQueue()->isCurrent() ? "" : " off-main") +
                              (focusTransitions.currentTransitionID() == transition ? " before-finish" : ""));
        };
    }
    ManagedWindowEvent event(ManagedWindowEventKind kind, const NativeWindowIdentity& identity) const {
        return ManagedWindowEvent{.kind = kind,
                                  .pid = identity.process.pid,
                                  .routingHint = WindowCandidateRoutingHint{.pid = identity.process.pid,
                                                                            .process = identity.process,
                                                                            .address = WindowServerAddress{identity.process.pid, identity.windowID},
                                                                            .evidence = WindowCandidateRoutingEvidence::axWindowNumber}};
    }
    FullScreenFocusReturnReadiness readiness() {
        // Readiness reads the model, so it runs on the model queue. A reservation must exist, as
        // the optional is dereferenced unchecked.
        return modelRuntime->queue()->syncResult([&] { return returns().readiness(*reservation(), transition); });
    }

    // Lies on the same display as Desktop 1. A full-screen Space on another display does not
    // qualify for a reservation.
    NativeSpaceInfo fullScreen = fullScreenSpace(9, "FULL-9", displayIdentifier);
    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    std::shared_ptr<RecordingFocusPresentationPublisher> presentation = std::make_shared<RecordingFocusPresentationPublisher>();
    std::shared_ptr<FakeWorkspaceFocusExecutor> executor = std::make_shared<FakeWorkspaceFocusExecutor>();
    std::shared_ptr<ManagedWindow> editor;
    std::shared_ptr<ManagedWindow> notes;
    FocusTransitionID transition{};
    std::vector<std::string> reports;
};

TEST(FullScreenFocusReturn, EnteringTheFocusedWindowsFullScreenSpaceReservesItsReturn) {
    ReturnWorld world;
    world.enterFullScreen();
    const auto reservation = world.reservation();
    ASSERT_TRUE(reservation);
    EXPECT_EQ(reservation->trackingID, world.editor->trackingID());
    // Compares process instance and window number together, because the pid alone would also match
    // an application launched again under the same number.
    EXPECT_EQ(reservation->nativeIdentity, world.identity());
    EXPECT_EQ(reservation->workAreaID, 1);
    EXPECT_EQ(reservation->profileID, world.profile->nativeSpaceID());
    EXPECT_EQ(reservation->layerID, world.profile->activeLayerID());
    ASSERT_EQ(world.traces("fullscreen.return.reserved").size(), 1u);
    const std::string line = world.traces("fullscreen.return.reserved")[0];
    EXPECT_NE(line.find("windowID=" + std::to_string(world.windowID())), std::string::npos) << line;
    EXPECT_NE(line.find("trackingID=" + world.editor->trackingID().uuidString()), std::string::npos) << line;
}

TEST(FullScreenFocusReturn, EachFailingTestReservesNothing) {
    struct Case {
        const char* name;
        // Empty when the row only changes the Space entered. It is applied after the window was
        // put into full screen, so it can override that membership.
        std::function<void(ReturnWorld&)> change;
        // The Space entered, when not the full-screen Space of Desktop 1's display.
        std::function<NativeSpaceInfo(ReturnWorld&)> entered;
    };
    // Each row spoils one condition of an otherwise eligible window. The relaunched application
    // keeps its pid and gets a start time 5 seconds later, so a check of the pid alone would let
    // it through. Two Spaces at once are as bad as none, since the window's place is then
    // ambiguous.
    const std::vector<Case> cases{
        {"full-screen Space on another display", {}, [](ReturnWorld&) { return fullScreenSpace(9, "FULL-9", "OTHER-DISPLAY"); }},
        {"relaunched application",
         [](ReturnWorld& w) {
             // Same process id, another launch.
             w.world().configure([pid = w.desktop.pid("Editor")](SimDesktopState& state) { state.processes.at(pid).startTime.seconds += 5; });
         },
         {}},
        {"window on no Space", [](ReturnWorld& w) { w.membership->spacesByWindow[w.windowID()] = {}; }, {}},
        {"window on two Spaces", [](ReturnWorld& w) { w.membership->spacesByWindow[w.windowID()] = {w.space.id64, w.fullScreen.id64}; }, {}},
        {"liveness unknown",
         [](ReturnWorld& w) {
             // The role cannot be read, which proves neither that the window lives nor that it is
             // gone. Not knowing is enough to reserve nothing.
             w.world().injectWindowFault(w.windowNumbers.at("Draft"), SimAXFault{.call = AXCall::read, .name = "AXRole", .error = AXError::cannotComplete});
         },
         {}},
        {"another application frontmost", [](ReturnWorld& w) { w.open("Viewer", "Photo");
             w.world().focusWindow(w.windowNumbers.at("Photo")); }, {}},
        {"model focus on another window", [](ReturnWorld& w) { w.profile->setFocusedWindowTrackingID(w.notes->trackingID()); }, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ReturnWorld world;
        // Set by hand instead of through enterFullScreen(), which would make the reservation
        // before the row had changed anything.
        world.membership->spacesByWindow[world.windowID()] = {world.fullScreen.id64};
        // Calling an empty std::function throws, so rows without a change are skipped here.
        if (row.change) row.change(world);
        world.manager->modelFocusTransitions().reserveFullScreenReturnIfEligible(world.space, row.entered ? row.entered(world) : world.fullScreen);
        EXPECT_FALSE(world.reservation());
        EXPECT_TRUE(world.traces("fullscreen.return.reserved").empty());
    }
}

TEST(FullScreenFocusReturn, AWindowStillListedOnTheDesktopLeftIsReservedToo) {
    ReturnWorld world;
    // The membership is left at Desktop 1 alone, as if the window server were still behind. One of
    // the two Spaces suffices for a reservation; it is both together that the table above refuses.
    world.manager->modelFocusTransitions().reserveFullScreenReturnIfEligible(world.space, world.fullScreen);
    EXPECT_TRUE(world.reservation());
}

TEST(FullScreenFocusReturn, DestructionOrAnotherWindowsExactFocusCancelsTheReturnAndEndsItsTransition) {
    struct Case {
        const char* name;
        std::function<void(ReturnWorld&)> event;
        // Of these three events, newer exact focus alone is traced as superseding the return.
        // Destruction and termination end it without that line.
        bool traced;
    };
    const std::vector<Case> cases{
        {"window destroyed",
         [](ReturnWorld& w) { w.manager->modelFocusTransitions().noteFullScreenReturnEvent(w.event(ManagedWindowEventKind::windowDestroyed, w.identity())); }, false},
        {"application terminated",
         [](ReturnWorld& w) {
             // The termination concerns the whole process, so the window address is removed. The
             // process instance in the hint has to be enough to match the reservation.
             auto event = w.event(ManagedWindowEventKind::applicationTerminated, w.identity());
             event.routingHint->address.reset();
             w.manager->modelFocusTransitions().noteFullScreenReturnEvent(event);
         },
         false},
        {"another window takes the exact focus",
         [](ReturnWorld& w) {
             // The system focus has to move before the event is sent. The report is checked
             // against the real focus, and without this line it would leave the return alone, as
             // the next test shows.
             w.world().focusWindow(w.windowNumbers.at("Notes"));
             w.manager->modelFocusTransitions().noteFullScreenReturnEvent(w.event(ManagedWindowEventKind::focusedWindowChanged, *w.notes->nativeWindowIdentity()));
         },
         true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ReturnWorld world;
        world.enterFullScreen();
        // The window has not come back yet: the return awaits it.
        world.membership->spacesByWindow[world.windowID()] = {world.fullScreen.id64};
        // Follows comeBack() without its membership change, so the first attempt runs, finds the
        // window still in full screen and leaves the return waiting. The assertion on the trace
        // makes sure of that before the event is sent.
        world.spaces->show(world.space);
        world.transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
        ASSERT_TRUE(world.returns().beginReturn(world.fullScreen, world.space, world.transition, world.recorder("reconciled"), world.recorder("completed")));
        world.runtime.runUntilIdle();
        ASSERT_EQ(world.traces("fullscreen.return.awaiting-materialization").size(), 1u);
        row.event(world);
        world.runtime.runUntilIdle();
        EXPECT_FALSE(world.reservation());
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
        // Neither text ends in "before-finish": on a cancellation the transition is finished first
        // and the callbacks follow. A successful return reports "reconciled" while the transition
        // is still current.
        EXPECT_EQ(world.reports, (std::vector<std::string>{"reconciled false", "completed false"})) << "once each, on main, after the finish";
        const auto superseded = world.traces("fullscreen.return.superseded");
        EXPECT_EQ(superseded.size(), row.traced ? 1u : 0u);
        if (row.traced) {
            EXPECT_NE(superseded[0].find("reason=newer-exact-focus"), std::string::npos);
        }
    }
}

TEST(FullScreenFocusReturn, AFocusReportThatIsNotTheExactFocusNeitherWakesNorCancels) {
    ReturnWorld world;
    world.enterFullScreen();
    world.membership->spacesByWindow[world.windowID()] = {world.fullScreen.id64};
    world.spaces->show(world.space);
    world.transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
    ASSERT_TRUE(world.returns().beginReturn(world.fullScreen, world.space, world.transition, world.recorder("reconciled"), world.recorder("completed")));
    world.runtime.runUntilIdle();
    // Clears what the first attempt logged, so the checks for missing traces below concern the
    // focus report alone.
    world.systemLog.clear();
    // Notes is reported, but Draft keeps the system focus.
    EXPECT_FALSE(world.manager->modelFocusTransitions().handleFullScreenReturnFocusedWindowEvent(world.notes->nativeWindowIdentity(), world.notes->pid()));
    // The same report goes in through the second entry point as well, since both have to check it
    // against the system focus before they act on it.
    world.manager->modelFocusTransitions().noteFullScreenReturnEvent(world.event(ManagedWindowEventKind::focusedWindowChanged, *world.notes->nativeWindowIdentity()));
    world.runtime.runUntilIdle();
    EXPECT_TRUE(world.reservation());
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), world.transition);
    EXPECT_TRUE(world.reports.empty());
    EXPECT_TRUE(world.traces("fullscreen.return.superseded").empty());
    EXPECT_TRUE(world.traces("fullscreen.return.event-wake").empty());
    EXPECT_TRUE(world.traces("fullscreen.return.claimed").empty());
}

TEST(FullScreenFocusReturn, AWindowEventOfTheReservedProcessWakesTheAwaitingReturn) {
    ReturnWorld world;
    world.enterFullScreen();
    // The membership stays at full screen although the Desktop is showing, so the first attempt
    // has to wait. The readiness code in its trace confirms that this was the cause.
    world.spaces->show(world.space);
    world.transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
    ASSERT_TRUE(world.returns().beginReturn(world.fullScreen, world.space, world.transition, world.recorder("reconciled"), world.recorder("completed")));
    world.runtime.runUntilIdle();
    ASSERT_EQ(world.traces("fullscreen.return.awaiting-materialization").size(), 1u);
    EXPECT_NE(world.traces("fullscreen.return.awaiting-materialization")[0].find("readinessCode=space-membership-not-converged"), std::string::npos);

    // The window server's answer changes first and the event follows. In the other order the woken
    // attempt could read the old membership and go back to waiting.
    world.membership->spacesByWindow[world.windowID()] = {world.space.id64};
    // The event is about Notes, not about the reserved Draft. An event of the same process is
    // enough to look again, because the window itself may come back without an event of its own.
    world.manager->modelFocusTransitions().noteFullScreenReturnEvent(world.event(ManagedWindowEventKind::windowMoved, *world.notes->nativeWindowIdentity()));
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.traces("fullscreen.return.event-wake").size(), 1u);
    // The first callback comes while the transition is current and the second after it has ended,
    // which lets a caller act on the reconciliation before the transition is gone.
    EXPECT_EQ(world.reports, (std::vector<std::string>{"reconciled false before-finish", "completed true"}));
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.editor->trackingID());
}

// The readiness tests in their order: each row breaks one thing of a
// return that is otherwise ready.
TEST(FullScreenFocusReturn, ReadinessNamesTheFirstFailingTest) {
    struct Case {
        const char* name;
        std::function<void(ReturnWorld&)> change;
        Readiness expected;
    };
    // What can still change by itself gives waiting, what cannot gives invalid: a window still
    // listed in full screen may come back, one listed on Space 77 has gone elsewhere. An
    // unreadable focus or a window not yet on screen can each be repaired, but both together leave
    // nothing to go by, so that row waits.
    const std::vector<Case> cases{
        {"ready", {}, Readiness::ready()},
        {"transition no longer current", [](ReturnWorld& w) { w.endCurrentFocusTransition(); }, Readiness::invalid("model-authority-changed")},
        {"another Desktop selected", [](ReturnWorld& w) { w.spaces->show(nativeSpace(2, "SPACE-2", w.displayIdentifier)); },
         Readiness::invalid("model-authority-changed")},
        {"window left its WorkArea", [](ReturnWorld& w) { w.stack(2, {w.notes, w.editor}); }, Readiness::invalid("model-authority-changed")},
        {"window destroyed", [](ReturnWorld& w) { w.world().closeWindow(w.windowNumbers.at("Draft")); }, Readiness::invalid("target-destroyed")},
        {"no membership provider", [](ReturnWorld& w) { w.manager->setEnrollmentServices({}); }, Readiness::invalid("membership-provider-unavailable")},
        {"still only in full screen", [](ReturnWorld& w) { w.membership->spacesByWindow[w.windowID()] = {w.fullScreen.id64}; },
         Readiness::waiting("space-membership-not-converged")},
        {"membership unknown", [](ReturnWorld& w) { w.membership->spacesByWindow.erase(w.windowID()); },
         Readiness::waiting("space-membership-not-converged")},
        {"moved to an unrelated Space", [](ReturnWorld& w) { w.membership->spacesByWindow[w.windowID()] = {77}; },
         Readiness::invalid("target-moved-to-unrelated-space")},
        {"another application frontmost", [](ReturnWorld& w) { w.open("Viewer", "Photo");
             w.world().focusWindow(w.windowNumbers.at("Photo")); },
         Readiness::invalid("newer-frontmost-process")},
        {"another window focused", [](ReturnWorld& w) { w.world().focusWindow(w.windowNumbers.at("Notes")); }, Readiness::invalid("newer-exact-focus")},
        {"focus unreadable",
         [](ReturnWorld& w) {
             // A focus that cannot be read is not taken as focus on another window, which would
             // end the return. It asks for a repair that sets the focus again.
             w.world().injectApplicationFault(w.desktop.pid("Editor"), SimAXFault{.call = AXCall::read, .name = "AXFocusedWindow", .error = AXError::cannotComplete});
         },
         Readiness::needsFocusRepair("global-ax-focus-unavailable")},
        {"not yet on screen",
         [](ReturnWorld& w) {
             // Moves the window in the simulated window server while the scripted membership still
             // names Desktop 1. The membership test therefore passes, and the later test for the
             // window on screen is the one to fail.
             w.world().configureWindow(w.windowNumbers.at("Draft"), [&](SimWindow& window) { window.spaces = {w.desktop.desktop(2)}; });
         },
         Readiness::needsMaterializationRepair("window-server-not-materialized")},
        {"neither on screen nor readable",
         [](ReturnWorld& w) {
             w.world().configureWindow(w.windowNumbers.at("Draft"), [&](SimWindow& window) { window.spaces = {w.desktop.desktop(2)}; });
             w.world().injectApplicationFault(w.desktop.pid("Editor"), SimAXFault{.call = AXCall::read, .name = "AXFocusedWindow", .error = AXError::cannotComplete});
         },
         Readiness::waiting("window-server-not-materialized")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ReturnWorld world;
        world.enterFullScreen();
        // Makes the return ready before the row's change is applied, so that rows about membership
        // can overwrite this value.
        world.membership->spacesByWindow[world.windowID()] = {world.space.id64};
        // Readiness compares the transition it is given with the current one, so one has to be
        // running. The first failing row ends it again.
        world.transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
        if (row.change) row.change(world);
        EXPECT_EQ(world.readiness(), row.expected);
    }
}

TEST(FullScreenFocusReturn, AWindowReadyAtOnceIsClaimedCommittedAndPresentedWithoutAFocusEffect) {
    ReturnWorld world;
    world.enterFullScreen();
    // Meanwhile the model moved on to Notes.
    world.profile->setFocusedWindowTrackingID(world.notes->trackingID());
    // Only the model moves to Notes; the system focus stays on Draft. The window is therefore
    // ready as it is, and the return has nothing to do but bring the model back.
    world.profile->setFocusedWorkAreaID(2);
    const WorkspaceProfileRevision before = world.profile->revision();
    ASSERT_TRUE(world.comeBack());
    world.runtime.runUntilIdle();

    EXPECT_EQ(world.traces("fullscreen.return.claimed").size(), 1u);
    EXPECT_TRUE(world.executor->executions.empty()) << "no repair";
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.editor->trackingID());
    // The WorkArea and the window both change back, yet the sequence rises by one, so no reader
    // sees the focused WorkArea of one state with the window of the other.
    EXPECT_EQ(world.profile->revision().sequence, before.sequence + 1) << "one staged commit";
    EXPECT_EQ(world.presentation->observed.size(), 1u);
    EXPECT_EQ(world.reports, (std::vector<std::string>{"reconciled false before-finish", "completed true"}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_FALSE(world.reservation());
    const auto messages = world.systemLog.entries();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const auto& entry) {
        return entry.message == "[desktop] Returned from full screen to Desktop 1, WorkArea 1." && entry.level == LogLevel::info;
    }));
}

TEST(FullScreenFocusReturn, ARevokedClaimFailsTheRepairOrTheCommitAndLeavesTheModelAtTheSnapshot) {
    struct Case {
        const char* name;
        // Revokes as the repair's focus effect, or once the repair returned.
        bool duringEffect;
        // The two stages fail under different names. A revocation inside the effect makes the
        // repair itself fail, while one after the repair is noticed by the commit, which finds its
        // claim no longer current.
        const char* reason;
    };
    for (const Case& row : {Case{"during the repair", true, "focus-application-failed"}, Case{"before the commit", false, "claim-superseded"}}) {
        SCOPED_TRACE(row.name);
        ReturnWorld world;
        world.enterFullScreen();
        // The system focus cannot be read: the window is claimed for a focus repair.
        world.world().injectApplicationFault(world.desktop.pid("Editor"),
                                             SimAXFault{.call = AXCall::read, .name = "AXFocusedWindow", .error = AXError::cannotComplete});
        // Puts the model on Notes, so the state to be restored differs from the state the return
        // would commit. With the model still on Draft, a missing rollback would go unnoticed.
        world.profile->setFocusedWindowTrackingID(world.notes->trackingID());
        world.profile->setFocusedWorkAreaID(2);
        const WorkspaceProfileRevision before = world.profile->revision();
        // Shows that the revocation really ran. Without it, an attempt that failed earlier for
        // some other reason could be mistaken for one stopped by the revoked claim.
        bool effectRan = false;
        const auto revoke = [&] {
            effectRan = true;
            // Revoking returns at once even while an effect holds the application gate. The
            // waiting kind of cancellation could not be called from inside the effect, as it
            // returns only after it.
            EXPECT_TRUE(world.fullScreenFocusReturn->revokeActiveReturnIfCurrent(*world.reservation(), "test"));
        };
        if (row.duringEffect) {
            world.executor->effect = revoke;
        } else {
            world.executor->onExecute = [&](const ManagedWindow&) { revoke(); };
        }
        world.membership->spacesByWindow[world.windowID()] = {world.space.id64};
        world.transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
        // Goes to the coordinator directly instead of through returns().beginReturn, which would
        // start an attempt of its own. The test can then run the single attempt itself and look at
        // its result.
        ASSERT_TRUE(world.fullScreenFocusReturn->beginReturn(world.fullScreen, world.space, world.transition, {}));
        // Puts the attempt in flight, as a waking event does, before it is run by hand on the
        // model queue below.
        ASSERT_TRUE(world.fullScreenFocusReturn->reserveEventAttempt(std::nullopt));
        const auto result = world.modelRuntime->queue()->syncResult([&] { return world.returns().attempt(*world.reservation(), world.transition); });

        EXPECT_TRUE(effectRan);
        EXPECT_EQ(result.kind, FullScreenReturnAttemptResult::Kind::invalid);
        EXPECT_EQ(result.reason, row.reason);
        ASSERT_EQ(world.executor->executions.size(), 1u);
        EXPECT_EQ(world.executor->executions[0].context, "full-screen return");
        // The repair may correct the focus but is not told to force an effect, so it leaves the
        // executor free to find that nothing needs doing.
        EXPECT_TRUE(world.executor->lastRequest->allowsCorrectionEffect);
        EXPECT_FALSE(world.executor->lastRequest->forcesFocusEffect);
        EXPECT_EQ(world.traces("fullscreen.return.focus-repair").size(), 1u);
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.notes->trackingID()) << "the model is back at the snapshot";
        // The whole revision is equal again, so the staged focus on Draft leaves no commit behind
        // that others could notice.
        EXPECT_EQ(world.profile->revision(), before);
    }
}

TEST(FullScreenFocusReturn, AnAttemptWhoseTransitionIsNoLongerCurrentCancelsTheReturn) {
    ReturnWorld world;
    world.enterFullScreen();
    world.membership->spacesByWindow[world.windowID()] = {world.space.id64};
    world.spaces->show(world.space);
    world.transition = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
    // This queues the first attempt without running it. The runtime moves on at runUntilIdle,
    // which leaves room to begin the newer transition in between.
    ASSERT_TRUE(world.returns().beginReturn(world.fullScreen, world.space, world.transition, world.recorder("reconciled"), world.recorder("completed")));
    // A newer transition begins before the attempt runs.
    const FocusTransitionID newer =
        world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt).id;
    world.runtime.runUntilIdle();
    EXPECT_FALSE(world.reservation());
    // No "before-finish" here, since the return's own transition was replaced before the attempt
    // ran. The callbacks are still called, so whoever waits for the Space change is not left
    // hanging.
    EXPECT_EQ(world.reports, (std::vector<std::string>{"reconciled false", "completed false"}));
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), newer) << "the newer transition is not touched";
}

TEST(FullScreenFocusReturn, CancellingAnIdleReturnCallsNothing) {
    ReturnWorld world;
    // The result tells whether there was something to cancel: false with nothing reserved, true
    // for a reservation without a transition. In neither case are there callbacks, as those come
    // with beginReturn.
    EXPECT_FALSE(world.manager->modelFocusTransitions().cancelFullScreenReturn("test", std::nullopt, false));
    world.enterFullScreen();
    EXPECT_TRUE(world.manager->modelFocusTransitions().cancelFullScreenReturn("test", std::nullopt, false)) << "a reservation alone is ended";
    world.runtime.runUntilIdle();
    EXPECT_TRUE(world.reports.empty());
}

// Attempts, wakes and cancellations from main, the model queue and a
// global queue: each Space change's callbacks are called once, and
// nothing deadlocks.
TEST(FullScreenFocusReturn, RacingAttemptsWakesAndCancellationsCallEachPairOnce) {
    forEachSeed(24, [](std::uint64_t seed) {
        ReturnWorld world(seed);
        world.enterFullScreen();
        // From here the first attempt is pending, and the three closures below compete with it.
        // Nothing has run yet, so the seed can influence the order in which they meet.
        ASSERT_TRUE(world.comeBack());
        world.runtime.mainQueue()->async([&] {
            world.manager->modelFocusTransitions().noteFullScreenReturnEvent(world.event(ManagedWindowEventKind::windowMoved, world.identity()));
            world.manager->modelFocusTransitions().wakeFullScreenReturnIfMatching(std::nullopt);
        });
        // This wake names the reserved window, while the one from main passes no identity. Both
        // ways of matching are raced against the attempt.
        world.modelRuntime->queue()->async([&] { world.manager->modelFocusTransitions().wakeFullScreenReturnIfMatching(world.identity()); });
        world.runtime.makeConcurrentQueue("global", 2, QualityOfService::userInteractive)->async([&] {
            // The return may be over by the time this runs, so an empty reservation is a normal
            // outcome and leaves nothing to cancel.
            if (const auto reservation = world.fullScreenFocusReturn->currentReservation()) {
                // The last argument alternates with the parity of the seed, so both variants of
                // the cancellation take part in the race.
                world.manager->modelFocusTransitions().cancelFullScreenReturn("test", reservation, seed % 2 == 0);
            }
        });
        world.runtime.runUntilIdle();
        const auto count = [&](const std::string& prefix) {
            // Matches by prefix, because the value and the suffixes depend on who wins: a
            // completed return and a cancelled one report different texts, but each must report
            // once.
            return std::count_if(world.reports.begin(), world.reports.end(), [&](const std::string& report) { return report.starts_with(prefix); });
        };
        EXPECT_EQ(count("reconciled"), 1);
        EXPECT_EQ(count("completed"), 1);
        EXPECT_EQ(std::count_if(world.reports.begin(), world.reports.end(), [](const std::string& report) { return report.ends_with("off-main"); }), 0);
        // Whichever side wins, the transition is ended and the reservation removed. A leftover of
        // either would keep the next full-screen return from starting cleanly.
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
        EXPECT_FALSE(world.reservation());
    });
}

}  // namespace
}  // namespace corvane::testing
