// corvane managing real windows: the program runs against a private X
// display with a window manager, tiles terminals opened there into the
// default layout, lets go of a closed one on corroborated evidence and leaves
// every window where it is when it quits; its hot keys, pressed on the
// keyboard, move focus between WorkAreas, and Edit Layout resizes one with
// keys the focused terminal never gets. Frames are read back through the
// live backend, as the program itself reads them.

#include "X11SettingsWindowDriver.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/x11/X11DesktopUUID.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <chrono>
#include <poll.h>
#include <sys/stat.h>
#include <sstream>
#include <sys/inotify.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace corvane::testing {
namespace {

// The test display is 1280 × 800 with no panel; the default layout has one
// WorkArea: the screen inset by the 8-point window gap.
const Rect kFullScreenWorkArea(8, 8, 1264, 784);

// Reads windows through the same backend the program uses.
class LiveReader : public testing::X11FrameReader {
public:
    using X11FrameReader::X11FrameReader;

    // The Space key of desktop `number` (counted from 1) of the main display.
    std::string desktopKey(std::uint32_t number) {
        if (number == 1) return "display:any|space-uuid:00000000-0000-0000-0000-000000000001";
        const auto display = services().windowServer->displayUUID(services().windowServer->mainDisplay());
        return "display:any|space-uuid:" + x11DesktopUUID(display.value_or(""), number);
    }
    // The title the window shows, as the program reads it.
    std::optional<std::string> title(const X11TestWindow& window) {
        const auto value = services().accessibility->copyAttributeValue(AXElement::uiObject(window.pid, window.id), ax_attribute::kTitle);
        return value ? value->stringValue() : std::nullopt;
    }
};

// Filled into the WorkArea as far as whole cells allow.
bool fillsWorkArea(const Rect& frame, const Rect& workArea) {
    const bool inside = frame.minX() >= workArea.minX() && frame.minY() >= workArea.minY() && frame.maxX() <= workArea.maxX() &&
                        frame.maxY() <= workArea.maxY();
    return inside && workArea.width() - frame.width() < kTerminalCellWidth && workArea.height() - frame.height() < kTerminalCellHeight;
}

// A line of `text` that holds every one of `parts`.
bool hasLineWithAll(const std::string& text, const std::vector<std::string>& parts) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (std::ranges::all_of(parts, [&](const std::string& part) { return line.find(part) != std::string::npos; })) return true;
    }
    return false;
}

bool hasLineWithAllOfAny(const std::string& text, const std::vector<std::vector<std::string>>& alternatives) {
    return std::ranges::any_of(alternatives, [&](const std::vector<std::string>& parts) { return hasLineWithAll(text, parts); });
}

// Asks for trace dumps until one satisfies `holds`; the dump's text, or the
// last one read when none did within `seconds` (stretched in a sanitizer
// build).
std::string dumpTracesUntilItHolds(CorvaneProcess& corvane, const std::function<bool(const std::string&)>& holds, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    std::string dump;
    while (!holds(dump) && std::chrono::steady_clock::now() < deadline) {
        corvane.signal(SIGUSR1);
        const auto written = waitForFileMovedIn(watch);
        if (!written) break;
        dump = readText(corvane.settingsFolder() / "trace-dumps" / *written);
        // The program's decisions send the test no event: ask again after a
        // short while, as the display fixture re-reads the display.
        if (!holds(dump)) ::poll(nullptr, 0, 100);
    }
    close(watch);
    return dump;
}

// A dump with a line that holds every one of the parts of one alternative.
std::string dumpTracesUntilAny(CorvaneProcess& corvane, const std::vector<std::vector<std::string>>& alternatives, double seconds) {
    return dumpTracesUntilItHolds(corvane, [&](const std::string& dump) { return hasLineWithAllOfAny(dump, alternatives); }, seconds);
}

// A dump with, for each entry, a line that holds every one of its parts
// (the lines may come in any order).
std::string dumpTracesUntilEach(CorvaneProcess& corvane, const std::vector<std::vector<std::string>>& entries, double seconds) {
    return dumpTracesUntilItHolds(
        corvane, [&](const std::string& dump) { return std::ranges::all_of(entries, [&](const auto& parts) { return hasLineWithAll(dump, parts); }); },
        seconds);
}

std::string dumpTracesUntil(CorvaneProcess& corvane, const std::vector<std::string>& parts, double seconds) {
    return dumpTracesUntilAny(corvane, {parts}, seconds);
}

TEST(CorvaneOnX11, TilesTerminalsEnrolsNewOnesLetsAClosedOneGoAndLeavesWindowsOnQuit) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    LiveReader reader(display.displayName());

    // Three terminals open before the program starts, a fourth while it
    // runs: each ends in the Desktop's one WorkArea with its frame written.
    std::vector<X11TestWindow> terminals;
    const auto openTerminal = [&](int index) {
        terminals.push_back(display.openTerminal({.title = "terminal " + std::to_string(index),
                                                  .className = "CorvaneTiled" + std::to_string(index),
                                                  .frame = Rect(60.0 * index, 40.0 * index, 360, 260)}));
    };
    const auto expectTiled = [&](const X11TestWindow& terminal) {
        std::optional<Rect> frame;
        EXPECT_TRUE(display.waitUntil([&] { return (frame = reader.frame(terminal)) && fillsWorkArea(*frame, kFullScreenWorkArea); }, 10))
            << (frame ? describeFrame(*frame) : "no frame");
    };
    for (int index = 1; index <= 3; ++index) openTerminal(index);
    CorvaneProcess corvane({}, stageTraceDumps, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    EXPECT_NE(corvane.errorText().find("Using the X11 display " + display.displayName()), std::string::npos) << corvane.errorText();
    // What stands in for macOS is named where a text names the system.
    EXPECT_NE(corvane.errorText().find("Desktop switching is handled by the window manager; Corvane observes native changes to update WorkArea focus."),
              std::string::npos)
        << corvane.errorText();
    for (const auto& terminal : terminals) expectTiled(terminal);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-tiled.png");
    openTerminal(4);
    expectTiled(terminals.back());
    EXPECT_TRUE(corvane.waitForError(enrolledLogLine(terminals.back().id)) || corvane.errorText().find(": 1 enrollment(s)") != std::string::npos)
        << corvane.errorText();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // A closed terminal leaves the model once its absence is corroborated.
    const X11TestWindow closed = terminals[1];
    display.closeWindow(closed);
    terminals.erase(terminals.begin() + 1);
    const std::vector<std::string> retired{"event=window.retirement.committed", " windowID=" + std::to_string(closed.id) + " workAreaID=1"};
    const std::string dump = dumpTracesUntil(corvane, retired, 15);
    EXPECT_TRUE(hasLineWithAll(dump, retired)) << dump;

    // Quitting moves nothing.
    std::map<xcb_window_t, std::optional<Rect>> before;
    for (const auto& terminal : terminals) before[terminal.id] = reader.frame(terminal);
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    EXPECT_NE(corvane.errorText().find("Corvane stopped.\n"), std::string::npos) << corvane.errorText();
    for (const auto& terminal : terminals) {
        ASSERT_TRUE(before[terminal.id].has_value());
        EXPECT_EQ(reader.frame(terminal), before[terminal.id]) << describeFrame(*before[terminal.id]);
    }
    for (const auto& terminal : terminals) display.closeWindow(terminal);
}

// The last line of `text` that holds every one of `parts`, after the first
// line that holds `after`; empty when there is none.
std::string lastLineWithAllAfter(const std::string& text, const std::string& after, const std::vector<std::string>& parts) {
    std::istringstream lines(text);
    bool started = false;
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        started = started || line.find(after) != std::string::npos;
        if (started && std::ranges::all_of(parts, [&](const std::string& part) { return line.find(part) != std::string::npos; })) found = line;
    }
    return found;
}

// The value of ` name=` in a trace line; empty when the line has none.
std::string traceField(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=";
    const auto at = line.find(key);
    if (at == std::string::npos) return {};
    const auto start = at + key.size();
    return line.substr(start, line.find(' ', start) - start);
}

// The process id of the window the model last committed as focused in
// `dump`, whichever way it got there: a reconciled focus change names it,
// and a committed focus (an outside activation, an enrollment) names the
// window's tracking id, which a transition's target line ties to it; a
// closure commits its successor once its focus is verified, naming both
// there or, when the successor was already focused, where it found it so.
// Empty when the dump holds no such commit.
std::string lastModelFocusPID(const std::string& dump) {
    std::map<std::string, std::string> pidByTrackingID;
    std::map<std::string, std::pair<std::string, std::string>> alreadyVerifiedByTransaction;
    std::string trackingID;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::string pid = traceField(line, "targetPID");
        const std::string tracked = traceField(line, "trackingID");
        if (!pid.empty() && !tracked.empty()) pidByTrackingID[tracked] = pid;
        if (line.find(" event=workspace.focused-window-change.reconciled ") != std::string::npos ||
            line.find(" event=model.focus.committed ") != std::string::npos) {
            trackingID = tracked;
        }
        std::string successor = traceField(line, "successorTrackingID");
        std::string successorPID = traceField(line, "successorPID");
        // A successor already focused and in front is named when the closure
        // finds it so; the commit that follows names only its transaction.
        const std::string transaction = traceField(line, "transaction");
        if (line.find(" event=workspace.window-closure.focus-already-verified ") != std::string::npos && !successor.empty()) {
            alreadyVerifiedByTransaction[transaction] = {successor, successorPID};
        }
        if (line.find(" event=workspace.window-closure.focus-verified ") == std::string::npos) continue;
        if (successor.empty()) {
            const auto found = alreadyVerifiedByTransaction.find(transaction);
            if (found != alreadyVerifiedByTransaction.end()) std::tie(successor, successorPID) = found->second;
        }
        if (!successor.empty() && !successorPID.empty()) {
            pidByTrackingID[successor] = successorPID;
            trackingID = successor;
        }
    }
    const auto pid = pidByTrackingID.find(trackingID);
    return pid == pidByTrackingID.end() ? std::string() : pid->second;
}

// Closing the focused one of three terminals in one WorkArea: the program
// retires it once, the other two still fill the WorkArea, and the focus
// settles on one of them, X and the model agreeing.
TEST(CorvaneOnX11, ClosingTheFocusedTerminalRetiresItOnceAndXAndTheModelAgreeOnTheFocusAfter) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    LiveReader reader(display.displayName());
    // Opened while the program runs, so it watches each from its creation.
    CorvaneProcess corvane({}, stageTraceDumps, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    std::vector<X11TestWindow> terminals;
    for (int index = 1; index <= 3; ++index) {
        terminals.push_back(display.openTerminal({.title = "closing " + std::to_string(index),
                                                  .className = "CorvaneClosing" + std::to_string(index),
                                                  .frame = Rect(50.0 * index, 30.0 * index, 360, 260)}));
    }
    for (const auto& terminal : terminals) {
        ASSERT_TRUE(display.waitUntil([&] {
            const auto frame = reader.frame(terminal);
            return frame && fillsWorkArea(*frame, kFullScreenWorkArea);
        }, 10));
    }

    // The program watches each terminal before one closes.
    for (const auto& terminal : terminals) {
        const std::vector<std::string> watched{"event=autotile.ax.observer-installed", "pid=" + std::to_string(terminal.pid)};
        const std::string observed = dumpTracesUntil(corvane, watched, 15);
        ASSERT_TRUE(hasLineWithAll(observed, watched)) << observed;
    }
    // The user focuses a terminal the window manager had not focused; once
    // its focus and the model's last committed focus agree on one terminal,
    // that one is the accepted focus. The model follows the window manager
    // either through the focus change it observes or through the
    // application's activation, whichever it hears of first.
    std::string dump;
    const auto modelFocusIs = [&](const X11TestWindow& terminal) {
        dump = freshTraceDump(corvane);
        return lastModelFocusPID(dump) == std::to_string(terminal.pid);
    };
    const xcb_window_t initiallyActive = display.activeWindow();
    const X11TestWindow chosen = *std::ranges::find_if(terminals, [&](const X11TestWindow& terminal) { return terminal.id != initiallyActive; });
    display.activate(chosen);
    ASSERT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(chosen.id); }, 10));
    display.waitUntil([&] { return modelFocusIs(chosen); }, 10);
    // A focus transition still running may correct the focus back within
    // its verification deadlines, so the agreement must hold for a second.
    auto focusedAt = terminals.end();
    std::optional<std::chrono::steady_clock::time_point> agreedSince;
    ASSERT_TRUE(display.waitUntil([&] {
        const xcb_window_t active = display.activeWindow();
        const auto candidate = std::ranges::find_if(terminals, [&](const X11TestWindow& terminal) { return terminal.id == active; });
        const bool agree = candidate != terminals.end() && modelFocusIs(*candidate) && display.activeWindow() == active;
        const auto now = std::chrono::steady_clock::now();
        if (!agree || candidate != focusedAt || !agreedSince) {
            agreedSince = agree ? std::optional(now) : std::nullopt;
            focusedAt = candidate;
            return false;
        }
        return now - *agreedSince >= std::chrono::seconds(1);
    }, 20)) << dump;
    const X11TestWindow focused = *focusedAt;

    display.closeWindow(focused);
    terminals.erase(focusedAt);
    const std::vector<std::string> retired{"event=window.retirement.committed", " windowID=" + std::to_string(focused.id) + " "};
    dump = dumpTracesUntil(corvane, retired, 15);
    ASSERT_TRUE(hasLineWithAll(dump, retired)) << dump;
    // An xterm's process ends with its window: when the window's destruction
    // callback still finds the process, the closure is reserved, with the
    // closed terminal as the accepted focus; otherwise it is seen only as the
    // application's termination. Either way the terminal is retired once.
    std::istringstream dumped(dump);
    for (std::string line; std::getline(dumped, line);) {
        if (!hasLineWithAll(line, {"event=workspace.window-closure.reserved", " windowID=" + std::to_string(focused.id)})) continue;
        EXPECT_NE(line.find("baselineFocusedWindowID=" + std::to_string(focused.id)), std::string::npos) << line;
    }

    // One of the two left takes the focus: the window manager's fallback, or
    // the successor Corvane chooses in the closed terminal's WorkArea. X and
    // the model end agreeing on it.
    EXPECT_TRUE(display.waitUntil([&] {
        const xcb_window_t active = display.activeWindow();
        const auto successor = std::ranges::find_if(terminals, [&](const X11TestWindow& terminal) { return terminal.id == active; });
        return successor != terminals.end() && display.inputFocusIsIn(active) && modelFocusIs(*successor) && display.activeWindow() == active;
    }, 15)) << dump;

    std::istringstream lines(dump);
    int retirements = 0;
    for (std::string line; std::getline(lines, line);) retirements += hasLineWithAll(line, retired) ? 1 : 0;
    EXPECT_EQ(retirements, 1) << "its retirement ran once: " << dump;
    for (const auto& terminal : terminals) {
        const auto frame = reader.frame(terminal);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(fillsWorkArea(*frame, kFullScreenWorkArea)) << describeFrame(*frame);
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    for (const auto& terminal : terminals) display.closeWindow(terminal);
}

// A layout of three columns, and trace dumps on.
void stageThreeColumns(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "columns", "layouts": [{"id": "columns",)"
           R"( "title": "Columns", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.3333}, {"id": 2, "xRatio": 0.3333, "widthRatio": 0.3334},)"
           R"( {"id": 3, "xRatio": 0.6667, "widthRatio": 0.3333}]}]})";
}

// Whether the frame fills column 1, 2 or 3 of the screen, short of the window
// gaps and whole character cells.
bool fillsColumn(const Rect& frame, int column) {
    constexpr double kWindowGap = 8;
    const double columnWidth = kTestScreenWidth / 3;
    const Rect region(columnWidth * (column - 1), 0, columnWidth, 800);
    const bool inside = frame.minX() >= region.minX() && frame.maxX() <= region.maxX() && frame.minY() >= region.minY() &&
                        frame.maxY() <= region.maxY();
    return inside && frame.width() > columnWidth - 2 * kWindowGap - kTerminalCellWidth;
}


TEST(CorvaneOnX11, TheFocusWorkAreaHotKeysStepBetweenTheTerminalsOfThreeColumns) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    LiveReader reader(display.displayName());
    // The keys as the user presses them: Option+L and Option+H, the default
    // "Focus WorkArea right" and "left".
    const xcb_keycode_t keyH = x11KeyCode(kVirtualKeyH).value();
    const xcb_keycode_t keyL = x11KeyCode(kVirtualKeyL).value();
    const xcb_keycode_t keyOption = x11KeyCode(kVirtualKeyOption).value();

    // The middle column's terminal retitles itself once told through a pipe,
    // as a shell prompt or an editor does, after Corvane tracks it.
    ScratchFolder scratch;
    const std::filesystem::path retitleCue = scratch / "retitle";
    ASSERT_EQ(::mkfifo(retitleCue.c_str(), 0600), 0);
    const std::vector<std::string> retitlingCommand{"sh", "-c", "read cue < '" + retitleCue.string() + "'; printf '\\033]0;vim notes\\007'; exec cat"};
    std::vector<X11TestWindow> terminals;
    const auto openTerminal = [&](int column) {
        terminals.push_back(display.openTerminal({.title = "column " + std::to_string(column),
                                                  .className = "CorvaneColumn" + std::to_string(column),
                                                  .frame = Rect(80.0 * column, 50.0 * column, 360, 260)},
                                                 column == 2 ? retitlingCommand : std::vector<std::string>{"cat"}));
    };
    std::optional<Rect> lastFrame;
    const auto inColumn = [&](const X11TestWindow& terminal, int column) {
        return display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && fillsColumn(*lastFrame, column); }, 10);
    };

    openTerminal(1);
    CorvaneProcess corvane({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(inColumn(terminals[0], 1)) << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n" << corvane.errorText();
    // Presses before management is active are dropped; it is activated once
    // the start-up has given focus back to the terminal.
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - column 1.")) << corvane.errorText();
    // Each step right selects the next, empty column, where the next terminal opens.
    for (int column = 2; column <= 3; ++column) {
        display.typeKey(keyL, {keyOption});
        ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea " + std::to_string(column) + "."))
            << corvane.errorText() << dumpTracesUntil(corvane, {"event=hotkey.received"}, 3);
        // The user sees the empty WorkArea's panel take the keyboard before
        // launching into it; a panel that comes after the launch would take
        // the keyboard from the new terminal.
        ASSERT_TRUE(display.waitUntil(
            [&] {
                const auto active = display.activeWindow();
                return active != 0 && std::none_of(terminals.begin(), terminals.end(), [&](const X11TestWindow& terminal) { return terminal.id == active; });
            },
            10))
            << corvane.errorText() << dumpTracesUntil(corvane, {"event="}, 3);
        // Launched while the panel has the keyboard, the terminal goes where
        // the selection is. (Clearing the focus instead would race the window
        // manager, which gives it back to the last terminal.)
        openTerminal(column);
        ASSERT_TRUE(inColumn(terminals.back(), column)) << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n"
                                                         << corvane.errorText() << dumpTracesUntil(corvane, {"event="}, 3);
    }
    ASSERT_EQ(display.activeWindow(), terminals[2].id);

    std::ofstream(retitleCue) << "go" << std::endl;
    std::optional<std::string> shownTitle;
    ASSERT_TRUE(display.waitUntil([&] { return (shownTitle = reader.title(terminals[1])) == "vim notes"; }, 10)) << shownTitle.value_or("no title");

    // Each step left makes the terminal of the column on the left the active
    // window, and the message names the title the terminal shows now.
    display.typeKey(keyH, {keyOption});
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[1].id; }, 10)) << corvane.errorText();
    EXPECT_TRUE(corvane.waitForError("[hotkey] Focused Desktop 1, WorkArea 2: XTerm - vim notes.")) << corvane.errorText();
    display.typeKey(keyH, {keyOption});
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[0].id; }, 10)) << corvane.errorText();
    EXPECT_TRUE(corvane.waitForError("[hotkey] Focused Desktop 1, WorkArea 1: ")) << corvane.errorText();

    // The window manager's own Desktop switch (Control+Right): the Desktop
    // selection monitor sees the shortcut's key and the Desktop it leads to.
    display.typeKey(x11KeyCode(kVirtualKeyRightArrow).value(), {x11KeyCode(kVirtualKeyControl).value()});
    EXPECT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    const std::vector<std::string> shortcutSeen{"event=workspace.desktop-selection.input", "inputSource=keyboardShortcut"};
    const std::vector<std::string> desktopSeen{"event=workspace.desktop-selection.sample", reader.desktopKey(2)};
    // The key and the Desktop it led to come to Corvane on separate paths, and
    // the Desktop may be sampled a moment after the key.
    const std::string dump = dumpTracesUntilEach(corvane, {shortcutSeen, desktopSeen}, 15);
    EXPECT_TRUE(hasLineWithAll(dump, shortcutSeen)) << dump;
    EXPECT_TRUE(hasLineWithAll(dump, desktopSeen)) << dump;
    display.showDesktop(0);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    for (const auto& terminal : terminals) display.closeWindow(terminal);
}

// A Tk program that retitles its window when the user presses T in it, as
// an editor names the file it opened: the focus key's message names the
// title the window shows then.
TEST(CorvaneOnX11, TheFocusKeysMessageNamesTheTitleATkWindowTookAfterItWasTiled) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    LiveReader reader(display.displayName());
    const xcb_keycode_t keyOption = x11KeyCode(kVirtualKeyOption).value();
    ScratchFolder scratch;
    const auto script = scratch / "retitling.tcl";
    std::ofstream(script) << "wm title . {tk draft}\nwm geometry . 360x260+500+100\nbind all <KeyPress-t> {wm title . {tk notes.txt}}\n";
    const X11TestWindow terminal = display.openTerminal({.title = "left column", .className = "CorvaneLeftColumn", .frame = Rect(60, 60, 360, 260)});
    const auto tkProcess = static_cast<ProcessID>(display.startProgram({"wish", script.string()}));
    ASSERT_TRUE(display.waitUntil([&] { return settingsDriverClientsTitled(display, "tk draft").size() == 1; }, 15));
    const X11TestWindow tk{settingsDriverClientsTitled(display, "tk draft").front(), tkProcess};

    CorvaneProcess corvane({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    std::optional<Rect> lastFrame;
    ASSERT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(tk)) && fillsColumn(*lastFrame, 2); }, 10))
        << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n" << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && fillsColumn(*lastFrame, 1); }, 10))
        << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n" << corvane.errorText();

    display.activate(tk);
    ASSERT_EQ(display.activeWindow(), tk.id) << corvane.errorText();
    display.typeKey(x11KeyCode(kVirtualKeyT).value());
    std::optional<std::string> shownTitle;
    ASSERT_TRUE(display.waitUntil([&] { return (shownTitle = reader.title(tk)) == "tk notes.txt"; }, 10)) << shownTitle.value_or("no title");

    const std::size_t logBeforeKeys = corvane.errorText().size();
    display.typeKey(x11KeyCode(kVirtualKeyH).value(), {keyOption});
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id; }, 10)) << corvane.errorText();
    display.typeKey(x11KeyCode(kVirtualKeyL).value(), {keyOption});
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == tk.id; }, 10)) << corvane.errorText();
    // The start named the title already: only a line after the keys counts,
    // and it may come a moment after the keyboard moved.
    EXPECT_TRUE(display.waitUntil(
        [&] { return hasLineWithAll(corvane.readAvailableError().substr(logBeforeKeys), {"[hotkey] Focused Desktop 1, WorkArea 2: ", " - tk notes.txt."}); },
        10))
        << corvane.errorText();
    EXPECT_EQ(corvane.errorText().find("tk draft.", logBeforeKeys), std::string::npos) << "no later line names the title it left\n" << corvane.errorText();

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.stopProgram(tkProcess);
    display.closeWindow(terminal);
}

// The colour the user sees in the middle of a column of the screen, below
// any title bar.
X11Pixel columnColour(X11TestDisplay& display, int column) {
    return readX11Screen(display.connection(), display.root()).pixel(static_cast<int>(1280.0 / 3 * (column - 0.5)), 400);
}

constexpr X11Pixel kFirstDesktopColour{0xC0, 0x60, 0x10};
constexpr X11Pixel kLeftColour{0x20, 0x60, 0xC0};
constexpr X11Pixel kMiddleColour{0x20, 0xA0, 0x40};

TEST(CorvaneOnX11, TheSecondDesktopIsTiledNavigatedAndKnownAgainAfterARestart) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    LiveReader reader(display.displayName());
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    std::optional<Rect> lastFrame;
    const auto inColumn = [&](const X11TestWindow& terminal, int column) {
        return display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && fillsColumn(*lastFrame, column); }, 20);
    };
    const auto showsColour = [&](int column, const X11Pixel& colour) {
        X11Pixel seen;
        const bool shown = display.waitUntil([&] { return (seen = columnColour(display, column)) == colour; }, 10);
        if (!shown) ADD_FAILURE() << "column " << column << " shows " << describe(seen) << ", not " << describe(colour);
        return shown;
    };

    const X11TestWindow first = display.openTerminal({.title = "first desktop", .className = "CorvaneFirstDesktop", .frame = Rect(90, 60, 360, 260)},
                                                     paintedTerminalCommand("#C06010"));
    CorvaneProcess corvane({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(inColumn(first, 1)) << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n" << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - first desktop.")) << corvane.errorText();
    const Rect firstFrame = *reader.frame(first);

    // On desktop 2 new terminals are tiled into the selected WorkArea, the
    // move keys carry one to the next WorkArea and the focus keys step
    // between them, as on desktop 1.
    display.showDesktop(1);
    ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    // The terminals start once the program has followed the switch. (One
    // created while it still moves the focus to the new desktop can be
    // placed into another WorkArea than the selected one.)
    std::string switched;
    ASSERT_TRUE(display.waitUntil(
        [&] {
            switched = dumpTracesUntil(corvane, {"cause=desktopNavigation"}, 2);
            return !lastLineWithAllAfter(switched, "cause=desktopNavigation", {"event=transition.completed"}).empty();
        },
        15))
        << switched;
    std::vector<X11TestWindow> second;
    for (const auto& [title, colour] : {std::pair{"second left", "#2060C0"}, std::pair{"second middle", "#20A040"}}) {
        second.push_back(display.openTerminal({.title = title, .className = "CorvaneSecond" + std::to_string(second.size()), .frame = Rect(300, 200, 360, 260)},
                                              paintedTerminalCommand(colour)));
        ASSERT_TRUE(inColumn(second.back(), 1)) << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n" << corvane.errorText();
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == second.back().id; }, 15))
            << "active " << display.activeWindow() << ", terminal " << second.back().id << "\n" << freshTraceDump(corvane);
        // A terminal can be placed and focused before the program has taken
        // it in (a first enrollment refused as the terminal activates itself
        // is taken again): the keys below act on what the program has.
        ASSERT_TRUE(corvane.waitForError("enrollment for window " + std::to_string(second.back().id) + " on Desktop 2."))
            << corvane.errorText() << freshTraceDump(corvane);
    }
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption), key(kVirtualKeyShift)});
    ASSERT_TRUE(inColumn(second[1], 2)) << (lastFrame ? describeFrame(*lastFrame) : "no frame") << "\n" << corvane.errorText();
    // The standard error read so far ends at the start-up: the traces tell
    // where each terminal stands in the model.
    display.typeKey(key(kVirtualKeyH), {key(kVirtualKeyOption)});
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == second[0].id; }, 15)) << freshTraceDump(corvane);
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == second[1].id; }, 15)) << freshTraceDump(corvane);
    // Where the user looks: the terminals' own colours fill their columns.
    EXPECT_TRUE(showsColour(1, kLeftColour));
    EXPECT_TRUE(showsColour(2, kMiddleColour));
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-second-desktop.png");

    // Back on desktop 1 its terminal is where it was.
    display.showDesktop(0);
    EXPECT_TRUE(showsColour(1, kFirstDesktopColour));
    EXPECT_EQ(reader.frame(first), firstFrame);

    // Sent to desktop 2 while it shows, as a pager would, desktop 1's
    // terminal moves into desktop 2's model and one of its WorkAreas.
    display.showDesktop(1);
    display.sendToDesktop(first, 1);
    // It arrives through the transfer the Space change set off, or is
    // enrolled there when its focus change is seen first. An enrollment
    // whose frame write the program's own following of the switch
    // superseded stays committed: its rollback is withheld.
    const std::string firstWindow = "windowID=" + std::to_string(first.id);
    const std::vector<std::vector<std::string>> carried{{"event=space.transfer.", firstWindow, reader.desktopKey(2)},
                                                        {"event=autotile.candidate.committed", " spaceID=2 ", firstWindow},
                                                        {"event=autotile.restricted.rollback.withheld", firstWindow}};
    const std::string carriedDump = dumpTracesUntilAny(corvane, carried, 15);
    const bool taken =
        hasLineWithAllOfAny(carriedDump, carried) || corvane.waitForError("enrollment for window " + std::to_string(first.id) + " on Desktop 2.");
    EXPECT_TRUE(taken) << corvane.errorText() << carriedDump;
    EXPECT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(first)) && (fillsColumn(*lastFrame, 1) || fillsColumn(*lastFrame, 2) || fillsColumn(*lastFrame, 3)); }, 10))
        << (lastFrame ? describeFrame(*lastFrame) : "no frame");
    display.showDesktop(0);

    // Desktop 2 is the same Desktop after a restart: known by the same key.
    const std::vector<std::string> secondDesktopSeen{"event=workspace.desktop-selection.sample", reader.desktopKey(2)};
    display.showDesktop(1);
    EXPECT_TRUE(hasLineWithAll(dumpTracesUntil(corvane, secondDesktopSeen, 15), secondDesktopSeen));
    display.showDesktop(0);
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    CorvaneProcess restarted({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(restarted.waitForError("Corvane started.\n")) << restarted.errorText();
    display.showDesktop(1);
    EXPECT_TRUE(hasLineWithAll(dumpTracesUntil(restarted, secondDesktopSeen, 15), secondDesktopSeen));
    display.showDesktop(0);

    restarted.signal(SIGTERM);
    EXPECT_EQ(restarted.finish(), 0) << restarted.errorText();
    display.closeWindow(first);
    for (const auto& terminal : second) display.closeWindow(terminal);
}

TEST(CorvaneOnX11, EditLayoutThenLThenReturnWidensTheWorkAreaAndTheTerminalGetsNoneOfTheKeys) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    LiveReader reader(display.displayName());
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };

    const auto typed = corvaneProgram().parent_path() / "test-artefacts" / "edit-layout-typed";
    std::filesystem::create_directories(typed.parent_path());
    std::filesystem::remove(typed);
    const X11TestWindow terminal =
        display.openTerminal({.title = "edited", .className = "CorvaneEdited", .frame = Rect(80, 50, 360, 260)}, commandWritingTypedLinesTo(typed));
    CorvaneProcess corvane({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - edited.")) << corvane.errorText();
    std::optional<Rect> frame;
    ASSERT_TRUE(display.waitUntil([&] { return (frame = reader.frame(terminal)) && fillsColumn(*frame, 1); }, 10)) << corvane.errorText();

    // Option+R opens resize mode over WorkArea 1. Its guide takes the
    // keyboard focus only once the mode holds every key: from then on a key
    // nobody else holds (Q) is refused to another client.
    display.typeKey(key(kVirtualKeyR), {key(kVirtualKeyOption)});
    ASSERT_TRUE(display.waitUntil(
        [&] {
            const auto active = display.activeWindow();
            return active != 0 && active != terminal.id;
        },
        10))
        << corvane.errorText();
    EXPECT_EQ(corvane.errorText().find("Could not install suppressing resize input monitor"), std::string::npos) << corvane.errorText();
    if (display.grabKeyAsAnotherClient(key(kVirtualKeyQ), 0)) {
        ADD_FAILURE() << "resize mode does not hold the keyboard";
        display.ungrabKeyAsAnotherClient(key(kVirtualKeyQ), 0);
    }
    display.typeKey(key(kVirtualKeyL));
    display.typeKey(key(kVirtualKeyReturn));
    ASSERT_TRUE(corvane.waitForError("[palette] Committed WorkArea resize.")) << corvane.errorText();
    // L moved WorkArea 1's right edge into the second column.
    EXPECT_TRUE(display.waitUntil([&] { return (frame = reader.frame(terminal)) && frame->maxX() > 1280.0 / 3; }, 10))
        << (frame ? describeFrame(*frame) : "no frame");

    // Neither L nor Return reached the terminal: the next line it gets is the user's.
    display.activate(terminal);
    display.typeKey(key(kVirtualKeyA));
    display.typeKey(key(kVirtualKeyReturn));
    EXPECT_TRUE(display.waitUntil([&] { return readText(typed) == "a\n"; }, 10)) << readText(typed);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
}

// A window's title as the window manager shows it (UTF-8); empty without one.
std::string windowNameOf(X11TestDisplay& display, xcb_window_t window) {
    xcb_connection_t* connection = display.connection();
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, display.atom("_NET_WM_NAME"), display.atom("UTF8_STRING"), 0, 256), nullptr);
    std::string name;
    if (reply) name.assign(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// The layout's ids run 3, 1, 2 from the left; the user sees the columns
// numbered 1, 2, 3. The panel of the empty middle column names it as the
// placeholder drawn there does, "WorkArea 2", in the window list too.
TEST(CorvaneOnX11, TheEmptyWorkAreasPanelNamesItsWorkAreaByTheNumberUsersSee) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const X11TestWindow first = display.openTerminal({.title = "left", .className = "CorvanePanelNumber", .frame = Rect(80, 50, 360, 260)});
    CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
        std::filesystem::create_directories(home / "data" / "Corvane");
        std::ofstream(home / "data" / "Corvane" / "layouts.json")
            << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "columns", "layouts": [{"id": "columns",)"
               R"( "title": "Columns", "workAreas": [{"id": 3, "xRatio": 0, "widthRatio": 0.3333}, {"id": 1, "xRatio": 0.3333, "widthRatio": 0.3334},)"
               R"( {"id": 2, "xRatio": 0.6667, "widthRatio": 0.3333}]}]})";
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 3: XTerm - left.")) << corvane.errorText();

    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 1.")) << corvane.errorText();
    xcb_window_t panel = XCB_NONE;
    ASSERT_TRUE(display.waitUntil(
        [&] {
            const auto own = display.clientsOfProcess(corvane.pid());
            panel = display.activeWindow();
            return std::ranges::find(own, panel) != own.end();
        },
        10))
        << corvane.errorText();
    EXPECT_EQ(windowNameOf(display, panel), "WorkArea 2 \u00B7 empty");

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(first);
}

// Option+L selects the empty second column and its panel takes the
// keyboard; then the user launches a terminal. The terminal keeps the
// keyboard while its enrollment commits, most of a second later, and the
// panel goes: typed keys reach the terminal.
TEST(CorvaneOnX11, ATerminalLaunchedOverTheEmptyWorkAreasPanelKeepsTheKeyboard) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const auto typed = corvaneProgram().parent_path() / "test-artefacts" / "launched-terminal-typed";
    std::filesystem::create_directories(typed.parent_path());
    std::filesystem::remove(typed);
    LiveReader reader(display.displayName());
    const X11TestWindow first = display.openTerminal({.title = "column 1", .className = "CorvaneFirstColumn", .frame = Rect(80, 50, 360, 260)});
    CorvaneProcess corvane({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - column 1.")) << corvane.errorText();

    // The terminal starts once the empty WorkArea's panel has the keyboard.
    // (Started while the panel's activation is still with the window
    // manager, it can lose the keyboard to the panel: the manager grants
    // requests in the order they reach it.)
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 1, empty WorkArea 2.")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil(
        [&] {
            const auto own = display.clientsOfProcess(corvane.pid());
            return std::ranges::find(own, display.activeWindow()) != own.end();
        },
        10));
    const X11TestWindow launched = display.openTerminal({.title = "launched", .className = "CorvaneLaunched", .frame = Rect(500, 60, 360, 260)},
                                                        commandWritingTypedLinesTo(typed));
    // Once the terminal is enrolled, the WorkArea is no longer empty and no
    // activation of its panel can stand any more. On a loaded machine the
    // automatic pass can take it in before its own enrollment does.
    ASSERT_TRUE(corvane.waitForError(enrolledLogLine(launched.id)) || corvane.errorText().find(": 1 enrollment(s)") != std::string::npos)
        << corvane.errorText();
    std::optional<Rect> frame;
    EXPECT_TRUE(display.waitUntil([&] { return (frame = reader.frame(launched)) && fillsColumn(*frame, 2); }, 10))
        << (frame ? describeFrame(*frame) : "no frame");

    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == launched.id && display.inputFocusIsIn(launched.id); }, 10))
        << "active " << display.activeWindow() << ", launched " << launched.id << "\n" << corvane.errorText()
        << dumpTracesUntil(corvane, {"event=workspace.empty-focus"}, 3);
    display.typeKey(key(kVirtualKeyA));
    display.typeKey(key(kVirtualKeyReturn));
    EXPECT_TRUE(display.waitUntil([&] { return readText(typed) == "a\n"; }, 10)) << readText(typed);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(launched);
    display.closeWindow(first);
}

// Launch arbitration on X11: the focus hot key on desktop 2 makes the
// WorkArea it lands in the launch destination, proven by the terminal that
// had focus: its process (the X-Resource client's, else _NET_WM_PID) and its
// WM_CLASS class as the application.
TEST(CorvaneOnX11, FocusingAWorkAreaOfTheSecondDesktopPublishesItAsTheLaunchDestination) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(1);
    ASSERT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    LiveReader reader(display.displayName());
    const auto key = [](std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); };
    const X11TestWindow terminal = display.openTerminal({.title = "launch source", .className = "CorvaneLaunchSource", .frame = Rect(90, 60, 360, 260)});
    CorvaneProcess corvane({}, stageThreeColumns, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    std::optional<Rect> frame;
    ASSERT_TRUE(display.waitUntil([&] { return (frame = reader.frame(terminal)) && fillsColumn(*frame, 1); }, 20))
        << (frame ? describeFrame(*frame) : "no frame") << "\n" << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id; }, 15)) << corvane.errorText();

    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    ASSERT_TRUE(corvane.waitForError("[hotkey] Selected Desktop 2, empty WorkArea 2.")) << corvane.errorText();
    const std::vector<std::string> published{"event=workspace.launch-destination.published",
                                             "destinationWorkArea=2 ",
                                             reader.desktopKey(2),
                                             "sourceBundleIdentifier=CorvaneLaunchSource ",
                                             "sourcePID=" + std::to_string(terminal.pid) + " ",
                                             "sourceProof=post-focus-window "};
    const std::string dump = dumpTracesUntil(corvane, published, 15);
    EXPECT_TRUE(hasLineWithAll(dump, published)) << dump;

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindow(terminal);
    display.showDesktop(0);
}

}  // namespace
}  // namespace corvane::testing
