// Space-transfer discovery in the running program: a window the user
// carries along to another Desktop is found there by the discovery session
// that follows the Space change, moved into that Desktop's model and
// focused there.

#include "StartupHarness.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

const std::string kTransferFirstUUID = "6F1C1A2E-0000-4000-8000-00000000F001";
const std::string kTransferSecondUUID = "6F1C1A2E-0000-4000-8000-00000000F002";

std::string transferDesktopKey(const std::string& uuid) { return "display:any|space-uuid:" + uuid; }

// Whether the Desktop's model holds a window of that number.
bool transferDesktopTracks(CorvaneAppSession& session, const std::string& uuid, WindowNumber number) {
    const auto& profiles = session.components().modelRuntime->components().profileStore->profilesBySpaceID();
    const auto found = profiles.find(transferDesktopKey(uuid));
    if (found == profiles.end() || !found->second) return false;
    const auto windows = found->second->allWindows();
    return std::ranges::any_of(windows, [&](const auto& window) {
        const auto identity = window->nativeWindowIdentity();
        return identity && identity->windowID == number;
    });
}

TEST(SpaceTransferStartup, AWindowCarriedToTheShownDesktopIsFoundEnrolledAndFocusedThere) {
    // A few interleavings of the discovery attempts with the rest of the automatic work.
    forEachSeed(3, [](std::uint64_t seed) {
        StartupHarness app({.seed = seed});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        const SpaceID first = app.world()->addSpace(display, {.uuid = kTransferFirstUUID});
        const SpaceID second = app.world()->addSpace(display, {.uuid = kTransferSecondUUID});
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        const WindowNumber carried = app.world()->openWindow({.pid = notes, .title = "Carried", .frame = Rect(100, 100, 600, 500)});
        app.world()->openWindow({.pid = notes, .title = "Stays", .frame = Rect(800, 100, 500, 500)});

        std::optional<SpaceTransferDiscoveryCoordinator::Configuration> timing;
        app.at(0.5, [&] { timing = app.session()->components().autoTile->spaceTransferDiscovery()->configuration(); });
        // Desktop 2 is visited once, so that its model exists before the window arrives.
        app.at(1, [&] { app.world()->showSpace(second); });
        app.at(2, [&] { app.world()->showSpace(first); });
        std::optional<bool> trackedOnFirstBefore;
        app.at(3.5, [&] { trackedOnFirstBefore = transferDesktopTracks(*app.session(), kTransferFirstUUID, carried); });
        // The user takes the window along to Desktop 2.
        app.at(4, [&] {
            app.world()->moveWindowToSpaces(carried, {second});
            app.world()->showSpace(second);
        });
        std::optional<bool> trackedOnSecondAfter;
        app.at(8, [&] { trackedOnSecondAfter = transferDesktopTracks(*app.session(), kTransferSecondUUID, carried); });
        app.quitAt(9);

        app.run();

        EXPECT_EQ(timing, (SpaceTransferDiscoveryCoordinator::Configuration{0.5, {0.05, 0.15, 0.3, 0.5}, 3.0}));
        EXPECT_EQ(trackedOnFirstBefore, true) << ::testing::PrintToString(app.allMessages());
        EXPECT_FALSE(app.traces("autotile.space-transfer-discovery.armed").empty());
        const auto focused = app.traces("space.transfer.focused");
        ASSERT_EQ(focused.size(), 1u) << ::testing::PrintToString(app.allMessages());
        EXPECT_NE(focused[0].find("windowID=" + std::to_string(carried)), std::string::npos) << focused[0];
        EXPECT_NE(focused[0].find(transferDesktopKey(kTransferSecondUUID)), std::string::npos) << focused[0];
        EXPECT_EQ(trackedOnSecondAfter, true);
        EXPECT_EQ(app.world()->focusedWindow(notes), carried);
    });
}

TEST(SpaceTransferStartup, AWindowSentOntoTheShownDesktopAfterTheSwitchSettledIsCarriedByItsOwnEvents) {
    // The discovery session of the switch has ended long before the window
    // arrives, so only the window's own events can carry it in time.
    forEachSeed(3, [](std::uint64_t seed) {
        StartupHarness app({.seed = seed});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = kTransferFirstUUID});
        const SpaceID second = app.world()->addSpace(display, {.uuid = kTransferSecondUUID});
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        const WindowNumber sent = app.world()->openWindow({.pid = notes, .title = "Sent", .frame = Rect(100, 100, 600, 500)});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});

        std::optional<bool> trackedOnFirstBefore;
        app.at(3, [&] { trackedOnFirstBefore = transferDesktopTracks(*app.session(), kTransferFirstUUID, sent); });
        app.at(4, [&] { app.world()->showSpace(second); });
        app.at(5, [&] { app.world()->openWindow({.pid = editor, .title = "Second", .frame = Rect(300, 200, 600, 500)}); });
        // A pager sends the window onto the Desktop being shown, long after
        // the switch was followed: it appears there and is placed anew.
        app.at(10, [&] {
            app.world()->moveWindowToSpaces(sent, {second});
            app.world()->moveWindow(sent, Rect(120, 110, 600, 500));
        });
        std::optional<bool> trackedOnSecondSoon;
        std::optional<bool> trackedOnFirstSoon;
        // Well before a full scan could have found it.
        app.at(10.9, [&] {
            trackedOnSecondSoon = transferDesktopTracks(*app.session(), kTransferSecondUUID, sent);
            trackedOnFirstSoon = transferDesktopTracks(*app.session(), kTransferFirstUUID, sent);
        });
        app.quitAt(11);

        app.run();

        EXPECT_EQ(trackedOnFirstBefore, true) << ::testing::PrintToString(app.allMessages());
        EXPECT_EQ(trackedOnSecondSoon, true) << ::testing::PrintToString(app.allMessages());
        EXPECT_EQ(trackedOnFirstSoon, false);
        // Carried by its own move, not by a later full scan.
        const auto committed = app.traces("autotile.candidate.committed");
        EXPECT_TRUE(std::ranges::any_of(committed, [&](const std::string& line) {
            return line.find("triggerKind=windowMoved") != std::string::npos && line.find("windowID=" + std::to_string(sent)) != std::string::npos;
        })) << ::testing::PrintToString(committed);
    });
}

}  // namespace
}  // namespace corvane::testing
