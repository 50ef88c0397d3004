#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {
namespace {

using Resolution = WindowClosureReservationResolution;

NativeWindowIdentity reservedWindow(std::int64_t windowID) { return {{501, Date::fromSecondsSinceReferenceDate(1000)}, windowID}; }

struct ReservationWorld {
    ReservationWorld() : runtime(deterministicTestOptions(testSeed())) {}

    // Reserves the window at the runtime's now; counts its releases.
    WindowClosureReservationClaim reserve(std::int64_t windowID, std::optional<double> destroyedAt = std::nullopt) {
        return coordinator.reserveDestruction(reservedWindow(windowID), false, destroyedAt, 4, std::nullopt, [this, windowID] { released.push_back(windowID); },
                                              {});
    }

    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{runtime.clock(), systemLog, health};
    FakeWindowClosureFocusCoordinator coordinator{runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log)};
    std::vector<std::int64_t> released;
};

TEST(WindowClosureDestructionReservation, aReservationIsOwnedOnceAndHoldsTheWindowsWorkUntilItExpires) {
    ReservationWorld world;
    world.runtime.runUntilIdle(10);
    const double start = world.runtime.uptime();
    const WindowClosureReservationClaim first = world.reserve(8, std::nan(""));
    ASSERT_TRUE(first.isOwner);
    EXPECT_EQ(first.reservation.destructionObservedAtUptime, start) << "a time that is not finite counts as now";
    EXPECT_DOUBLE_EQ(first.reservation.deadlineUptime, start + 1.5);
    EXPECT_EQ(first.reservation.operationGeneration, 4u);

    const WindowClosureReservationClaim duplicate = world.reserve(8);
    EXPECT_FALSE(duplicate.isOwner);
    EXPECT_EQ(duplicate.reservation.id, first.reservation.id) << "the live reservation is answered";
    EXPECT_TRUE(world.coordinator.commitIfNoActiveReservations<bool>({reservedWindow(8)}, std::nullopt, WindowClosureRemovalCommitOperation<bool>([] { return true; })) == std::nullopt)
        << "a live reservation keeps the window from being removed";

    world.runtime.runUntilIdle(1.4);
    EXPECT_TRUE(world.released.empty());
    world.runtime.runUntilIdle(0.2);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8})) << "released once, by the expiry";
    EXPECT_FALSE(world.coordinator.resolveReservation(first.reservation, Resolution::declined)) << "already ended";
}

TEST(WindowClosureDestructionReservation, eachResolutionEndsTheReservationAndOnlyAnUnclaimedOneReleasesItsWork) {
    struct Case {
        Resolution resolution;
        bool releases;
    };
    for (const Case& c : {Case{Resolution::declined, true}, Case{Resolution::expired, true}, Case{Resolution::claimed, false}}) {
        ReservationWorld world;
        const WindowClosureReservationClaim claim = world.reserve(8);
        EXPECT_TRUE(world.coordinator.resolveReservation(claim.reservation, c.resolution));
        EXPECT_EQ(world.released.size(), c.releases ? 1u : 0u);
        EXPECT_TRUE(world.reserve(8).isOwner) << "a new destruction reserves afresh";
        world.runtime.runUntilIdle(2);
        EXPECT_EQ(world.released.size(), c.releases ? 2u : 1u) << "the first reservation's expiry finds another one and does nothing";
    }
}

TEST(WindowClosureDestructionReservation, aClaimAfterTheDeadlineOrAnIntentChangeFailsAndShutdownStoresNothing) {
    ReservationWorld world;
    const WindowClosureReservationClaim claim = world.reserve(8);
    world.coordinator.state().withLock([](WindowClosureFocusCoordinator::State& state) { ++state.knownIntentRevision; });
    EXPECT_FALSE(world.coordinator.resolveReservation(claim.reservation, Resolution::claimed));
    EXPECT_TRUE(world.released.empty());

    world.coordinator.shutdown();
    const WindowClosureReservationClaim late = world.reserve(9);
    EXPECT_FALSE(late.isOwner);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{9})) << "its work goes ahead at once";
}

}  // namespace
}  // namespace corvane::testing
