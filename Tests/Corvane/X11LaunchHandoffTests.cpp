// A launch from a launcher on the live X11 backend: Return typed into a
// terminal whose class the user listed as a launcher starts a program, and
// the launch handoff carries its window into the WorkArea the launcher was
// in, where it becomes the active window.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

constexpr const char* kHandoffLauncherClass = "CorvaneHandoffLauncher";

// Two halves, trace dumps on, and the launcher terminal's class listed as a launcher.
void stageLaunchHandoffHalves(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves",)"
           R"( "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    std::ofstream(home / "data" / "Corvane" / "launchers.json")
        << R"({"schemaVersion": 1, "launchers": [{"bundleIdentifier": ")" << kHandoffLauncherClass << R"(", "displayName": "Launcher"}]})";
}

bool fillsHandoffHalf(const Rect& frame, int half) {
    constexpr double kWindowGap = 8;
    const double halfWidth = kTestScreenWidth / 2;
    const Rect region(halfWidth * (half - 1), 0, halfWidth, kTestScreenHeight);
    const bool inside = frame.minX() >= region.minX() && frame.maxX() <= region.maxX() && frame.minY() >= region.minY() && frame.maxY() <= region.maxY();
    return inside && frame.width() > halfWidth - 2 * kWindowGap - kTerminalCellWidth;
}

std::string launchHandoffTraceDump(CorvaneProcess& corvane) {
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    corvane.signal(SIGUSR1);
    const auto written = waitForFileMovedIn(watch);
    close(watch);
    return written ? readText(corvane.settingsFolder() / "trace-dumps" / *written) : std::string();
}

// Disabled until the X11 backend tells a launcher's panel apart (its window
// list reports no override-redirect or keep-above state yet): without that
// proof a Return in the launcher reserves no launch, and the program lands
// in WorkArea 2 by its enrollment intent instead of by a handoff.
TEST(CorvaneOnX11, DISABLED_AProgramStartedFromALauncherIsHandedOffIntoTheLaunchersWorkArea) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const X11TestWindow left = display.openTerminal({.title = "left", .className = "CorvaneHandoffLeft", .frame = Rect(80, 50, 360, 260)});
    CorvaneProcess corvane({}, stageLaunchHandoffHalves, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsHandoffHalf(display.clientArea(left.id), 1); }, 10)) << corvane.errorText();

    // WorkArea 2 is selected, and the launcher opens over it waiting for a line.
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << corvane.errorText();
    display.clearFocus();
    const X11TestWindow launcher = display.openTerminal({.title = "launcher", .className = kHandoffLauncherClass, .frame = Rect(700, 60, 360, 260)},
                                                        {"sh", "-c", "read line; exec xterm -title handed-off -bg '#2080C0'"});
    // A launcher is no window to tile: it stays where it opened, in front.
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == launcher.id && display.inputFocusIsIn(launcher.id); }, 10))
        << corvane.errorText();
    const std::vector<xcb_window_t> before = display.clientList();

    display.typeKey(key(kVirtualKeyReturn));
    xcb_window_t launched = 0;
    ASSERT_TRUE(display.waitUntil(
        [&] {
            for (const xcb_window_t window : display.clientList()) {
                if (std::ranges::find(before, window) == before.end()) launched = window;
            }
            return launched != 0;
        },
        15))
        << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == launched; }, 10)) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return fillsHandoffHalf(display.clientArea(launched), 2); }, 10)) << corvane.errorText();

    // Where the user looks: the launched program's colour in WorkArea 2.
    const Rect area = display.clientArea(launched);
    const X11ScreenImage image = readX11Screen(display.connection(), display.root());
    const std::filesystem::path artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(image, artefacts / "corvane-launch-handoff.png");
    const X11Pixel seen = image.pixel(static_cast<int>(area.minX() + area.width() / 2), static_cast<int>(area.maxY() - 6));
    EXPECT_EQ(seen, (X11Pixel{0x20, 0x80, 0xC0})) << describe(seen);

    const std::string traces = launchHandoffTraceDump(corvane);
    EXPECT_NE(traces.find("workspace.logical-launch-handoff.committed"), std::string::npos) << traces.substr(0, 4000);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({left, X11TestWindow{launched, launcher.pid}});
}

}  // namespace
}  // namespace corvane::testing
