// One session with corvane on X11 in which the window manager and other
// programs change windows on their own, one change after another, as a
// user's day brings them: a terminal that opens in full screen and later
// leaves it, a Qt window maximised and restored by a script, a Tk program
// that quits with both its windows, another program's activation while Find
// Window is open, a desktop round trip with an empty WorkArea selected, a
// new layer made while windows are open, and a dialog over the bottom of a
// WorkArea. After each, the keyboard is where the user expects it (the
// window manager names the window active, and a marker typed there comes
// out of that terminal and no other), the WorkAreas show what they should,
// and corvane has logged no error. Once without a compositing manager and
// once with one.

#include "X11ClosureScene.hpp"
#include "X11KeyboardChecks.hpp"
#include "X11PaletteDriver.hpp"
#include "X11SettingsWindowDriver.hpp"
#include "X11TkPrograms.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::outside_changes_session {
namespace {

const Rect kScreen(0, 0, kTestScreenWidth, kTestScreenHeight);
// The screen's halves, WorkAreas 1 and 2.
const std::vector<Rect> kWorkAreas{Rect(0, 0, kTestScreenWidth / 2, kTestScreenHeight), Rect(kTestScreenWidth / 2, 0, kTestScreenWidth / 2, kTestScreenHeight)};

// A terminal of the session, painted so that the screen tells it apart,
// writing each line typed into it to a file.
struct Terminal {
    std::string title;
    std::string background;
    X11Pixel colour;
    std::filesystem::path typed;
    X11TestWindow window;
};

// Points of a WorkArea where its front shows, clear of a terminal's cursor
// at the top left and of the bars along its bottom edge.
std::vector<Point> showingPoints(const Rect& workArea) {
    return {{workArea.minX() + workArea.width() / 2, workArea.minY() + workArea.height() / 2},
            {workArea.minX() + workArea.width() * 0.8, workArea.minY() + workArea.height() * 0.3},
            {workArea.minX() + workArea.width() * 0.3, workArea.minY() + workArea.height() * 0.8}};
}

class CorvaneOutsideChangesOnX11 : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        display.showDesktop(0);
        if (GetParam()) compositor.emplace(display);
        left = openTerminal({"left", "#2e7d32", {0x2e, 0x7d, 0x32}, {}, {}}, Rect(60, 60, 360, 260));
        right = openTerminal({"right", "#1565c0", {0x15, 0x65, 0xc0}, {}, {}}, Rect(720, 80, 360, 260));
        display.activate(right->window);
        corvane.emplace(std::vector<std::string>{}, stageClosureColumns, std::vector<std::string>{"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
        ASSERT_TRUE(corvane->waitForError("Focused Desktop 1, WorkArea 2: ")) << corvane->errorText();
        ASSERT_TRUE(display.waitUntil([&] { return isTiledIn(left->window.id, 1, kTerminalCellHeight) && isTiledIn(right->window.id, 2, kTerminalCellHeight); }, 15))
            << corvane->errorText();
    }

    void TearDown() override {
        for (const pid_t program : programs) display.stopProgram(program);
        if (corvane) {
            corvane->signal(SIGTERM);
            EXPECT_EQ(corvane->finish(), 0) << corvane->errorText();
        }
        for (const auto& terminal : terminals) display.closeWindow(terminal->window);
        display.showDesktop(0);
    }

    Terminal* openTerminal(Terminal terminal, Rect frame, bool fullScreen = false) {
        terminal.typed = folder.path() / terminal.title;
        terminal.window = display.openTerminal({.title = terminal.title, .className = "CorvaneOutsideChanges", .frame = frame,
                                                .background = terminal.background, .fullScreen = fullScreen},
                                               commandWritingTypedLinesTo(terminal.typed));
        terminals.push_back(std::make_unique<Terminal>(terminal));
        return terminals.back().get();
    }

    void closeTerminal(Terminal* terminal) {
        display.closeWindow(terminal->window);
        std::erase_if(terminals, [&](const auto& open) { return open.get() == terminal; });
    }

    // Has the frame of WorkArea `workArea` (1 or 2), with its decoration.
    bool isTiledIn(xcb_window_t window, int workArea, double tolerance = 2) const {
        return isWithin(display.decoratedFrame(window), testTiledFrame(kWorkAreas[static_cast<std::size_t>(workArea - 1)]), tolerance);
    }

    // A command line tool on the display, as a user runs it from a shell.
    void run(const std::string& command) {
        EXPECT_EQ(std::system(("DISPLAY=" + display.displayName() + " " + command).c_str()), 0) << command;
    }
    static std::string hex(xcb_window_t window) {
        std::ostringstream text;
        text << "0x" << std::hex << window;
        return text.str();
    }

    std::string describeKeyboard() {
        const xcb_window_t active = display.activeWindow();
        return "active " + hex(active) + " \"" + settingsDriverWindowTitle(display.connection(), active) + "\"\n" + corvane->errorText();
    }

    // The window has the keyboard; with `terminal`, a marker typed now
    // comes out of it, else out of no terminal.
    void expectKeyboardWith(xcb_window_t window, const Terminal* terminal, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWith(display, window); }, 10))
            << "expected " << hex(window) << ", " << describeKeyboard() << freshTraceDump(*corvane);
        expectMarkerIn(terminal, step);
    }

    void expectMarkerIn(const Terminal* expected, const std::string& step) {
        SCOPED_TRACE(step);
        const std::string marker = nextMarker();
        keyboardCheckTypeLine(display, marker);
        if (expected) {
            EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(expected->typed) == marker; }, 10))
                << expected->title << " last read \"" << lastLineOf(expected->typed) << "\", " << describeKeyboard();
        }
        const auto anotherReadIt = [&] {
            return std::ranges::any_of(terminals, [&](const auto& terminal) { return terminal.get() != expected && lastLineOf(terminal->typed) == marker; });
        };
        // Where no terminal is meant to read it, a moment for it to show up where it should not.
        EXPECT_FALSE(display.waitUntil(anotherReadIt, expected ? 0 : 1)) << "another terminal read " << marker << ", " << describeKeyboard();
    }

    std::string nextMarker() {
        static const std::string letters = "aefhnrtux";
        std::string marker = "mu";
        for (int value = ++markers; value > 0; value /= static_cast<int>(letters.size())) marker += letters[static_cast<std::size_t>(value) % letters.size()];
        return marker;
    }

    // The WorkArea shows `colour` where its front is seen.
    void expectWorkAreaShows(int workArea, const X11Pixel& colour, const std::string& step) {
        const auto points = showingPoints(kWorkAreas[static_cast<std::size_t>(workArea - 1)]);
        std::optional<X11ScreenImage> screen;
        std::optional<Point> other;
        EXPECT_TRUE(display.waitUntil([&] {
            screen.emplace(readX11Screen(display.connection(), display.root()));
            other = firstPointNotShowing(*screen, points, colour);
            return !other;
        }, 5)) << step << ": WorkArea " << workArea << " shows " << describe(pixelAt(*screen, *other)) << " at " << other->x << "," << other->y
               << " instead of " << describe(colour);
    }

    // The window is the uppermost one where the WorkArea's front is seen.
    void expectWorkAreaShowsWindow(int workArea, xcb_window_t window, const std::string& step) {
        const auto points = showingPoints(kWorkAreas[static_cast<std::size_t>(workArea - 1)]);
        EXPECT_TRUE(display.waitUntil([&] { return std::ranges::all_of(points, [&](Point point) { return display.isUppermostAt(window, point); }); }, 5))
            << step << ": " << hex(window) << " is not in front in WorkArea " << workArea;
    }

    // A new layer made from the palette while the right WorkArea's windows
    // are open hides them, one step after another, and the window manager
    // may hand the keyboard to one still shown: the new layer's selected
    // empty WorkArea's panel has it all the same. Back on the first layer,
    // the right WorkArea's front has it again.
    void makeANewLayerAndGoBack(xcb_window_t front) {
        pressFocusKeyFor(kVirtualKeyL);
        expectKeyboardWith(front, nullptr, "the front before the new layer");
        ASSERT_TRUE(paletteDriverCreateLayer(display, *corvane)) << corvane->errorText();
        const auto rightWindowsHidden = [&] {
            return std::ranges::none_of(terminals, [&](const auto& terminal) { return display.isViewable(terminal->window.id); }) &&
                   !display.isViewable(front);
        };
        EXPECT_TRUE(display.waitUntil([&] {
            return rightWindowsHidden() && keyboardIsWithTheEmptyPanel(display, *corvane) && settingsDriverWindowTitled(display, corvane->pid(), "New Layer") == 0;
        }, 15)) << describeKeyboard() << freshTraceDump(*corvane);
        expectMarkerIn(nullptr, "a new layer");
        EXPECT_TRUE(keyboardIsWithTheEmptyPanel(display, *corvane)) << describeKeyboard();
        endStep("4b-new-layer");

        ASSERT_TRUE(paletteDriverRunRow(display, *corvane, "previous layer")) << corvane->errorText();
        EXPECT_TRUE(display.waitUntil([&] { return display.isViewable(front); }, 15)) << corvane->errorText();
        expectKeyboardWith(front, nullptr, "back on the first layer");
        expectWorkAreaShowsWindow(2, front, "back on the first layer");
        endStep("4c-back-on-the-first-layer");
    }

    // The screen after a step, and each error corvane logged since the step before.
    void endStep(const std::string& name) {
        writeX11Screenshot(display.connection(), display.root(),
                           testArtefactsFolder() / ("outside-changes-" + std::string(GetParam() ? "with-xcompmgr-" : "without-compositing-") + name + ".png"));
        const std::string log = corvane->errorText();
        EXPECT_EQ(errorLines(log.substr(std::min(errorsCheckedUpTo, log.size()))), "") << name;
        errorsCheckedUpTo = log.size();
    }

    void pressFocusKeyFor(std::uint32_t letter) { EXPECT_TRUE(pressFocusKey(display, *corvane, letter)) << corvane->errorText(); }

    // Find Window is open over the left terminal, which has the keyboard,
    // and a script activates the right terminal, as a pager or a taskbar
    // does: Find Window closes and the right terminal keeps the keyboard.
    // Then the script gives `front`, the right WorkArea's front before,
    // the keyboard back, with no window of corvane's open.
    void activateAnotherWindowWhileFindWindowIsOpen(xcb_window_t front) {
        const xcb_window_t findWindow = paletteDriverOpenFindWindow(display, *corvane);
        ASSERT_NE(findWindow, 0u) << describeKeyboard();
        run("xdotool windowactivate " + hex(right->window.id));
        EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWith(display, right->window.id); }, 10)) << describeKeyboard() << freshTraceDump(*corvane);
        EXPECT_TRUE(display.waitUntil([&] { return !display.isViewable(findWindow); }, 10)) << "Find Window stayed open";
        // The user types a second later, past the moment a window of
        // corvane's would take the keyboard back.
        EXPECT_FALSE(display.waitUntil([&] { return !keyboardIsWith(display, right->window.id); }, 1)) << describeKeyboard() << freshTraceDump(*corvane);
        expectMarkerIn(right, "activated while Find Window was open");
        EXPECT_EQ(display.activeWindow(), right->window.id) << describeKeyboard();
        expectWorkAreaShows(2, right->colour, "activated while Find Window was open");
        endStep("3b-find-window");
        run("xdotool windowactivate " + hex(front));
        EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWith(display, front); }, 10)) << describeKeyboard();
        EXPECT_FALSE(display.waitUntil([&] { return !keyboardIsWith(display, front); }, 1)) << describeKeyboard() << freshTraceDump(*corvane);
        expectWorkAreaShowsWindow(2, front, "the right WorkArea's front activated again");
        endStep("3c-front-activated-again");
    }

    X11TestDisplay& display = sharedX11TestDisplay();
    std::optional<ScopedCompositingManager> compositor;
    ScratchFolder folder;
    std::vector<std::unique_ptr<Terminal>> terminals;
    std::vector<pid_t> programs;
    Terminal* left = nullptr;
    Terminal* right = nullptr;
    std::optional<CorvaneProcess> corvane;
    int markers = 0;
    std::size_t errorsCheckedUpTo = 0;
};

TEST_P(CorvaneOutsideChangesOnX11, TheKeyboardLandsWhereTheUserExpectsAfterEachOutsideChange) {
    expectKeyboardWith(right->window.id, right, "at the start");
    endStep("0-start");

    // A terminal opens in full screen into the right WorkArea, whose
    // terminal has the keyboard: it keeps the keyboard, the focus keys
    // leave it and come back, and out of full screen it has the frame.
    Terminal* fullScreen = openTerminal({"full screen", "#ad1457", {0xad, 0x14, 0x57}, {}, {}}, Rect(700, 100, 400, 300), true);
    const xcb_window_t opened = fullScreen->window.id;
    ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(opened) == kScreen && display.activeWindow() == opened; }, 10)) << describeKeyboard();
    // The user types a moment after it shows, as the Desktop visit its full screen sets off has long been taken in.
    EXPECT_FALSE(display.waitUntil([&] { return display.activeWindow() != opened; }, 1.5)) << describeKeyboard() << freshTraceDump(*corvane);
    expectKeyboardWith(opened, fullScreen, "opened in full screen");
    expectWorkAreaShows(1, fullScreen->colour, "opened in full screen");
    expectWorkAreaShows(2, fullScreen->colour, "opened in full screen");
    pressFocusKeyFor(kVirtualKeyH);
    expectKeyboardWith(left->window.id, left, "left of the full screen");
    expectWorkAreaShows(1, left->colour, "left of the full screen");
    pressFocusKeyFor(kVirtualKeyL);
    expectKeyboardWith(opened, fullScreen, "back to the full screen");
    EXPECT_EQ(display.clientArea(opened), kScreen) << "still in full screen";
    run("wmctrl -i -r " + hex(opened) + " -b remove,fullscreen");
    EXPECT_TRUE(display.waitUntil([&] { return isTiledIn(opened, 2); }, 5)) << describeFrame(display.decoratedFrame(opened)) << "\n" << corvane->errorText();
    expectKeyboardWith(opened, fullScreen, "out of full screen");
    expectWorkAreaShows(1, left->colour, "out of full screen");
    expectWorkAreaShows(2, fullScreen->colour, "out of full screen");
    endStep("1-full-screen");

    // A Qt window opens into the right WorkArea and a script maximises it
    // for a second: restored, it has its frame back, the focus keys reach
    // it, and no empty WorkArea's panel is mapped over it.
    const pid_t qtProgram = display.startProgram({"/usr/bin/python3", (corvaneProgram().parent_path() / "pyqt_window.py").string(), "PyQt6 window"});
    programs.push_back(qtProgram);
    const auto qtWindow = firstWindowOf(display, static_cast<ProcessID>(qtProgram));
    ASSERT_TRUE(qtWindow) << corvane->errorText();
    const xcb_window_t qt = qtWindow->id;
    ASSERT_TRUE(display.waitUntil([&] { return isTiledIn(qt, 2); }, 10)) << describeFrame(display.decoratedFrame(qt)) << "\n" << corvane->errorText();
    expectKeyboardWith(qt, nullptr, "a Qt window opened");
    run("wmctrl -i -r " + hex(qt) + " -b add,maximized_vert,maximized_horz");
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenMaximised(display.clientArea(qt)); }, 10)) << describeFrame(display.clientArea(qt));
    const Rect maximised = display.clientArea(qt);
    EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(qt) != maximised; }, 1)) << describeFrame(display.clientArea(qt));
    run("wmctrl -i -r " + hex(qt) + " -b remove,maximized_vert,maximized_horz");
    EXPECT_TRUE(display.waitUntil([&] { return isTiledIn(qt, 2); }, 3)) << describeFrame(display.decoratedFrame(qt)) << "\n" << corvane->errorText();
    // Qt's own restore of the size it had before is taken back for good.
    EXPECT_FALSE(display.waitUntil([&] { return !isTiledIn(qt, 2); }, 1)) << describeFrame(display.decoratedFrame(qt));
    pressFocusKeyFor(kVirtualKeyH);
    expectKeyboardWith(left->window.id, left, "left of the restored Qt window");
    pressFocusKeyFor(kVirtualKeyL);
    expectKeyboardWith(qt, nullptr, "back to the restored Qt window");
    EXPECT_TRUE(showsNoWindowOf(display, corvane->pid())) << "a window of corvane's is mapped";
    expectWorkAreaShowsWindow(2, qt, "back to the restored Qt window");
    EXPECT_EQ(corvane->errorText().find("empty WorkArea"), std::string::npos) << corvane->errorText();
    endStep("2-qt-maximised");

    // A Tk program with two windows in the left WorkArea quits with both
    // while the window manager would fall back to the right WorkArea: the
    // left terminal, the successor in the left WorkArea, has the keyboard.
    pressFocusKeyFor(kVirtualKeyH);
    expectKeyboardWith(left->window.id, left, "left before the Tk program");
    const TwoWindowTkProgram tk = startTwoWindowTkProgram(display, folder.path());
    programs.push_back(tk.pid);
    ASSERT_NE(tk.second.id, 0u) << corvane->errorText();
    ASSERT_TRUE(display.waitUntil([&] { return isTiledIn(tk.first.id, 1) && isTiledIn(tk.second.id, 1); }, 15)) << corvane->errorText();
    bool focused = false;
    for (int attempt = 0; attempt < 3 && !focused; ++attempt) {
        const double before = closureLatestTraceUptime(*corvane);
        focused = closureActivatedInTurn(display, {*qtWindow, tk.first}) && closureFocusSettlesOn(*corvane, tk.first.pid, before) &&
                  display.activeWindow() == tk.first.id;
    }
    ASSERT_TRUE(focused) << describeKeyboard();
    display.typeKey(x11KeyCode(kVirtualKeyQ).value());
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, "tk first").empty() && settingsDriverClientsTitled(display, "tk second").empty(); }, 15));
    expectKeyboardWith(left->window.id, left, "the Tk program quit");
    expectWorkAreaShows(1, left->colour, "the Tk program quit");
    endStep("3-tk-quit");

    activateAnotherWindowWhileFindWindowIsOpen(qt);

    // The left terminal closes and leaves its WorkArea empty and selected:
    // its panel has the keyboard, through a desktop round trip and a focus
    // key that finds no WorkArea.
    pressFocusKeyFor(kVirtualKeyH);
    expectKeyboardWith(left->window.id, left, "left before it closes");
    closeTerminal(left);
    const auto expectPanelHasTheKeyboard = [&](const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, *corvane); }, 10)) << describeKeyboard() << freshTraceDump(*corvane);
        expectMarkerIn(nullptr, step);
        expectWorkAreaShowsWindow(1, display.activeWindow(), step);
    };
    expectPanelHasTheKeyboard("the left WorkArea emptied");
    run("wmctrl -s 1");
    ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    run("wmctrl -s 0");
    ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 0u && display.isViewable(right->window.id); }, 10));
    expectPanelHasTheKeyboard("back from desktop 2");
    const std::size_t before = corvane->errorText().size();
    display.typeKey(x11KeyCode(kVirtualKeyH).value(), {x11KeyCode(kVirtualKeyOption).value()});
    EXPECT_TRUE(corvane->waitForAnyErrorAfter(before, {"No visible WorkArea left of Desktop 1, WorkArea 1."})) << corvane->errorText();
    expectPanelHasTheKeyboard("a focus key toward no WorkArea");
    expectWorkAreaShowsWindow(2, qt, "a focus key toward no WorkArea");
    endStep("4-empty-work-area");

    makeANewLayerAndGoBack(qt);

    // A dialog of a Tk program, transient for its window, opens in the
    // right WorkArea, whose front (the Qt window) has the keyboard, and
    // reaches over the WorkArea's bottom edge, where the light bar and the
    // stack bar are drawn: every pixel of it shows its own colour, and its
    // program has the keyboard.
    pressFocusKeyFor(kVirtualKeyL);
    expectKeyboardWith(qt, nullptr, "the Qt window before the dialog");
    const TkDialog dialog = openTkDialog(display, folder, "300x200+760+100", "400x300+780+500");
    programs.push_back(dialog.program);
    ASSERT_NE(dialog.window, 0u) << corvane->errorText();
    const Rect client = display.clientArea(dialog.window);
    EXPECT_GT(client.maxY(), testTiledFrame(kWorkAreas[1]).maxY()) << describeFrame(client) << " does not reach over the WorkArea's bottom edge";
    const auto owners = settingsDriverClientsTitled(display, "dialog owner");
    ASSERT_EQ(owners.size(), 1u);
    ASSERT_TRUE(display.waitUntil([&] { return isTiledIn(owners.front(), 2); }, 15)) << describeFrame(display.decoratedFrame(owners.front()));
    std::string covered;
    EXPECT_TRUE(display.waitUntil([&] {
        const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
        covered.clear();
        for (double y = client.minY() + 2; y < std::min(client.maxY(), kTestScreenHeight) && covered.empty(); ++y) {
            for (double x = client.minX() + 2; x < client.maxX() - 2 && covered.empty(); ++x) {
                if (const X11Pixel pixel = pixelAt(screen, Point{x, y}); pixel != kTkDialogColour) {
                    covered = describe(pixel) + " at " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return covered.empty();
    }, 2)) << "drawn over the dialog: " << covered << "\n" << corvane->errorText();
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWith(display, dialog.window) || keyboardIsWith(display, owners.front()); }, 10)) << describeKeyboard();
    expectMarkerIn(nullptr, "a dialog over the bars");
    endStep("5-dialog-over-the-bars");
}

INSTANTIATE_TEST_SUITE_P(Compositing, CorvaneOutsideChangesOnX11, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("WithCompositor") : std::string("WithoutCompositor"); });

}  // namespace
}  // namespace corvane::testing::outside_changes_session
