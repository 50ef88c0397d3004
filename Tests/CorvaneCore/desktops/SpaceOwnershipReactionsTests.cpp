// The automatic side's reactions to Space, wake and display changes, its
// retry questions and the active-Space lease, over the layout test world.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/commands/ExplicitVisibleProfileFocusTransactionStore.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/presentation/VisibleTargetWorld.hpp"
#include "Support/launch/FakeLogicalLaunchFocusTransactions.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"

namespace corvane::testing {
namespace {

using ::testing::HasSubstr;

// Desktop 1 is shown on the world's display; Desktop 2 waits behind it.
struct SpaceOwnershipWorld : LayoutWorld {
    // Both Desktops are known but only the first is current, so a later `show(behind)` is a real
    // change of the shown Space. `profile` belongs to Desktop 1 and stays so when a test shows the
    // other one, which is how a lease on it goes stale.
    SpaceOwnershipWorld() {
        spaces->setSnapshot({.allSpaces = {space, behind}, .currentSpaces = {space}, .selectedSpace = space});
        profile = modelRuntime->components().profileStore->profile(space);
    }

    std::vector<std::string> events(std::string_view event) const { return traces(event); }
    // Counts the calls the closure fake recorded under this exact name. The string must follow the
    // method's name: with a mismatch the count stays 0, and the checks that expect 0 would pass
    // without proving anything.
    int closureInvalidations() const {
        return static_cast<int>(std::ranges::count(closure.predicateCalls(), std::string("invalidateForTopologyOrManagementChange")));
    }
    // The display is passed apart from the Space, so a test can write its identifier differently
    // from the Space's own. The fixed creation time lies before `now`, which gives the destination
    // an age the trace can report.
    WorkAreaLaunchDestination destinationOn(const NativeSpaceInfo& shown, std::string display) const {
        return {.revision = RandomUuidGenerator().makeUuid(), .nativeSpaceID = shown.key(), .displayIdentifier = std::move(display), .workAreaID = 1,
                .createdAtUptime = 8.75};
    }

    NativeSpaceInfo behind = nativeSpace(2, "SPACE-2", displayIdentifier);
    // The clock of the reactions, read through a callback, so a test moves time by assigning it.
    // It is separate from `runtime.uptime()`, from which the closure deadlines further down are
    // counted.
    double now = 10;
    std::shared_ptr<ConfiguredDesktopShortcutAuthority> routes = std::make_shared<ConfiguredDesktopShortcutAuthority>();
    std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> routeLeases = std::make_shared<ConfiguredDesktopShortcutTransactionStore>();
    // The leases a focus transition may hold besides a route and a move.
    std::shared_ptr<ExplicitVisibleProfileFocusTransactionStore> undoLeases = std::make_shared<ExplicitVisibleProfileFocusTransactionStore>();
    bool undoLeaseIsCurrent = true;
    std::shared_ptr<FakeLogicalLaunchFocusTransactions> launches = std::make_shared<FakeLogicalLaunchFocusTransactions>();
    std::shared_ptr<VisibleDesktopTargetCurrency> visibleTargets = visibleTargetCurrency(*this);
    std::shared_ptr<DirectionalIntent> directional = std::make_shared<DirectionalIntent>(DirectionalIntent::Collaborators{
        logicalFocus, std::make_shared<WorkAreaNavigationAnchorStore>(std::make_shared<DirectionalIntentGeneration>()), launchArbiter, spaces, routes,
        geometryGate, log});
    // Declared last because its initialisers use the members above, and C++ initialises members in
    // declaration order. `operations` and `closure` are wrapped in shared pointers with an empty
    // owner, which neither delete the objects nor keep them alive. Those pointers and the
    // callbacks that capture `this` tie the reactions to this very object, so the world must not
    // be copied or moved and has to outlive each holder of them.
    LayoutManagerSpaceOwnership reactions{{
        .spaces = spaces,
        .focusTransitions = focusTransitions,
        .spaceOwnership = spaceOwnership,
        .geometryGate = geometryGate,
        .desktopShortcutAuthority = routes,
        .desktopShortcutTransactions = routeLeases,
        .desktopShortcutLeases = std::make_shared<ConfiguredDesktopShortcutLeaseCurrency>(ConfiguredDesktopShortcutLeaseCurrency::Collaborators{
            .transactions = routeLeases,
            .authority = routes,
            .geometryGate = geometryGate,
            .managementStore = managementStore,
            .spaces = spaces,
            .displayGeometry = geometry}),
        .visibleWorkAreaMoveLeases = nullptr,
        .explicitVisibleProfileFocusTransactions = undoLeases,
        .explicitUndoCaptureLeaseIsCurrent = [this](const ExplicitUndoTransactionLease&) { return undoLeaseIsCurrent; },
        .logicalLaunchFocusTransactions = launches,
        .visibleDesktopTargets = visibleTargets,
        .operations = std::shared_ptr<const WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &operations),
        .logicalWorkAreaFocus = logicalFocus,
        .launchArbiter = launchArbiter,
        .closureFocus = std::shared_ptr<WindowClosureFocusCoordinator>(std::shared_ptr<void>{}, &closure),
        .modelRuntime = modelRuntime,
        .directionalIntent = [this] { return directional; },
        .uptime = [this] { return now; },
        .minimumStableObservationInterval = 0.1,
        .log = log,
    }};
};

// No launch destination and no logical focus is set, so nothing accounts for the new Space. The
// reaction then invalidates the closure focus, advances the route generation and advances Space
// ownership.
TEST(SpaceOwnershipReactions, AnActiveSpaceChangeWithoutIntentClearsItAndAdvancesTheRoute) {
    SpaceOwnershipWorld world;
    const std::uint64_t ownership = world.spaceOwnership->currentGeneration();
    world.spaces->show(world.behind);

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_EQ(world.closureInvalidations(), 1);
    EXPECT_EQ(world.routes->generation(), 1u);
    EXPECT_GT(world.spaceOwnership->currentGeneration(), ownership);
}

// A window entering or leaving full screen is announced as a Space change
// that leaves the same Space shown: the closure focus keeps what it knows of
// the window with the keyboard, and the route generation stays, so the
// proof that its Desktop is shown still holds: that window's closure right
// after still gives the keyboard to its WorkArea's successor. With no
// logical focus to keep, a real change would advance the generation.
TEST(SpaceOwnershipReactions, AChangeThatLeavesTheSameSpaceShownKeepsTheClosureFocus) {
    SpaceOwnershipWorld world;
    ASSERT_FALSE(world.logicalFocus->focus());

    // The first call passes true over an untouched snapshot, the second passes false after a real
    // switch. Both run in one world, so the final counts of exactly 1 also show that the first
    // call left nothing behind that surfaces later.
    world.reactions.noteAutomaticActiveSpaceDidChange(true);
    EXPECT_EQ(world.closureInvalidations(), 0);
    EXPECT_EQ(world.routes->generation(), 0u);

    world.spaces->show(world.behind);
    world.reactions.noteAutomaticActiveSpaceDidChange(false);
    EXPECT_EQ(world.closureInvalidations(), 1);
    EXPECT_EQ(world.routes->generation(), 1u);
}

// A focus step onto another monitor's Desktop carries the keyboard there,
// which the system tells as a change of the active Space while the step
// still runs: that arrival is the step's own, its route stays current and
// the closure focus keeps what it knows, as both Desktops are still shown.
// Any other Space shown meanwhile still advances the route generation.
TEST(SpaceOwnershipReactions, TheArrivalARunningStepRoutedTheKeyboardToKeepsItsRoute) {
    struct Case {
        const char* name;
        bool showsTheRoutesTarget;
        std::uint64_t routeGeneration;
        int closureInvalidations;
    };
    for (const Case& c : {Case{"the route's target", true, 0, 0}, Case{"another Space", false, 1, 1}}) {
        SCOPED_TRACE(c.name);
        SpaceOwnershipWorld world;
        const NativeSpaceInfo other = nativeSpace(3, "SPACE-3", world.displayIdentifier);
        world.spaces->setSnapshot({.allSpaces = {world.space, world.behind, other}, .currentSpaces = {world.space}, .selectedSpace = world.space});
        // The transition has to exist before the route lease is filed, because the lease is kept
        // under its ID; that pairing is what ties the arriving Space to the running step.
        const FocusTransitionID step = world.makeFocusTransitionCurrent(7);
        world.routeLeases->set({.plan = {.targetSpace = world.behind}, .managementLease = {}}, step);

        world.spaces->show(c.showsTheRoutesTarget ? world.behind : other);
        world.reactions.noteAutomaticActiveSpaceDidChange(false);

        EXPECT_EQ(world.routes->generation(), c.routeGeneration);
        EXPECT_EQ(world.closureInvalidations(), c.closureInvalidations);
    }
}

TEST(SpaceOwnershipReactions, ALaunchDestinationStillShownSurvivesWithItsAge) {
    SpaceOwnershipWorld world;
    // The display named in other letter case is the same display.
    world.launchArbiter->destination = world.destinationOn(world.space, caseFolded(world.displayIdentifier));

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_TRUE(world.launchArbiter->destination);
    EXPECT_EQ(world.routes->generation(), 0u);
    ASSERT_EQ(world.events("workspace.launch-destination.space-convergence-preserved").size(), 1u);
    // The age is `now` less the creation time: 10 - 8.75 = 1.25 s, reported as 1250 ms.
    EXPECT_THAT(world.events("workspace.launch-destination.space-convergence-preserved")[0],
                ::testing::AllOf(HasSubstr("destinationAgeMs=1250"), HasSubstr("evidence=per-display-visible-space")));
}

TEST(SpaceOwnershipReactions, ALaunchDestinationWhoseDisplayShowsAnotherDesktopIsCleared) {
    SpaceOwnershipWorld world;
    world.launchArbiter->destination = world.destinationOn(world.space, world.displayIdentifier);
    // The destination keeps naming Desktop 1 while its display now shows Desktop 2, so the
    // evidence that kept it in the test above is gone. It is dropped and the change counts as a
    // real one, taking the route generation from 0 to 1.
    world.spaces->show(world.behind);

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_FALSE(world.launchArbiter->destination);
    EXPECT_EQ(world.routes->generation(), 1u);
}

TEST(SpaceOwnershipReactions, ALogicalFocusOnAnUnknownDisplayIsWithheldWithTheSpacesSeen) {
    SpaceOwnershipWorld world;
    // No Space in the snapshot is on a display called GONE, so the reaction cannot tell whether
    // the focused Desktop is still shown. It then neither clears the focus nor advances the route,
    // and traces why. The WorkArea set here is the one the trace must name.
    world.logicalFocus->set({.nativeSpaceID = world.space.key(), .displayIdentifier = "GONE", .workAreaID = 2});

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_TRUE(world.logicalFocus->focus());
    EXPECT_EQ(world.routes->generation(), 0u);
    ASSERT_EQ(world.events("workspace.directional-focus.space-change-withheld").size(), 1u);
    EXPECT_THAT(world.events("workspace.directional-focus.space-change-withheld")[0],
                ::testing::AllOf(HasSubstr("reason=logical-focus-display-space-ambiguous"), HasSubstr("destinationWorkArea=2")));
}

TEST(SpaceOwnershipReactions, AConvergedRouteKeepsFocusAndClosureWorkButDropsOldIntents) {
    SpaceOwnershipWorld world;
    // The focus names Desktop 1, which the next step hides. It must still survive, along with the
    // closure work, since this entry point reports the end of a route and not an unexplained
    // change.
    world.logicalFocus->set({.nativeSpaceID = world.space.key(), .displayIdentifier = world.displayIdentifier, .workAreaID = 1});
    const std::uint64_t ownership = world.spaceOwnership->currentGeneration();
    world.spaces->show(world.behind);

    world.reactions.noteAutomaticConfiguredDesktopRouteSpaceDidConverge();

    EXPECT_TRUE(world.logicalFocus->focus());
    EXPECT_EQ(world.closureInvalidations(), 0);
    // The advance is what drops the old intents: whatever was recorded under the earlier
    // generation no longer matches the current one.
    EXPECT_GT(world.spaceOwnership->currentGeneration(), ownership);
    EXPECT_EQ(world.events("workspace.configured-desktop-route.space-converged").size(), 1u);
}

TEST(SpaceOwnershipReactions, AWakeKeepsTheOwnershipGenerationAndLatchesGeometry) {
    SpaceOwnershipWorld world;
    const std::uint64_t ownership = world.spaceOwnership->currentGeneration();
    EXPECT_FALSE(world.reactions.automaticOwnershipRequiresRetry());

    world.reactions.noteAutomaticSystemDidWake();

    // A wake shows no other Space, so ownership must not move here, unlike after an unexplained
    // Space change. What becomes doubtful is the geometry: the layout latch is set, the route
    // generation goes up, and automatic work has to ask again.
    EXPECT_EQ(world.spaceOwnership->currentGeneration(), ownership);
    EXPECT_EQ(world.routes->generation(), 1u);
    EXPECT_TRUE(world.geometryGate.state().systemLayoutChangeLatched);
    EXPECT_TRUE(world.reactions.automaticOwnershipRequiresRetry());
    EXPECT_EQ(world.events("system.wake.geometry-invalidated").size(), 1u);

    // On the model queue it reads in place.
    world.modelRuntime->queue()->sync([&] { world.reactions.noteAutomaticSystemDidWake(); });
    // The second wake counts although the latch is already set, so the number goes from 1 to 2.
    // Reaching this line also shows that the call returned while running on the model queue
    // itself, where waiting for that queue could block it.
    EXPECT_EQ(world.routes->generation(), 2u);
}

TEST(SpaceOwnershipReactions, ADisplayChangeIsTracedWithTheSelectedSpace) {
    SpaceOwnershipWorld world;
    world.reactions.noteAutomaticDisplayTopologyDidChange();
    ASSERT_EQ(world.events("display.topology.changed").size(), 1u);
    EXPECT_THAT(world.events("display.topology.changed")[0], HasSubstr("spaceUUID=SPACE-1"));

    // An empty snapshot has no selected Space, so both fields of the trace fall back to `unknown`.
    // The display change itself is still handled: the route generation reaches 2, one for each of
    // the two calls.
    world.spaces->setSnapshot({});
    world.reactions.noteAutomaticDisplayTopologyDidChange();
    EXPECT_THAT(world.events("display.topology.changed")[1], ::testing::AllOf(HasSubstr("spaceUUID=unknown"), HasSubstr("displayIdentifier=unknown")));
    EXPECT_EQ(world.routes->generation(), 2u);
}

TEST(SpaceOwnershipReactions, TheRetryDelayIsWhatRemainsOfTheSettlingNeverNegative) {
    SpaceOwnershipWorld world;
    // The activation at `now` = 10 starts the settling and returns true. The first answer of 2.25
    // s puts its end at 12.25, so at 11 there remain 1.25 s, and at 20 the difference of -7.75 is
    // raised to 0.
    ASSERT_TRUE(world.reactions.noteAutomaticApplicationActivation());
    EXPECT_DOUBLE_EQ(*world.reactions.automaticSpaceOwnershipRetryDelay(), 2.25);
    world.now = 11;
    EXPECT_DOUBLE_EQ(*world.reactions.automaticSpaceOwnershipRetryDelay(), 1.25);
    world.now = 20;
    EXPECT_DOUBLE_EQ(*world.reactions.automaticSpaceOwnershipRetryDelay(), 0.0);
    // Time alone does not settle ownership: long after the end a retry is still required, and a
    // delay of 0 means it is due at once.
    EXPECT_TRUE(world.reactions.automaticOwnershipRequiresRetry());
}

TEST(SpaceOwnershipReactions, TheActiveSpaceLease) {
    SpaceOwnershipWorld world;
    EXPECT_TRUE(world.reactions.activeSpaceMatches(*world.profile));
    EXPECT_NO_THROW(world.reactions.validateActiveSpaceLease(*world.profile, std::nullopt));

    // A transition that is no longer current, on an unchanged Desktop.
    try {
        // No transition with ID 42 was made current, so this must fail although the Desktop still
        // matches. The two messages tell a superseded transition from a changed Space, which is
        // why the exact text is compared.
        world.reactions.validateActiveSpaceLease(*world.profile, FocusTransitionID{42});
        // Reached only when nothing was thrown; without it a check that let the lease pass would
        // go unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const DesktopProfileError& error) {
        EXPECT_STREQ(error.what(), "A newer focus transition superseded this operation.");
    }

    world.spaces->show(world.behind);
    EXPECT_FALSE(world.reactions.activeSpaceMatches(*world.profile));
    try {
        world.reactions.validateActiveSpaceLease(*world.profile, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const DesktopProfileError& error) {
        EXPECT_STREQ(error.what(), "The active native Space changed while windows were being observed; the observation was discarded.");
    }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The leases a current focus transition may hold on the shown Desktop 1,
// each as its owner files it: the Desktop's visible target as captured now,
// the current operation generation and known-intent revision, 1.25 s left.
struct TransitionLeaseWorld : SpaceOwnershipWorld {
    VisibleDesktopTargetEvidence shownTarget() { return *visibleTargets->capture(*profile); }
    // Fills each field with what is current. A row then spoils one of them, so a refusal points at
    // that one condition. The seeded ID is the same on each run.
    WindowClosureLease closureLease() {
        return {.transactionID = SeededUuidGenerator(31).makeUuid(),
                .profileID = profile->nativeSpaceID(),
                .workAreaID = 1,
                .operationGeneration = operations.currentGeneration(),
                .knownIntentRevision = closure.knownIntentRevision(),
                .deadlineUptime = runtime.uptime() + 1.25,
                .visibleTarget = shownTarget()};
    }
    WindowClosurePreflightFocusPlanToken preflightToken() {
        return {.id = SeededUuidGenerator(37).makeUuid(),
                .profileID = profile->nativeSpaceID(),
                .workAreaID = 1,
                .operationGeneration = operations.currentGeneration(),
                .knownIntentRevision = closure.knownIntentRevision(),
                .deadlineUptime = runtime.uptime() + 1.5,
                .visibleTarget = shownTarget()};
    }
    void fileClosureTransaction(WindowClosureLease lease) { closure.setClosureTransactions({{.lease = std::move(lease), .focusTransitionID = transition}}); }
    void filePreflightPlan(WindowClosurePreflightFocusPlanToken token) {
        closure.setPreflightPlans({{.token = std::move(token), .transitionID = transition}});
    }
    // An undo lease naming the Desktop with that key.
    void fileUndoLease(const std::string& key) {
        std::map<std::string, ExplicitUndoProfileTransactionLease> profiles;
        // Only the map key varies: the entry itself describes Desktop 1 in each case. A row with
        // another key therefore shows that the profile is looked up by its native Space ID, not by
        // the Space stored in the entry.
        profiles[key] = {.space = space, .geometry = *geometry->geometry(displayIdentifier), .managementLease = {}};
        undoLeases->set(transition, {.topology = spaces->spaceSnapshot(), .profiles = std::move(profiles)});
    }
    void fileLaunchLease(bool current) {
        launches->set(transition, {.lease = {.targetSpace = space}, .focusLeaseIsCurrent = current, .continuationIsCurrent = current});
    }
    // Whether the lease held the Desktop; any other error fails the test.
    bool leaseHolds() {
        try {
            // The transition passed is the current one, so the superseded error is not expected
            // here; the text check below makes it fail the test rather than count as a plain
            // refusal.
            reactions.validateActiveSpaceLease(*profile, transition);
            return true;
        } catch (const DesktopProfileError& error) {
            EXPECT_STREQ(error.what(), "The active native Space changed while windows were being observed; the observation was discarded.");
            return false;
        }
    }

    FocusTransitionID transition = makeFocusTransitionCurrent(5);
};

struct TransitionLeaseCase {
    const char* name;
    std::function<void(TransitionLeaseWorld&)> arrange;
    bool holds;
};

// The rows fix which lease decides: a closure transaction goes before an undo lease, an undo lease
// before a launch lease, and a transaction without a target hands over to the preflight plan. With
// no lease, the active Space itself decides.
TEST(SpaceOwnershipReactions, TheFirstLeaseATransitionHoldsDecidesTheActiveSpaceLease) {
    using W = TransitionLeaseWorld;
    const std::vector<TransitionLeaseCase> cases = {
        {"closure transaction on the shown Desktop", [](W& w) { w.fileClosureTransaction(w.closureLease()); }, true},
        {"closure transaction of another Desktop",
         [](W& w) {
             auto lease = w.closureLease();
             lease.profileID = "SPACE-OTHER";
             w.fileClosureTransaction(lease);
         },
         false},
        {"closure transaction whose target moved on",
         [](W& w) {
             auto lease = w.closureLease();
             lease.visibleTarget->geometryGeneration += 1;
             w.fileClosureTransaction(lease);
         },
         false},
        {"closure transaction of another operation generation",
         [](W& w) {
             auto lease = w.closureLease();
             lease.operationGeneration += 1;
             w.fileClosureTransaction(lease);
         },
         false},
        {"closure transaction past its deadline",
         [](W& w) {
             auto lease = w.closureLease();
             lease.deadlineUptime = w.runtime.uptime() - 0.01;
             w.fileClosureTransaction(lease);
         },
         false},
        {"closure transaction without a target leaves it to the stale preflight plan",
         [](W& w) {
             auto lease = w.closureLease();
             // Without a target the transaction cannot say which Desktop it covers, so the
             // question passes on to the plan, whose deadline has run out.
             lease.visibleTarget.reset();
             w.fileClosureTransaction(lease);
             auto token = w.preflightToken();
             token.deadlineUptime = w.runtime.uptime() - 0.01;
             w.filePreflightPlan(token);
         },
         false},
        {"preflight plan on the shown Desktop", [](W& w) { w.filePreflightPlan(w.preflightToken()); }, true},
        {"preflight plan of another operation generation",
         [](W& w) {
             auto token = w.preflightToken();
             token.operationGeneration += 1;
             w.filePreflightPlan(token);
         },
         false},
        {"preflight plan whose target moved on",
         [](W& w) {
             auto token = w.preflightToken();
             token.visibleTarget->spaceGeneration += 1;
             w.filePreflightPlan(token);
         },
         false},
        {"undo lease naming the Desktop", [](W& w) { w.fileUndoLease(w.profile->nativeSpaceID()); }, true},
        {"undo lease without the Desktop", [](W& w) { w.fileUndoLease("SPACE-OTHER"); }, false},
        {"undo lease the screen no longer matches",
         [](W& w) {
             w.fileUndoLease(w.profile->nativeSpaceID());
             // The key still names the Desktop; the refusal comes solely from the callback, whose
             // answer is needed besides the lookup.
             w.undoLeaseIsCurrent = false;
         },
         false},
        {"closure transaction before an undo lease without the Desktop",
         [](W& w) {
             // The two leases disagree: by itself the undo lease would refuse, as a row above
             // shows, so true means the closure transaction was asked first.
             w.fileClosureTransaction(w.closureLease());
             w.fileUndoLease("SPACE-OTHER");
         },
         true},
        {"undo lease before a stale launch lease",
         [](W& w) {
             w.fileUndoLease(w.profile->nativeSpaceID());
             w.fileLaunchLease(false);
         },
         true},
        {"current launch lease", [](W& w) { w.fileLaunchLease(true); }, true},
        {"launch lease no longer current", [](W& w) { w.fileLaunchLease(false); }, false},
        {"current launch lease while another Desktop is active",
         [](W& w) {
             w.fileLaunchLease(true);
             // A current launch lease holds even though Desktop 1 is no longer active; the last
             // row has the same screen without a lease and is refused.
             w.spaces->show(w.behind);
         },
         true},
        {"no lease while another Desktop is active", [](W& w) { w.spaces->show(w.behind); }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TransitionLeaseWorld world;
        row.arrange(world);
        EXPECT_EQ(world.leaseHolds(), row.holds);
    }
}

}  // namespace
}  // namespace corvane::testing
