#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "LayoutTestWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/focus/RecordingFocusAdoption.hpp"
#include "Support/layers/FakeDesktopLayerEnrollmentOperations.hpp"
#include "Support/navigation/RecordingDirectionalNavigation.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// A layout world with the Space-change services recorded, a second Desktop
// to change to and the callbacks of each change written down in order.
struct SpaceWorld : LayoutWorld {
    explicit SpaceWorld(std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        manager->setSpaceChangeServices({.navigation = navigation,
                                         .layerVisibility = nullptr,
                                         .focusAdoption = adoption,
                                         .observedFocusPresentation = nullptr,
                                         .scheduleTraceDump = [this](std::string_view label, double after) {
                                             dumps.push_back(std::string(label) + " " + std::to_string(after));
                                         },
                                         .requestedActivationRevision = [this] { return requestedActivations; },
                                         .userInputRevision = [this] { return userInput; },
                                         .quitHasBegun = [this] { return quitHasBegun; }});
        LayoutManager::EnrollmentServices enrollmentServices;
        enrollmentServices.layers = layers;
        manager->setEnrollmentServices(std::move(enrollmentServices));
        // The Space shown now becomes the last one observed, as at start-up.
        change("setup");
        runtime.runUntilIdle();
        reports.clear();
        explicitController->calls.clear();
        layers->reconciliationDelays.clear();
        systemLog.clear();
    }

    // The callbacks of one change, named by `tag`.
    LayoutManager::SpaceChangeCallback reconciled(const std::string& tag) {
        return [this, tag](bool value) { reports.push_back(tag + " reconciled " + (value ? "true" : "false")); };
    }
    LayoutManager::SpaceChangeCallback completed(const std::string& tag) {
        return [this, tag](bool value) { reports.push_back(tag + " completed " + (value ? "true" : "false")); };
    }
    void change(const std::string& tag, const std::optional<ExternalActivationIntent>& intent = std::nullopt) {
        manager->spaceChanges().handleActiveSpaceDidChange(intent, reconciled(tag), completed(tag));
    }
    void showSecondDesktop() { spaces->show(second); }
    std::vector<std::string> visits() const {
        std::vector<std::string> visits;
        for (const auto& call : explicitController->calls) {
            if (call.starts_with("visit")) visits.push_back(call);
        }
        return visits;
    }
    // The event names of every trace, in order.
    std::vector<std::string> traceNames() const {
        std::vector<std::string> names;
        for (const std::string& line : traces("")) {
            std::string name = line.substr(6, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 6);
            if (!name.starts_with("focus.")) names.push_back(std::move(name));
        }
        return names;
    }
    ExternalActivationIntent intent(std::int32_t pid) const {
        return ExternalActivationIntent{.id = testing::trackingIDNumber(90), .targetProcessIdentifier = pid,
                                        .provenance = ExternalActivationIntent::Provenance::launcher};
    }

    NativeSpaceInfo second = testing::nativeSpace(2, "SPACE-2", displayIdentifier);
    std::shared_ptr<testing::RecordingDirectionalNavigation> navigation = std::make_shared<testing::RecordingDirectionalNavigation>();
    std::shared_ptr<testing::RecordingFocusAdoption> adoption = std::make_shared<testing::RecordingFocusAdoption>();
    std::shared_ptr<testing::FakeDesktopLayerEnrollmentOperations> layers = std::make_shared<testing::FakeDesktopLayerEnrollmentOperations>();
    std::vector<std::string> reports;
    std::vector<std::string> dumps;
    // The activations other programs asked for, as the platform counts them.
    std::uint64_t requestedActivations = 0;
    // The user's presses, as the input monitors count them.
    std::uint64_t userInput = 0;
    // Whether the program's quit has begun, as the session tells it.
    bool quitHasBegun = false;
};

TEST(SpaceChange, VisitsTheNewDesktopAndReportsOnceTheTransitionFinishes) {
    SpaceWorld world;
    world.explicitController->storedUndo = ExplicitUndoOperation{};
    world.showSecondDesktop();
    world.change("one");
    EXPECT_TRUE(world.reports.empty());
    EXPECT_FALSE(world.explicitController->storedUndo.has_value());
    EXPECT_EQ(world.layers->reconciliationDelays, std::vector<double>{0.3});
    ASSERT_EQ(world.traces("space.did-change").size(), 1u);
    EXPECT_NE(world.traces("space.did-change")[0].find("cause=desktop-navigation"), std::string::npos) << world.traces("space.did-change")[0];
    EXPECT_NE(world.traces("space.did-change")[0].find("sourceSpace=\"" + world.space.key() + "\""), std::string::npos) << world.traces("space.did-change")[0];
    EXPECT_EQ(world.manager->spaceChanges().lastObservedSpaceDescriptor(), world.second.key());

    world.runtime.runUntilIdle();
    EXPECT_EQ(world.visits().size(), 1u);
    EXPECT_EQ(world.reports, (std::vector<std::string>{"one reconciled true", "one completed true"}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID().has_value());
    EXPECT_EQ(world.navigation->calls().back(), "consume " + world.second.key());
}

TEST(SpaceChange, OfTwoQuickChangesOnlyTheSecondReports) {
    forEachSeed(64, [](std::uint64_t seed) {
        SpaceWorld world(seed);
        world.showSecondDesktop();
        world.change("first");
        // The second change comes while the first's visit may be under way.
        world.runtime.advance(0);
        world.spaces->show(world.space);
        world.change("second");
        world.runtime.runUntilIdle();
        EXPECT_EQ(world.reports, (std::vector<std::string>{"second reconciled true", "second completed true"}));
        EXPECT_FALSE(world.focusTransitions.currentTransitionID().has_value());
    });
}

// From the moment the quit begins (before the model stops, while the quit
// shows the windows layers hid and saves where they sat) a Space change
// visits no Desktop: its focus would run under the quit's restoration.
TEST(SpaceChange, OnceTheQuitBeganOnlyTheCompletionHearsOfIt) {
    struct Case {
        const char* name;
        std::function<void(SpaceWorld&)> quit;
    };
    for (const Case& c : std::vector<Case>{
             {"the model has shut down", [](SpaceWorld& world) { world.modelRuntime->beginShutdown(); }},
             {"the quit began, the model still runs", [](SpaceWorld& world) { world.quitHasBegun = true; }},
         }) {
        SCOPED_TRACE(c.name);
        SpaceWorld world;
        c.quit(world);
        world.showSecondDesktop();
        world.change("late");
        world.runtime.runUntilIdle();
        EXPECT_EQ(world.reports, std::vector<std::string>{"late completed false"});
        EXPECT_TRUE(world.traces("space.did-change").empty());
        EXPECT_EQ(world.traces("space.did-change.quit-begun").size(), 1u);
        EXPECT_TRUE(world.visits().empty());
        EXPECT_TRUE(world.layers->reconciliationDelays.empty()) << "no layer-hiding pass is armed under the quit";
    }
}

TEST(SpaceChange, AnUnmanagedDesktopWithdrawsFocusRecoveryAndPresentationWithoutAVisit) {
    SpaceWorld world;
    world.managementStore->setMode(DesktopManagementMode::unmanaged, *world.second.desktopManagementKey());
    world.showSecondDesktop();
    world.change("off");
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.reports, (std::vector<std::string>{"off reconciled false", "off completed false"}));
    EXPECT_EQ(world.traceNames(), (std::vector<std::string>{"desktop-management.focus-recovery-invalidated", "desktop-management.presentation-invalidated"}));
    EXPECT_TRUE(world.visits().empty());
    EXPECT_EQ(world.manager->spaceChanges().lastObservedSpaceDescriptor(), world.second.key());
}

TEST(SpaceChange, AnIntentCancelsTheFullScreenReturnFirstAndIsTracedAsExternal) {
    SpaceWorld world;
    const NativeSpaceInfo fullScreen = testing::fullScreenSpace(9, "FULL-9", world.displayIdentifier);
    ASSERT_TRUE(world.fullScreenFocusReturn->reserve(world.second, fullScreen, world.second.key(), {}, 1, testing::trackingIDNumber(1), {}, std::nullopt));
    const FocusTransitionID earlier = world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::desktopNavigation, std::nullopt, std::nullopt, std::nullopt).id;
    ASSERT_TRUE(world.fullScreenFocusReturn->beginReturn(fullScreen, world.second, earlier, {world.reconciled("earlier"), world.completed("earlier")}));
    world.showSecondDesktop();
    world.change("intent", world.intent(42));
    EXPECT_FALSE(world.fullScreenFocusReturn->snapshot().reservation) << "no return is offered for an outside activation";
    ASSERT_EQ(world.traces("space.did-change").size(), 1u);
    EXPECT_NE(world.traces("space.did-change")[0].find("cause=external-activation"), std::string::npos);
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.visits(), std::vector<std::string>{"visit 3 external"}) << "the change's own transition follows the return's";
    EXPECT_EQ(std::count(world.reports.begin(), world.reports.end(), "earlier completed false"), 1);
}

// The change back from a reserved full-screen Space is the return's: its
// attempt, not a visit, ends the change (here giving up, as the Desktop has
// no model to return to).
TEST(SpaceChange, AFullScreenReturnOwnsTheChangeAndNoVisitRuns) {
    SpaceWorld world;
    const NativeSpaceInfo fullScreen = testing::fullScreenSpace(9, "FULL-9", world.displayIdentifier);
    world.spaces->show(fullScreen);
    world.change("enter");
    world.runtime.runUntilIdle();
    ASSERT_TRUE(world.fullScreenFocusReturn->reserve(world.second, fullScreen, world.second.key(), {}, 1, testing::trackingIDNumber(1), {}, std::nullopt));
    world.reports.clear();
    world.explicitController->calls.clear();
    world.showSecondDesktop();
    world.change("return");
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.reports, (std::vector<std::string>{"return reconciled false", "return completed false"}));
    EXPECT_TRUE(world.visits().empty());
    ASSERT_EQ(world.traces("fullscreen.return.superseded").size(), 1u);
    EXPECT_NE(world.traces("fullscreen.return.superseded")[0].find("reason=model-authority-changed"), std::string::npos);
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
}

// A window entering, leaving or closing in full screen is announced as a
// Space change that leaves the same Desktop shown. While closure work owns
// that Desktop's focus (a window just closed there), its visit, an explicit
// operation that would end the closure's reservation, is not run: the
// closure gives the keyboard to the successor. Another Desktop's closure
// work, or a change to another Desktop, does not hold the visit back.
TEST(SpaceChange, AVisitOfTheSameDesktopGivesWayToClosureWorkThere) {
    struct Case {
        const char* name;
        bool toSecondDesktop;
        bool closureOwnsShownDesktop;
        bool closureOwnsSecondDesktop;
        bool visits;
    };
    const std::vector<Case> cases{
        {"same Desktop, closure work on it", false, true, false, false},
        {"same Desktop, no closure work", false, false, false, true},
        {"same Desktop, closure work on another", false, false, true, true},
        {"another Desktop, closure work on the one left", true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpaceWorld world;
        world.closure.setFocusOwner(world.space.key(), c.closureOwnsShownDesktop);
        world.closure.setFocusOwner(world.second.key(), c.closureOwnsSecondDesktop);
        if (c.toSecondDesktop) world.showSecondDesktop();
        world.change("change");
        world.runtime.runUntilIdle();
        EXPECT_EQ(world.visits().size(), c.visits ? 1u : 0u);
        EXPECT_EQ(world.traces("space.visit.closure-owns-focus").size(), c.visits ? 0u : 1u);
        if (!c.visits) EXPECT_EQ(world.reports, (std::vector<std::string>{"change reconciled false", "change completed false"}));
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    }
}

TEST(SpaceChange, LayerHidingWaitsLongerWhileABackLayerIsArriving) {
    SpaceWorld world;
    world.navigation->pendingArrivals.insert(world.second.key());
    world.showSecondDesktop();
    world.change("arrival");
    world.spaces->show(world.space);
    world.change("back");
    EXPECT_EQ(world.layers->reconciliationDelays, (std::vector<double>{1.5, 0.3}));
}

TEST(SpaceChange, AFailedDeferredResumeIsLoggedAndReportsFalse) {
    SpaceWorld world;
    world.managementStore->markPendingReconciliation(*world.second.desktopManagementKey());
    world.automatic->error = std::make_exception_ptr(std::runtime_error("update failed"));
    world.showSecondDesktop();
    world.change("resume");
    EXPECT_EQ(world.reports, (std::vector<std::string>{"resume reconciled false", "resume completed false"}));
    const auto lines = world.systemLog.messages("desktop");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[desktop] Deferred Desktop resume failed: update failed"), lines.end());
    world.runtime.runUntilIdle();
    EXPECT_TRUE(world.visits().empty());
    EXPECT_EQ(world.manager->spaceChanges().lastObservedSpaceDescriptor(), world.second.key());
}

TEST(SpaceChange, AFailedVisitStillFinishesTheTransitionAndReportsFalse) {
    SpaceWorld world;
    world.explicitController->error = std::make_exception_ptr(std::runtime_error("visit failed"));
    world.showSecondDesktop();
    world.change("failing");
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.reports, (std::vector<std::string>{"failing reconciled false", "failing completed false"}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID().has_value());
}

// A visit whose focus could not be confirmed is the user's to hear of as an
// error, unless a newer focus change, the user's own click or a switch to
// another Desktop overtook it: then it was superseded. A visit the operation
// gate refused, while another operation held it, is an expected refusal. A
// visit the quit met (which shows hidden windows and stops the model under
// it) was ended by the quit.
TEST(SpaceChange, AVisitOvertakenByANewerFocusChangeOrEndedByTheQuitIsNoError) {
    const std::string unconfirmed = "[desktop] Could not confirm focused-window and front-order convergence for XTerm - one.";
    struct Case {
        const char* what;
        std::function<void(SpaceWorld&)> duringVisit;
        bool refusedByTheGate;
        bool overtaken;
    };
    const Case cases[] = {
        {"nothing came after it", nullptr, false, false},
        {"an activation began a newer transition",
         [](SpaceWorld& world) {
             world.manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::externalActivation, std::nullopt, std::nullopt, std::nullopt);
         },
         false, true},
        {"another program asked for an activation not yet taken in", [](SpaceWorld& world) { ++world.requestedActivations; }, false, true},
        {"the user clicked a window, which the window manager focused", [](SpaceWorld& world) { ++world.userInput; }, false, true},
        // The window manager switched on before the switch reached the model
        // as a change of its own.
        {"the window manager already shows another Desktop", [](SpaceWorld& world) { world.spaces->show(world.space); }, false, true},
        {"another operation held the gate", nullptr, true, true},
        {"the quit began while its focus ran", [](SpaceWorld& world) { world.quitHasBegun = true; }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool overtaken = c.overtaken;
        SpaceWorld world;
        world.explicitController->error = c.refusedByTheGate ? std::make_exception_ptr(ExplicitLayoutAdmissionError::authorityUnavailable())
                                                             : std::make_exception_ptr(WindowError::focusNotConfirmed("XTerm - one"));
        const std::string logged = c.refusedByTheGate ? "[desktop] Another workspace operation is in progress." : unconfirmed;
        if (c.duringVisit) world.explicitController->duringVisit = [&] { c.duringVisit(world); };
        world.showSecondDesktop();
        world.change("visit");
        world.runtime.runUntilIdle();
        std::vector<LogLevel> levels;
        for (const LogEntry& entry : world.systemLog.entries()) {
            if (entry.message == logged) levels.push_back(entry.level);
        }
        EXPECT_EQ(levels, std::vector<LogLevel>{overtaken ? LogLevel::info : LogLevel::error});
    }
}

// The activation of the process a closure is focusing or about to focus
// (the window manager's fallback onto the successor, or the echo of the
// closure's own request) neither adopts it nor waits for a Space change in
// a transition of its own: either would replace the closure's transition or
// cancel its plan, and the model would stay on the closed window.
TEST(ExternalActivation, TheEchoOfAClosuresOwnFocusChangeIsWithheldAndTheClosureKeepsItsFocusWork) {
    struct Arrival {
        const char* name;
        std::function<void(SpaceWorld&)> deliver;
        std::vector<std::string> reports;
    };
    const Arrival arrivals[] = {
        {"as a same-Desktop activation",
         [](SpaceWorld& w) { w.manager->spaceChanges().handleExternalActivationIntent(w.intent(42), w.reconciled("echo")); },
         {"echo reconciled false"}},
        {"before a possible Space change",
         [](SpaceWorld& w) { EXPECT_EQ(w.manager->spaceChanges().beginDeferredExternalActivationPossibleSpaceChange(w.intent(42)), FocusTransitionID{}); },
         {}},
    };
    for (const bool transitionBegun : {true, false}) {
        for (const Arrival& arrival : arrivals) {
            SCOPED_TRACE(std::string(arrival.name) + (transitionBegun ? ", the closure's transition running" : ", the closure's plan not begun"));
            SpaceWorld world;
            std::optional<FocusTransitionID> closure;
            if (transitionBegun) {
                closure = world.focusTransitions.begin(FocusTransitionCause::windowClosure, std::nullopt, std::nullopt, FocusTransitionTarget::process(42), {}).id;
            } else {
                world.closure.setPlannedSuccessorProcesses({42});
            }
            arrival.deliver(world);
            world.runtime.runUntilIdle();
            EXPECT_EQ(world.focusTransitions.currentTransitionID(), closure);
            EXPECT_EQ(world.reports, arrival.reports);
            EXPECT_EQ(world.traceNames(), std::vector<std::string>{"external-activation.closure-owned-echo-withheld"});
            EXPECT_TRUE(world.dumps.empty());
            const auto calls = world.closure.predicateCalls();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "invalidateForKnownIntent"), 0);
        }
    }
}

// An activation routed before the focused window of its process closed,
// and handled once closure work holds that close, named the window that is
// gone: it is withheld and ends no closure work; one routed after the close
// is the user's as usual.
TEST(ExternalActivation, AnActivationRoutedBeforeItsProcessesFocusedWindowClosedIsWithheldWhileTheClosureHandlesIt) {
    for (const bool closedAfterRouting : {true, false}) {
        SCOPED_TRACE(closedAfterRouting ? "closed after it was routed" : "closed before it was routed");
        SpaceWorld world;
        world.runtime.advance(10);
        ExternalActivationIntent intent = world.intent(42);
        intent.createdAtUptime = world.runtime.uptime();
        NativeWindowIdentity closed;
        closed.process.pid = 42;
        closed.windowID = 5;
        world.closure.setClosedFocusedWindows({{closed, intent.createdAtUptime + (closedAfterRouting ? 0.03 : -0.03)}});

        world.manager->spaceChanges().handleExternalActivationIntent(intent, world.reconciled("late"));
        world.runtime.runUntilIdle();
        const auto calls = world.closure.predicateCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "invalidateForKnownIntent"), closedAfterRouting ? 0 : 1);
        EXPECT_EQ(world.traces("external-activation.older-than-closure-withheld").size(), closedAfterRouting ? 1u : 0u);
        if (closedAfterRouting) EXPECT_EQ(world.reports, std::vector<std::string>{"late reconciled false"});
    }
}

// Another process activated while a closure focuses its successor is the
// user's choice and waits for its Space change as usual.
TEST(ExternalActivation, AnotherProcessActivatedDuringAClosureWaitsForItsSpaceChange) {
    SpaceWorld world;
    world.closure.setPlannedSuccessorProcesses({42});
    world.focusTransitions.begin(FocusTransitionCause::windowClosure, std::nullopt, std::nullopt, FocusTransitionTarget::process(42), {});
    const FocusTransitionID waiting = world.manager->spaceChanges().beginDeferredExternalActivationPossibleSpaceChange(world.intent(7));
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), waiting);
    EXPECT_EQ(world.traces("external-activation.awaiting-possible-space-change").size(), 1u);
}

TEST(ExternalActivation, APauseEndsAPendingExternalTransition) {
    SpaceWorld world;
    const FocusTransitionID pending = world.manager->spaceChanges().beginDeferredExternalActivationPossibleSpaceChange(world.intent(7));
    world.managementState->setPaused(true);
    world.manager->spaceChanges().handleExternalActivationIntent(world.intent(7), world.reconciled("paused"));
    EXPECT_EQ(world.reports, std::vector<std::string>{"paused reconciled false"});
    EXPECT_EQ(world.traces("external-activation.cancelled-while-paused").size(), 1u);
    EXPECT_FALSE(world.focusTransitions.currentTransitionID() == pending);
    EXPECT_EQ(world.dumps, std::vector<std::string>{"external-activation 8.000000"});
}

TEST(ExternalActivation, AnActivationThatMovedTheUserIsHandledAsASpaceChange) {
    SpaceWorld world;
    world.showSecondDesktop();
    world.manager->spaceChanges().handleExternalActivationIntent(world.intent(7), world.reconciled("moved"));
    // The transition's own traces may come between.
    auto names = world.traceNames();
    std::erase_if(names, [](const std::string& name) { return name.starts_with("transition."); });
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "external-activation.detected-native-space-change");
    EXPECT_EQ(names[1], "space.did-change");
    EXPECT_NE(world.traces("space.did-change")[0].find("cause=external-activation"), std::string::npos);
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.reports, std::vector<std::string>{"moved reconciled true"});
}

TEST(ExternalActivation, ASameDesktopActivationIsAdoptedOnItsDesktop) {
    struct Case {
        std::string name;
        std::function<void(SpaceWorld&)> arrange;
        bool adopted;
    };
    const Case cases[] = {
        {"adopted", [](SpaceWorld&) {}, true},
        {"nothing adopted", [](SpaceWorld& w) { w.adoption->message.reset(); }, false},
        {"adoption fails", [](SpaceWorld& w) { w.adoption->error = std::make_exception_ptr(std::runtime_error("no focus")); }, false},
        {"no Space at all", [](SpaceWorld& w) { w.spaces->setSnapshot({}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpaceWorld world;
        if (c.name == "no Space at all") {
            // Nothing selected now and nothing observed before.
            world.spaces->setSnapshot({});
            world.manager->spaceChanges().beginDeferredExternalActivationSpaceChange();
        }
        c.arrange(world);
        world.manager->spaceChanges().handleExternalActivationIntent(world.intent(7), world.reconciled("same"));
        EXPECT_EQ(world.traces("external-activation.handoff").size(), 1u);
        world.runtime.runUntilIdle();
        EXPECT_EQ(world.reports, std::vector<std::string>{std::string("same reconciled ") + (c.adopted ? "true" : "false")});
        EXPECT_FALSE(world.focusTransitions.currentTransitionID().has_value());
    }
}

// An activation that could not be adopted because the shown Desktop could
// not be read (as when the display goes, whose own line the user acts on),
// a newer focus took over or the quit had begun is nothing to act on; any
// other failure is.
TEST(ExternalActivation, AnAdoptionTheDisplayANewerFocusOrTheQuitOvertookIsNoError) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool quitHasBegun;
        LogLevel level;
    };
    const Case cases[] = {
        {"the shown Desktop could not be read", std::make_exception_ptr(DesktopProfileError::unknownCurrentDesktopProfile(0)), false, LogLevel::info},
        {"a newer focus took over", std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded()), false, LogLevel::info},
        {"the quit had begun", std::make_exception_ptr(std::runtime_error("no focus")), true, LogLevel::info},
        {"anything else", std::make_exception_ptr(std::runtime_error("no focus")), false, LogLevel::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpaceWorld world;
        world.adoption->error = c.error;
        world.quitHasBegun = c.quitHasBegun;
        world.manager->spaceChanges().handleExternalActivationIntent(world.intent(7), world.reconciled("same"));
        world.runtime.runUntilIdle();
        std::vector<LogLevel> levels;
        for (const LogEntry& entry : world.systemLog.entries()) {
            if (entry.message.starts_with("[focus] Same-desktop external activation was not adopted: ")) levels.push_back(entry.level);
        }
        EXPECT_EQ(levels, std::vector<LogLevel>{c.level});
    }
}

TEST(ExternalActivation, FinishAndExpireDoNothingForASupersededTransition) {
    SpaceWorld world;
    const FocusTransitionID waiting = world.manager->spaceChanges().beginDeferredExternalActivationPossibleSpaceChange(world.intent(7));
    world.showSecondDesktop();
    const FocusTransitionID deferred = world.manager->spaceChanges().beginDeferredExternalActivationSpaceChange();
    EXPECT_EQ(world.manager->spaceChanges().lastObservedSpaceDescriptor(), world.second.key());

    world.manager->spaceChanges().finishDeferredExternalActivationPossibleSpaceChangeIfCurrent(waiting);
    world.manager->spaceChanges().expireDeferredExternalActivationSpaceChange(waiting, world.reconciled("stale"));
    EXPECT_TRUE(world.traces("external-activation.possible-space-change-cancelled").empty());
    EXPECT_TRUE(world.traces("external-activation.target-timeout").empty());
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), deferred);

    world.manager->spaceChanges().expireDeferredExternalActivationSpaceChange(deferred, world.reconciled("timeout"));
    EXPECT_EQ(world.traces("external-activation.target-timeout").size(), 1u);
    world.runtime.runUntilIdle();
    EXPECT_EQ(world.reports, std::vector<std::string>{"timeout reconciled true"});
}

}  // namespace
}  // namespace corvane
