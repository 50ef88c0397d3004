// A user's session with corvane on X11, one step after another as a user
// takes them: a layout applied from the palette, a window moved by its hot
// key, the palette opened and closed, Find Window left open and then used,
// resize mode committed and cancelled, Settings opened over the terminals,
// a desktop switch, and a run of terminals activated from outside and
// moved by the hot key right after.
// After every step the keyboard is where the user expects it (a line typed
// there comes out of that terminal and no other) and corvane has logged no
// error. Once without a compositing manager and once with one.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane::testing {
namespace {

// The virtual key of each lower-case letter a test types.
const std::map<char, std::uint32_t>& letterKeys() {
    static const std::map<char, std::uint32_t> keys{
        {'a', 0x00}, {'b', 0x0B}, {'c', 0x08}, {'d', 0x02}, {'e', 0x0E}, {'f', 0x03}, {'g', 0x05}, {'h', 0x04}, {'i', 0x22},
        {'j', 0x26}, {'k', 0x28}, {'l', 0x25}, {'m', 0x2E}, {'n', 0x2D}, {'o', 0x1F}, {'p', 0x23}, {'q', 0x0C}, {'r', 0x0F},
        {'s', 0x01}, {'t', 0x11}, {'u', 0x20}, {'v', 0x09}, {'w', 0x0D}, {'x', 0x07}, {'y', 0x10}, {'z', 0x06}};
    return keys;
}

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// Two layouts: two halves, the default, and three columns.
void stageTwoLayouts(const std::filesystem::path& home) {
    stageTraceDumps(home);
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [)"
           R"({"id": "halves", "title": "Halves", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]},)"
           R"({"id": "columns", "title": "Columns", "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.3333}, {"id": 2, "xRatio": 0.3333, "widthRatio": 0.3334},)"
           R"( {"id": 3, "xRatio": 0.6667, "widthRatio": 0.3333}]}]})";
}

struct SessionTerminal {
    X11TestWindow window;
    std::string title;
    std::filesystem::path typed;
};

class CorvaneSessionOnX11 : public ::testing::TestWithParam<bool> {
protected:
    ScratchFolder typedFolder;
    void SetUp() override {
        display.showDesktop(0);
        if (GetParam()) compositor = std::make_unique<ScopedCompositingManager>(display);
        // A folder of this test's own: ctest runs the compositor modes at once.
        const auto& folder = typedFolder.path();
        std::vector<X11TestWindowSpec> specs;
        const std::vector<std::string> titles{"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
        for (std::size_t index = 0; index < titles.size(); ++index) {
            const auto typed = folder / titles[index];
            terminals.push_back({{}, titles[index], typed});
            specs.push_back({.title = titles[index], .className = "CorvaneSession", .frame = Rect(60.0 + 40 * index, 40.0 + 30 * index, 360, 260)});
        }
        // One at a time: each writes what it is typed to its own file.
        for (std::size_t index = 0; index < specs.size(); ++index) {
            terminals[index].window = display.openTerminal(specs[index], commandWritingTypedLinesTo(terminals[index].typed));
        }
        corvane = std::make_unique<CorvaneProcess>(std::vector<std::string>{}, stageTwoLayouts, std::vector<std::string>{"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->readAvailableError();
        reader = std::make_unique<X11FrameReader>(display.displayName());
    }
    void TearDown() override {
        if (corvane) {
            corvane->signal(SIGTERM);
            EXPECT_EQ(corvane->finish(), 0) << corvane->readAvailableError();
        }
        std::vector<X11TestWindow> windows;
        for (const auto& terminal : terminals) windows.push_back(terminal.window);
        display.closeWindows(windows);
        display.showDesktop(0);
    }

    void type(const std::string& text) {
        for (const char letter : text) display.typeKey(key(letterKeys().at(letter)));
    }

    // The keyboard is with `expected`: the window manager names it active,
    // the server's input focus is in it, and a fresh line typed now comes
    // out of it. Corvane logged no error up to here.
    void expectKeyboardWith(const SessionTerminal& expected, const std::string& step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == expected.window.id && display.inputFocusIsIn(expected.window.id); }, 10))
            << "active " << display.activeWindow() << " (" << titleOf(display.activeWindow()) << " at " << describeArea(display.activeWindow())
            << "), expected " << expected.title << "\n"
            << corvane->readAvailableError() << dumpOnce();
        std::string marker;
        for (int value = ++markers; value > 0; value /= 26) marker += static_cast<char>('a' + value % 26);
        marker = "mark" + marker;
        type(marker);
        display.typeKey(key(kVirtualKeyReturn));
        EXPECT_TRUE(display.waitUntil([&] { return lastLine(expected) == marker; }, 10)) << expected.title << " last read " << lastLine(expected);
        expectNoErrorLogged();
    }

    // Each error is told once, at the step after which it was logged.
    void expectNoErrorLogged() {
        const std::string log = corvane->readAvailableError();
        std::istringstream lines(log.substr(std::min(errorsCheckedUpTo, log.size())));
        errorsCheckedUpTo = log.size();
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.find(" error: "), std::string::npos) << line << dumpOnce();
    }

    static std::string lastLine(const SessionTerminal& terminal) {
        std::istringstream lines(readText(terminal.typed));
        std::string last;
        for (std::string line; std::getline(lines, line);) last = line;
        return last;
    }

    std::string titleOf(xcb_window_t window) const {
        for (const auto& terminal : terminals) {
            if (terminal.window.id == window) return terminal.title;
        }
        return settingsDriverWindowTitle(display.connection(), window);
    }

    const SessionTerminal& activeTerminal() const {
        const auto active = display.activeWindow();
        const auto found = std::ranges::find_if(terminals, [&](const SessionTerminal& terminal) { return terminal.window.id == active; });
        if (found == terminals.end()) throw std::runtime_error("no terminal is active");
        return *found;
    }

    std::map<xcb_window_t, Rect> frames() {
        std::map<xcb_window_t, Rect> read;
        for (const auto& terminal : terminals) {
            if (const auto frame = reader->frame(terminal.window)) read[terminal.window.id] = *frame;
        }
        return read;
    }

    std::string describeArea(xcb_window_t window) const {
        const Rect area = display.clientArea(window);
        auto* attributes = xcb_get_window_attributes_reply(display.connection(), xcb_get_window_attributes(display.connection(), window), nullptr);
        const bool mapped = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return std::string(mapped ? "mapped " : "unmapped ") + std::to_string(area.minX()) + "," + std::to_string(area.minY()) + " " + std::to_string(area.width()) + "x" + std::to_string(area.height());
    }

    // The top-level windows under `point`, topmost first, as the X server
    // has them: map state, frame, and the input region a click meets there.
    std::string describeWindowsAt(Point point) {
        xcb_connection_t* connection = display.connection();
        std::string text;
        auto* pointer = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, display.root()), nullptr);
        if (pointer) text += "pointer " + std::to_string(pointer->root_x) + "," + std::to_string(pointer->root_y) + " over " + std::to_string(pointer->child) + "\n";
        std::free(pointer);
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, display.root()), nullptr);
        if (!tree) return text;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int index = xcb_query_tree_children_length(tree) - 1; index >= 0; --index) {
            const xcb_window_t window = children[index];
            auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
            auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
            if (geometry && attributes && (attributes->override_redirect || (point.x >= geometry->x && point.x < geometry->x + geometry->width && point.y >= geometry->y &&
                point.y < geometry->y + geometry->height))) {
                text += std::to_string(window) + (attributes->map_state == XCB_MAP_STATE_VIEWABLE ? " viewable" : attributes->map_state == XCB_MAP_STATE_UNMAPPED ? " unmapped" : " unviewable") +
                        (attributes->override_redirect ? " override" : "") + " at " + std::to_string(geometry->x) + "," + std::to_string(geometry->y) + " " +
                        std::to_string(geometry->width) + "x" + std::to_string(geometry->height);
                for (const auto kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
                    auto* shape = xcb_shape_get_rectangles_reply(connection, xcb_shape_get_rectangles(connection, window, kind), nullptr);
                    if (!shape) continue;
                    const auto* rectangles = xcb_shape_get_rectangles_rectangles(shape);
                    const int count = xcb_shape_get_rectangles_rectangles_length(shape);
                    bool inside = false;
                    for (int r = 0; r < count; ++r) {
                        const auto& rect = rectangles[r];
                        const double x = point.x - geometry->x, y = point.y - geometry->y;
                        inside = inside || (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height);
                    }
                    text += std::string(kind == XCB_SHAPE_SK_INPUT ? " input:" : " bounding:") + std::to_string(count) + (inside ? " contains" : " misses");
                    if (count > 0) text += " first " + std::to_string(rectangles[0].x) + "," + std::to_string(rectangles[0].y) + " " + std::to_string(rectangles[0].width) + "x" + std::to_string(rectangles[0].height);
                    std::free(shape);
                }
                text += "\n";
            }
            std::free(geometry);
            std::free(attributes);
        }
        std::free(tree);
        return text;
    }

    // The program's recent traces, the first time a step fails.
    std::string dumpOnce() {
        if (dumped) return {};
        dumped = true;
        std::ofstream(corvaneProgram().parent_path() / "test-artefacts" / "session-traces.txt") << freshTraceDump(*corvane);
        writeX11Screenshot(display.connection(), display.root(), corvaneProgram().parent_path() / "test-artefacts" / "session-failed.png");
        return {};
    }

    std::string describeFrames() {
        std::string text;
        for (const auto& terminal : terminals) {
            const auto frame = reader->frame(terminal.window);
            text += terminal.title + ": " + (frame ? std::to_string(frame->minX()) + "," + std::to_string(frame->minY()) + " " + std::to_string(frame->width()) + "x" +
                                                         std::to_string(frame->height())
                                                   : std::string("none")) + "\n";
        }
        return text + "palette " + std::to_string(shownPalette()) + "\n";
    }

    // The column of the screen a terminal's middle is in (1 to 3).
    int columnOf(const SessionTerminal& terminal) {
        const auto frame = reader->frame(terminal.window);
        if (!frame) return 0;
        return std::clamp(static_cast<int>((frame->minX() + frame->width() / 2) / (kTestScreenWidth / 3)) + 1, 1, 3);
    }

    // Every terminal is as wide as one WorkArea of `count` side by side at most.
    bool allFitColumnsOf(int count) {
        const auto read = frames();
        return read.size() == terminals.size() &&
               std::ranges::all_of(read, [&](const auto& entry) { return entry.second.width() <= kTestScreenWidth / count; });
    }

    // The palette or Find Window: corvane's window as wide as the palette.
    xcb_window_t shownPalette() const {
        for (const auto window : display.clientsOfProcess(corvane->pid())) {
            const double width = display.clientArea(window).width();
            if (width >= 700 && width < 1200 && settingsDriverWindowTitle(display.connection(), window) != "Corvane Settings") return window;
        }
        return 0;
    }

    // The palette has loaded and selected a row: its list shows the
    // selection's accent, which it does not while it says it is loading.
    bool waitForSelectedRow() {
        return display.waitUntil([&] {
            const xcb_window_t palette = shownPalette();
            if (palette == 0) return false;
            const Rect area = display.clientArea(palette);
            const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
            for (int y = static_cast<int>(area.minY()) + 60; y < static_cast<int>(area.maxY()) - 10; y += 2) {
                for (int x = static_cast<int>(area.minX()) + 10; x < static_cast<int>(area.maxX()) - 10; x += 4) {
                    const X11Pixel pixel = screen.pixel(x, y);
                    if (pixel.blue > 150 && pixel.blue > pixel.red + 60) return true;
                }
            }
            return false;
        }, 20);
    }

    xcb_window_t openPalette(const std::vector<xcb_keycode_t>& keys) {
        display.typeKey(keys[0], {keys[1]});
        xcb_window_t palette = 0;
        EXPECT_TRUE(display.waitUntil([&] { return (palette = shownPalette()) != 0 && display.inputFocusIsIn(palette); }, 20)) << corvane->readAvailableError();
        return palette;
    }

    // Pauses as a user does between two actions; the test has nothing to wait for.
    static void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

    X11TestDisplay& display = sharedX11TestDisplay();
    std::unique_ptr<ScopedCompositingManager> compositor;
    std::vector<SessionTerminal> terminals;
    std::unique_ptr<CorvaneProcess> corvane;
    std::unique_ptr<X11FrameReader> reader;
    int markers = 0;
    bool dumped = false;
    std::size_t errorsCheckedUpTo = 0;
};

TEST_P(CorvaneSessionOnX11, TheKeyboardStaysWhereTheUserExpectsThroughAWholeSession) {
    const std::vector<xcb_keycode_t> paletteKeys{key(kVirtualKeySlash), key(kVirtualKeyCommand)};
    const std::vector<xcb_keycode_t> findWindowKeys{key(kVirtualKeyF), key(kVirtualKeyOption)};
    ASSERT_TRUE(display.waitUntil([&] { return allFitColumnsOf(2); }, 20)) << corvane->readAvailableError();
    ASSERT_TRUE(display.waitUntil([&] {
        const auto active = display.activeWindow();
        return std::ranges::any_of(terminals, [&](const SessionTerminal& terminal) { return terminal.window.id == active; });
    }, 15)) << corvane->readAvailableError();
    const SessionTerminal* working = &activeTerminal();
    expectKeyboardWith(*working, "after start-up");

    // Change Layout, then Columns: three WorkAreas; the focus stays.
    openPalette(paletteKeys);
    type("change");
    ASSERT_TRUE(waitForSelectedRow()) << corvane->readAvailableError();
    display.typeKey(key(kVirtualKeyReturn));
    // The layouts' level comes with its rows, the active layout selected.
    pause(0.5);
    ASSERT_TRUE(waitForSelectedRow()) << corvane->readAvailableError();
    type("columns");
    display.typeKey(key(kVirtualKeyReturn));
    ASSERT_TRUE(display.waitUntil([&] { return allFitColumnsOf(3) && shownPalette() == 0; }, 15)) << describeFrames() << corvane->readAvailableError();
    expectKeyboardWith(*working, "a layout applied from the palette");

    // The move hot key takes the focused terminal one WorkArea right, or
    // left from the rightmost; it keeps the keyboard.
    {
        const int before = columnOf(*working);
        const bool right = before < 3;
        display.typeKey(key(right ? kVirtualKeyL : kVirtualKeyH), {key(kVirtualKeyOption), key(kVirtualKeyShift)});
        EXPECT_TRUE(display.waitUntil([&] { return columnOf(*working) == before + (right ? 1 : -1); }, 10))
            << "column " << columnOf(*working) << "\n" << corvane->readAvailableError();
        expectKeyboardWith(*working, "a window moved by its hot key");
    }

    // The palette opens and Escape closes it.
    openPalette(paletteKeys);
    display.typeKey(key(kVirtualKeyEscape));
    EXPECT_TRUE(display.waitUntil([&] { return shownPalette() == 0; }, 10)) << corvane->readAvailableError();
    expectKeyboardWith(*working, "the palette closed with Escape");

    // Find Window stays open while the user reads it, then takes the
    // keyboard to the window chosen, in another WorkArea.
    {
        const auto chosen = std::ranges::find_if(terminals, [&](const SessionTerminal& terminal) { return columnOf(terminal) != columnOf(*working); });
        ASSERT_NE(chosen, terminals.end());
        const xcb_window_t finder = openPalette(findWindowKeys);
        pause(5);
        EXPECT_EQ(shownPalette(), finder) << "Find Window closed by itself\n" << corvane->readAvailableError();
        type(chosen->title);
        display.typeKey(key(kVirtualKeyReturn));
        EXPECT_TRUE(display.waitUntil([&] { return shownPalette() == 0; }, 10)) << corvane->readAvailableError();
        working = &*chosen;
        expectKeyboardWith(*working, "a window chosen in Find Window");
    }

    // Resize mode: L widens the focused WorkArea (or moves its right edge),
    // Return commits: the frames change. Again, Escape cancels: they do not.
    {
        const auto before = frames();
        display.typeKey(key(kVirtualKeyR), {key(kVirtualKeyOption)});
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() != working->window.id; }, 10)) << corvane->readAvailableError();
        display.typeKey(key(kVirtualKeyL));
        display.typeKey(key(kVirtualKeyReturn));
        EXPECT_TRUE(corvane->waitForError("[palette] Committed WorkArea resize.")) << corvane->readAvailableError();
        EXPECT_TRUE(display.waitUntil([&] { return frames() != before; }, 10)) << corvane->readAvailableError();
        expectKeyboardWith(*working, "resize mode committed with Return");

        const auto committed = frames();
        const std::size_t logBefore = corvane->readAvailableError().size();
        display.typeKey(key(kVirtualKeyR), {key(kVirtualKeyOption)});
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() != working->window.id; }, 10)) << corvane->readAvailableError();
        display.typeKey(key(kVirtualKeyL));
        display.typeKey(key(kVirtualKeyEscape));
        expectKeyboardWith(*working, "resize mode cancelled with Escape");
        EXPECT_EQ(frames(), committed);
        EXPECT_EQ(corvane->readAvailableError().find("Could not", logBefore), std::string::npos) << corvane->readAvailableError().substr(logBefore);
    }

    // Settings over the terminals: a click on a terminal gives it the
    // keyboard, and closing Settings leaves it there.
    {
        const xcb_window_t settings = openSettingsWindowThroughPalette(display, *corvane);
        ASSERT_NE(settings, 0u) << corvane->readAvailableError();
        // The user moves Settings aside, over the third column, and clicks
        // a terminal of another column than the one with the keyboard.
        display.moveWindow({settings, corvane->pid()}, Rect(860, 40, display.clientArea(settings).width(), display.clientArea(settings).height()));
        EXPECT_TRUE(display.waitUntil([&] { return display.clientArea(settings).minX() >= 850; }, 10)) << describeArea(settings);
        const Rect over = display.clientArea(settings);
        std::optional<Point> uncovered;
        for (const auto& terminal : terminals) {
            if (columnOf(terminal) == columnOf(*working) || uncovered) continue;
            const Rect area = display.clientArea(terminal.window.id);
            for (double y = area.minY() + 10; y < area.maxY() && !uncovered; y += 20) {
                for (double x = area.minX() + 10; x < area.maxX() && !uncovered; x += 20) {
                    if (!over.contains(Point{x, y})) uncovered = Point{x, y};
                }
            }
        }
        ASSERT_TRUE(uncovered) << describeFrames() << "settings " << over.minX() << "," << over.minY() << " " << over.width() << "x" << over.height();
        display.click(*uncovered, 1);
        auto clicked = terminals.end();
        ASSERT_TRUE(display.waitUntil([&] {
            const auto active = display.activeWindow();
            clicked = std::ranges::find_if(terminals, [&](const SessionTerminal& terminal) { return terminal.window.id == active; });
            return clicked != terminals.end() && &*clicked != working;
        }, 10)) << "clicked " << uncovered->x << "," << uncovered->y << ", settings at " << describeArea(settings) << ", active " << titleOf(display.activeWindow())
                << "\n" << describeFrames() << corvane->readAvailableError() << dumpOnce();
        working = &*clicked;
        expectKeyboardWith(*working, "a terminal clicked over Settings");
        display.requestClose(settings);
        EXPECT_TRUE(display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane->pid(), "Corvane Settings") == 0; }, 10));
        expectKeyboardWith(*working, "Settings closed");
    }

    // Desktop 2 and back, by the window manager's keys.
    display.typeKey(key(kVirtualKeyRightArrow), {key(kVirtualKeyControl)});
    EXPECT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 1u; }, 10));
    pause(0.5);
    display.typeKey(x11KeyCode(0x7B).value(), {key(kVirtualKeyControl)});
    EXPECT_TRUE(display.waitUntil([&] { return display.currentDesktop() == 0u; }, 10));
    expectKeyboardWith(*working, "back from desktop 2");

    // The user activates another terminal (as a click or a taskbar does:
    // a _NET_ACTIVE_WINDOW request) and presses the move key half a second
    // later: the activated terminal moves, every time, and the press says so.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("activation and move, round " + std::to_string(round + 1));
        std::size_t pick = static_cast<std::size_t>(round) % terminals.size();
        if (&terminals[pick] == working) pick = (pick + 1) % terminals.size();
        const SessionTerminal& activated = terminals[pick];
        display.activate(activated.window);
        pause(0.5);
        // Corvane's return to the Desktop can still hand the keyboard to the
        // front it saved there after the first activation: activate again.
        for (int again = 0; again < 3 && display.activeWindow() != activated.window.id; ++again) {
            display.activate(activated.window);
            pause(0.5);
        }
        const int before = columnOf(activated);
        const bool right = before < 3;
        const std::size_t logBefore = corvane->readAvailableError().size();
        display.typeKey(key(right ? kVirtualKeyL : kVirtualKeyH), {key(kVirtualKeyOption), key(kVirtualKeyShift)});
        ASSERT_TRUE(corvane->waitForAnyErrorAfter(logBefore, {"[hotkey] "})) << "the press went unanswered\n" << corvane->readAvailableError();
        const std::string answered = corvane->readAvailableError().substr(logBefore);
        EXPECT_NE(answered.find("[hotkey] Assigned XTerm - " + activated.title + " to "), std::string::npos) << answered << dumpOnce();
        EXPECT_TRUE(display.waitUntil([&] { return columnOf(activated) == before + (right ? 1 : -1); }, 10))
            << activated.title << " stayed in column " << columnOf(activated) << "\n" << describeFrames() << corvane->readAvailableError() << dumpOnce();
        working = &activated;
        expectKeyboardWith(*working, "a terminal activated and moved");
    }
}

// The stack bar of the focused WorkArea expands under the pointer, and a
// click on a chip other than the focused window's gives the keyboard to
// another terminal of the stack, whose chip the bar then marks. The chips
// lie where the bar's layout puts them: centred along the WorkArea's bottom
// edge (which the tiled terminal fills), 36 wide with 10 between them,
// after 10 of padding, and the resize control at the end; the focused
// window's chip stands on a lighter plate reaching into the gap beside it.
// Dragged onto the other half, a chip takes its window into that WorkArea.
TEST_P(CorvaneSessionOnX11, AClickOnAChipGivesItsWindowTheKeyboardAndADragMovesItToTheOtherWorkArea) {
    // Every terminal tiled: as wide as a half, short of the gaps and a cell.
    ASSERT_TRUE(display.waitUntil([&] {
        const auto read = frames();
        return read.size() == terminals.size() && std::ranges::all_of(read, [](const auto& entry) { return entry.second.width() > kTestScreenWidth / 2.0 - 40; });
    }, 20)) << describeFrames() << corvane->readAvailableError();
    ASSERT_TRUE(display.waitUntil([&] {
        const auto active = display.activeWindow();
        return std::ranges::any_of(terminals, [&](const SessionTerminal& terminal) { return terminal.window.id == active; });
    }, 15)) << corvane->readAvailableError();
    const Rect workArea = *reader->frame(activeTerminal().window);
    const auto stackSize = std::ranges::count_if(terminals, [&](const SessionTerminal& terminal) {
        const auto frame = reader->frame(terminal.window);
        return frame && workArea.contains(Point{frame->minX() + frame->width() / 2, frame->minY() + frame->height() / 2});
    });
    ASSERT_GE(stackSize, 3) << describeFrames();
    // At the default size the bar's measures are 1.25 times its layout's points.
    const double scale = 1.25;
    const double count = static_cast<double>(stackSize);
    const double length = scale * (10 + 36 * count + 10 * (count - 1) + 10 + 56);
    const double middle = workArea.minX() + workArea.width() / 2;
    const double chipY = workArea.maxY() - scale * (5 + 10 + 18);
    const auto chip = [&](std::size_t index) { return Point{middle - length / 2 + scale * (10 + 18 + 46 * static_cast<double>(index)), chipY}; };
    const auto pixel = [&](const X11ScreenImage& screen, Point point) { return screen.pixel(static_cast<int>(point.x), static_cast<int>(point.y)); };
    // The gap right of a chip: the bar's own colour, unless the chip is the focused window's.
    const auto beside = [&](std::size_t index) { return Point{chip(index).x + scale * 20, chipY}; };
    const auto markedChip = [&](const X11ScreenImage& screen) -> std::optional<std::size_t> {
        // The padding before the first chip.
        const X11Pixel bar = pixel(screen, Point{chip(0).x - scale * 23, chipY});
        if (pixel(screen, Point{chip(0).x - scale * 25, chipY}) != bar) return std::nullopt;
        std::optional<std::size_t> marked;
        for (std::size_t index = 0; index < static_cast<std::size_t>(stackSize); ++index) {
            if (pixel(screen, beside(index)) == bar) continue;
            if (marked) return std::nullopt;
            marked = index;
        }
        return marked;
    };
    // The marked chip, once the same twice in a row: the bar has settled in its place.
    const auto settledMarkedChip = [&] {
        std::optional<std::size_t> marked;
        const bool settled = display.waitUntil([&] {
            const auto previous = marked;
            marked = markedChip(readX11Screen(display.connection(), display.root()));
            return marked && marked == previous;
        }, 10);
        return settled ? marked : std::nullopt;
    };
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    const std::string mode = GetParam() ? "with-compositor" : "without-compositor";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Away, then onto the light bar: the bar expands, one chip marked.
        display.movePointer(Point{middle, kTestScreenHeight / 2.0});
        display.movePointer(Point{middle, workArea.maxY() - 3});
        const std::optional<std::size_t> marked = settledMarkedChip();
        EXPECT_TRUE(marked) << corvane->readAvailableError();
        writeX11Screenshot(display.connection(), display.root(), artefacts / ("stack-bar-" + mode + "-" + std::to_string(round + 1) + ".png"));
        ASSERT_TRUE(marked);
        const SessionTerminal& before = activeTerminal();
        const std::size_t target = *marked == 0 ? 1 : *marked - 1;
        display.click(chip(target), 1);
        EXPECT_TRUE(display.waitUntil([&] {
            const auto active = display.activeWindow();
            return active != before.window.id && std::ranges::any_of(terminals, [&](const SessionTerminal& terminal) { return terminal.window.id == active; });
        }, 10)) << "active " << display.activeWindow() << "\n" << describeWindowsAt(chip(target)) << corvane->readAvailableError() << dumpOnce();
        ASSERT_NO_THROW(activeTerminal()) << corvane->readAvailableError();
        expectKeyboardWith(activeTerminal(), "a click on a chip of the stack bar");
        display.movePointer(Point{middle, workArea.maxY() - 3});
        EXPECT_TRUE(display.waitUntil([&] { return markedChip(readX11Screen(display.connection(), display.root())) == target; }, 10))
            << "marked " << markedChip(readX11Screen(display.connection(), display.root())).value_or(99);
    }

    // The focused window's chip dragged onto the other half: its window
    // moves into that WorkArea. The hand moves in small steps, as a user's does.
    const SessionTerminal& dragged = activeTerminal();
    const std::optional<std::size_t> marked = settledMarkedChip();
    ASSERT_TRUE(marked) << corvane->readAvailableError();
    // The face of a chip's icon, left of its initial: the dragged image shows it too.
    const X11Pixel iconFace = pixel(readX11Screen(display.connection(), display.root()), Point{chip(*marked == 0 ? 1 : 0).x - scale * 12, chipY});
    const Point from = chip(*marked);
    const Point to{kTestScreenWidth * 0.75, kTestScreenHeight / 2.0};
    display.movePointer(from);
    display.pressButton(1);
    constexpr int kSteps = 30;
    for (int step = 1; step <= kSteps; ++step) {
        const double share = static_cast<double>(step) / kSteps;
        display.movePointer(Point{from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share});
        pause(0.02);
    }
    // The dragged image, 48 square and centred on the pointer, shows the
    // icon's face on every side of its initial once it is there; its
    // rounded corners show what lies beneath, as the pixels beside them do.
    const auto inImage = [&](double x, double y) { return Point{to.x - 24 + x, to.y - 24 + y}; };
    // A translucent bar darkens the icon a little where a compositor blends it.
    const auto looksLike = [](const X11Pixel& shown, const X11Pixel& expected) {
        return std::abs(shown.red - expected.red) <= 4 && std::abs(shown.green - expected.green) <= 4 && std::abs(shown.blue - expected.blue) <= 4;
    };
    X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    EXPECT_TRUE(display.waitUntil([&] {
        screen = readX11Screen(display.connection(), display.root());
        return std::ranges::all_of(std::vector<Point>{inImage(7, 24), inImage(41, 24), inImage(24, 7), inImage(24, 41)},
                                   [&](Point point) { return looksLike(pixel(screen, point), iconFace); });
    }, 10)) << "the dragged image at " << describe(pixel(screen, inImage(7, 24))) << ", the icon " << describe(iconFace);
    writeX11Screenshot(display.connection(), display.root(), artefacts / ("stack-bar-drag-" + mode + ".png"));
    for (const auto& [corner, beside] : std::vector<std::pair<Point, Point>>{{inImage(1, 1), inImage(-4, 1)}, {inImage(46, 1), inImage(51, 1)},
                                                                            {inImage(1, 46), inImage(-4, 46)}, {inImage(46, 46), inImage(51, 46)}}) {
        EXPECT_EQ(pixel(screen, corner), pixel(screen, beside)) << "corner " << corner.x << "," << corner.y << " " << describe(pixel(screen, corner))
                                                               << ", beside it " << describe(pixel(screen, beside));
    }
    // What the drop meets, should it not land: the drop targets must be
    // under the pointer by then.
    const std::string underDrop = describeWindowsAt(to);
    display.releaseButton(1);
    EXPECT_TRUE(display.waitUntil([&] {
        const auto frame = reader->frame(dragged.window);
        return frame && frame->minX() >= kTestScreenWidth / 2 - 10;
    }, 10)) << dragged.title << " stayed at " << describeArea(dragged.window.id) << "\nunder the drop: " << underDrop << "\n"
            << corvane->readAvailableError() << dumpOnce();
    expectNoErrorLogged();
}

INSTANTIATE_TEST_SUITE_P(Compositing, CorvaneSessionOnX11, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("WithCompositor") : std::string("WithoutCompositor"); });

}  // namespace
}  // namespace corvane::testing
