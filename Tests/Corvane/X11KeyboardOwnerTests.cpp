// Where the keyboard goes when the window manager would leave it with
// nobody, or in another WorkArea: a program that quits with both windows
// of the focused column leaves that column empty, and its empty-WorkArea
// panel takes the keyboard, not the window the window manager falls back
// to in the other column; a program that quits with all its windows while
// its column holds another window leaves the keyboard with that window; a
// desktop with no window shown from outside, a new layer, a start with no
// window and a desktop visit back to a selected empty WorkArea give the
// keyboard to the selected empty WorkArea's panel, which keeps it through
// a focus key that finds no WorkArea; a terminal that maps right after such
// a start, or right after a new layer, has the keyboard, never nobody, and
// keeps it from the panel that was on its way: a marker typed the moment
// it has the keyboard lands in it whole. A marker typed afterwards reaches
// no terminal it was not meant for.

#include "X11ClosureScene.hpp"
#include "X11KeyboardChecks.hpp"
#include "X11PaletteDriver.hpp"
#include "X11SettingsWindowDriver.hpp"
#include "X11TkPrograms.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing::keyboard_owner {

xcb_keycode_t keyOf(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

TEST(CorvaneKeyboardOwnerOnX11, AProgramQuittingWithBothWindowsOfTheFocusedColumnLeavesTheKeyboardWithThatColumnsPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typed = folder.path() / "other column";
    const X11TestWindow other = display.openTerminal({.title = "other column", .className = "CorvaneKeyboardOther", .frame = Rect(760, 120, 420, 300)},
                                                     commandWritingTypedLinesTo(typed));
    const TwoWindowTkProgram program = startTwoWindowTkProgram(display, folder.path());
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
        const double before = closureLatestTraceUptime(corvane);
        display.activate(other);
        display.activate(program.first);
        focused = display.waitUntil([&] { return display.activeWindow() == program.first.id && display.inputFocusIsIn(program.first.id); }, 10) &&
                  closureFocusSettlesOn(corvane, program.pid, before) && display.activeWindow() == program.first.id;
    }
    ASSERT_TRUE(focused) << corvane.errorText();

    display.typeKey(keyOf(kVirtualKeyQ));
    ASSERT_TRUE(display.waitUntil([&] { return display.clientList().size() == 1 + display.clientsOfProcess(corvane.pid()).size(); }, 15));
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, corvane); }, 10))
        << "active " << display.activeWindow() << ", other column " << other.id << "\n" << corvane.errorText() << freshTraceDump(corvane);
    // Held a moment later too: the window manager's fallback does not come back.
    keyboardCheckTypeLine(display, "after");
    keyboardCheckTypeLine(display, "earth");
    EXPECT_TRUE(keyboardIsWithTheEmptyPanel(display, corvane)) << "active " << display.activeWindow();
    EXPECT_EQ(readText(typed), "") << "the other column's terminal read what was typed";

    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(readX11Screen(display.connection(), display.root()), artefacts / "corvane-x11-program-quit-panel.png");
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(other);
}

// The program that quits with both its windows shares its column with a
// terminal: that terminal, the closure's successor in the column, takes the
// keyboard, not the window manager's pick in the other column.
TEST(CorvaneKeyboardOwnerOnX11, AProgramQuittingWithAllItsWindowsLeavesTheKeyboardWithTheSuccessorInItsColumn) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typedInOther = folder.path() / "other column";
    const auto typedInSuccessor = folder.path() / "successor";
    const X11TestWindow other = display.openTerminal({.title = "other column", .className = "CorvaneKeyboardOther", .frame = Rect(760, 120, 420, 300)},
                                                     commandWritingTypedLinesTo(typedInOther));
    const X11TestWindow successor = display.openTerminal({.title = "successor", .className = "CorvaneKeyboardSuccessor", .frame = Rect(60, 200, 360, 260)},
                                                         commandWritingTypedLinesTo(typedInSuccessor));
    const TwoWindowTkProgram program = startTwoWindowTkProgram(display, folder.path());
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const auto inColumn = [&](xcb_window_t window, int column) {
        const Rect client = display.clientArea(window);
        const double left = kTestScreenWidth / 2 * (column - 1);
        return client.minX() >= left && client.maxX() <= left + kTestScreenWidth / 2 && client.width() > kTestScreenWidth / 2 - 60;
    };
    ASSERT_TRUE(display.waitUntil([&] {
        return inColumn(program.first.id, 1) && inColumn(program.second.id, 1) && inColumn(successor.id, 1) && inColumn(other.id, 2);
    }, 30)) << corvane.errorText();

    // The other column just before, so that the window manager falls back to it.
    bool focused = false;
    for (int attempt = 0; attempt < 3 && !focused; ++attempt) {
        const double before = closureLatestTraceUptime(corvane);
        display.activate(successor);
        display.activate(other);
        display.activate(program.first);
        focused = display.waitUntil([&] { return display.activeWindow() == program.first.id && display.inputFocusIsIn(program.first.id); }, 10) &&
                  closureFocusSettlesOn(corvane, program.pid, before) && display.activeWindow() == program.first.id;
    }
    ASSERT_TRUE(focused) << corvane.errorText();

    display.typeKey(keyOf(kVirtualKeyQ));
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, "tk first").empty() && settingsDriverClientsTitled(display, "tk second").empty(); }, 15));
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == successor.id && display.inputFocusIsIn(successor.id); }, 10))
        << "active 0x" << std::hex << display.activeWindow() << ", successor 0x" << successor.id << ", other column 0x" << other.id << std::dec << "\n"
        << corvane.errorText() << freshTraceDump(corvane);
    keyboardCheckTypeLine(display, "after");
    EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(typedInSuccessor) == "after"; }, 10)) << readText(typedInSuccessor);
    EXPECT_EQ(readText(typedInOther), "") << "the other column's terminal read what was typed";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({other, successor});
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
                                                        commandWritingTypedLinesTo(typed));
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - first desktop.")) << corvane.errorText();

    display.showDesktop(1);
    ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, corvane); }, 10))
        << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    keyboardCheckTypeLine(display, "after");
    EXPECT_TRUE(keyboardIsWithTheEmptyPanel(display, corvane)) << "active " << display.activeWindow();

    // Back on the first desktop, the terminal has the keyboard again, and
    // nothing typed on the empty desktop reached it.
    display.showDesktop(0);
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id && display.inputFocusIsIn(terminal.id); }, 10))
        << "active " << display.activeWindow() << "\n" << corvane.errorText();
    keyboardCheckTypeLine(display, "earth");
    EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(typed) == "earth"; }, 10)) << readText(typed);
    EXPECT_EQ(readText(typed), "earth\n");

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
    display.showDesktop(0);
}

// A new layer starts empty and its Desktop's windows are hidden: the
// selected empty WorkArea's panel takes the keyboard the window manager
// leaves with nobody, with one window shown before it as with several.
class CorvaneKeyboardOwnerNewLayer : public ::testing::TestWithParam<int> {};

TEST_P(CorvaneKeyboardOwnerNewLayer, GivesTheKeyboardToTheSelectedEmptyWorkAreasPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    std::vector<X11TestWindowSpec> specs;
    std::vector<std::filesystem::path> typed;
    for (int index = 1; index <= GetParam(); ++index) {
        typed.push_back(folder.path() / ("main layer " + std::to_string(index)));
        specs.push_back({.title = "main layer " + std::to_string(index), .className = "CorvaneKeyboardMain",
                         .frame = Rect(80 + 640 * (index - 1), 60, 420, 300)});
    }
    std::vector<X11TestWindow> terminals;
    for (std::size_t index = 0; index < specs.size(); ++index) {
        terminals.push_back(display.openTerminal(specs[index], commandWritingTypedLinesTo(typed[index])));
    }
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea ")) << corvane.errorText();

    ASSERT_TRUE(paletteDriverCreateLayer(display, corvane)) << corvane.errorText();
    const auto terminalsHidden = [&] {
        return std::ranges::none_of(terminals, [&](const X11TestWindow& terminal) { return display.isViewable(terminal.id); });
    };
    // Until the layer has hidden the terminals, the window manager may hand
    // one of them the keyboard as the dialog goes.
    EXPECT_TRUE(display.waitUntil([&] {
        return terminalsHidden() && keyboardIsWithTheEmptyPanel(display, corvane) && settingsDriverWindowTitled(display, corvane.pid(), "New Layer") == 0;
    }, 15)) << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    keyboardCheckTypeLine(display, "after");
    EXPECT_TRUE(keyboardIsWithTheEmptyPanel(display, corvane)) << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    for (const auto& file : typed) EXPECT_EQ(readText(file), "") << "a hidden terminal read what was typed: " << file;

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

INSTANTIATE_TEST_SUITE_P(CorvaneKeyboardOwnerOnX11, CorvaneKeyboardOwnerNewLayer, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "_windows_shown"; });

// Alt+L, and the program's answer to it.
bool focusRightAnswered(X11TestDisplay& display, CorvaneProcess& corvane, const std::vector<std::string>& answers) {
    const std::size_t before = corvane.errorText().size();
    display.typeKey(keyOf(kVirtualKeyL), {keyOf(kVirtualKeyOption)});
    return corvane.waitForAnyErrorAfter(before, answers);
}

// Corvane starts on a desktop with no window: the selected WorkArea's panel
// has the keyboard from the start, and a focus key that finds no WorkArea
// leaves it with the panel it is on.
TEST(CorvaneKeyboardOwnerOnX11, AStartWithNoWindowGivesTheKeyboardToTheSelectedEmptyWorkAreasPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    // On another desktop: a window the keyboard must not reach.
    const auto typed = folder.path() / "other desktop";
    const X11TestWindow other = display.openTerminal({.title = "other desktop", .className = "CorvaneKeyboardOtherDesktop", .frame = Rect(80, 60, 420, 300)},
                                                     commandWritingTypedLinesTo(typed));
    display.sendToDesktop(other, 1);
    ASSERT_TRUE(display.waitUntil([&] { return !display.isViewable(other.id); }, 10));
    display.clearFocus();
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, corvane); }, 15))
        << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);

    ASSERT_TRUE(focusRightAnswered(display, corvane, {"Selected Desktop 1, empty WorkArea 2."})) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, corvane); }, 10))
        << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
    ASSERT_TRUE(focusRightAnswered(display, corvane, {"No visible WorkArea right of Desktop 1, WorkArea 2."})) << corvane.errorText();
    keyboardCheckTypeLine(display, "after");
    EXPECT_TRUE(keyboardIsWithTheEmptyPanel(display, corvane)) << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(other);
    EXPECT_EQ(readText(typed), "") << "the other desktop's terminal read what was typed";
}

// An empty WorkArea is selected and its panel has the keyboard; the user
// shows another desktop and comes back, as `wmctrl -s 1; wmctrl -s 0` do:
// the panel has the keyboard again, not the terminal of the other WorkArea,
// and keeps it through a focus key that finds no WorkArea.
TEST(CorvaneKeyboardOwnerOnX11, ADesktopRoundTripGivesTheKeyboardBackToTheSelectedEmptyWorkAreasPanel) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const auto typed = folder.path() / "first column";
    const X11TestWindow terminal = display.openTerminal({.title = "first column", .className = "CorvaneKeyboardFirstColumn", .frame = Rect(80, 60, 420, 300)},
                                                        commandWritingTypedLinesTo(typed));
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - first column.")) << corvane.errorText();
    ASSERT_TRUE(focusRightAnswered(display, corvane, {"Selected Desktop 1, empty WorkArea 2."})) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, corvane); }, 10)) << corvane.errorText() << freshTraceDump(corvane);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        display.showDesktop(1);
        ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
        display.showDesktop(0);
        ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 0u && display.isViewable(terminal.id); }, 10));
        EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWithTheEmptyPanel(display, corvane); }, 10))
            << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);
        ASSERT_TRUE(focusRightAnswered(display, corvane, {"No visible WorkArea right of Desktop 1, WorkArea 2."})) << corvane.errorText();
        keyboardCheckTypeLine(display, "after");
        EXPECT_TRUE(keyboardIsWithTheEmptyPanel(display, corvane)) << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n"
                                                             << corvane.errorText() << freshTraceDump(corvane);
    }
    EXPECT_EQ(readText(typed), "") << "the other WorkArea's terminal read what was typed";

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
}

// The user presses a focus key and, as soon as the keyboard moved, goes to
// another desktop and back, before or after the program took the move in:
// the window the key chose has the keyboard when they are back, not the
// one that had it before the key.
TEST(CorvaneKeyboardOwnerOnX11, AFocusKeyFollowedByADesktopRoundTripLeavesTheKeyboardWithTheKeysWindow) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    const std::vector<std::filesystem::path> typed{folder.path() / "first column", folder.path() / "second column"};
    std::vector<X11TestWindow> terminals;
    for (std::size_t index = 0; index < typed.size(); ++index) {
        terminals.push_back(display.openTerminal({.title = typed[index].filename().string(), .className = "CorvaneKeyboardColumns",
                                                  .frame = Rect(80 + 640 * static_cast<int>(index), 60, 420, 300)},
                                                 commandWritingTypedLinesTo(typed[index])));
    }
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea ")) << corvane.errorText();
    ASSERT_TRUE(closureActivatedInTurn(display, {terminals[0]})) << corvane.errorText();
    // The program has taken the first column in as focused when a key left of it finds nothing.
    const std::size_t before = corvane.errorText().size();
    display.typeKey(keyOf(kVirtualKeyH), {keyOf(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForAnyErrorAfter(before, {"No visible WorkArea left of Desktop 1, WorkArea 1."})) << corvane.errorText();

    const std::vector<std::string> markers{"near", "farm", "hut", "mane"};
    for (std::size_t round = 0; round < markers.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Right to the second column, then left back to the first.
        const std::size_t chosen = round % 2 == 0 ? 1 : 0;
        display.typeKey(keyOf(chosen == 1 ? kVirtualKeyL : kVirtualKeyH), {keyOf(kVirtualKeyOption)});
        // Away as soon as the key moved the keyboard, most often before the
        // program has taken the move in as the WorkArea's front.
        ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(terminals[chosen].id); }, 10)) << corvane.errorText();
        display.showDesktop(1);
        display.showDesktop(0);
        ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 0u && display.isViewable(terminals[chosen].id); }, 10));
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[chosen].id && display.inputFocusIsIn(terminals[chosen].id); }, 10))
            << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);
        keyboardCheckTypeLine(display, markers[round]);
        EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(typed[chosen]) == markers[round]; }, 10))
            << "typed into the chosen column: " << readText(typed[chosen]) << "\nthe other: " << readText(typed[1 - chosen]) << "\n"
            << corvane.errorText();
    }
    EXPECT_EQ(readText(typed[1]), "near\nhut\n");
    EXPECT_EQ(readText(typed[0]), "farm\nmane\n");

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

// The program's word that it has taken the window into a WorkArea.
std::string enrollmentOf(const X11TestWindow& window) { return "Committed event-driven enrollment for window " + std::to_string(window.id) + " on Desktop 1."; }

// Corvane starts on a desktop with no window, and a terminal maps as soon
// as it has: the selected WorkArea's panel may be on its way to the keyboard
// as the terminal is taken into that WorkArea, and once it is taken in the
// terminal has the keyboard, not nobody.
TEST(CorvaneKeyboardOwnerOnX11, ATerminalMappedRightAtAStartWithNoWindowGetsTheKeyboard) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    display.clearFocus();
    ScratchFolder folder;
    const auto typed = folder.path() / "mapped at once";
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const X11TestWindow terminal = display.openTerminal(
        {.title = "mapped at once", .className = "CorvaneKeyboardMappedAtStart", .frame = Rect(80, 60, 420, 300)},
        commandWritingTypedLinesTo(typed));
    // Closed however the test ends: a terminal left on the shared display
    // would be the window manager's pick in the next case.
    const std::shared_ptr<void> closesTerminal(nullptr, [&](void*) { display.closeWindow(terminal); });
    // A terminal that maps before the start-up pass has read the desktop is
    // that pass's to take in, or the next automatic pass's: it is the one
    // window there, so a pass's repair or enrollment of one window is the
    // terminal's.
    ASSERT_TRUE(corvane.waitForAnyErrorAfter(0, {enrollmentOf(terminal), "Repaired frame drift for 1 window(s) on Desktop 1.", ": 1 enrollment(s), "}))
        << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_TRUE(display.waitUntil([&] { return keyboardIsWith(display, terminal.id); }, testDeadlineSeconds(10)))
        << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);
    keyboardCheckTypeLine(display, "earth");
    EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(typed) == "earth"; }, testDeadlineSeconds(10)))
        << readText(typed) << "\nactive 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

// A marker typed the moment the window manager has given a terminal just
// mapped the keyboard, and what of it reached that terminal: the panel of
// the empty WorkArea the terminal maps into may still be on its way to the
// keyboard then, and must not take it from the terminal. Typed once the
// terminal's command has opened the file: what a terminal gets before its
// command runs, it may throw away as it sets the command up.
std::string markerTypedAsSoonAsTheTerminalHasTheKeyboard(X11TestDisplay& display, const X11TestWindow& terminal, const std::filesystem::path& typed,
                                                         const std::string& marker) {
    const bool ready = display.waitUntil([&] { return std::filesystem::exists(typed) && keyboardIsWith(display, terminal.id); }, testDeadlineSeconds(10));
    if (!ready) return "(the terminal never had the keyboard)";
    keyboardCheckTypeLine(display, marker);
    display.waitUntil([&] { return readText(typed).ends_with("\n"); }, testDeadlineSeconds(5));
    return readText(typed);
}

// Corvane starts on a desktop with no window, its panel on its way to the
// keyboard, and a terminal maps meanwhile; the user types as soon as the
// terminal has the keyboard. Round after round, as the terminal maps a
// little sooner or later against the panel's activation, every key lands
// in the terminal.
TEST(CorvaneKeyboardOwnerOnX11, AMarkerTypedAsSoonAsATerminalMapsRightAtAStartWithNoWindowLandsInIt) {
    X11TestDisplay& display = sharedX11TestDisplay();
    const std::vector<std::string> markers{"earth", "hunter", "feather", "mane", "farm", "near"};
    for (std::size_t round = 0; round < markers.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        display.showDesktop(0);
        display.clearFocus();
        ScratchFolder folder;
        const auto typed = folder.path() / "mapped at once";
        CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
        const X11TestWindow terminal = display.openTerminal(
            {.title = "mapped at once", .className = "CorvaneKeyboardTypedAtOnce", .frame = Rect(80, 60, 420, 300)},
            commandWritingTypedLinesTo(typed));
        const std::shared_ptr<void> closesTerminal(nullptr, [&](void*) { display.closeWindow(terminal); });
        const std::string reached = markerTypedAsSoonAsTheTerminalHasTheKeyboard(display, terminal, typed, markers[round]);
        EXPECT_EQ(reached, markers[round] + "\n") << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n"
                                                  << corvane.errorText() << freshTraceDump(corvane);
        corvane.signal(SIGTERM);
        EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    }
}

// Two terminals of the Main layer side by side, each writing what is typed
// into it to a file of its own in `folder` (their paths into `typed`).
std::vector<X11TestWindow> openMainLayerTerminals(X11TestDisplay& display, const ScratchFolder& folder, std::vector<std::filesystem::path>& typed) {
    std::vector<X11TestWindow> terminals;
    for (int index = 0; index < 2; ++index) {
        typed.push_back(folder.path() / ("main layer " + std::to_string(index + 1)));
        terminals.push_back(display.openTerminal({.title = typed.back().filename().string(), .className = "CorvaneKeyboardMain",
                                                  .frame = Rect(80 + 640 * index, 60, 420, 300)},
                                                 commandWritingTypedLinesTo(typed.back())));
    }
    return terminals;
}

// A new layer with two windows shown before it, and a terminal maps as soon
// as the layer is made, into its empty WorkArea whose panel is on its way to
// the keyboard: once it is taken in, the terminal has the keyboard, and the
// hidden terminals read nothing that was typed.
TEST(CorvaneKeyboardOwnerOnX11, ATerminalMappedRightAfterANewLayerGetsTheKeyboard) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    std::vector<std::filesystem::path> typed;
    std::vector<X11TestWindow> terminals = openMainLayerTerminals(display, folder, typed);
    std::optional<X11TestWindow> mappedAtEnd;
    // Closed however the test ends: a terminal left on the shared display
    // would be the window manager's pick in the next case.
    const std::shared_ptr<void> closesTerminals(nullptr, [&](void*) {
        if (mappedAtEnd) display.closeWindow(*mappedAtEnd);
        display.closeWindows(terminals);
    });
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea ")) << corvane.errorText();

    ASSERT_TRUE(paletteDriverCreateLayer(display, corvane)) << corvane.errorText();
    const auto newLayerTyped = folder.path() / "new layer";
    const X11TestWindow mapped = display.openTerminal(
        {.title = "new layer", .className = "CorvaneKeyboardNewLayer", .frame = Rect(80, 60, 420, 300)},
        commandWritingTypedLinesTo(newLayerTyped));
    mappedAtEnd = mapped;
    ASSERT_TRUE(corvane.waitForError(enrollmentOf(mapped))) << corvane.errorText() << freshTraceDump(corvane);
    EXPECT_TRUE(display.waitUntil([&] {
        return keyboardIsWith(display, mapped.id) && std::ranges::none_of(terminals, [&](const X11TestWindow& terminal) { return display.isViewable(terminal.id); });
    }, testDeadlineSeconds(15))) << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);
    keyboardCheckTypeLine(display, "hunter");
    EXPECT_TRUE(display.waitUntil([&] { return lastLineOf(newLayerTyped) == "hunter"; }, testDeadlineSeconds(10)))
        << readText(newLayerTyped) << "\nactive 0x" << std::hex << display.activeWindow() << std::dec << "\n" << corvane.errorText() << freshTraceDump(corvane);
    for (const auto& file : typed) EXPECT_EQ(readText(file), "") << "a hidden terminal read what was typed: " << file;

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

// A new layer with two windows shown before it, its empty WorkArea's panel
// on its way to the keyboard, and a terminal maps into that WorkArea
// meanwhile; the user types as soon as the terminal has the keyboard: every
// key lands in it, round after round, and the hidden terminals read none.
TEST(CorvaneKeyboardOwnerOnX11, AMarkerTypedAsSoonAsATerminalMapsRightAfterANewLayerLandsInIt) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    ScratchFolder folder;
    std::vector<std::filesystem::path> typed;
    std::vector<X11TestWindow> terminals = openMainLayerTerminals(display, folder, typed);
    std::vector<X11TestWindow> mapped;
    const std::shared_ptr<void> closesTerminals(nullptr, [&](void*) {
        display.closeWindows(mapped);
        display.closeWindows(terminals);
    });
    CorvaneProcess corvane({}, stageClosureColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea ")) << corvane.errorText();

    const std::vector<std::string> markers{"earth", "hunter", "feather", "mane"};
    for (std::size_t round = 0; round < markers.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        ASSERT_TRUE(paletteDriverCreateLayer(display, corvane)) << corvane.errorText();
        const auto newLayerTyped = folder.path() / ("new layer " + std::to_string(round + 1));
        mapped.push_back(display.openTerminal(
            {.title = newLayerTyped.filename().string(), .className = "CorvaneKeyboardNewLayer", .frame = Rect(80, 60, 420, 300)},
            commandWritingTypedLinesTo(newLayerTyped)));
        const std::string reached = markerTypedAsSoonAsTheTerminalHasTheKeyboard(display, mapped.back(), newLayerTyped, markers[round]);
        EXPECT_EQ(reached, markers[round] + "\n") << "active 0x" << std::hex << display.activeWindow() << std::dec << "\n"
                                                  << corvane.errorText() << freshTraceDump(corvane);
        // The next layer is made once this one holds its terminal.
        ASSERT_TRUE(corvane.waitForError(enrollmentOf(mapped.back()))) << corvane.errorText();
    }
    for (const auto& file : typed) EXPECT_EQ(readText(file), "") << "a hidden terminal read what was typed: " << file;

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

}  // namespace corvane::testing::keyboard_owner
