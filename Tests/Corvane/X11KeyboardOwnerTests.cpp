// Where the keyboard goes when the window manager would leave it with
// nobody, or in another WorkArea: a program that quits with both windows
// of the focused column leaves that column empty, and its empty-WorkArea
// panel takes the keyboard, not the window the window manager falls back
// to in the other column; a desktop with no window shown from outside, and
// a new layer, give the keyboard to the selected empty WorkArea's panel. A
// marker typed afterwards reaches no terminal.

#include "X11ClosureScene.hpp"
#include "X11PaletteDriver.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::testing::keyboard_owner {

xcb_keycode_t keyOf(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// The letters the markers are spelled with.
const std::map<char, std::uint32_t>& markerKeys() {
    static const std::map<char, std::uint32_t> keys{{'a', kVirtualKeyA}, {'e', kVirtualKeyE}, {'f', kVirtualKeyF}, {'h', kVirtualKeyH},
                                                    {'m', kVirtualKeyM}, {'n', kVirtualKeyN}, {'r', kVirtualKeyR}, {'t', kVirtualKeyT},
                                                    {'u', kVirtualKeyU}, {'x', kVirtualKeyX}};
    return keys;
}

void typeLine(X11TestDisplay& display, const std::string& text) {
    for (const char letter : text) display.typeKey(keyOf(markerKeys().at(letter)));
    display.typeKey(keyOf(kVirtualKeyReturn));
}

std::string lastLineOf(const std::filesystem::path& file) {
    std::istringstream lines(readText(file));
    std::string last;
    for (std::string line; std::getline(lines, line);) last = line;
    return last;
}

// Whether the keyboard is with one of Corvane's own windows: the window
// manager names it active and the server's input focus is in it.
bool keyboardIsWithCorvane(const X11TestDisplay& display, const CorvaneProcess& corvane) {
    const auto own = display.clientsOfProcess(corvane.pid());
    const auto active = display.activeWindow();
    return std::ranges::find(own, active) != own.end() && display.inputFocusIsIn(active);
}

// The uptime of the program's newest trace line.
double latestTraceUptime(CorvaneProcess& corvane) {
    std::istringstream lines(freshTraceDump(corvane));
    double latest = 0;
    for (std::string line; std::getline(lines, line);) latest = std::max(latest, closureLineUptime(line));
    return latest;
}

// A Tk program with two toplevels in the first column; Q quits it.
struct TwoWindowProgram {
    pid_t pid = 0;
    X11TestWindow first;
    X11TestWindow second;
};

TwoWindowProgram startTwoWindowProgram(X11TestDisplay& display, const std::filesystem::path& folder) {
    const auto script = folder / "two-windows.tcl";
    std::ofstream(script) << "wm title . {tk first}\nwm geometry . 360x260+80+60\n"
                             "toplevel .second\nwm title .second {tk second}\nwm geometry .second 360x260+120+380\n"
                             "bind all <KeyPress-q> exit\n";
    TwoWindowProgram program{.pid = display.startProgram({"wish", script.string()})};
    EXPECT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, "tk first").size() == 1 && settingsDriverClientsTitled(display, "tk second").size() == 1; }, 15));
    program.first = {settingsDriverClientsTitled(display, "tk first").at(0), program.pid};
    program.second = {settingsDriverClientsTitled(display, "tk second").at(0), program.pid};
    return program;
}

TEST(CorvaneKeyboardOwnerOnX11, AProgramQuittingWithBothWindowsOfTheFocusedColumnLeavesTheKeyboardWithThatColumnsPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typed = folder.path() / "other column";
    const X11TestWindow other = display.openTerminal({.title = "other column", .className = "CorvaneKeyboardOther", .frame = Rect(760, 120, 420, 300)},
                                                     {"sh", "-c", "cat > \"$0\"", typed.string()});
    const TwoWindowProgram program = startTwoWindowProgram(display, folder.path());
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const auto inColumn = [&](xcb_window_t window, int column) {
        const Rect client = display.clientArea(window);
        const double left = kTestScreenWidth / 2 * (column - 1);
        return client.minX() >= left && client.maxX() <= left + kTestScreenWidth / 2 && client.width() > kTestScreenWidth / 2 - 60;
    };
    ASSERT_TRUE(display.waitUntil([&] { return inColumn(program.first.id, 1) && inColumn(program.second.id, 1) && inColumn(other.id, 2); }, 30))
        << corvane.errorText();

    // The other column first, so that the window manager falls back to it.
    bool focused = false;
    for (int attempt = 0; attempt < 3 && !focused; ++attempt) {
        const double before = latestTraceUptime(corvane);
        display.activate(other);
        display.activate(program.first);
        focused = display.waitUntil([&] { return display.activeWindow() == program.first.id && display.inputFocusIsIn(program.first.id); }, 10) &&
                  closureFocusSettlesOn(corvane, program.pid, before) && display.activeWindow() == program.first.id;
    }
    ASSERT_TRUE(focused) << corvane.errorText();

    display.typeKey(keyOf(kVirtualKeyQ));
    ASSERT_TRUE(display.waitUntil([&] { return display.clientList().size() == 1 + display.clientsOfProcess(corvane.pid()).size(); }, 15));
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithCorvane(display, corvane); }, 10))
        << "active " << display.activeWindow() << ", other column " << other.id << "\n" << corvane.errorText() << freshTraceDump(corvane);
    // Held a moment later too: the window manager's fallback does not come back.
    typeLine(display, "after");
    typeLine(display, "earth");
    EXPECT_TRUE(keyboardIsWithCorvane(display, corvane)) << "active " << display.activeWindow();
    EXPECT_EQ(readText(typed), "") << "the other column's terminal read what was typed";

    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(readX11Screen(display.connection(), display.root()), artefacts / "corvane-x11-program-quit-panel.png");
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(other);
}

// The user switches to a desktop with no window on it, as `wmctrl -s 1`
// does: the window manager gives the keyboard to nobody, and the selected
// empty WorkArea's panel takes it.
TEST(CorvaneKeyboardOwnerOnX11, ShowingADesktopWithNoWindowsGivesTheKeyboardToTheSelectedEmptyWorkAreasPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typed = folder.path() / "first desktop";
    const X11TestWindow terminal = display.openTerminal({.title = "first desktop", .className = "CorvaneKeyboardFirst", .frame = Rect(80, 60, 420, 300)},
                                                        {"sh", "-c", "cat > \"$0\"", typed.string()});
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - first desktop.")) << corvane.errorText();

    display.showDesktop(1);
    ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithCorvane(display, corvane); }, 10))
        << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    typeLine(display, "after");
    EXPECT_TRUE(keyboardIsWithCorvane(display, corvane)) << "active " << display.activeWindow();

    // Back on the first desktop, the terminal has the keyboard again, and
    // nothing typed on the empty desktop reached it.
    display.showDesktop(0);
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10))
        << "active " << display.activeWindow() << "\n" << corvane.errorText();
    typeLine(display, "earth");
    EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(typed) == "earth"; }, 10)) << readText(typed);
    EXPECT_EQ(readText(typed), "earth\n");

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
    display.showDesktop(0);
}

// A new layer starts empty and its Desktop's windows are hidden: the
// selected empty WorkArea's panel takes the keyboard the window manager
// leaves with nobody.
TEST(CorvaneKeyboardOwnerOnX11, ANewLayerGivesTheKeyboardToTheSelectedEmptyWorkAreasPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typed = folder.path() / "main layer";
    const X11TestWindow terminal = display.openTerminal({.title = "main layer", .className = "CorvaneKeyboardMain", .frame = Rect(80, 60, 420, 300)},
                                                        {"sh", "-c", "cat > \"$0\"", typed.string()});
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - main layer.")) << corvane.errorText();

    ASSERT_TRUE(paletteDriverCreateLayer(display, corvane)) << corvane.errorText();
    // Until the layer has hidden the terminal, the window manager may hand
    // it the keyboard as the dialog goes.
    EXPECT_TRUE(display.waitUntil([&] {
        return !display.isViewable(terminal.id) && keyboardIsWithCorvane(display, corvane) &&
               settingsDriverWindowTitled(display, corvane.pid(), "New Layer") == 0;
    }, 15)) << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    typeLine(display, "after");
    EXPECT_TRUE(keyboardIsWithCorvane(display, corvane)) << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_EQ(readText(typed), "") << "the hidden terminal read what was typed";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
}

}  // namespace corvane::testing::keyboard_owner
