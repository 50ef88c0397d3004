// A program started from a terminal on the live X11 backend: it is another
// process than the terminal, so it is no launch of the terminal's own; it
// lands in the WorkArea the user typed in by that WorkArea's enrollment
// intent, and its activation is routed as one on the visible Desktop.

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

namespace corvane::testing {
namespace {

// Two halves, and trace dumps on.
void stageLaunchFromTerminalHalves(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves",)"
           R"( "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
}

TEST(CorvaneOnX11, AProgramStartedFromATerminalOpensInThatTerminalsWorkArea) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const X11TestWindow left = display.openTerminal({.title = "left", .className = "CorvaneLaunchLeft", .frame = Rect(80, 50, 360, 260)});
    CorvaneProcess corvane({}, stageLaunchFromTerminalHalves, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - left.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(left.id), 1); }, 10)) << corvane.errorText();

    // The second WorkArea is selected and a terminal opens in it, waiting for a line.
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { const auto active = display.activeWindow(); return active != 0 && active != left.id; }, 10));
    display.clearFocus();
    const X11TestWindow runner = display.openTerminal({.title = "runner", .className = "CorvaneLaunchRunner", .frame = Rect(700, 60, 360, 260)},
                                                      {"sh", "-c", "read line; exec xterm -title launched -bg '#C03060'"});
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(runner.id), 2); }, 10)) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == runner.id && display.inputFocusIsIn(runner.id); }, 10)) << corvane.errorText();
    const Rect leftFrame = display.clientArea(left.id);
    const std::vector<xcb_window_t> before = display.clientList();

    // Return, typed as the user types it, starts the program.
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
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == launched; }, 10)) << "active " << display.activeWindow() << "\n"
                                                                                           << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(launched), 2); }, 10)) << corvane.errorText();
    EXPECT_EQ(display.clientArea(left.id), leftFrame) << "the other WorkArea's terminal stays where it was";

    // Where the user looks: the new program's colour fills the second WorkArea,
    // down to its bottom edge, once it has drawn itself at its new size. The
    // stack's HUD sits at the middle of that edge while the stack has just
    // changed, so the bottom is looked at beside it.
    const Rect area = display.clientArea(launched);
    X11ScreenImage image = readX11Screen(display.connection(), display.root());
    X11Pixel seen{};
    const bool shown = display.waitUntil(
        [&] {
            image = readX11Screen(display.connection(), display.root());
            seen = image.pixel(static_cast<int>(area.minX() + 20), static_cast<int>(area.maxY() - 6));
            return seen == X11Pixel{0xC0, 0x30, 0x60} &&
                   image.pixel(static_cast<int>(area.minX() + area.width() / 2), static_cast<int>(area.minY() + area.height() / 2)) == seen;
        },
        5);
    const std::filesystem::path artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(image, artefacts / "corvane-launch-from-terminal.png");
    EXPECT_TRUE(shown) << describe(seen);

    const std::string traces = freshTraceDump(corvane);
    EXPECT_EQ(traces.find("interaction-reserved"), std::string::npos) << "a Return in a terminal is no launcher interaction";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    // Closing the program ends the runner's shell it replaced, and with it the runner.
    display.closeWindows({left, X11TestWindow{launched, runner.pid}});
}

}  // namespace
}  // namespace corvane::testing
