// Terminals open when Corvane starts beside a window manager that is busy
// (a loaded machine) fill their WorkAreas all the same. Here the window
// manager is stopped while a pager asks it to nudge each terminal many
// times, Corvane starts, and the window manager resumes once Corvane's
// start-up pass has begun writing frames: it works through the pager's
// moves first, telling each one in a notice while Corvane's writes wait.
// A terminal keeps its size to whole character cells, so the start-up pass
// settles it on a fitted frame: one fitted from a frame on the way, before
// its size was written, would keep the terminal at its old size in the
// middle of its WorkArea for good.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

struct BusyStartTerminal {
    const char* title;
    Rect frame;
    const char* background;
    X11Pixel pixel;
};

const BusyStartTerminal kBusyStartTerminals[] = {
    {"busy start left", Rect(60, 80, 420, 300), "#2E6B3A", {46, 107, 58}},
    {"busy start right", Rect(760, 140, 420, 300), "#AD1457", {173, 20, 87}},
};

// North-west gravity, x and y given, from a pager.
constexpr std::uint32_t kPagerMoveFlags = 1 | (1 << 8) | (1 << 9) | (2 << 12);
constexpr int kPagerMovesPerTerminal = 1500;

// Whether the client area fills the column of the halves layout, short of
// the window gaps, the decoration and whole character cells.
bool fillsItsColumn(const Rect& client, int column) {
    const double width = kTestScreenWidth / 2;
    const double left = width * (column - 1);
    return client.minX() >= left && client.maxX() <= left + width && client.width() > width - 60 && client.height() > kTestScreenHeight - 80;
}

TEST(CorvaneOnX11, TerminalsOpenAtStartFillTheirWorkAreasWhileTheWindowManagerCatchesUpOnEarlierMessages) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    std::vector<X11TestWindowSpec> specs;
    for (const auto& terminal : kBusyStartTerminals) {
        specs.push_back({.title = terminal.title, .className = "CorvaneBusyStart", .frame = terminal.frame, .background = terminal.background});
    }
    const std::vector<X11TestWindow> terminals = display.openTerminals(specs);

    display.pauseWindowManager();
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        const Rect& frame = kBusyStartTerminals[index].frame;
        for (int move = 0; move < kPagerMovesPerTerminal; ++move) {
            const auto x = static_cast<std::uint32_t>(frame.minX()) + 4 * static_cast<std::uint32_t>(move % 2);
            display.sendRootMessage(terminals[index].id, "_NET_MOVERESIZE_WINDOW", {kPagerMoveFlags, x, static_cast<std::uint32_t>(frame.minY()), 0, 0});
        }
    }
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    const bool started = corvane.waitForError("Corvane started.\n");
    // The start-up pass's first write is under way by now, waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    display.resumeWindowManager();
    ASSERT_TRUE(started) << corvane.errorText();

    const auto allFilled = [&] {
        for (std::size_t index = 0; index < terminals.size(); ++index) {
            if (!fillsItsColumn(display.clientArea(terminals[index].id), static_cast<int>(index) + 1)) return false;
        }
        return true;
    };
    if (!display.waitUntil(allFilled, testDeadlineSeconds(10))) {
        std::string frames;
        for (const auto& terminal : terminals) frames += describeFrame(display.clientArea(terminal.id)) + "; ";
        ADD_FAILURE() << "not every terminal fills its column: " << frames << "\n" << corvane.errorText() << freshTraceDump(corvane);
    }

    // On the screen: each column shows its terminal from top to bottom.
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(screen, artefacts / "corvane-x11-busy-window-manager-start.png");
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        const int x = static_cast<int>(kTestScreenWidth / 4 * (2 * static_cast<double>(index) + 1));
        for (const int y : {100, 400, 700}) {
            EXPECT_EQ(screen.pixel(x, y), kBusyStartTerminals[index].pixel) << kBusyStartTerminals[index].title << " at " << x << "," << y << ": "
                                                                            << describe(screen.pixel(x, y));
        }
    }
    // The keyboard is with one of the terminals, where Corvane's focus put it.
    const xcb_window_t active = display.activeWindow();
    EXPECT_TRUE(active == terminals[0].id || active == terminals[1].id) << "active window " << active;
    EXPECT_TRUE(display.inputFocusIsIn(active));

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane::testing
