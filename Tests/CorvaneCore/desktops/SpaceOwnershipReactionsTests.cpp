// The automatic side's reactions to Space, wake and display changes, its
// retry questions and the active-Space lease, over the layout test world.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CorvaneCore/automatic/AutomaticActivationToken.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutLeaseCurrency.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/navigation/DirectionalIntent.hpp"
#include "CorvaneCore/navigation/WorkAreaNavigationAnchor.hpp"

namespace corvane::testing {
namespace {

using ::testing::HasSubstr;

// Desktop 1 is shown on the world's display; Desktop 2 waits behind it.
struct SpaceOwnershipWorld : LayoutWorld {
    SpaceOwnershipWorld() {
        spaces->setSnapshot({.allSpaces = {space, behind}, .currentSpaces = {space}, .selectedSpace = space});
        profile = modelRuntime->components().profileStore->profile(space);
    }

    std::vector<std::string> events(std::string_view event) const { return traces(event); }
    int closureInvalidations() const {
        return static_cast<int>(std::ranges::count(closure.predicateCalls(), std::string("invalidateForTopologyOrManagementChange")));
    }
    WorkAreaLaunchDestination destinationOn(const NativeSpaceInfo& shown, std::string display) const {
        return {.revision = RandomUuidGenerator().makeUuid(), .nativeSpaceID = shown.key(), .displayIdentifier = std::move(display), .workAreaID = 1,
                .createdAtUptime = 8.75};
    }

    NativeSpaceInfo behind = nativeSpace(2, "SPACE-2", displayIdentifier);
    double now = 10;
    std::shared_ptr<ConfiguredDesktopShortcutAuthority> routes = std::make_shared<ConfiguredDesktopShortcutAuthority>();
    std::shared_ptr<ConfiguredDesktopShortcutTransactionStore> routeLeases = std::make_shared<ConfiguredDesktopShortcutTransactionStore>();
    std::shared_ptr<DirectionalIntent> directional = std::make_shared<DirectionalIntent>(DirectionalIntent::Collaborators{
        logicalFocus, std::make_shared<WorkAreaNavigationAnchorStore>(std::make_shared<DirectionalIntentGeneration>()), launchArbiter, spaces, routes,
        geometryGate, log});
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

TEST(SpaceOwnershipReactions, AnActiveSpaceChangeWithoutIntentClearsItAndAdvancesTheRoute) {
    SpaceOwnershipWorld world;
    const std::uint64_t ownership = world.spaceOwnership->currentGeneration();
    world.spaces->show(world.behind);

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_EQ(world.closureInvalidations(), 1);
    EXPECT_EQ(world.routes->generation(), 1u);
    EXPECT_GT(world.spaceOwnership->currentGeneration(), ownership);
}

TEST(SpaceOwnershipReactions, ALaunchDestinationStillShownSurvivesWithItsAge) {
    SpaceOwnershipWorld world;
    // The display named in other letter case is the same display.
    world.launchArbiter->destination = world.destinationOn(world.space, caseFolded(world.displayIdentifier));

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_TRUE(world.launchArbiter->destination);
    EXPECT_EQ(world.routes->generation(), 0u);
    ASSERT_EQ(world.events("workspace.launch-destination.space-convergence-preserved").size(), 1u);
    EXPECT_THAT(world.events("workspace.launch-destination.space-convergence-preserved")[0],
                ::testing::AllOf(HasSubstr("destinationAgeMs=1250"), HasSubstr("evidence=per-display-visible-space")));
}

TEST(SpaceOwnershipReactions, ALaunchDestinationWhoseDisplayShowsAnotherDesktopIsCleared) {
    SpaceOwnershipWorld world;
    world.launchArbiter->destination = world.destinationOn(world.space, world.displayIdentifier);
    world.spaces->show(world.behind);

    world.reactions.noteAutomaticActiveSpaceDidChange();

    EXPECT_FALSE(world.launchArbiter->destination);
    EXPECT_EQ(world.routes->generation(), 1u);
}

TEST(SpaceOwnershipReactions, ALogicalFocusOnAnUnknownDisplayIsWithheldWithTheSpacesSeen) {
    SpaceOwnershipWorld world;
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
    world.logicalFocus->set({.nativeSpaceID = world.space.key(), .displayIdentifier = world.displayIdentifier, .workAreaID = 1});
    const std::uint64_t ownership = world.spaceOwnership->currentGeneration();
    world.spaces->show(world.behind);

    world.reactions.noteAutomaticConfiguredDesktopRouteSpaceDidConverge();

    EXPECT_TRUE(world.logicalFocus->focus());
    EXPECT_EQ(world.closureInvalidations(), 0);
    EXPECT_GT(world.spaceOwnership->currentGeneration(), ownership);
    EXPECT_EQ(world.events("workspace.configured-desktop-route.space-converged").size(), 1u);
}

TEST(SpaceOwnershipReactions, AWakeKeepsTheOwnershipGenerationAndLatchesGeometry) {
    SpaceOwnershipWorld world;
    const std::uint64_t ownership = world.spaceOwnership->currentGeneration();
    EXPECT_FALSE(world.reactions.automaticOwnershipRequiresRetry());

    world.reactions.noteAutomaticSystemDidWake();

    EXPECT_EQ(world.spaceOwnership->currentGeneration(), ownership);
    EXPECT_EQ(world.routes->generation(), 1u);
    EXPECT_TRUE(world.geometryGate.state().systemLayoutChangeLatched);
    EXPECT_TRUE(world.reactions.automaticOwnershipRequiresRetry());
    EXPECT_EQ(world.events("system.wake.geometry-invalidated").size(), 1u);

    // On the model queue it reads in place.
    world.modelRuntime->queue()->sync([&] { world.reactions.noteAutomaticSystemDidWake(); });
    EXPECT_EQ(world.routes->generation(), 2u);
}

TEST(SpaceOwnershipReactions, ADisplayChangeIsTracedWithTheSelectedSpace) {
    SpaceOwnershipWorld world;
    world.reactions.noteAutomaticDisplayTopologyDidChange();
    ASSERT_EQ(world.events("display.topology.changed").size(), 1u);
    EXPECT_THAT(world.events("display.topology.changed")[0], HasSubstr("spaceUUID=SPACE-1"));

    world.spaces->setSnapshot({});
    world.reactions.noteAutomaticDisplayTopologyDidChange();
    EXPECT_THAT(world.events("display.topology.changed")[1], ::testing::AllOf(HasSubstr("spaceUUID=unknown"), HasSubstr("displayIdentifier=unknown")));
    EXPECT_EQ(world.routes->generation(), 2u);
}

TEST(SpaceOwnershipReactions, TheRetryDelayIsWhatRemainsOfTheSettlingNeverNegative) {
    SpaceOwnershipWorld world;
    ASSERT_TRUE(world.reactions.noteAutomaticApplicationActivation());
    EXPECT_DOUBLE_EQ(*world.reactions.automaticSpaceOwnershipRetryDelay(), 2.25);
    world.now = 11;
    EXPECT_DOUBLE_EQ(*world.reactions.automaticSpaceOwnershipRetryDelay(), 1.25);
    world.now = 20;
    EXPECT_DOUBLE_EQ(*world.reactions.automaticSpaceOwnershipRetryDelay(), 0.0);
    EXPECT_TRUE(world.reactions.automaticOwnershipRequiresRetry());
}

TEST(SpaceOwnershipReactions, TheActiveSpaceLease) {
    SpaceOwnershipWorld world;
    EXPECT_TRUE(world.reactions.activeSpaceMatches(*world.profile));
    EXPECT_NO_THROW(world.reactions.validateActiveSpaceLease(*world.profile, std::nullopt));

    // A transition that is no longer current, on an unchanged Desktop.
    try {
        world.reactions.validateActiveSpaceLease(*world.profile, FocusTransitionID{42});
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
