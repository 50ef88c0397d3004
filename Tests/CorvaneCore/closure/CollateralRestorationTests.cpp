// The screen side of a collateral repair: nothing is brought forward unless
// the focused window is exactly the fallback a restoration state describes.

#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane::testing {
namespace {

TEST(CollateralRestoration, WithoutARestorationStateForTheFocusedWindowNothingIsRestored) {
    WindowClosureFacetWorld world;
    const auto front = world.open("Notes", "front");
    const auto fallback = world.open("Notes", "fallback");
    world.stack(1, {front, fallback}, 0);
    world.world().focusWindow(world.windowNumbers.at("fallback"));
    const FocusTransitionID transition = world.makeFocusTransitionCurrent(3);
    WindowClosureLease lease{.profileID = world.profile->nativeSpaceID(), .workAreaID = 2};

    EXPECT_EQ(world.facet->restoreSelectedEmptyClosureCollateralFront(WindowClosureCollateralFocusAuthority{lease}, transition), std::nullopt);

    // Recorded in the closing WorkArea itself: the closure's own business.
    lease.workAreaID = 1;
    lease.fallbackRestorationStates[*fallback->nativeWindowIdentity()] = {.workAreaID = 1,
                                                                          .frontTrackingID = front->trackingID(),
                                                                          .profileID = world.profile->nativeSpaceID(),
                                                                          .profileRevision = world.profile->revision(),
                                                                          .frontNativeIdentity = front->nativeWindowIdentity(),
                                                                          .visibleTarget = world.shownTarget()};
    EXPECT_EQ(world.facet->restoreSelectedEmptyClosureCollateralFront(WindowClosureCollateralFocusAuthority{lease}, transition), std::nullopt);
    EXPECT_TRUE(world.traces("transition.target").empty()) << "no focus effect was attempted";
    EXPECT_TRUE(world.traces("workspace.window-closure.empty-collateral-restored").empty());
}

TEST(CollateralRestoration, AReservationRepairWithoutARepairToMakeBeginsNoTransition) {
    WindowClosureFacetWorld world;
    world.retirementRuntime->queue()->sync([&] { world.facet->performReservationCollateralFrontRepair(Uuid{}, Uuid{}); });
    EXPECT_FALSE(world.focusTransitions.currentTransitionID());
    EXPECT_TRUE(world.traces("workspace.window-closure.reservation-collateral-declined").empty());
}

}  // namespace
}  // namespace corvane::testing
