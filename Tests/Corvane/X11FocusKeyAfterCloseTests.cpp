// A focus key pressed the moment the focused window closed, on a real
// display, without and with a compositing manager: a Tk window and a
// terminal share the first column, another terminal has the second, and
// the Tk window has the keyboard. The user quits it and presses a focus key
// at once, or as soon as another window has the keyboard while the window
// manager's own pick would be the second column's terminal: the key starts
// from the first column, where the user was. Alt+L gives the second
// column's terminal the keyboard; Alt+H finds no WorkArea and leaves it
// with the successor, as without a key. A marker typed then lands in that
// terminal and nowhere else, and the screen shows both terminals with the
// bars in the column that has the keyboard.

#include "X11ClosureScene.hpp"
#include "X11SettingsWindowDriver.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::testing::focus_key_after_close {

xcb_keycode_t keyOf(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// "after", typed and ended with Return.
void typeAfter(X11TestDisplay& display) {
    for (const std::uint32_t letter : {kVirtualKeyA, kVirtualKeyF, kVirtualKeyT, kVirtualKeyE, kVirtualKeyR}) display.typeKey(keyOf(letter));
    display.typeKey(keyOf(kVirtualKeyReturn));
}

int linesOf(const std::filesystem::path& file) {
    std::istringstream lines(readText(file));
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    return count;
}

// The terminals' backgrounds, as the screen shows them.
struct TerminalColour {
    std::string background;
    X11Pixel pixel;
};
const TerminalColour kSuccessorColour{"#2E6B3A", {46, 107, 58}};
const TerminalColour kOtherColumnColour{"#AD1457", {173, 20, 87}};

// A Tk window in the first column that quits on Q.
X11TestWindow startQuittingTkWindow(X11TestDisplay& display, const std::filesystem::path& folder, const std::string& title) {
    const auto script = folder / (title + ".tcl");
    std::ofstream(script) << "wm title . {" << title << "}\nwm geometry . 360x260+80+380\nbind all <KeyPress-q> exit\n";
    const pid_t pid = display.startProgram({"wish", script.string()});
    EXPECT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, title).size() == 1; }, 15));
    const auto windows = settingsDriverClientsTitled(display, title);
    return {windows.empty() ? xcb_window_t{0} : windows.front(), pid};
}

// When the user presses Alt+L after quitting the Tk window, and which
// window the window manager would fall back to: the one focused before
// the Tk window.
struct KeyMoment {
    std::string name;
    bool onceTheKeyboardMovedWithTheOtherColumnAsFallback;
};
const std::vector<KeyMoment> kKeyMoments{{"the key at once, the window manager's pick the successor", false},
                                         {"the key once the keyboard moved, the window manager's pick the other column", true}};

// The stack bar's dark panel at the bottom centre of a column: the pixels
// darker than either terminal's background there. A bar drawn there shows
// thousands; none shows where it is not.
int darkPanelPixelsAtTheFootOf(const X11ScreenImage& screen, int column) {
    const int centre = static_cast<int>(kTestScreenWidth / 4 * (2 * column - 1));
    const int bottom = static_cast<int>(kTestScreenHeight);
    int dark = 0;
    for (int y = bottom - 90; y < bottom - 16; ++y) {
        for (int x = centre - 70; x < centre + 70; ++x) {
            const X11Pixel pixel = screen.pixel(x, y);
            if (pixel.red < 60 && pixel.green < 60 && pixel.blue < 60) ++dark;
        }
    }
    return dark;
}
constexpr int kStackBarShown = 1500;

// The focused WorkArea's light bar along the middle of a column's bottom
// edge: the accent-blue pixels there.
int lightBarPixelsAtTheFootOf(const X11ScreenImage& screen, int column) {
    const int left = static_cast<int>(kTestScreenWidth / 2 * (column - 1));
    const int bottom = static_cast<int>(kTestScreenHeight);
    int blue = 0;
    for (int y = bottom - 16; y < bottom; ++y) {
        for (int x = left; x < left + static_cast<int>(kTestScreenWidth / 2); ++x) {
            const X11Pixel pixel = screen.pixel(x, y);
            if (pixel.blue > 150 && pixel.blue > pixel.red + 60) ++blue;
        }
    }
    return blue;
}
constexpr int kLightBarShown = 300;

// The light bar at that column's foot, with the stack bar a focus key
// that moved the keyboard shows there; none of either at the other's.
bool barsShowColumn(const X11ScreenImage& screen, int column, bool withStackBar) {
    const int elsewhere = 3 - column;
    return (!withStackBar || darkPanelPixelsAtTheFootOf(screen, column) > kStackBarShown) && darkPanelPixelsAtTheFootOf(screen, elsewhere) == 0 &&
           lightBarPixelsAtTheFootOf(screen, column) > kLightBarShown && lightBarPixelsAtTheFootOf(screen, elsewhere) == 0;
}

std::string describeBars(const X11ScreenImage& screen) {
    return "stack bar pixels at the foot of the first column " + std::to_string(darkPanelPixelsAtTheFootOf(screen, 1)) + ", of the second " +
           std::to_string(darkPanelPixelsAtTheFootOf(screen, 2)) + "; light bar pixels " + std::to_string(lightBarPixelsAtTheFootOf(screen, 1)) +
           " and " + std::to_string(lightBarPixelsAtTheFootOf(screen, 2));
}

// How the closure of the window that `closedPID` owned ended: its one end
// trace (no sample's attempt), or none within the deadline.
std::optional<std::string> closureEnd(CorvaneProcess& corvane, ProcessID closedPID, double afterUptime) {
    const std::string destroyed = " destroyedPID=" + std::to_string(closedPID) + " ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(10));
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(freshTraceDump(corvane));
        for (std::string line; std::getline(lines, line);) {
            line += " ";
            if (closureLineUptime(line) <= afterUptime || line.find(destroyed) == std::string::npos || line.find(" convergenceAttempt=") != std::string::npos) {
                continue;
            }
            for (const char* end : {"focus-verified ", "expired ", "superseded ", "failed "}) {
                if (line.find(std::string("event=workspace.window-closure.") + end) != std::string::npos) return line;
            }
        }
        ::poll(nullptr, 0, 100);
    }
    return std::nullopt;
}

bool inColumn(const X11TestDisplay& display, xcb_window_t window, int column) {
    const Rect client = display.clientArea(window);
    const double left = kTestScreenWidth / 2 * (column - 1);
    return client.minX() >= left && client.maxX() <= left + kTestScreenWidth / 2 && client.width() > kTestScreenWidth / 2 - 60;
}

// The focus key pressed after the close and what it must do.
struct KeyAfterClose {
    std::uint32_t virtualKey;
    // Held with Option: the window move keys.
    bool withShift = false;
    // The second column's terminal ends with the keyboard; else the successor keeps it.
    bool takesTheKeyboardToTheOtherColumn;
    // What Corvane may answer, any one of them.
    std::vector<std::string> hotKeyLines;
    std::string screenshotName;
};

void pressAFocusKeyTheMomentTheFocusedWindowCloses(const KeyAfterClose& key) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typedInSuccessor = folder.path() / "successor";
    const auto typedInOther = folder.path() / "other column";
    const X11TestWindow successor =
        display.openTerminal({.title = "successor", .className = "CorvaneKeyAfterCloseSuccessor", .frame = Rect(60, 60, 360, 260),
                              .background = kSuccessorColour.background},
                             commandWritingTypedLinesTo(typedInSuccessor));
    const X11TestWindow other =
        display.openTerminal({.title = "other column", .className = "CorvaneKeyAfterCloseOther", .frame = Rect(760, 120, 420, 300),
                              .background = kOtherColumnColour.background},
                             commandWritingTypedLinesTo(typedInOther));
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // Its first focus, which the rounds' own activations must come after.
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea ")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return inColumn(display, successor.id, 1) && inColumn(display, other.id, 2); }, 30))
        << describeFrame(display.clientArea(successor.id)) << ", " << describeFrame(display.clientArea(other.id)) << "\n" << corvane.errorText();
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);

    constexpr int kRounds = 3;
    int typed = 0;
    int shot = 0;
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "with xcompmgr" : "without compositing");
        std::optional<ScopedCompositingManager> compositor;
        if (compositing) compositor.emplace(display);
        for (int round = 0; round < kRounds * static_cast<int>(kKeyMoments.size()); ++round) {
            const KeyMoment& moment = kKeyMoments[static_cast<std::size_t>(round) % kKeyMoments.size()];
            SCOPED_TRACE("round " + std::to_string(round + 1) + ", " + moment.name);
            const std::string title = "closing " + std::to_string(round + 1) + (compositing ? " composited" : "");
            // Opened from the first column, it is enrolled there. A round
            // that left the keyboard with the successor needs no activation.
            if (display.activeWindow() != successor.id) {
                const double activatedAfter = closureLatestTraceUptime(corvane);
                ASSERT_TRUE(closureActivatedInTurn(display, {successor}) && closureFocusSettlesOn(corvane, successor.pid, activatedAfter))
                    << corvane.errorText() << freshTraceDump(corvane);
            }
            const X11TestWindow closing = startQuittingTkWindow(display, folder.path(), title);
            ASSERT_TRUE(display.waitUntil(
                [&] { return inColumn(display, closing.id, 1) && inColumn(display, successor.id, 1) && inColumn(display, other.id, 2); }, 30))
                << describeFrame(display.clientArea(closing.id)) << ", " << describeFrame(display.clientArea(successor.id)) << ", "
                << describeFrame(display.clientArea(other.id)) << "\n" << corvane.errorText();
            // The window manager falls back to the window focused before
            // the Tk window: the successor, as the closure does, or the
            // other column's terminal.
            const std::vector<X11TestWindow> focusOrder =
                moment.onceTheKeyboardMovedWithTheOtherColumnAsFallback ? std::vector{successor, other, closing} : std::vector{other, successor, closing};
            bool focused = false;
            for (int attempt = 0; attempt < 3 && !focused; ++attempt) {
                const double before = closureLatestTraceUptime(corvane);
                focused = closureActivatedInTurn(display, focusOrder) && closureFocusSettlesOn(corvane, closing.pid, before) &&
                          display.activeWindow() == closing.id;
            }
            ASSERT_TRUE(focused) << corvane.errorText();

            const std::size_t before = corvane.readAvailableError().size();
            const double closedAfter = closureLatestTraceUptime(corvane);
            display.typeKey(keyOf(kVirtualKeyQ));
            if (moment.onceTheKeyboardMovedWithTheOtherColumnAsFallback) {
                // Pressed as soon as the window manager's pick or Corvane's
                // successor has the keyboard: the key starts from the
                // closed window's column either way.
                display.waitUntil([&] {
                    const xcb_window_t active = display.activeWindow();
                    return settingsDriverClientsTitled(display, title).empty() && (active == other.id || active == successor.id);
                }, 5);
            }
            std::vector<xcb_keycode_t> held{keyOf(kVirtualKeyOption)};
            if (key.withShift) held.push_back(keyOf(kVirtualKeyShift));
            display.typeKey(keyOf(key.virtualKey), held);
            ASSERT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, title).empty(); }, 15));
            const X11TestWindow& keeping = key.takesTheKeyboardToTheOtherColumn ? other : successor;
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == keeping.id && display.inputFocusIsIn(keeping.id); }, 10))
                << "active 0x" << std::hex << display.activeWindow() << ", other column 0x" << other.id << ", successor 0x" << successor.id << std::dec
                << "\n" << corvane.errorText() << freshTraceDump(corvane);
            EXPECT_TRUE(corvane.waitForAnyErrorAfter(before, key.hotKeyLines)) << corvane.errorText();
            if (!key.takesTheKeyboardToTheOtherColumn && corvane.errorText().find("[hotkey] Focused Desktop 1, WorkArea 1: ", before) == std::string::npos) {
                // Nothing superseded the closure: it ended with the
                // successor's focus verified, the model's focused window.
                const auto end = closureEnd(corvane, closing.pid, closedAfter);
                EXPECT_TRUE(end && end->find("event=workspace.window-closure.focus-verified ") != std::string::npos)
                    << end.value_or("no end of the closure") << "\n" << freshTraceDump(corvane);
            }
            // The key is not superseded; the window manager's own activation it outran may be.
            EXPECT_EQ(corvane.errorText().find("[hotkey] A newer focus transition superseded", before), std::string::npos) << corvane.errorText();

            typeAfter(display);
            ++typed;
            const auto& typedInKeeping = key.takesTheKeyboardToTheOtherColumn ? typedInOther : typedInSuccessor;
            const auto& typedInNeither = key.takesTheKeyboardToTheOtherColumn ? typedInSuccessor : typedInOther;
            EXPECT_TRUE(display.waitUntil([&] { return linesOf(typedInKeeping) == typed; }, 10)) << readText(typedInKeeping);
            EXPECT_EQ(readText(typedInNeither), "") << "the terminal without the keyboard read what was typed";

            // Where the user looks: the successor in front in the first
            // column, the other terminal in the second, and the bars with
            // the keyboard's column, the model's focused one (they may
            // still be moving or fading in there).
            const int keyboardColumn = key.takesTheKeyboardToTheOtherColumn ? 2 : 1;
            X11ScreenImage screen = readX11Screen(display.connection(), display.root());
            EXPECT_TRUE(display.waitUntil([&] {
                screen = readX11Screen(display.connection(), display.root());
                return barsShowColumn(screen, keyboardColumn, key.takesTheKeyboardToTheOtherColumn);
            }, testDeadlineSeconds(3))) << describeBars(screen) << "\n" << freshTraceDump(corvane);
            writeX11Screenshot(screen, artefacts / (key.screenshotName + "-" + std::string(compositing ? "composited-" : "") +
                                                    (moment.onceTheKeyboardMovedWithTheOtherColumnAsFallback ? "keyboard-moved-" : "") + std::to_string(++shot) + ".png"));
            const int middle = static_cast<int>(kTestScreenHeight / 2);
            EXPECT_EQ(screen.pixel(static_cast<int>(kTestScreenWidth / 4), middle), kSuccessorColour.pixel)
                << describe(screen.pixel(static_cast<int>(kTestScreenWidth / 4), middle));
            EXPECT_EQ(screen.pixel(static_cast<int>(kTestScreenWidth * 3 / 4), middle), kOtherColumnColour.pixel)
                << describe(screen.pixel(static_cast<int>(kTestScreenWidth * 3 / 4), middle));
        }
    }

    EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({successor, other});
}

TEST(CorvaneOnX11, AFocusKeyPressedTheMomentTheFocusedWindowClosesTakesTheKeyboardToTheNextColumn) {
    pressAFocusKeyTheMomentTheFocusedWindowCloses({.virtualKey = kVirtualKeyL,
                                                   .takesTheKeyboardToTheOtherColumn = true,
                                                   .hotKeyLines = {"[hotkey] Focused Desktop 1, WorkArea 2: XTerm - other column."},
                                                   .screenshotName = "corvane-x11-focus-key-after-close"});
}

// Alt+H from the first column finds no WorkArea: it changes nothing, so the
// closure's successor takes the keyboard and the model's focus, as without
// a key, and the window manager's pick of the other column is taken back.
TEST(CorvaneOnX11, AFocusKeyTowardNoWorkAreaTheMomentTheFocusedWindowClosesLeavesTheKeyboardWithTheSuccessor) {
    pressAFocusKeyTheMomentTheFocusedWindowCloses({.virtualKey = kVirtualKeyH,
                                                   .takesTheKeyboardToTheOtherColumn = false,
                                                   // A key that outran the close, with the window
                                                   // manager's pick heard first, steps from the
                                                   // second column to the successor's.
                                                   .hotKeyLines = {"[hotkey] No visible WorkArea left of Desktop 1, WorkArea 1.",
                                                                   "[hotkey] Focused Desktop 1, WorkArea 1: XTerm - successor."},
                                                   .screenshotName = "corvane-x11-focus-key-toward-no-work-area-after-close"});
}

// Alt+Shift+H from the first column has nothing to move there, or no window
// to move while the keyboard is with nobody: the successor takes the
// keyboard, and the window manager's pick is not moved.
TEST(CorvaneOnX11, AMoveKeyTowardNoWorkAreaTheMomentTheFocusedWindowClosesLeavesTheKeyboardWithTheSuccessor) {
    pressAFocusKeyTheMomentTheFocusedWindowCloses({.virtualKey = kVirtualKeyH,
                                                   .withShift = true,
                                                   .takesTheKeyboardToTheOtherColumn = false,
                                                   .hotKeyLines = {"[hotkey] No visible WorkArea left of Desktop 1, WorkArea 1.",
                                                                   "[hotkey] No focused window was found.",
                                                                   "[hotkey] No focused application was found."},
                                                   .screenshotName = "corvane-x11-move-key-toward-no-work-area-after-close"});
}

}  // namespace corvane::testing::focus_key_after_close
