/*
 * Checks the start-up pass, the restoring of focus at launch and the visit to the active Desktop,
 * all driven through a LayoutWorld whose fakes record the calls they get. The pass initialises
 * visible Desktops, runs one automatic update and initialises them again. For focus, a memento is
 * captured first, something then happens in the world, and the manager is asked whether the
 * memento still holds, which click was passed over or whether another program took the focus.
 * Tests set the fakes up before calling the manager, and read their event lists afterwards.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/startup/LayoutManagerStartupBootstrap.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceCoordinator.hpp"
#include "Support/enrollment/FakeEnrollmentLayoutOperations.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

// A pause set by the user and a safety pause must both end in the same exception. The empty event
// lists show that it is thrown before the first initialisation, so nothing has to be undone.
TEST(StartupBootstrap, APauseStopsItBeforeAnyModelWork) {
    const std::function<void(LayoutWorld&)> pauses[] = {
        [](LayoutWorld& world) { world.managementState->setPaused(true); },
        [](LayoutWorld& world) { world.managementState->setSafetyPause(safety_pause_source::kLayouts, "layouts.json is damaged."); },
    };
    for (const auto& pause : pauses) {
        // A new world per pause keeps the first pause from being the reason the second case
        // passes.
        LayoutWorld world;
        pause(world);
        EXPECT_THROW(world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt), ManagementPausedError);
        EXPECT_TRUE(world.enrollment.events.empty());
        EXPECT_TRUE(world.automatic->events.empty());
    }
}

TEST(StartupBootstrap, ReportsTheUpdateAndHowManyDesktopsBothPassesInitialised) {
    struct Case {
        std::optional<std::string> updateMessage;
        int initializedPerPass;
        std::string expected;
    };
    // The count is the sum of both passes: 2 per pass is reported as 4. With a sum of 0 the
    // sentence about Desktops is left out, and without an update message the text about withheld
    // observation takes its place.
    const Case cases[] = {
        {std::nullopt, 1,
         "Startup observation withheld; waiting for authoritative workspace state. Initialized 2 visible Desktop(s)."},
        {"Placed 3 windows.", 0, "Placed 3 windows."},
        {"Placed 3 windows.", 2, "Placed 3 windows. Initialized 4 visible Desktop(s)."},
    };
    for (const Case& c : cases) {
        LayoutWorld world;
        world.automatic->message = c.updateMessage;
        world.enrollment.visibleInitializationCount = c.initializedPerPass;
        EXPECT_EQ(world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt, "layouts"), c.expected);
        // Two entries mean that the initialisation ran on both sides of the single update.
        EXPECT_EQ(world.enrollment.events, (std::vector<std::string>{"initialize-visible", "initialize-visible"}));
        ASSERT_EQ(world.automatic->events.size(), 1u);
        // The source passed to the bootstrap reaches the coordinator as the one to ignore.
        EXPECT_EQ(world.automatic->ignoredSources.at(0), "layouts");
    }
}

TEST(StartupBootstrap, MakesItsOwnStartupEventsWhenGivenNoneAndUsesTheOneGiven) {
    LayoutWorld world;
    // Without an event the bootstrap makes a startup event, numbered from a count that outlasts
    // the call: the first gets 1 and the second 2. A given event keeps its own ID, here 40.
    world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt);
    world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt);
    world.manager->startupBootstrap().bootstrapCurrentWindows(WorkspaceEvent{40, WorkspaceEventKind::startup, Date{}});
    ASSERT_EQ(world.automatic->events.size(), 3u);
    EXPECT_EQ(world.automatic->events[0].id, 1u);
    EXPECT_EQ(world.automatic->events[0].kind, WorkspaceEventKind::startup);
    EXPECT_EQ(world.automatic->events[1].id, 2u);
    EXPECT_EQ(world.automatic->events[2].id, 40u);
}

TEST(StartupBootstrap, ASpaceSwitchDuringTheUpdateAsksForAWindowServerUpdateAndThrows) {
    LayoutWorld world;
    std::vector<WorkspaceEventKind> requested;
    world.manager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { requested.push_back(kind); });
    // Runs inside the fake's update, so the active Space differs between the start and the end of
    // the pass.
    world.automatic->duringUpdate = [&] { world.spaces->show(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier)); };
    try {
        world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt);
        ADD_FAILURE() << "the Space change went unnoticed";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error, DesktopProfileError::activeSpaceChangedDuringObservation());
    }
    // The pass gives up, but the change is not lost: a windowServer update is asked for to look at
    // the new Space. The first initialisation had already run, hence one event below and not none.
    EXPECT_EQ(requested, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});
    EXPECT_EQ(world.enrollment.events.size(), 1u) << "no second initialisation";
}

// The platform's count of the activations other programs asked for (a
// pager's, a script's), as the Space-change services hand it on.
void countRequestedActivations(LayoutWorld& world, const std::uint64_t& requested) {
    // The lambda refers to the caller's counter and does not copy it, so an increment is seen the
    // next time the manager asks. The counter must be alive whenever that happens.
    world.manager->setSpaceChangeServices({.navigation = nullptr,
                                           .layerVisibility = nullptr,
                                           .focusAdoption = nullptr,
                                           .observedFocusPresentation = nullptr,
                                           .scheduleTraceDump = nullptr,
                                           .requestedActivationRevision = [&requested] { return requested; },
                                           .userInputRevision = nullptr});
}

TEST(StartupFocusRestoration, TheMementoStaysCurrentOnlyWhileNothingHappenedSinceLaunch) {
    struct Case {
        const char* name;
        std::function<void(LayoutWorld&)> meanwhile;
        bool current;
    };
    // Declared outside the loop because the last case captures it by reference. It is set back to
    // 0 for each case, as the new world starts without any requests.
    std::uint64_t requestedActivations = 0;
    // Each case changes one thing, so a false answer can be traced to it. The case with
    // "another-space" only reports a change and leaves the shown Space as it was: the report alone
    // is enough to end the memento.
    const Case cases[] = {
        {"nothing happened", [](LayoutWorld&) {}, true},
        {"an explicit operation began",
         [](LayoutWorld& world) { world.explicitController->perform([](const ExplicitWorkspaceOperationCapability&) {}); }, false},
        {"the Space changed", [](LayoutWorld& world) { world.spaces->show(testing::nativeSpace(2, "SPACE-2", world.displayIdentifier)); }, false},
        {"a Space change was taken over", [](LayoutWorld& world) { world.spaceOwnership->noteActiveSpaceDidChange("another-space"); }, false},
        {"another window took focus", [](LayoutWorld& world) { world.world().focusWindow(world.windowNumbers.at("Notes")); }, false},
        // Before the window manager moves focus for it.
        {"the user clicked a window", [](LayoutWorld& world) {
             world.manager->mouseFocusIntent().noteMouseFocusIntentEvidence(
                 {.eventType = 1, .buttonNumber = 0, .location = Point{200, 200}, .eventTimestampUptime = world.now(), .callbackReceivedAtUptime = world.now()});
             // Makes sure that the point lies on a visible window and was taken as a click.
             // Otherwise the case would not be testing a click on a window.
             ASSERT_TRUE(world.manager->mouseFocusIntent().mouseFocusIntentEvidence().snapshot().latestVisibleWindowClick);
         }, false},
        {"the user pressed a key", [](LayoutWorld& world) { world.manager->mouseFocusIntent().mouseFocusIntentEvidence().noteKeyPress(world.now()); },
         false},
        // Before the window manager moves focus for it.
        {"another program asked for an activation", [&](LayoutWorld&) { ++requestedActivations; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutWorld world;
        requestedActivations = 0;
        countRequestedActivations(world, requestedActivations);
        world.open("Editor", "Notes");
        // Two windows of one application are opened so that the focus can move to Notes while the
        // frontmost application stays the same.
        world.open("Editor", "Draft");
        world.desktop.frontmost("Editor");
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        const auto memento = world.manager->startupBootstrap().captureStartupFocusRestorationMemento();
        ASSERT_TRUE(memento);
        ASSERT_TRUE(memento->focusedWindow);
        EXPECT_EQ(memento->activeSpaceDescriptor, world.space.key());
        // Must come after the capture, since the memento is compared with what happened later than
        // itself.
        c.meanwhile(world);
        EXPECT_EQ(world.manager->startupBootstrap().startupFocusRestorationIsCurrent(*memento), c.current);
    }
}

// The focus step's write came after a click the input taps reported only
// later: once the click is seen, it names the clicked window's process while
// the keyboard is elsewhere; a click from before the memento, or one whose
// window has the keyboard, names none.
TEST(StartupFocusRestoration, AClickTheFocusStepWentOverNamesTheClickedProcess) {
    struct Case {
        const char* name;
        bool clickedBeforeTheMemento;
        bool clickedWindowHasTheKeyboard;
        bool named;
    };
    // A process is named only when both conditions hold: the click is newer than the memento and
    // the keyboard is not on the clicked window. The second and third rows break one condition
    // each.
    const Case cases[] = {
        {"clicked meanwhile, the keyboard elsewhere", false, false, true},
        {"clicked before the memento", true, false, false},
        {"the clicked window has the keyboard", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutWorld world;
        // The windows lie side by side, from 100 to 500 and from 600 to 1000, so the click at x
        // 700, y 200 hits Docs and cannot hit Draft.
        world.open("Editor", "Draft", Rect(100, 100, 400, 300));
        world.open("Browser", "Docs", Rect(600, 100, 400, 300));
        world.desktop.frontmost("Editor");
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        const auto click = [&] {
            world.manager->mouseFocusIntent().noteMouseFocusIntentEvidence(
                {.eventType = 1, .buttonNumber = 0, .location = Point{700, 200}, .eventTimestampUptime = world.now(), .callbackReceivedAtUptime = world.now()});
        };
        if (c.clickedBeforeTheMemento) click();
        // Moving the clock before and after the capture gives the click a time clearly earlier or
        // later than the memento. With equal times the order would be undecided.
        world.runtime.advance(0.01);
        const auto memento = world.manager->startupBootstrap().captureStartupFocusRestorationMemento();
        ASSERT_TRUE(memento);
        world.runtime.advance(0.01);
        if (!c.clickedBeforeTheMemento) click();
        // A row expecting no name would also pass if the click had missed the windows, so this
        // confirms that it was recorded.
        ASSERT_TRUE(world.manager->mouseFocusIntent().mouseFocusIntentEvidence().snapshot().latestVisibleWindowClick);
        if (c.clickedWindowHasTheKeyboard) {
            world.desktop.frontmost("Browser");
            world.world().focusWindow(world.windowNumbers.at("Docs"));
        }
        const auto named = world.manager->startupBootstrap().clickTheStartupFocusWentOver(*memento);
        EXPECT_EQ(named.has_value(), c.named);
        // The clicked process is expected, not the Editor, which has the keyboard.
        if (named) EXPECT_EQ(*named, world.desktop.pid("Browser"));
    }
}

// A start-up focus that failed after another program asked for an
// activation gave way to that program's choice; with nothing since, the
// failure stands.
TEST(StartupFocusRestoration, AFailureAfterAnotherProgramsActivationRequestWasTakenOver) {
    LayoutWorld world;
    std::uint64_t requestedActivations = 0;
    countRequestedActivations(world, requestedActivations);
    // Added without a window, just to give the test a process to pass as the manager's own.
    world.desktop.app("Corvane");
    world.open("Editor", "Draft");
    world.desktop.frontmost("Editor");
    world.world().focusWindow(world.windowNumbers.at("Draft"));
    const auto memento = world.manager->startupBootstrap().captureStartupFocusRestorationMemento();
    ASSERT_TRUE(memento);
    const ProcessID ownProcess = world.desktop.pid("Corvane");
    // Asked once before the counter moves, so that the true below can come from nothing but the
    // activation request.
    EXPECT_FALSE(world.manager->startupBootstrap().startupFocusWasTakenOver(*memento, ownProcess));
    ++requestedActivations;
    EXPECT_TRUE(world.manager->startupBootstrap().startupFocusWasTakenOver(*memento, ownProcess));
}

TEST(StartupFocusRestoration, NoFocusedWindowAtLaunchAndNoneAfterIsCurrent) {
    LayoutWorld world;
    world.desktop.app("Finder");
    world.desktop.frontmost("Finder");
    const auto memento = world.manager->startupBootstrap().captureStartupFocusRestorationMemento();
    ASSERT_TRUE(memento);
    // A memento is still made when no window has focus. The missing window is itself the state to
    // compare, so it stays current until some window gains focus.
    EXPECT_FALSE(memento->focusedWindow);
    EXPECT_TRUE(world.manager->startupBootstrap().startupFocusRestorationIsCurrent(*memento));

    world.open("Finder", "Documents");
    world.world().focusWindow(world.windowNumbers.at("Documents"));
    EXPECT_FALSE(world.manager->startupBootstrap().startupFocusRestorationIsCurrent(*memento)) << "a window has focus now";
}

TEST(StartupFocusRestoration, FocusesTheSelectedWorkAreaOfTheActiveDesktop) {
    LayoutWorld world;
    // Choosing 2 makes the recorded call tell which WorkArea was used: it must be the layer's
    // selected one.
    world.profile->activeLayer()->setSelectedWorkAreaID(2);
    EXPECT_EQ(world.manager->startupBootstrap().restoreStartupFocus(), "Done.");
    EXPECT_EQ(world.explicitController->calls, std::vector<std::string>{"focusActive 2"});

    // An empty snapshot leaves no current Space, so there is no Desktop to focus and the call
    // throws instead of returning a message.
    world.spaces->setSnapshot({});
    try {
        world.manager->startupBootstrap().restoreStartupFocus();
        ADD_FAILURE() << "restored without a Space";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error, DesktopProfileError::unknownCurrentDesktopProfile(0));
    }
}

// Restoring the focus is an explicit operation, which supersedes the pass
// the start-up asked for meanwhile: while the start-up goes on, the next
// pass is asked for once the focus step is done; after it, none is.
TEST(StartupFocusRestoration, AsksForTheNextStartupPassOnlyWhileTheStartupGoesOn) {
    for (const bool startupGoesOn : {true, false}) {
        LayoutWorld world;
        std::vector<WorkspaceEventKind> requested;
        world.manager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { requested.push_back(kind); });
        // Running the bootstrap is what puts the manager into its start-up; the other round skips
        // it. The list is compared as a whole, so this also shows that the bootstrap itself
        // requested nothing.
        if (startupGoesOn) world.manager->startupBootstrap().bootstrapCurrentWindows(std::nullopt);
        world.manager->startupBootstrap().restoreStartupFocus();
        EXPECT_EQ(requested, startupGoesOn ? std::vector{WorkspaceEventKind::startup} : std::vector<WorkspaceEventKind>{}) << startupGoesOn;
    }
}

TEST(DesktopVisits, TheVisitRunsInItsOwnTransitionWhichEndsEvenWhenTheVisitThrows) {
    LayoutWorld world;
    ExternalActivationIntent intent{.targetProcessIdentifier = 321};
    std::optional<FocusTransitionSnapshot> during;
    // Takes the snapshot while the visit is running, because the transition is gone again by the
    // time the call returns.
    world.explicitController->duringVisit = [&] {
        during = world.focusTransitions.currentSnapshot();
    };
    // The intent decides the transition: its process, 321, becomes the target and the cause is an
    // external activation. Without an intent, as in the second visit, the cause is Desktop
    // navigation and the target stays unresolved.
    EXPECT_EQ(world.manager->spaceChanges().visitActiveDesktopProfile(intent), "Done.");
    ASSERT_TRUE(during);
    EXPECT_EQ(during->cause, FocusTransitionCause::externalActivation);
    EXPECT_EQ(during->target, FocusTransitionTarget::process(321));
    EXPECT_EQ(during->sourceDescriptor, world.space.key()) << "without descriptors the selected Space is both ends";
    EXPECT_EQ(during->destinationDescriptor, world.space.key());
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());

    world.explicitController->error = std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded());
    EXPECT_THROW(world.manager->spaceChanges().visitActiveDesktopProfile(std::nullopt), DesktopProfileError);
    // The snapshot was overwritten by the second visit, so the fake reached its callback before
    // the error came out.
    EXPECT_EQ(during->cause, FocusTransitionCause::desktopNavigation);
    EXPECT_EQ(during->target, FocusTransitionTarget::unresolved());
    EXPECT_FALSE(world.focusTransitions.currentTransitionID()) << "a throwing visit still ends its transition";
    // The visit that threw is recorded too, and just the one with an intent is marked as external.
    EXPECT_EQ(world.explicitController->calls, (std::vector<std::string>{"visit 1 external", "visit 2"}));
}

}  // namespace
}  // namespace corvane
