// A launch's new window that closes again before the model took it in, in
// the running program: focus goes back to the window the launch started
// from, in the WorkArea the user launched into.

#include "StartupHarness.hpp"

#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Option+L, the default "Focus WorkArea right".
constexpr std::uint32_t kLaunchClosureFocusRightKey = 37;
constexpr std::uint32_t kLaunchClosureFocusModifier = 0x800;

TEST(ProvisionalLaunchClosureStartup, aLaunchedWindowThatClosesAtOnceHandsFocusBackToTheWindowTheLaunchStartedFrom) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "LAUNCH-CLOSURE-DESKTOP"});
    std::filesystem::create_directories(app.settingsFolder());
    // Written before run(). The ratios split the 1440-wide display at x = 720: Inbox, from 800 to
    // 1300, lies in WorkArea 2, and Notes, from 60 to 560, in WorkArea 1.
    writeFile(app.settingsFolder() / "layouts.json",
              std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                          R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
    const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(800, 100, 500, 500)});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    // Notes starts with the focus, so WorkArea 2 becomes the launch's starting point only through
    // the key press at 1.
    app.world()->openWindow({.pid = notes, .title = "Notes", .frame = Rect(60, 100, 500, 500), .focused = true});
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    // Into WorkArea 2, where Inbox is: the launch starts from there.
    app.at(1, [&] { EXPECT_TRUE(hotKeys->press(kLaunchClosureFocusRightKey, kLaunchClosureFocusModifier)); });
    WindowNumber draft = 0;
    // Draft belongs to the same process as Inbox, but its frame begins at x = 100, in the left
    // half. The workAreaID=2 expected below therefore cannot come from where the window opened.
    app.at(2, [&] { draft = app.world()->openWindow({.pid = mail, .title = "Draft", .frame = Rect(100, 150, 600, 500), .focused = true}); });
    // Reads draft when it runs, not when it is registered, so it depends on the callback at 2
    // having stored the number first.
    app.at(2.01, [&] { app.world()->closeWindow(draft); });
    std::optional<WindowNumber> focusedAfter;
    // Read while the session is still running; the optional stays empty if this never happens, and
    // an empty optional does not equal inbox.
    app.at(4, [&] { focusedAfter = app.world()->focusedWindow(mail); });
    app.quitAt(5);

    app.run();

    const auto verified = app.traces("workspace.window-closure.provisional-launch-focus-verified");
    // Gathered only as failure output, to show the closure and launch messages when the trace
    // count is wrong.
    std::string closureMessages;
    for (const auto& message : app.allMessages()) {
        if (message.find("closure") != std::string::npos || message.find("launch") != std::string::npos) closureMessages += message + "\n";
    }
    // Must stop the test on failure, because the lines below index the first entry.
    ASSERT_EQ(verified.size(), 1U) << closureMessages;
    EXPECT_NE(verified[0].find("workAreaID=2"), std::string::npos) << verified[0];
    EXPECT_NE(verified[0].find("failureCode=none"), std::string::npos) << verified[0];
    EXPECT_EQ(focusedAfter, inbox);
}

}  // namespace
}  // namespace corvane::testing
