// Windows open when Corvane starts beside a window manager that is busy (a
// loaded machine) fill their WorkAreas all the same. Here the window
// manager is stopped while a pager asks it to nudge each window many times,
// Corvane starts, and the window manager resumes once Corvane's start-up
// pass has begun writing frames: it works through the pager's moves first,
// telling each one in a notice while Corvane's writes wait. A window that
// has not taken its size yet when a write reads it back would be fitted at
// its old size in the middle of its WorkArea, and kept there for good. A
// terminal on the left (whole character cells, so it always ends on a
// fitted frame) and a Tk window on the right, with and without a
// compositing manager.

#include "X11SettingsWindowDriver.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::testing {
namespace {

struct BusyStartCase {
    const char* name;
    bool compositing;
};

constexpr X11Pixel kBusyStartTerminalPixel{46, 107, 58};
constexpr X11Pixel kBusyStartTkPixel{173, 20, 87};
const Rect kBusyStartTerminalFrame(60, 80, 420, 300);
const Rect kBusyStartTkFrame(760, 140, 420, 300);

// North-west gravity, x and y given, from a pager.
constexpr std::uint32_t kPagerMoveFlags = 1 | (1 << 8) | (1 << 9) | (2 << 12);
constexpr int kPagerMovesPerWindow = 6000;

// Whether the client area fills the column of the halves layout, short of
// the window gaps, the decoration and whole character cells.
bool fillsItsColumn(const Rect& client, int column) {
    const double width = kTestScreenWidth / 2;
    const double left = width * (column - 1);
    return client.minX() >= left && client.maxX() <= left + width && client.width() > width - 60 && client.height() > kTestScreenHeight - 80;
}

// Moves of a few pixels back and forth around where the window stands.
void sendPagerMoves(X11TestDisplay& display, xcb_window_t window, const Rect& frame) {
    for (int move = 0; move < kPagerMovesPerWindow; ++move) {
        const auto x = static_cast<std::uint32_t>(frame.minX()) + 4 * static_cast<std::uint32_t>(move % 2);
        display.sendRootMessage(window, "_NET_MOVERESIZE_WINDOW", {kPagerMoveFlags, x, static_cast<std::uint32_t>(frame.minY()), 0, 0});
    }
}

class BusyWindowManagerStart : public ::testing::TestWithParam<BusyStartCase> {};

TEST_P(BusyWindowManagerStart, WindowsOpenAtStartFillTheirWorkAreasWhileTheWindowManagerCatchesUpOnEarlierMessages) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    std::optional<ScopedCompositingManager> compositing;
    if (GetParam().compositing) compositing.emplace(display);
    const X11TestWindow terminal =
        display.openTerminal({.title = "busy start", .className = "CorvaneBusyStart", .frame = kBusyStartTerminalFrame, .background = "#2E6B3A"});
    ScratchFolder scratch;
    const auto script = scratch / "busy-start.tcl";
    std::ofstream(script) << "wm title . {busy start tk}\nwm geometry . 420x300+760+140\n. configure -background #AD1457\n";
    const auto tkProcess = static_cast<ProcessID>(display.startProgram({"wish", script.string()}));
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, "busy start tk").size() == 1; }, 15));
    const X11TestWindow tk{settingsDriverClientsTitled(display, "busy start tk").front(), tkProcess};
    const std::vector<X11TestWindow> windows{terminal, tk};

    display.pauseWindowManager();
    sendPagerMoves(display, terminal.id, kBusyStartTerminalFrame);
    sendPagerMoves(display, tk.id, kBusyStartTkFrame);
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    const bool started = corvane.waitForError("Corvane started.\n");
    // Busy a little longer, while the start-up pass's first write waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    display.resumeWindowManager();
    ASSERT_TRUE(started) << corvane.errorText();

    const auto allFilled = [&] { return fillsItsColumn(display.clientArea(terminal.id), 1) && fillsItsColumn(display.clientArea(tk.id), 2); };
    if (!display.waitUntil(allFilled, testDeadlineSeconds(10))) {
        ADD_FAILURE() << "not every window fills its column: terminal " << describeFrame(display.clientArea(terminal.id)) << ", Tk "
                      << describeFrame(display.clientArea(tk.id)) << "\n"
                      << corvane.errorText() << freshTraceDump(corvane);
    }

    // On the screen: each column shows its window from top to bottom (above
    // the stack bar), once the windows have drawn their new size.
    const std::vector<std::pair<int, X11Pixel>> columns{{1, kBusyStartTerminalPixel}, {2, kBusyStartTkPixel}};
    const auto samplePoint = [](int column, int y) { return std::pair{static_cast<int>(kTestScreenWidth / 4 * (2 * column - 1)), y}; };
    const auto showsEachColumn = [&](const X11ScreenImage& screen) {
        return std::ranges::all_of(columns, [&](const auto& column) {
            return std::ranges::all_of(std::vector{100, 400, 650}, [&](int y) {
                const auto [x, sampleY] = samplePoint(column.first, y);
                return screen.pixel(x, sampleY) == column.second;
            });
        });
    };
    display.waitUntil([&] { return showsEachColumn(readX11Screen(display.connection(), display.root())); }, testDeadlineSeconds(5));
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(screen, artefacts / ("corvane-x11-busy-window-manager-start-" + std::string(GetParam().name) + ".png"));
    for (const auto& [column, pixel] : columns) {
        for (const int y : {100, 400, 650}) {
            const auto [x, sampleY] = samplePoint(column, y);
            EXPECT_EQ(screen.pixel(x, sampleY), pixel) << "column " << column << " at " << x << "," << sampleY << ": " << describe(screen.pixel(x, sampleY));
        }
    }
    // The keyboard is with one of the two, where Corvane's focus put it.
    const xcb_window_t active = display.activeWindow();
    EXPECT_TRUE(active == terminal.id || active == tk.id) << "active window " << active;
    EXPECT_TRUE(display.inputFocusIsIn(active));

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(windows);
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, BusyWindowManagerStart,
                         ::testing::Values(BusyStartCase{"without_compositing", false}, BusyStartCase{"with_xcompmgr", true}),
                         [](const ::testing::TestParamInfo<BusyStartCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
