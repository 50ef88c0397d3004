// Window retirement and placement memory in the running program: the sleep
// note puts the shown Desktop's windows into the retirement quarantine, and
// the quit saves where every window sat for the next run to read.

#include "StartupHarness.hpp"

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// One Desktop showing two windows of one application.
void stageTwoWindows(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    // Both runs of the quit test stage this same identifier, and the saved Desktop's key is
    // checked against it.
    app.world()->addSpace(display, {.uuid = "PLACEMENT-DESKTOP"});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    app.world()->openWindow({.pid = mail, .title = "Draft", .frame = Rect(700, 200, 500, 400)});
}

std::filesystem::path placementsFile(const StartupHarness& app) { return app.settingsFolder() / WindowPlacementStore::kFileName; }

TEST(PlacementMemoryStartup, SleepQuarantinesTheShownDesktopsWindows) {
    StartupHarness app;
    stageTwoWindows(app);
    // Stays empty unless the callback at 1.5 s runs, half a second after the sleep note and before
    // the quit at 2 s.
    std::optional<WindowRetirementDiagnostics> asleep;
    app.at(1, [&] { app.world()->systemWillSleep(); });
    app.at(1.5, [&] { asleep = app.session()->components().windowRetirement->diagnostics(); });
    app.quitAt(2);

    app.run();

    EXPECT_EQ(app.traces("system.sleep.retirement-quarantine-entered").size(), 1u);
    ASSERT_TRUE(asleep);
    EXPECT_EQ(asleep->quarantineState, WindowRetirementQuarantineState::sleeping);
    // Both staged windows are counted, so a change to stageTwoWindows changes this number too.
    EXPECT_EQ(asleep->unresolvedPreSleepIdentityCount, 2);
}

TEST(PlacementMemoryStartup, AQuitSavesWhereTheWindowsSatAndTheNextRunReadsIt) {
    // Lives outside the first harness's scope, so the second run gets its input from these bytes
    // and not from anything the first harness owns.
    Bytes saved;
    {
        StartupHarness app;
        stageTwoWindows(app);
        app.quitAt(2);
        app.run();
        // Stops the test here with the log when nothing was saved, before the file is read.
        ASSERT_TRUE(std::filesystem::exists(placementsFile(app))) << ::testing::PrintToString(app.allMessages());
        EXPECT_EQ(permissionsOf(app.settingsFolder()), 0700u);
        saved = bytesOf(readFile(placementsFile(app)));
    }
    const auto desktops = window_placement_file::decode(saved);
    ASSERT_TRUE(desktops);
    ASSERT_EQ(desktops->size(), 1u);
    // Compares the end of the key, so whatever stands before the Space's identifier is left open.
    EXPECT_TRUE(desktops->begin()->first.ends_with("PLACEMENT-DESKTOP")) << desktops->begin()->first;
    ASSERT_EQ(desktops->begin()->second.layers.size(), 1u);
    EXPECT_EQ(desktops->begin()->second.layers.front().windows.size(), 2u);

    StartupHarness next;
    stageTwoWindows(next);
    // The file is put in place before run(), as if the previous run had left it there.
    std::filesystem::create_directories(next.settingsFolder());
    writeFile(placementsFile(next), saved);
    std::optional<SavedDesktopPlacementMap> previous;
    // Read at 1 s, ahead of this run's own quit at 2 s, which saves placements again.
    next.at(1, [&] { previous = next.session()->components().layoutManager->placementMemory().windowPlacementStore()->previousDesktops(); });
    next.quitAt(2);
    next.run();
    // The decoded map is known to be present by now, so an empty result from the second run fails
    // here as well as a differing one.
    EXPECT_EQ(previous, desktops);
}

}  // namespace
}  // namespace corvane::testing
