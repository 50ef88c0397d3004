/*
 * Sends hand-built Desktop shortcut plans through the route in a simulated layout world and checks
 * which WorkArea gets focus, what is published and how the run ends. The route checks the plan,
 * begins a focus transition with a lease, focuses the destination, and then reports true or false
 * through a completion. RouteWorld gives the route, its lease checks and the layout manager the
 * same transaction store, with recording fakes around them. The last tests cover the calls beside
 * a route: ending or cancelling a transition, and capturing the source window and snapshot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/LayoutManagerConfiguredDesktopShortcut.hpp"
#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "Support/focus/FakeWorkspaceFocusExecutor.hpp"
#include "Support/launch/RecordingWorkAreaLaunchDestinationPublishing.hpp"
#include "Support/navigation/RecordingDirectionalNavigation.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"

namespace corvane::testing {
namespace {

// Desktop 1 in halves, shown alone on its display and just switched to by
// a Desktop shortcut; WorkArea 2 is its selected one.
struct RouteWorld : LayoutWorld {
    explicit RouteWorld(std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        layout(halves());
        // Marked as already built so that a route finds a model for the Desktop. The first-visit
        // test turns this off again.
        profile->setInitialized(true);
        // WorkArea 2 is not the primary one, so focus landing on 2 shows that the selection was
        // used and not the fallback to 1.
        profile->activeLayer()->setSelectedWorkAreaID(2);
        spaces->setSnapshot({.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space});
        // The services are set in the constructor body because navigation and transactions are
        // members of this struct: they do not exist yet while the base is being built, but do once
        // the body runs.
        manager->setSpaceChangeServices(
            {.navigation = navigation, .layerVisibility = nullptr, .focusAdoption = nullptr, .observedFocusPresentation = nullptr, .scheduleTraceDump = {}});
        manager->modelFocusTransitions().setFocusTransitionServices({.logicalWorkAreaFocus = nullptr,
                                                                     .configuredDesktopShortcutTransactions = transactions,
                                                                     .explicitVisibleProfileFocusTransactions = nullptr,
                                                                     .visibleWorkAreaMoveTransactions = nullptr,
                                                                     .logicalLaunchFocusTransactions = nullptr});
    }

    // The snapshot leaves its generations at their defaults, which the untouched world accepts.
    // Raising the live Space or geometry generation by one makes the same plan stale. The target's
    // display must have a known geometry, since the result is dereferenced.
    ConfiguredDesktopShortcutRoutePlan plan() const {
        return {.intent = {.desktopNumber = space.desktopIndex, .timestamp = 0, .eventSequence = 1, .configurationRevision = "1"},
                .sourceCursorContext = {},
                .sourceSpace = std::nullopt,
                .targetSpace = space,
                .targetGeometry = *geometry->geometry(space.displayIdentifier),
                .sourceWindowEvidence = std::nullopt,
                .snapshot = {.allSpaces = {space}, .currentSpaces = {space}, .selectedSpace = space}};
    }
    // Routes the plan and runs the main loop until its completion came.
    std::optional<bool> route(const ConfiguredDesktopShortcutRoutePlan& routed) {
        // Stays empty if no completion comes within five seconds. An empty optional equals neither
        // true nor false, so a route that hangs fails a test expecting either answer.
        std::optional<bool> outcome;
        routing->routeConfiguredDesktopShortcut(routed, [&](bool committed) {
            EXPECT_FALSE(outcome.has_value()) << "the completion runs once";
            outcome = committed;
        });
        runtime.runMainLoopUntil([&] { return outcome.has_value(); }, 5.0);
        return outcome;
    }
    // Keeps just the route's own failure lines; other messages in the "desktop" category do not
    // count.
    std::vector<std::string> failures() const {
        std::vector<std::string> lines;
        for (const auto& message : systemLog.messages("desktop")) {
            if (message.starts_with("[focus] Configured Desktop shortcut route failed: ")) lines.push_back(message);
        }
        return lines;
    }

    // Declared before leases and routing, whose initializers copy this pointer. A lease set
    // through one is therefore visible to the other.
    std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> transactions = std::make_shared<ConfiguredDesktopShortcutTransactionStore>();
    std::shared_ptr<ConfiguredDesktopShortcutLeaseCurrency> leases =
        std::make_shared<ConfiguredDesktopShortcutLeaseCurrency>(ConfiguredDesktopShortcutLeaseCurrency::Collaborators{
            .transactions = transactions,
            .authority = desktopShortcutAuthority,
            .geometryGate = geometryGate,
            .managementStore = managementStore,
            .spaces = spaces,
            .displayGeometry = geometry});
    // The inner pointer is built from an empty owner, so it points at the generation inside
    // logicalFocus without keeping it alive. The anchor and the logical focus thus share one
    // counter, and logicalFocus must outlive the anchor's use of it.
    std::shared_ptr<WorkAreaNavigationAnchorStore> anchor = std::make_shared<WorkAreaNavigationAnchorStore>(
        std::shared_ptr<DirectionalIntentGeneration>(std::shared_ptr<void>{}, &logicalFocus->generation()));
    std::shared_ptr<FakeWorkspaceFocusExecutor> executor = std::make_shared<FakeWorkspaceFocusExecutor>();
    std::shared_ptr<RecordingWorkAreaLaunchDestinationPublishing> launches = std::make_shared<RecordingWorkAreaLaunchDestinationPublishing>();
    std::shared_ptr<RecordingDirectionalNavigation> navigation = std::make_shared<RecordingDirectionalNavigation>();
    std::vector<FocusTransitionID> structuralPresentations;
    // Comes last because it takes nearly all the members above, which must be built first.
    std::shared_ptr<LayoutManagerConfiguredDesktopShortcut> routing = LayoutManagerConfiguredDesktopShortcut::make({
        .layoutManager = manager,
        .transactions = transactions,
        .leases = leases,
        .anchor = anchor,
        .logicalFocus = logicalFocus,
        .focusExecutor = executor,
        .launchDestinations = launches,
        .publishLogicalWorkAreaStructuralPresentation = [this](FocusTransitionID id) { structuralPresentations.push_back(id); },
    });
};

TEST(ConfiguredDesktopShortcutRoute, AWorkAreaWithAWindowIsFocusedAnchoredAndTheTransitionFinished) {
    RouteWorld world;
    // An unrelated logical focus is planted first, so that its absence afterwards shows the route
    // cleared it.
    world.logicalFocus->set({.nativeSpaceID = "elsewhere", .displayIdentifier = "D", .workAreaID = 9});
    EXPECT_EQ(world.route(world.plan()), true);

    EXPECT_EQ(world.executor->focusedWorkAreas, std::vector<std::int64_t>{2});
    ASSERT_TRUE(world.anchor->anchor());
    EXPECT_EQ(world.anchor->anchor()->nativeSpaceID, world.space.key());
    EXPECT_EQ(world.anchor->anchor()->workAreaID, 2);
    EXPECT_FALSE(world.logicalFocus->focus()) << "a window took focus, so no logical focus stays";
    EXPECT_EQ(world.launches->requests, std::vector<std::string>{"window none ws=2"});
    EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, 1);
    EXPECT_TRUE(world.structuralPresentations.empty());

    const auto began = world.traces("workspace.desktop-shortcut-intent.focus-begin");
    ASSERT_EQ(began.size(), 1u);
    EXPECT_NE(began[0].find("desktopNumber=1 destinationSpace="), std::string::npos) << began[0];
    EXPECT_NE(began[0].find(world.space.key()), std::string::npos) << began[0];
    // No current transition and no failure trace together mean the transition was finished, not
    // abandoned.
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_TRUE(world.traces("workspace.desktop-shortcut-intent.focus-failed").empty());
    // The arrival a window search may have staged for this Desktop is taken.
    EXPECT_EQ(world.navigation->calls(), std::vector<std::string>{"consume " + world.space.key()});
}

TEST(ConfiguredDesktopShortcutRoute, UnderAnyInterleavingTheRouteCommitsOnceAndLeavesNoLease) {
    // The seed reaches the base world and varies the order in which pending work runs. Each seed
    // gets a fresh world and must end alike: one completion, WorkArea 2 anchored and one arrival
    // consumed.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RouteWorld world(seed);
        EXPECT_EQ(world.route(world.plan()), true);
        EXPECT_FALSE(world.focusTransitions.currentTransitionID());
        EXPECT_EQ(world.anchor->anchor()->workAreaID, 2);
        EXPECT_EQ(world.navigation->calls().size(), 1u);
    }
}

TEST(ConfiguredDesktopShortcutRoute, AnEmptyWorkAreaHoldsTheLogicalFocusForThePreSwitchApplication) {
    RouteWorld world;
    // The executor now finds no window to focus in WorkArea 2. The route still succeeds, but
    // logical focus has to stand in for the window.
    world.executor->emptyWorkAreas = {2};
    auto routed = world.plan();
    // Process 4242 with window 77 stands for the application used before the switch. Its process
    // and bundle identifiers must reappear in both the logical focus and the launch request.
    routed.sourceWindowEvidence = WorkAreaLaunchSourceEvidence{{{4242, Date{}}, 77}, "com.example.mail", world.now()};
    EXPECT_EQ(world.route(routed), true);

    const auto focus = world.logicalFocus->focus();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->workAreaID, 2);
    EXPECT_EQ(focus->sourceProcessIdentifier, 4242);
    EXPECT_EQ(focus->sourceBundleIdentifier, "com.example.mail");
    // The focus carries the live Space generation, which ties it to the Desktop state it was made
    // in.
    EXPECT_EQ(focus->spaceGeneration, world.desktopShortcutAuthority->currentGeneration.load());
    EXPECT_EQ(world.launches->requests, std::vector<std::string>{"evidence 4242 com.example.mail pre-switch-window foreground=none ws=2"});
    // Published once here, while the test with a focusable window expects no such presentation.
    EXPECT_EQ(world.structuralPresentations.size(), 1u);
}

TEST(ConfiguredDesktopShortcutRoute, AVanishedSelectedWorkAreaFallsBackToThePrimary) {
    RouteWorld world;
    // The selection goes between the route's check and the destination focus.
    world.desktopTracking->beforeLeaseCheck = [&](int check) {
        if (check == 1) world.profile->activeLayer()->setSelectedWorkAreaID(9);
    };
    EXPECT_EQ(world.route(world.plan()), true);
    EXPECT_EQ(world.executor->focusedWorkAreas, std::vector<std::int64_t>{1});
}

TEST(ConfiguredDesktopShortcutRoute, AStaleOrUnshownTargetIsRefusedWithoutATransition) {
    struct Case {
        std::string name;
        std::function<void(RouteWorld&)> change;
    };
    // Each change makes the plan unacceptable before a transition begins, so the checks after the
    // call look for the absence of every later effect.
    const std::vector<Case> cases{
        {"the target is not shown in a fresh snapshot",
         [](RouteWorld& world) {
             // The other Space takes over the same display. The target is still listed, but it is
             // no longer shown.
             const NativeSpaceInfo other = nativeSpace(2, "SPACE-2", world.space.displayIdentifier);
             world.spaces->setSnapshot({.allSpaces = {world.space, other}, .currentSpaces = {other}, .selectedSpace = other});
         }},
        {"a Space change since the plan", [](RouteWorld& world) { ++world.desktopShortcutAuthority->currentGeneration; }},
        {"a wake or display change since the plan", [](RouteWorld& world) { ++world.geometryGate.generation; }},
        {"two current Spaces on displays differing only in case",
         [](RouteWorld& world) {
             // Display names are compared without regard to case, so the two shown Spaces count as
             // being on one display and the topology is ambiguous.
             NativeSpaceInfo twin = nativeSpace(2, "SPACE-2", caseFolded(world.space.displayIdentifier));
             world.spaces->setSnapshot({.allSpaces = {world.space, twin}, .currentSpaces = {world.space, twin}, .selectedSpace = world.space});
         }},
        {"management paused", [](RouteWorld& world) { world.managementState->setPaused(true); }},
        {"the model shutting down", [](RouteWorld& world) { world.modelRuntime->beginShutdown(); }},
        {"no selected WorkArea in the destination's model", [](RouteWorld& world) { world.profile->activeLayer()->setSelectedWorkAreaID(9); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RouteWorld world;
        test.change(world);
        // The plan is built after the change but reads only the Space and its geometry, which no
        // case alters, so it still describes the earlier state. The answer must be false and not
        // empty: a refusal also runs the completion.
        EXPECT_EQ(world.route(world.plan()), false);
        EXPECT_TRUE(world.traces("workspace.desktop-shortcut-intent.focus-begin").empty());
        EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, 0);
        EXPECT_TRUE(world.executor->focusedWorkAreas.empty());
        // A refusal this early leaves a staged arrival alone, whereas a route that fails after its
        // transition began still consumes it.
        EXPECT_TRUE(world.navigation->calls().empty());
    }
}

TEST(ConfiguredDesktopShortcutRoute, ASupersedingTransitionLeavesTheRouteFalseAndRemovesOnlyItsOwnLease) {
    RouteWorld world;
    std::optional<FocusTransitionID> newer;
    world.desktopTracking->beforeLeaseCheck = [&](int check) {
        // Acts at the second lease check, when the route's own transition is already running and
        // can be read as the current one.
        if (check != 2) return;
        // Read before the next begin, which makes the newer transition current and would hide the
        // route's ID.
        const auto route = world.focusTransitions.currentTransitionID();
        newer = world.focusTransitions.begin(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, {}, {}).id;
        // The newer transition gets its own lease in the shared store, so cleanup that removed
        // more than the route's lease would be noticed.
        world.transactions->set({world.plan(), {}}, *newer);
        // Tells the fake that the route's transition is superseded, which makes the running lease
        // check fail.
        world.desktopTracking->supersededTransactions.insert(route->rawValue);
    };
    EXPECT_EQ(world.route(world.plan()), false);
    ASSERT_TRUE(newer);
    EXPECT_EQ(world.focusTransitions.currentTransitionID(), newer) << "the newer transition keeps running";
    EXPECT_TRUE(world.transactions->lease(*newer)) << "only the route's own lease goes";
    // Supersession is reported like other failures, with one trace and one log line.
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.focus-failed").size(), 1u);
    EXPECT_EQ(world.failures().size(), 1u);
    EXPECT_FALSE(world.logicalFocus->focus());
    EXPECT_EQ(world.navigation->calls(), std::vector<std::string>{"consume " + world.space.key()}) << "the arrival is consumed in every completion";
}

TEST(ConfiguredDesktopShortcutRoute, AFailingFocusIsTracedLoggedAndCompletesFalse) {
    RouteWorld world;
    // The executor throws this when asked to focus. The error must not escape the route: it
    // becomes a trace, a log line and a false completion, and the transition is ended.
    world.executor->error = std::make_exception_ptr(DesktopProfileError::activeSpaceChangedDuringObservation());
    EXPECT_EQ(world.route(world.plan()), false);
    const auto failed = world.traces("workspace.desktop-shortcut-intent.focus-failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("reason="), std::string::npos);
    ASSERT_EQ(world.failures().size(), 1u);
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
}

TEST(ConfiguredDesktopShortcutRoute, TheFirstVisitBuildsTheDestinationsModelAndTracesItOnce) {
    RouteWorld world;
    // Undoes the fixture's setting, so the route has to build the model before it can focus. The
    // window opened next gives it something to find.
    world.profile->setInitialized(false);
    world.open("Mail", "Inbox", Rect(0, 0, 400, 300));
    EXPECT_EQ(world.route(world.plan()), true);
    const auto initialized = world.traces("workspace.desktop-shortcut-intent.destination-initialized");
    ASSERT_EQ(initialized.size(), 1u) << "the Desktop had no model";
    EXPECT_NE(initialized[0].find("desktopNumber=1 windowCount="), std::string::npos) << initialized[0];
    // The second route in the same world finds the model already built, so the trace count stays
    // at 1.
    EXPECT_EQ(world.route(world.plan()), true);
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.destination-initialized").size(), 1u);
}

TEST(ConfiguredDesktopShortcutRoute, TheSystemsSpaceChangeEndsARunningShortcutTransitionWhateverTheAnswer) {
    RouteWorld world;
    // Begins a shortcut transition directly, without a route, so that only the Space change can
    // end it.
    const auto begin = [&] {
        return world.focusTransitions.begin(FocusTransitionCause::configuredDesktopShortcut, std::nullopt, world.space.key(), {}, {}).id;
    };
    begin();
    // The return value tells whether the new Desktop is the transition's destination. Here it is
    // "another", so the answer is false, yet the transition ends all the same.
    EXPECT_FALSE(world.routing->consumeConfiguredDesktopShortcutAuthoritativeChange(ActiveDesktopSelection{"another", "D"}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    begin();
    EXPECT_TRUE(world.routing->consumeConfiguredDesktopShortcutAuthoritativeChange(ActiveDesktopSelection{world.space.key(), "D"}));
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());

    // Another cause's transition is not the route's to end.
    world.makeFocusTransitionCurrent(10);
    // Neither a change without a selection nor a cancel may touch a transition that has a
    // different cause.
    EXPECT_FALSE(world.routing->consumeConfiguredDesktopShortcutAuthoritativeChange(std::nullopt));
    world.routing->cancelConfiguredDesktopShortcutRoute();
    EXPECT_TRUE(world.focusTransitions.currentTransitionID());
}

TEST(ConfiguredDesktopShortcutRoute, TheSourceEvidenceIsTheFocusedWindowOfAStillRunningProcess) {
    RouteWorld world;
    EXPECT_FALSE(world.routing->captureConfiguredDesktopShortcutSourceWindowEvidence()) << "no focused window";
    world.open("Mail", "Inbox");
    // Opening a window is followed by an explicit focus, since the evidence is taken from the
    // focused window.
    world.world().focusWindow(world.windowNumbers.at("Inbox"));
    const auto evidence = world.routing->captureConfiguredDesktopShortcutSourceWindowEvidence();
    ASSERT_TRUE(evidence);
    EXPECT_EQ(evidence->nativeIdentity.process.pid, world.desktop.pid("Mail"));
    EXPECT_EQ(evidence->capturedAtUptime, world.now());

    const auto snapshot = world.routing->captureConfiguredDesktopShortcutSnapshot();
    EXPECT_EQ(snapshot.currentSpaces, std::vector<NativeSpaceInfo>{world.space});
    // The captured snapshot carries the live Space generation, which is what allows a later change
    // to be noticed.
    EXPECT_EQ(snapshot.spaceGeneration, world.desktopShortcutAuthority->currentGeneration.load());
}

}  // namespace
}  // namespace corvane::testing
