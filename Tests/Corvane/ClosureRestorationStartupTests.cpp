// The closure transaction the start-up builds runs against the session's
// model, coordinator and focus transitions: a claimed closure whose window
// the model still holds alive is begun, refuses its removal and ends once,
// with its focus transition.

#include "StartupHarness.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciler.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::testing {
namespace {

TEST(ClosureRestorationStartup, aClaimedClosureOfAWindowThatDidNotCloseIsBegunAndEndsSupersededOnce) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "RESTORATION-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "Kept", .frame = Rect(100, 100, 600, 500)});
    app.world()->openWindow({.pid = notes, .title = "Closing", .frame = Rect(300, 150, 600, 500)});

    std::shared_ptr<WindowClosureFocusCoordinator> coordinator;
    std::optional<WindowClosureLease> lease;
    std::optional<std::string> message;
    std::optional<FocusTransitionID> transition;
    app.at(2, [&] {
        const auto& c = app.session()->components();
        ASSERT_TRUE(c.windowClosureRestoration);
        ASSERT_TRUE(c.windowClosureTerminalReconciler);
        coordinator = c.windowClosureFocus;
        const double now = coordinator->clock().uptime();
        const std::uint64_t generation = c.operationCoordinator->currentGeneration();
        const auto baseline = coordinator->state().snapshot().focusBaseline;
        ASSERT_TRUE(baseline && baseline->focusedTrackingID && baseline->focusedNativeIdentity) << "the start-up accepted the focused window";
        const auto claim = coordinator->reserveDestruction(*baseline->focusedNativeIdentity, false, now, generation, std::nullopt, [] {}, {});
        ASSERT_TRUE(claim.isOwner);
        const auto authorization = coordinator->authorization(*baseline->focusedTrackingID, baseline->focusedNativeIdentity, baseline->profileID,
                                                              baseline->workAreaID, true, now, generation);
        ASSERT_TRUE(authorization);
        lease = coordinator->claimLeaseInternal({.profileID = baseline->profileID,
                                                 .sourceProfileRevision = baseline->profileRevision,
                                                 .workAreaID = baseline->workAreaID,
                                                 .operationGeneration = generation,
                                                 .authorization = authorization,
                                                 .reservation = claim.reservation,
                                                 .destroyedTrackingID = *baseline->focusedTrackingID,
                                                 .destroyedNativeIdentity = *baseline->focusedNativeIdentity,
                                                 .startedAtUptime = now});
        ASSERT_TRUE(lease);
        message = c.windowClosureRestoration->beginWindowClosureRestoration(*lease, claim.reservation, std::nullopt);
        transition = c.focusTransitions->lastIssuedTransitionID();
    });
    std::optional<FocusTransitionID> currentLater;
    bool finished = false;
    app.at(4, [&] {
        currentLater = app.session()->components().focusTransitions->currentTransitionID();
        finished = lease && !coordinator->transactionLease(lease->transactionID);
    });
    app.quitAt(5);

    app.run();

    ASSERT_TRUE(lease) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(message, std::nullopt) << "the window is still there: nothing was taken over";
    ASSERT_TRUE(transition) << "the transaction began its focus transition";
    const auto superseded = app.traces("workspace.window-closure.superseded");
    ASSERT_EQ(superseded.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(superseded[0].find(lease->transactionID.uuidString()), std::string::npos);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(currentLater) << "its transition ended with it";
}

}  // namespace
}  // namespace corvane::testing
