// The closure transaction the start-up builds runs against the session's
// model, coordinator and focus transitions: a claimed closure whose window
// the model still holds alive is begun, refuses its removal and ends once,
// with its focus transition; and a focused window that really closes hands
// focus to the other window of its WorkArea, not to the one the system
// falls back to.

#include "StartupHarness.hpp"

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/closure/WindowClosureRestoration.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciler.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace corvane::testing {
namespace {

// Exercises the closure from two ends. The first test builds a reservation, an authorization and a
// lease by hand and starts the restoration itself, on a window that stays open; the second only
// closes a window in the simulated world and leaves the rest to the running session. In both,
// steps at 2 act and steps at 4 sample two seconds later, copying what they see into locals that
// are judged after run(). The second compares the model, read through restorationModelFocus, with
// the focus the simulated system reports.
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
        // The closure is aimed at whichever window the baseline names, not at a window picked by
        // its title. The identifiers passed below come from this one snapshot, so they belong
        // together.
        const auto baseline = coordinator->state().snapshot().focusBaseline;
        ASSERT_TRUE(baseline && baseline->focusedTrackingID && baseline->focusedNativeIdentity) << "the start-up accepted the focused window";
        // The three calls build on each other: the reservation comes first, the authorization is
        // asked for the same window, time and generation, and the lease then carries both.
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
        // Read in the same step, directly after the restoration began, before a later step of the
        // run can issue another transition.
        transition = c.focusTransitions->lastIssuedTransitionID();
    });
    std::optional<FocusTransitionID> currentLater;
    bool finished = false;
    app.at(4, [&] {
        currentLater = app.session()->components().focusTransitions->currentTransitionID();
        // Testing lease first keeps finished false when the staging step stopped early, and keeps
        // the empty lease and the unset coordinator from being dereferenced.
        finished = lease && !coordinator->transactionLease(lease->transactionID);
    });
    app.quitAt(5);

    app.run();

    ASSERT_TRUE(lease) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(message, std::nullopt) << "the window is still there: nothing was taken over";
    ASSERT_TRUE(transition) << "the transaction began its focus transition";
    const auto superseded = app.traces("workspace.window-closure.superseded");
    // The exact count shows that the closure ended once, and the transaction ID in the trace ties
    // that end to the lease staged here.
    ASSERT_EQ(superseded.size(), 1u) << ::testing::PrintToString(app.allMessages());
    EXPECT_NE(superseded[0].find(lease->transactionID.uuidString()), std::string::npos);
    EXPECT_TRUE(finished);
    // Means something only together with the check of transition above: with no transition ever
    // begun, there would be no current one either.
    EXPECT_FALSE(currentLater) << "its transition ended with it";
}

// The model's focus on the shown Desktop: the focused window's number and
// the selected WorkArea of its active layer.
struct RestorationModelFocus {
    // Empty when the profile has no focused window, or when that window is missing from the
    // registry or has no native identity.
    std::optional<std::int64_t> focusedWindowNumber;
    // The layout below uses the IDs 1 and 2, so a 0 left from here cannot pass for a selected
    // WorkArea.
    std::int64_t selectedWorkAreaID = 0;
    std::vector<std::int64_t> firstWorkAreaNumbers;
};

// Reads everything in one pass on the model's queue, so focus, selection and window list belong to
// the same moment. The result is returned by value and holds plain numbers, no pointers into the
// model.
RestorationModelFocus restorationModelFocus(CorvaneAppSession& session) {
    auto& c = session.components();
    return c.modelRuntime->queue()->syncResult([&] {
        RestorationModelFocus focus;
        // Meant for a single Desktop: with several profiles the last one visited would decide the
        // selection, while the window numbers of all of them would pile up in one list.
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) {
            const auto& layer = *profile->activeLayer();
            focus.selectedWorkAreaID = layer.selectedWorkAreaID();
            const auto& registry = *layer.runtimeWindowRegistry();
            // WorkArea 1 is the left column of the layout file written below. Windows without a
            // native identity are skipped, so the list can be shorter than the stack.
            for (const auto& window : registry.windows(1)) {
                if (const auto identity = window->nativeWindowIdentity()) focus.firstWorkAreaNumbers.push_back(identity->windowID);
            }
            if (const auto trackingID = profile->focusedWindowTrackingID()) {
                if (const auto window = registry.runtimeWindow(*trackingID); window && window->nativeWindowIdentity()) {
                    focus.focusedWindowNumber = window->nativeWindowIdentity()->windowID;
                }
            }
        }
        return focus;
    });
}

// Of two columns, the first holds "Kept" and "Closing", the second "Other";
// they were focused in that order, so the system's own fallback when
// "Closing" closes is "Other", the most recent window of the application.
TEST(ClosureRestorationStartup, closingTheFocusedWindowOfATwoWindowWorkAreaFocusesTheOtherAndVerifiesItAtTheSampleAndTheDrainEnd) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CLOSING-FOCUSED-DESKTOP"});
    std::filesystem::create_directories(app.settingsFolder());
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the program starts.
    std::ofstream(app.settingsFolder() / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    // The halves of the 1440 wide display meet at 720. Kept spans 60 to 560 and Closing 120 to
    // 620, both in the first column; Other spans 800 to 1300, in the second.
    const WindowNumber kept = app.world()->openWindow({.pid = notes, .title = "Kept", .frame = Rect(60, 80, 500, 500)});
    const WindowNumber other = app.world()->openWindow({.pid = notes, .title = "Other", .frame = Rect(800, 80, 500, 500)});
    const WindowNumber closing = app.world()->openWindow({.pid = notes, .title = "Closing", .frame = Rect(120, 120, 500, 500)});

    RestorationModelFocus before;
    RestorationModelFocus after;
    std::optional<WindowNumber> systemFocusAfter;
    app.at(2, [&] {
        // Taken before the close in the same step, so it shows the model with all three windows
        // still open.
        before = restorationModelFocus(*app.session());
        app.world()->closeWindow(closing);
    });
    app.at(4, [&] {
        after = restorationModelFocus(*app.session());
        systemFocusAfter = app.world()->focusedWindow(notes);
    });
    app.quitAt(5);

    app.run();

    // Preconditions of the scenario: the closing window must hold the focus, and its WorkArea must
    // have a second window to hand it to. Otherwise the results below would say nothing about the
    // choice of successor.
    ASSERT_EQ(before.focusedWindowNumber, closing) << ::testing::PrintToString(app.allMessages());
    ASSERT_EQ(before.firstWorkAreaNumbers.size(), 2u) << "both windows share the first column";
    const auto verified = app.traces("workspace.window-closure.focus-verified");
    ASSERT_EQ(verified.size(), 2u) << "once at the sample, once at the drain's end\n" << ::testing::PrintToString(app.allMessages());
    // All three windows belong to Notes, so the PID cannot tell Kept from Other; the window
    // numbers compared next do that, once for the system and once for the model.
    EXPECT_NE(verified[0].find(" successorPID=" + std::to_string(notes)), std::string::npos) << verified[0];
    EXPECT_EQ(systemFocusAfter, kept) << "the system's fallback was " << other;
    EXPECT_EQ(after.focusedWindowNumber, kept);
    EXPECT_EQ(after.selectedWorkAreaID, 1);
    EXPECT_EQ(after.firstWorkAreaNumbers, std::vector<std::int64_t>{kept}) << "the closed window left its stack";
    EXPECT_TRUE(app.traces("workspace.window-closure.failed").empty()) << ::testing::PrintToString(app.traces("workspace.window-closure.failed"));
}

}  // namespace
}  // namespace corvane::testing
