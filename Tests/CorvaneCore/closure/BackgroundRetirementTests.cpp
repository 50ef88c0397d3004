// A window that closed without focus is retired from its Desktop under a
// reservation of its own, and only when closure work does not hold it.

#include "ClosureDestructionEvent.hpp"
#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"

namespace corvane::testing {
namespace {

// The base world is given a refresh counter and WorkArea 1 holding pool windows 1 and 2. Those
// numbers decide which case a test meets: 1 and 2 are tracked by the Desktop, while another pool
// window such as 7 is not.
struct BackgroundRetirementWorld : WindowClosureFacetWorld {
    BackgroundRetirementWorld() {
        presentation->setLifecycleRefreshHandler([this] { ++presentationRefreshes; });
        fill(main(), pool, 1, {1, 2}, 0);
    }
    // Builds a destruction event from the window's identity and the present uptime and hands it to
    // the facet. The simulated window itself is not closed here, so tests that use this exercise
    // the gates in front of a retirement, not a completed one. The number must name a pool window
    // that has a native identity, since it is dereferenced.
    bool reconcile(std::uint32_t number) {
        return facet->reconcileBackgroundWindowRetirement(destructionEvent(*pool(number)->nativeWindowIdentity(), runtime.uptime()));
    }
    int presentationRefreshes = 0;
};

TEST(BackgroundRetirement, aWindowNoDesktopTracksNeedsNothingMoreAndRefreshesFocusAndPresentationOnce) {
    BackgroundRetirementWorld world;
    const auto gone = *world.pool(7)->nativeWindowIdentity();

    // True here means that nothing is left to do, not that a window was taken out of a stack.
    // Callers still get one focus change and one presentation refresh from it.
    EXPECT_TRUE(world.reconcile(7));

    EXPECT_EQ(world.logicalFocusChanges, 1);
    EXPECT_EQ(world.presentationRefreshes, 1);
    EXPECT_FALSE(world.closure.hasActiveReservation(gone, std::nullopt)) << "no reservation was taken";
}

TEST(BackgroundRetirement, aWindowUnderClosureWorkIsLeftToItAndNotReservedAgain) {
    BackgroundRetirementWorld world;
    const WindowClosurePreflightReservation held = world.reserve(2);

    EXPECT_FALSE(world.reconcile(2));

    // Reserving the same identity again serves as a probe. While the first reservation is active,
    // the answer carries its ID and isOwner is false; had the reconcile ended it or replaced it,
    // the ID would differ from held.id.
    const auto again = world.closure.reserveDestruction(*world.pool(2)->nativeWindowIdentity(), false, world.runtime.uptime(), 0, std::nullopt, [] {},
                                                        [](const auto&) {});
    EXPECT_FALSE(again.isOwner);
    EXPECT_EQ(again.reservation.id, held.id) << "the closure path's reservation is still the only one";
    EXPECT_EQ(world.logicalFocusChanges, 0);
}

TEST(BackgroundRetirement, theDesktopsFocusedWindowIsNeverRetiredInTheBackgroundAndItsReservationEnds) {
    BackgroundRetirementWorld world;
    // Focus is the one thing that sets window 1 apart from window 2 in this world, and it is what
    // turns the background path away.
    world.profile->setFocusedWindowTrackingID(world.pool(1)->trackingID());
    const auto identity = *world.pool(1)->nativeWindowIdentity();

    EXPECT_FALSE(world.reconcile(1));

    // The declined trace shows that this refusal comes after a reservation was claimed. The check
    // on the active reservation below matters for that reason: a claim left behind would keep the
    // window held as closure work.
    const auto declined = world.traces("workspace.window-closure.declined");
    ASSERT_EQ(declined.size(), 1u);
    EXPECT_NE(declined[0].find("terminalReason=focus-authorization-unavailable"), std::string::npos) << declined[0];
    EXPECT_FALSE(world.closure.hasActiveReservation(identity, std::nullopt)) << "resolved as declined right after the claim";
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{1, 2})) << "the model keeps it";
}

TEST(BackgroundRetirement, aClosedWindowIsRetiredOnceCorroboratedEachTryUnderAFreshReservation) {
    BackgroundRetirementWorld world;
    const auto kept = world.open("Notes", "kept");
    const auto closing = world.open("Notes", "closing");
    world.stack(1, {kept, closing}, 0);
    // The focus is put on the other window so that the closing one counts as a background window;
    // focused itself, it would be declined as in the test above.
    world.profile->setFocusedWindowTrackingID(kept->trackingID());
    world.profile->setFocusedWorkAreaID(1);
    const auto identity = *closing->nativeWindowIdentity();
    world.world().closeWindow(world.windowNumbers.at("closing"));
    const double destroyedAt = world.runtime.uptime();
    // The evidence and the event share one uptime, so both describe the same destruction. The
    // event is then reused unchanged, and later tries differ only in the time that has passed and
    // what was observed meanwhile.
    world.retiring->windowRetirement().noteAutomaticWindowDestroyed(identity, destroyedAt, std::nullopt, WindowDestructionEvidence::accessibilityNotification);
    const ManagedWindowEvent event = destructionEvent(identity, destroyedAt);

    EXPECT_FALSE(world.facet->reconcileBackgroundWindowRetirement(event)) << "the first absence waits for corroboration";
    EXPECT_FALSE(world.closure.hasActiveReservation(identity, std::nullopt)) << "the try's reservation ended with it";
    bool retired = false;
    // At most nine further tries, 0.12 apart, cover 1.08 of simulated time. The bound makes a
    // retirement that never comes fail at the assertion below instead of looping for ever.
    for (int attempt = 1; attempt < 10 && !retired; ++attempt) {
        world.runtime.advance(0.12);
        retired = world.facet->reconcileBackgroundWindowRetirement(event);
    }

    ASSERT_TRUE(retired) << ::testing::PrintToString(world.traces("workspace.window-closure.declined"));
    EXPECT_EQ(stackOf(world.main(), 1), (Numbers{numberOf(kept->trackingID())})) << "the closed window left its stack";
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), kept->trackingID()) << "the focus stays where it was";
    const auto waited = world.traces("workspace.window-closure.awaiting-retirement");
    const auto committed = world.traces("workspace.window-retirement.visible-profile-committed");
    ASSERT_FALSE(waited.empty());
    ASSERT_EQ(committed.size(), 1u);
    // Cuts 51 characters starting at the key: 14 for "reservationID=" and 37 after it. On a line
    // without the key, find gives npos and substr throws, so a missing ID cannot pass as a
    // difference.
    const auto reservationOf = [](const std::string& line) { return line.substr(line.find("reservationID="), 51); };
    EXPECT_NE(reservationOf(waited.front()), reservationOf(committed.front())) << "each try takes a fresh reservation";
}

TEST(BackgroundRetirement, enteringOnTheModelQueueIsARuntimeFault) {
    BackgroundRetirementWorld world;
    bool faulted = false;
    // The call is made from a block on the model queue, which is the forbidden place to enter
    // from. The fault is caught inside the block and turned into a flag, which is read once
    // runUntilIdle has run the block.
    world.retirementRuntime->queue()->async([&] {
        try {
            world.reconcile(2);
        } catch (const RuntimeFault&) {
            faulted = true;
        }
    });
    world.runtime.runUntilIdle(0);
    EXPECT_TRUE(faulted);
    EXPECT_FALSE(world.closure.hasActiveReservation(*world.pool(2)->nativeWindowIdentity(), std::nullopt)) << "nothing was reserved";
}

TEST(BackgroundRetirement, eventsThatNameNoDestroyedWindowAreRefused) {
    BackgroundRetirementWorld world;
    // Both events start out valid for tracked window 2 and are spoiled in one respect each, the
    // kind or the routing hint, so each refusal has a single cause. Unlike the untracked window,
    // which answers true and refreshes, these leave the focus count at zero.
    ManagedWindowEvent created = destructionEvent(*world.pool(2)->nativeWindowIdentity(), world.runtime.uptime());
    created.kind = ManagedWindowEventKind::windowCreated;
    ManagedWindowEvent anonymous = destructionEvent(*world.pool(2)->nativeWindowIdentity(), world.runtime.uptime());
    anonymous.routingHint.reset();

    EXPECT_FALSE(world.facet->reconcileBackgroundWindowRetirement(created));
    EXPECT_FALSE(world.facet->reconcileBackgroundWindowRetirement(anonymous));
    EXPECT_EQ(world.logicalFocusChanges, 0);
}

}  // namespace
}  // namespace corvane::testing
