// The closure focus coordinator the start-up builds runs a closure's
// transaction on its own queues: nothing drives closures yet, so a closure
// staged on it by hand is ended by its watchdog.

#include "StartupHarness.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::testing {
namespace {

// Stages a closure in the step at 2, through reservation, authorization, lease and registration,
// and then leaves it alone. The handler given at registration records each end with its reason and
// uptime and finishes the transaction; the checks after run() read that record.
TEST(ClosureTransactionStartup, aClosureNobodyFinishesIsExpiredByItsWatchdogOneAndAQuarterSecondsAfterItsStart) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CLOSURE-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = notes, .title = "Kept", .frame = Rect(100, 100, 600, 500)});
    app.world()->openWindow({.pid = notes, .title = "Closing", .frame = Rect(300, 150, 600, 500)});

    std::shared_ptr<WindowClosureFocusCoordinator> coordinator;
    double startedAt = 0;
    // A list rather than a single value, so that a second call of the handler would show up in the
    // count.
    std::vector<std::pair<WindowClosureTerminalReason, double>> ends;
    std::optional<WindowClosureLease> staged;
    app.at(2, [&] {
        coordinator = app.session()->components().windowClosureFocus;
        ASSERT_TRUE(coordinator);
        startedAt = coordinator->clock().uptime();
        // The accepted focus, when the start-up has one, is the closing
        // window; otherwise a window of its own stands in.
        const auto baseline = coordinator->state().snapshot().focusBaseline;
        const Uuid closingTrackingID = baseline && baseline->focusedTrackingID ? *baseline->focusedTrackingID : RandomUuidGenerator().makeUuid();
        const NativeWindowIdentity closing = baseline && baseline->focusedNativeIdentity
                                                 ? *baseline->focusedNativeIdentity
                                                 : NativeWindowIdentity{{notes, Date::fromSecondsSinceReferenceDate(0)}, 4242};
        const std::string profileID = baseline ? baseline->profileID : "CLOSURE-DESKTOP";
        const std::int64_t workAreaID = baseline ? baseline->workAreaID : 1;
        // The time, window and generation 0 used here are repeated for the authorization, so both
        // describe the same closure.
        const auto claim = coordinator->reserveDestruction(closing, false, startedAt, 0, std::nullopt, [] {}, {});
        ASSERT_TRUE(claim.isOwner);
        const auto authorization = coordinator->authorization(closingTrackingID, closing, profileID, workAreaID, true, startedAt, 0);
        ASSERT_TRUE(authorization);
        staged = coordinator->claimLeaseInternal({.profileID = profileID,
                                                  .workAreaID = workAreaID,
                                                  .authorization = authorization,
                                                  .reservation = claim.reservation,
                                                  .destroyedTrackingID = closingTrackingID,
                                                  .destroyedNativeIdentity = closing,
                                                  .startedAtUptime = startedAt});
        ASSERT_TRUE(staged);
        const Uuid transactionID = staged->transactionID;
        // The transaction ID is captured by value, because it is a local of this step and gone
        // when the handler runs later. The locals captured by reference belong to the test body
        // and outlive run().
        ASSERT_TRUE(coordinator->registerTransaction(*staged, FocusTransitionID{1}, [&, transactionID](WindowClosureTerminalReason reason) {
            ends.push_back({reason, coordinator->clock().uptime()});
            coordinator->finish(transactionID, false);
        }));
    });
    app.quitAt(5);

    app.run();

    // Guards the dereference of staged at the end, and separates a staging that failed from a
    // watchdog that did not fire.
    ASSERT_TRUE(staged) << ::testing::PrintToString(app.allMessages());
    ASSERT_EQ(ends.size(), 1u) << "its handler ran once";
    EXPECT_EQ(ends[0].first, WindowClosureTerminalReason::expired);
    // Counted from the startedAtUptime in the lease. Staged at 2, the closure expires at 3.25 on
    // the schedule, well before the quit at 5. Comparing this exactly relies on the harness's
    // simulated clock.
    EXPECT_DOUBLE_EQ(ends[0].second, startedAt + 1.25);
    EXPECT_FALSE(coordinator->transactionLease(staged->transactionID)) << "finished";
}

}  // namespace
}  // namespace corvane::testing
