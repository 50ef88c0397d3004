// A window that closed without focus is retired from its Desktop under a
// reservation of its own, and only when closure work does not hold it.

#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane::testing {
namespace {

ManagedWindowEvent backgroundDestruction(const NativeWindowIdentity& identity, double observedAtUptime) {
    ManagedWindowEvent event;
    event.kind = ManagedWindowEventKind::windowDestroyed;
    event.pid = identity.process.pid;
    event.observedAtUptime = observedAtUptime;
    event.routingHint = WindowCandidateRoutingHint{.pid = identity.process.pid,
                                                   .process = identity.process,
                                                   .address = WindowServerAddress{identity.process.pid, identity.windowID},
                                                   .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
    return event;
}

struct BackgroundRetirementWorld : WindowClosureFacetWorld {
    BackgroundRetirementWorld() {
        presentation->setLifecycleRefreshHandler([this] { ++presentationRefreshes; });
        fill(main(), pool, 1, {1, 2}, 0);
    }
    bool reconcile(std::uint32_t number) {
        return facet->reconcileBackgroundWindowRetirement(backgroundDestruction(*pool(number)->nativeWindowIdentity(), runtime.uptime()));
    }
    int presentationRefreshes = 0;
};

TEST(BackgroundRetirement, aWindowNoDesktopTracksNeedsNothingMoreAndRefreshesFocusAndPresentationOnce) {
    BackgroundRetirementWorld world;
    const auto gone = *world.pool(7)->nativeWindowIdentity();

    EXPECT_TRUE(world.reconcile(7));

    EXPECT_EQ(world.logicalFocusChanges, 1);
    EXPECT_EQ(world.presentationRefreshes, 1);
    EXPECT_FALSE(world.closure.hasActiveReservation(gone, std::nullopt)) << "no reservation was taken";
}

TEST(BackgroundRetirement, aWindowUnderClosureWorkIsLeftToItAndNotReservedAgain) {
    BackgroundRetirementWorld world;
    const WindowClosurePreflightReservation held = world.reserve(2);

    EXPECT_FALSE(world.reconcile(2));

    const auto again = world.closure.reserveDestruction(*world.pool(2)->nativeWindowIdentity(), false, world.runtime.uptime(), 0, std::nullopt, [] {},
                                                        [](const auto&) {});
    EXPECT_FALSE(again.isOwner);
    EXPECT_EQ(again.reservation.id, held.id) << "the closure path's reservation is still the only one";
    EXPECT_EQ(world.logicalFocusChanges, 0);
}

TEST(BackgroundRetirement, theDesktopsFocusedWindowIsNeverRetiredInTheBackgroundAndItsReservationEnds) {
    BackgroundRetirementWorld world;
    world.profile->setFocusedWindowTrackingID(world.pool(1)->trackingID());
    const auto identity = *world.pool(1)->nativeWindowIdentity();

    EXPECT_FALSE(world.reconcile(1));

    const auto declined = world.traces("workspace.window-closure.declined");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_NE(declined[0].find("terminalReason=focus-authorization-unavailable"), std::string::npos) << declined[0];
    EXPECT_FALSE(world.closure.hasActiveReservation(identity, std::nullopt)) << "resolved as declined right after the claim";
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{1, 2})) << "the model keeps it";
}

TEST(BackgroundRetirement, eventsThatNameNoDestroyedWindowAreRefused) {
    BackgroundRetirementWorld world;
    ManagedWindowEvent created = backgroundDestruction(*world.pool(2)->nativeWindowIdentity(), world.runtime.uptime());
    created.kind = ManagedWindowEventKind::windowCreated;
    ManagedWindowEvent anonymous = backgroundDestruction(*world.pool(2)->nativeWindowIdentity(), world.runtime.uptime());
    anonymous.routingHint.reset();

    EXPECT_FALSE(world.facet->reconcileBackgroundWindowRetirement(created));
    EXPECT_FALSE(world.facet->reconcileBackgroundWindowRetirement(anonymous));
    EXPECT_EQ(world.logicalFocusChanges, 0);
}

}  // namespace
}  // namespace corvane::testing
