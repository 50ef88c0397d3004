// Window closure in the running program on a real display: of two columns,
// a terminal in the first has focus, and the test's own window in the
// second closes. The program retires that window from its Desktop in the
// background, and the focus stays with the terminal.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Two columns, and trace dumps on.
void stageClosureColumns(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves",)"
           R"( "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
}

bool closureLineHasAll(const std::string& line, const std::vector<std::string>& parts) {
    return std::ranges::all_of(parts, [&](const std::string& part) { return line.find(part) != std::string::npos; });
}

// The uptime a dumped trace line begins with.
double closureLineUptime(const std::string& line) { return line.starts_with("uptime=") ? std::stod(line.substr(7)) : 0; }

// Asks for trace dumps until a line written after `afterUptime` holds every
// one of `parts`; that line, or none within `seconds`.
std::optional<std::string> closureTraceLine(CorvaneProcess& corvane, const std::vector<std::string>& parts, double seconds, double afterUptime = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    std::optional<std::string> found;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        corvane.signal(SIGUSR1);
        const auto written = waitForFileMovedIn(watch);
        if (!written) break;
        std::istringstream lines(readText(corvane.settingsFolder() / "trace-dumps" / *written));
        for (std::string line; !found && std::getline(lines, line);) {
            if (closureLineUptime(line) > afterUptime && closureLineHasAll(line, parts)) found = line;
        }
        // The program's decisions send the test no event: ask again shortly.
        if (!found) ::poll(nullptr, 0, 100);
    }
    close(watch);
    return found;
}

// The uptime of the newest line of a fresh dump.
double closureLatestUptime(CorvaneProcess& corvane) {
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    corvane.signal(SIGUSR1);
    const auto written = waitForFileMovedIn(watch);
    close(watch);
    double latest = 0;
    if (!written) return latest;
    std::istringstream lines(readText(corvane.settingsFolder() / "trace-dumps" / *written));
    for (std::string line; std::getline(lines, line);) latest = std::max(latest, closureLineUptime(line));
    return latest;
}

TEST(CorvaneOnX11, AnUnfocusedWindowOfTheSecondColumnClosesInTheBackgroundAndTheTerminalKeepsFocus) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const X11TestWindow terminal =
        display.openTerminal({.title = "kept focus", .className = "CorvaneClosureKept", .frame = Rect(80, 60, 360, 260)});
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: xterm - kept focus.")) << corvane.errorText();

    // Option+L selects the empty second column, where the test's window opens.
    display.typeKey(x11KeyCode(kVirtualKeyL).value(), {x11KeyCode(kVirtualKeyOption).value()});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() != 0 && display.activeWindow() != terminal.id; }, 10)) << corvane.errorText();
    display.clearFocus();
    const X11TestWindow own = display.openWindow({.title = "closing in the background", .className = "CorvaneClosureOwn", .frame = Rect(700, 80, 360, 260)});
    const std::vector<std::string> enrolled{"[autotile] Committed event-driven enrollment for window " + std::to_string(own.id) + " on Desktop 1."};
    ASSERT_TRUE(corvane.waitForError(enrolled.front())) << corvane.errorText();

    // The user goes back to the terminal; the model follows, after the
    // window's enrollment had given it focus.
    const double enrolledBy = closureLatestUptime(corvane);
    display.activate(terminal);
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10));
    ASSERT_TRUE(closureTraceLine(corvane, {"event=workspace.focused-window-change.reconciled", "targetPID=" + std::to_string(terminal.pid) + " "}, 15,
                                 enrolledBy))
        << corvane.errorText();

    display.closeWindow(own);
    const auto committed =
        closureTraceLine(corvane, {"event=workspace.window-retirement.visible-profile-committed", " windowID=" + std::to_string(own.id) + " "}, 15);
    ASSERT_TRUE(committed) << corvane.errorText();
    EXPECT_NE(committed->find(" pid=" + std::to_string(own.pid) + " "), std::string::npos) << *committed;
    EXPECT_EQ(display.activeWindow(), terminal.id) << "_NET_ACTIVE_WINDOW still names the terminal";
    EXPECT_TRUE(display.inputFocusIsIn(terminal.id));
    EXPECT_FALSE(closureTraceLine(corvane, {"event=workspace.window-closure.claimed"}, 0.5)) << "nobody steered focus";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
}

}  // namespace
}  // namespace corvane::testing
