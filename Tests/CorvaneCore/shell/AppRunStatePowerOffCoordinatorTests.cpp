/*
 * Checks how the run marker behaves around a system power-off. The announcement removes the
 * marker, so that the shutdown doesn't count as an unclean end, and schedules a re-arm that writes
 * it again if the app is still running after the delay. Quitting or destroying the coordinator
 * must stop that re-arm. Time is simulated: wait() runs the main-queue work that falls due, so the
 * delay costs no real time.
 */
#include "CorvaneCore/shell/AppRunStatePowerOffCoordinator.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using testing::ScratchFolder;
using testing::readFile;

class AppRunStatePowerOffCoordinatorTest : public ::testing::Test {
protected:
    ScratchFolder applicationSupport;
    DeterministicRuntime runtime{deterministicTestOptions()};
    std::shared_ptr<AppRunStateStore> store = std::make_shared<AppRunStateStore>(
        AppRunStateStore::persisted(applicationSupport.path(), runtime.clock(), Logger(runtime.clock(), runtime.systemLog(), "app")));
    AppReleaseMetadata release{"1.4.0", "140", std::nullopt};
    std::shared_ptr<AppRunStatePowerOffCoordinator> coordinator = std::make_shared<AppRunStatePowerOffCoordinator>(
        store, release, AppRunStatePowerOffCoordinator::kRearmDelay, std::make_shared<AppRunStatePowerOffTaskScheduler>(runtime.mainQueue()));
    int cancelledPowerOffs = 0;

    void SetUp() override {
        coordinator->setOnPowerOffCancelled([this] { ++cancelledPowerOffs; });
        // Writes the marker that the power-off later removes; without it the first absence check
        // would prove nothing.
        store->begin(release);
    }
    bool markerExists() const { return std::filesystem::exists(store->fileURL()); }
    // Main-queue work of the coming seconds runs, as it would on the main thread.
    void wait(double seconds) { runtime.runMainLoopFor(seconds); }
};

TEST_F(AppRunStatePowerOffCoordinatorTest, APowerOffRemovesTheMarkerAndACancelledOneRestoresItAfterTheDelay) {
    // Moves time on from begin(), so the date of the restored marker differs from that of the
    // first one.
    wait(10);
    coordinator->workspaceWillPowerOff();
    EXPECT_FALSE(markerExists());

    // Brackets the 90 second delay: at 89.9 nothing has happened, and at 90.1 the re-arm has run.
    // It therefore ran 0.1 seconds ago, which is the offset subtracted below.
    wait(89.9);
    EXPECT_FALSE(markerExists());
    EXPECT_EQ(cancelledPowerOffs, 0);

    wait(0.2);
    ASSERT_TRUE(markerExists());
    EXPECT_EQ(cancelledPowerOffs, 1);
    EXPECT_FALSE(coordinator->hasPendingRearm());
    // A fresh marker, dated when it was written again.
    const double rearmedAt = runtime.clock().wallClockSeconds() - 0.1;
    EXPECT_EQ(nlohmann::json::parse(readFile(store->fileURL()))["startedAt"], formatInternetDateTimeWithMilliseconds(rearmedAt));
}

TEST_F(AppRunStatePowerOffCoordinatorTest, ASecondAnnouncementReplacesThePendingRearm) {
    coordinator->workspaceWillPowerOff();
    wait(60);
    coordinator->workspaceWillPowerOff();

    // The announcements come at 0 and 60 seconds, so the replaced re-arm would have fired at 90
    // and the new one is due at 150. The checks fall at 149 and 151.
    wait(89);
    EXPECT_FALSE(markerExists());
    wait(2);
    EXPECT_TRUE(markerExists());
    // Leaves room for a leftover second re-arm to fire; the count must stay at 1.
    wait(200);
    EXPECT_EQ(cancelledPowerOffs, 1);
}

TEST_F(AppRunStatePowerOffCoordinatorTest, QuittingCancelsThePendingRearmAndLeavesNoMarker) {
    coordinator->workspaceWillPowerOff();
    wait(30);
    coordinator->applicationWillTerminate();
    // Termination may be announced more than once, and the repeat must change nothing.
    coordinator->applicationWillTerminate();

    wait(200);
    EXPECT_FALSE(markerExists());
    EXPECT_EQ(cancelledPowerOffs, 0);
}

TEST_F(AppRunStatePowerOffCoordinatorTest, ARearmOutlivingItsCoordinatorDoesNothing) {
    coordinator->workspaceWillPowerOff();
    // The scheduled work is still in the queue when its coordinator goes, so it has to notice that
    // and leave the marker alone.
    coordinator.reset();

    wait(200);
    EXPECT_FALSE(markerExists());
    EXPECT_EQ(cancelledPowerOffs, 0);
}

}  // namespace
}  // namespace corvane
