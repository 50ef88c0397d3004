// Corvane's own windows (its overlays, panels and the like) are never
// managed: neither those open when it starts nor those it opens while it
// runs are enrolled, tiled or moved, while another application's windows
// beside them are.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>

namespace corvane::testing {
namespace {

// The titles of every window in a WorkArea or unassigned, on any Desktop,
// read on the model queue.
std::set<std::string> modelWindowTitles(const CorvaneAppSession::Components& components) {
    return components.modelRuntime->queue()->syncResult([&] {
        std::set<std::string> titles;
        for (const auto& [key, profile] : components.profileStore->profilesBySpaceID()) {
            for (const auto& window : profile->allWindows()) titles.insert(window->title());
        }
        return titles;
    });
}

TEST(OwnWindowsStartup, CorvanesOwnWindowsAreNeverEnrolledNorMovedWhileAnotherAppsAre) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "OWN-WINDOWS-DESKTOP"});
    const auto own = static_cast<ProcessID>(::getpid());
    app.world()->launchApplication({.pid = own, .bundleIdentifier = "com.halvorne.corvane", .name = "Corvane"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    const Rect ownFrame(200, 150, 500, 400);
    const WindowNumber before = app.world()->openWindow({.pid = own, .title = "Own before start", .frame = ownFrame});
    app.world()->openWindow({.pid = notes, .title = "Notes before start", .frame = Rect(100, 100, 600, 500)});
    WindowNumber during = 0;
    std::set<std::string> titles;
    app.at(2, [&] { during = app.world()->openWindow({.pid = own, .title = "Own while running", .frame = ownFrame}); });
    app.at(2.5, [&] { app.world()->openWindow({.pid = notes, .title = "Notes while running", .frame = Rect(300, 150, 600, 500)}); });
    app.at(5, [&] { titles = modelWindowTitles(app.session()->components()); });
    app.quitAt(6);

    app.run();

    EXPECT_EQ(titles, (std::set<std::string>{"Notes before start", "Notes while running"})) << ::testing::PrintToString(app.allMessages());
    for (const WindowNumber window : {before, during}) {
        EXPECT_EQ(app.world()->accessibilityFrame(window), ownFrame) << window;
        for (const auto& line : app.allMessages()) EXPECT_EQ(line.find("enrollment for window " + std::to_string(window) + " "), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace corvane::testing
