// Corvane started on a display where no window manager runs says so as a
// warning, in one sentence that names what it needs, soon after it starts;
// and once a window manager starts, it says so and the terminals that were
// there all along are tiled, as if it had been there from the start, and the
// keyboard is with the focused WorkArea's terminal, not with a panel of
// Corvane's shown while that WorkArea looked empty. No line of the whole run
// is an error: nothing went wrong.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::no_window_manager {
namespace {

constexpr const char* kNoWindowManagerLine =
    "No EWMH window manager runs on this X11 display (its root window has no _NET_SUPPORTING_WM_CHECK): Corvane needs one to list and "
    "place windows, and waits for one to start.";
constexpr double kNoWindowManagerSentenceSeconds = 2;
// From the window manager's start until both terminals fill the WorkArea:
// loose for a debug build on a busy machine.
constexpr double kWindowManagerTilingDeadlineSeconds = 15;

bool fillsTheOneWorkArea(const Rect& client) {
    return client.width() > kTestScreenWidth - 40 && client.height() > kTestScreenHeight - 80 && client.minX() >= 0 && client.minY() >= 0;
}

TEST(X11WithoutWindowManager, SaysWhatItNeedsAndTilesOnceOneStarts) {
    X11TestDisplay display({kTestScreenWidth, kTestScreenHeight}, {}, false);
    ScratchFolder folder;
    // Unmanaged: nothing lists them until a window manager does. Each
    // writes down what it reads.
    std::vector<pid_t> terminals;
    std::vector<std::filesystem::path> typed;
    for (const char* title : {"unmanaged 1", "unmanaged 2"}) {
        typed.push_back(folder.path() / title);
        terminals.push_back(display.startProgram(
            {"xterm", "-T", title, "-class", "CorvaneNoWindowManager", "-geometry", "40x10+30+30", "-e", "sh", "-c", "cat > \"$0\"", typed.back().string()}));
    }

    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(corvane.waitForError(std::string("x11 notice: ") + kNoWindowManagerLine)) << corvane.errorText();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(waited, testDeadlineSeconds(kNoWindowManagerSentenceSeconds)) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

    display.startWindowManager();
    std::vector<xcb_window_t> windows;
    ASSERT_TRUE(display.waitUntil([&] {
        windows.clear();
        for (const pid_t terminal : terminals) {
            const auto clients = display.clientsOfProcess(static_cast<ProcessID>(terminal));
            windows.insert(windows.end(), clients.begin(), clients.end());
        }
        return windows.size() == terminals.size();
    })) << "the window manager did not take in the terminals";
    const bool tiled = display.waitUntil(
        [&] {
            for (const auto window : windows) {
                if (!fillsTheOneWorkArea(display.clientArea(window))) return false;
            }
            return true;
        },
        kWindowManagerTilingDeadlineSeconds);
    EXPECT_TRUE(tiled) << corvane.errorText();
    EXPECT_TRUE(corvane.waitForError("x11 info: An EWMH window manager started on this X11 display; Corvane manages its windows."))
        << corvane.errorText();

    // One of the terminals has the keyboard, and what is typed reaches it.
    const auto terminalHasTheKeyboard = [&] {
        const xcb_window_t active = display.activeWindow();
        return std::ranges::find(windows, active) != windows.end() && display.inputFocusIsIn(active);
    };
    ASSERT_TRUE(display.waitUntil(terminalHasTheKeyboard, 10)) << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText();
    const std::size_t focused = std::ranges::find(windows, display.activeWindow()) - windows.begin();
    for (const std::uint32_t key : {kVirtualKeyT, kVirtualKeyE, kVirtualKeyA, kVirtualKeyReturn}) display.typeKey(x11KeyCode(key).value());
    const auto writer = display.clientsOfProcess(static_cast<ProcessID>(terminals[0])) == std::vector<xcb_window_t>{windows[focused]} ? 0 : 1;
    EXPECT_TRUE(display.waitUntil([&] { return readText(typed[writer]) == "tea\n"; }, 10)) << "typed: \"" << readText(typed[writer]) << "\"";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    EXPECT_EQ(corvane.errorText().find(" error: "), std::string::npos) << corvane.errorText();
    for (const pid_t terminal : terminals) display.stopProgram(terminal);
}

}  // namespace
}  // namespace corvane::testing::no_window_manager
