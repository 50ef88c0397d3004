// The user's latest action wins: a window moved by its hot key stays where
// it went when another window of the column it left is clicked or activated
// right after, and that window has the keyboard (four terminals in two
// halves, once without a compositing manager and once with one), also when
// the key moves it onto the other of two monitors; a click on
// a terminal right after a switch to its desktop, or right after Corvane
// started, keeps the keyboard there. Where a window is comes from the X
// geometry, what is in front from the window manager's stacking order, and
// where the keyboard is from a line typed into the terminal and read back
// from the file it writes.

#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11ClosureScene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::latest_action_wins {
namespace {

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// The letters a marker is spelled with: keys every test keyboard has.
const std::vector<std::pair<char, std::uint32_t>>& markerLetters() {
    static const std::vector<std::pair<char, std::uint32_t>> letters{
        {'a', kVirtualKeyA}, {'e', kVirtualKeyE}, {'f', kVirtualKeyF}, {'h', kVirtualKeyH}, {'l', kVirtualKeyL}, {'m', kVirtualKeyM},
        {'n', kVirtualKeyN}, {'q', kVirtualKeyQ}, {'r', kVirtualKeyR}, {'t', kVirtualKeyT}, {'u', kVirtualKeyU}, {'x', kVirtualKeyX}};
    return letters;
}

// Pauses as a user does between two actions; the test has nothing to wait for.
void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

struct Terminal {
    X11TestWindow window;
    std::string title;
    std::filesystem::path typed;
};

// What a user does to the other window right after the move.
enum class Activation { click, windowManagerRequest };

// Terminals that each write what they are typed to a file of their own, and
// a Corvane on two halves with trace dumps on.
class LatestActionScene : public ::testing::Test {
protected:
    // Pointers to the terminals stay valid while a test opens more.
    explicit LatestActionScene(X11TestDisplay& shown = sharedX11TestDisplay()) : display(shown) { terminals.reserve(8); }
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

    // A terminal in that half of the screen (the `offset`th there), on that desktop.
    const Terminal& openTerminal(const std::string& title, int half, int offset, std::uint32_t desktop = 0) {
        const double left = half == 1 ? 60 : 700;
        return openTerminalAt(title, Rect(left + 30.0 * offset, 80.0 + 40 * offset, 360, 260), desktop);
    }
    const Terminal& openTerminalAt(const std::string& title, const Rect& frame, std::uint32_t desktop = 0) {
        const auto typed = typedFolder.path() / title;
        terminals.push_back({{}, title, typed});
        terminals.back().window =
            display.openTerminal({.title = title, .className = "CorvaneLatest", .frame = frame}, commandWritingTypedLinesTo(typed));
        if (desktop != 0) display.sendToDesktop(terminals.back().window, desktop);
        return terminals.back();
    }

    void startCorvane() {
        corvane = std::make_unique<CorvaneProcess>(std::vector<std::string>{}, [](const std::filesystem::path& home) {
            stageTraceDumps(home);
            stageHalvesLayout(home);
        }, std::vector<std::string>{"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->readAvailableError();
    }

    void click(const Terminal& terminal) {
        const Rect area = display.clientArea(terminal.window.id);
        display.click(Point{area.minX() + area.width() / 2, area.minY() + area.height() / 2}, 1);
    }
    void activate(const Terminal& terminal, Activation how) {
        if (how == Activation::click) {
            click(terminal);
        } else {
            display.activate(terminal.window);
        }
    }

    // Ten rounds of moves between the places `left` and `right` (as
    // `placeOf` tells them): the first terminal of the fuller place moves to
    // the other, and the second is then clicked (odd rounds) or activated.
    void moveRoundsBetween(int left, int right, bool afterTheMoveShowsAlways, const std::function<int(const Terminal&)>& placeOf) {
        const auto at = [&](int place) {
            std::vector<const Terminal*> found;
            for (const auto& terminal : terminals) {
                if (placeOf(terminal) == place) found.push_back(&terminal);
            }
            return found;
        };
        for (int round = 1; round <= 10; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const int source = at(left).size() >= at(right).size() ? left : right;
            const int destination = source == left ? right : left;
            const auto from = at(source);
            ASSERT_GE(from.size(), 2u) << placesText();
            const Activation how = round % 2 == 1 ? Activation::click : Activation::windowManagerRequest;
            moveThenActivate(*from[0], *from[1], destination == right ? kVirtualKeyL : kVirtualKeyH, destination, how,
                             afterTheMoveShowsAlways || how == Activation::click, placeOf);
            if (HasFatalFailure()) return;
        }
    }

    // One round of a move and the user's next action: `moved` has the
    // keyboard, the move key (Alt+Shift and `moveKey`) sends it to
    // `destination` (a place `placeOf` tells), and 50 ms after the key
    // `other` is clicked or activated, once the move shows where
    // `afterTheMoveShows`. The moved window is still there once a repair of
    // the old place would have come, and after the full look at every
    // window that follows a repair; `other` has the keyboard.
    void moveThenActivate(const Terminal& moved, const Terminal& other, std::uint32_t moveKey, int destination, Activation how, bool afterTheMoveShows,
                          const std::function<int(const Terminal&)>& placeOf) {
        focusFirst(moved);
        if (HasFatalFailure()) return;
        const auto pressed = std::chrono::steady_clock::now();
        display.typeKey(key(moveKey), {key(kVirtualKeyOption), key(kVirtualKeyShift)});
        if (afterTheMoveShows) {
            ASSERT_TRUE(display.waitUntil([&] { return placeOf(moved) == destination; }, 10))
                << placesText() << corvane->readAvailableError() << freshTraceDump(*corvane);
        }
        std::this_thread::sleep_until(pressed + std::chrono::milliseconds(50));
        activate(other, how);

        ASSERT_TRUE(display.waitUntil([&] { return placeOf(moved) == destination; }, 10))
            << placesText() << corvane->readAvailableError() << freshTraceDump(*corvane);
        for (const double after : {2.5, startup_tuning::kAutoTileFullScanInterval + 0.5}) {
            std::this_thread::sleep_until(pressed + std::chrono::duration<double>(after));
            EXPECT_EQ(placeOf(moved), destination) << after << " s after the key: " << placesText() << freshTraceDump(*corvane);
        }
        expectKeyboardWith(other);
    }

    int halfOf(const Terminal& terminal) const {
        const auto frame = reader->frame(terminal.window);
        if (!frame) return 0;
        if (fillsTestScreenHalf(*frame, 1)) return 1;
        return fillsTestScreenHalf(*frame, 2) ? 2 : 0;
    }
    std::vector<const Terminal*> inHalf(int half) const {
        std::vector<const Terminal*> found;
        for (const auto& terminal : terminals) {
            if (halfOf(terminal) == half) found.push_back(&terminal);
        }
        return found;
    }
    std::string placesText() const {
        std::string text;
        for (const auto& terminal : terminals) {
            const auto frame = reader->frame(terminal.window);
            text += terminal.title + " at " + (frame ? describeFrame(*frame) : std::string("nowhere")) + "; ";
        }
        return text;
    }

    static std::string lastLine(const Terminal& terminal) {
        std::istringstream lines(readText(terminal.typed));
        std::string last;
        for (std::string line; std::getline(lines, line);) last = line;
        return last;
    }

    // The keyboard is with `expected`: a fresh line typed now comes out of it.
    void expectKeyboardWith(const Terminal& expected) {
        EXPECT_TRUE(display.waitUntil([&] { return display.inputFocusIsIn(expected.window.id); }, 10))
            << "the keyboard is not in " << expected.title << "; active " << display.activeWindow() << "\n" << freshTraceDump(*corvane);
        std::string marker = "flux";
        for (int value = ++markers; value > 0; value /= static_cast<int>(markerLetters().size())) {
            marker += markerLetters()[static_cast<std::size_t>(value) % markerLetters().size()].first;
        }
        for (const char letter : marker) {
            const auto found = std::ranges::find_if(markerLetters(), [&](const auto& entry) { return entry.first == letter; });
            display.typeKey(key(found->second));
        }
        display.typeKey(key(kVirtualKeyReturn));
        EXPECT_TRUE(display.waitUntil([&] { return lastLine(expected) == marker; }, 10)) << expected.title << " last read " << lastLine(expected);
    }

    // Gives the keyboard to `terminal` through the window manager and waits
    // until Corvane has taken it in, so that the move key moves that window.
    // One still active from the round before was taken in while it waited.
    // Corvane's start may still be confirming its own first focus: as a user
    // would, the window is activated again until Corvane follows.
    void focusFirst(const Terminal& terminal) {
        bool settled = display.activeWindow() == terminal.window.id;
        for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
            const double before = closureLatestTraceUptime(*corvane);
            display.activate(terminal.window);
            settled = display.waitUntil([&] { return display.activeWindow() == terminal.window.id; }, 10) &&
                      closureFocusSettlesOn(*corvane, terminal.window.pid, before);
        }
        ASSERT_TRUE(settled) << freshTraceDump(*corvane);
        expectKeyboardWith(terminal);
    }

    // "home" on Desktop 1; on Desktop 2 "left" in its left half, "right
    // back" and "right front" in its right half, tiled there.
    void openTwoDesktops() {
        display.showDesktop(0);
        home = &openTerminal("home", 1, 0);
        left = &openTerminal("left", 1, 0, 1);
        rightBack = &openTerminal("right back", 2, 0, 1);
        rightFront = &openTerminal("right front", 2, 1, 1);
        startCorvane();
        display.showDesktop(1);
        ASSERT_TRUE(display.waitUntil([&] { return halfOf(*left) == 1 && halfOf(*rightBack) == 2 && halfOf(*rightFront) == 2; }, 20))
            << placesText() << corvane->readAvailableError();
    }
    // Leaves Desktop 2 for Desktop 1 with "left" the front Corvane brings
    // back on the next visit there.
    void leaveDesktop2WithLeftInFront() {
        display.showDesktop(1);
        display.activate(left->window);
        expectKeyboardWith(*left);
        pause(0.5);
        display.showDesktop(0);
        display.activate(home->window);
        pause(0.5);
    }

    X11TestDisplay& display;
    const Terminal* home = nullptr;
    const Terminal* left = nullptr;
    const Terminal* rightBack = nullptr;
    const Terminal* rightFront = nullptr;
    ScratchFolder typedFolder;
    std::vector<Terminal> terminals;
    std::unique_ptr<CorvaneProcess> corvane;
    std::unique_ptr<X11FrameReader> reader = std::make_unique<X11FrameReader>(display.displayName());
    int markers = 0;
};

class CorvaneLatestActionOnX11 : public LatestActionScene, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        display.showDesktop(0);
        if (GetParam()) compositor = std::make_unique<ScopedCompositingManager>(display);
        openTerminal("one", 1, 0);
        openTerminal("two", 1, 1);
        openTerminal("three", 2, 0);
        openTerminal("four", 2, 1);
        startCorvane();
        ASSERT_TRUE(display.waitUntil([&] { return inHalf(1).size() == 2 && inHalf(2).size() == 2; }, 20)) << corvane->readAvailableError();
    }

    std::unique_ptr<ScopedCompositingManager> compositor;
};


// Of these terminals, the one stacked highest; none when none is listed.
const Terminal* stackedHighest(X11TestDisplay& display, const std::vector<const Terminal*>& among) {
    const Terminal* front = nullptr;
    std::ptrdiff_t frontPosition = -1;
    const auto order = display.stackingOrder();
    for (const Terminal* terminal : among) {
        const auto found = std::ranges::find(order, terminal->window.id);
        if (found != order.end() && found - order.begin() > frontPosition) {
            front = terminal;
            frontPosition = found - order.begin();
        }
    }
    return front;
}

TEST_P(CorvaneLatestActionOnX11, AWindowMovedByItsKeyStaysWhenAnotherWindowOfItsColumnIsActivatedRightAfter) {
    // The moved window covered the other one: a click lands on the other
    // once the move shows, while the move still verifies it.
    moveRoundsBetween(1, 2, false, [&](const Terminal& terminal) { return halfOf(terminal); });
    if (HasFatalFailure()) return;
    // The full look at rest comes less often: once, after the last move,
    // every window is still where the rounds left it.
    std::map<xcb_window_t, int> placed;
    for (const auto& terminal : terminals) placed[terminal.window.id] = halfOf(terminal);
    std::this_thread::sleep_for(std::chrono::duration<double>(startup_tuning::kAutoTileUnforcedUpdateSpacingAtRestWhenChangesAreReported + 1));
    for (const auto& terminal : terminals) EXPECT_EQ(halfOf(terminal), placed[terminal.window.id]) << terminal.title << ": " << placesText();
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(),
                       artefacts / (std::string("corvane-x11-latest-move-") + (GetParam() ? "composited" : "plain") + ".png"));
}

// A screen of its own, split into two monitors side by side, each shown as
// a display of its own in two halves: columns 1 and 2 are the left
// monitor's WorkAreas, 3 and 4 the right one's.
struct TwoMonitorScreen {
    TwoMonitorScreen() {
        own.showDesktop(0);
        own.splitIntoTwoMonitors();
    }
    X11TestDisplay own;
};

class CorvaneLatestMoveAcrossMonitorsOnX11 : private TwoMonitorScreen, public LatestActionScene, public ::testing::WithParamInterface<bool> {
protected:
    CorvaneLatestMoveAcrossMonitorsOnX11() : LatestActionScene(own) {}

    static Rect column(int index) { return Rect(kColumnWidth * (index - 1), 0, kColumnWidth, kTestScreenHeight); }
    int columnOf(const Terminal& terminal) const {
        const auto frame = reader->frame(terminal.window);
        for (int index = 1; frame && index <= 4; ++index) {
            if (fillsTestColumn(*frame, column(index))) return index;
        }
        return 0;
    }
    std::vector<const Terminal*> inColumn(int index) const {
        std::vector<const Terminal*> found;
        for (const auto& terminal : terminals) {
            if (columnOf(terminal) == index) found.push_back(&terminal);
        }
        return found;
    }

    void SetUp() override {
        if (GetParam()) compositor = std::make_unique<ScopedCompositingManager>(display);
        // Two terminals in the left monitor's right half, one in the right
        // monitor's left half: the columns the key moves between.
        const Terminal& inner = openTerminalAt("inner", Rect(360, 80, 240, 260));
        openTerminalAt("inner back", Rect(380, 120, 240, 260));
        const Terminal& outer = openTerminalAt("outer", Rect(680, 80, 240, 260));
        startCorvane();
        // A monitor's terminals tile once the keyboard is on it.
        for (const auto& [first, column, count] : {std::tuple{&outer, 3, 1u}, std::tuple{&inner, 2, 2u}}) {
            display.activate(first->window);
            ASSERT_TRUE(display.waitUntil([&] { return inColumn(column).size() == count; }, 20)) << placesText() << corvane->readAvailableError();
        }
    }

    static constexpr double kColumnWidth = kTestScreenWidth / 4;
    std::unique_ptr<ScopedCompositingManager> compositor;
};

// The key moves the focused terminal across the monitors' edge, and 50 ms
// later the user clicks or activates the terminal it uncovered.
TEST_P(CorvaneLatestMoveAcrossMonitorsOnX11, AWindowMovedOntoTheOtherMonitorStaysWhenAWindowOfItsColumnIsActivatedRightAfter) {
    // Once the move shows, while it still verifies it: the moved window
    // covered the other one for a click, and an activation before the move
    // has read the focus would move the activated window instead.
    moveRoundsBetween(2, 3, true, [&](const Terminal& terminal) { return columnOf(terminal); });
    if (HasFatalFailure()) return;
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(),
                       artefacts / (std::string("corvane-x11-latest-move-across-monitors-") + (GetParam() ? "composited" : "plain") + ".png"));
}

using CorvaneLatestClickOnX11 = LatestActionScene;

// Desktop 2 keeps "left" as its focused front; the user switches there and
// clicks the front terminal of the right half at once, or a moment later,
// while Corvane still follows the switch.
TEST_F(CorvaneLatestClickOnX11, AClickRightAfterADesktopSwitchKeepsTheKeyboardAndTheFront) {
    openTwoDesktops();
    if (HasFatalFailure()) return;
    const std::vector<const Terminal*> rightHalf{rightBack, rightFront};

    for (const int delayMs : {0, 20, 50}) {
        for (int round = 1; round <= 5; ++round) {
            SCOPED_TRACE(std::to_string(delayMs) + " ms after the switch, round " + std::to_string(round));
            leaveDesktop2WithLeftInFront();
            const Terminal* clicked = stackedHighest(display, rightHalf);
            ASSERT_NE(clicked, nullptr);
            display.showDesktop(1);
            // The window manager names the desktop shown before it maps its
            // windows: a user clicks what shows, so the delay runs from there.
            ASSERT_TRUE(display.waitUntil([&] { return display.isViewable(clicked->window.id); }));
            const auto switched = std::chrono::steady_clock::now();
            std::this_thread::sleep_until(switched + std::chrono::milliseconds(delayMs));
            click(*clicked);

            // Past the visit's wait for the system's choice and its restoration.
            pause(1);
            EXPECT_EQ(stackedHighest(display, rightHalf), clicked) << freshTraceDump(*corvane);
            expectKeyboardWith(*clicked);
        }
    }
}

// Whether Corvane has begun a Desktop visit since `afterUptime`: a key the
// user makes from then on is a choice over the visit's saved front.
bool visitBegunSince(CorvaneProcess& corvane, double afterUptime) {
    std::istringstream lines(freshTraceDump(corvane));
    for (std::string line; std::getline(lines, line);) {
        if (closureLineUptime(line) > afterUptime && line.find("event=transition.begin ") != std::string::npos &&
            line.find(" cause=desktopNavigation ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The same Desktop 2 with "left" its focused front; the user switches there
// and, as soon as Corvane follows the switch or a moment later, presses the
// window manager's Alt+Tab: the window the key went to keeps the keyboard
// and is in front of its WorkArea, the visit's saved front not put over it.
TEST_F(CorvaneLatestClickOnX11, AnAltTabRightAfterADesktopSwitchKeepsTheKeyboardWhereItWent) {
    openTwoDesktops();
    if (HasFatalFailure()) return;

    for (const int delayMs : {0, 50}) {
        for (int round = 1; round <= 5; ++round) {
            SCOPED_TRACE(std::to_string(delayMs) + " ms after the visit began, round " + std::to_string(round));
            leaveDesktop2WithLeftInFront();
            const double before = closureLatestTraceUptime(*corvane);
            display.showDesktop(1);
            // The window manager's own pick there is what Alt+Tab moves on from.
            const auto onDesktop2 = [&](xcb_window_t window) { return window == left->window.id || window == rightBack->window.id || window == rightFront->window.id; };
            ASSERT_TRUE(display.waitUntil([&] { return visitBegunSince(*corvane, before) && onDesktop2(display.activeWindow()); }, 10))
                << freshTraceDump(*corvane);
            pause(delayMs / 1000.0);
            const xcb_window_t switchedTo = display.activeWindow();
            // Alt held until the window manager has taken the Tab in: it
            // ends its cycle, and moves the keyboard, on Alt's release.
            display.pressKey(key(kVirtualKeyOption));
            display.typeKey(key(kVirtualKeyTab));
            pause(0.05);
            display.releaseKey(key(kVirtualKeyOption));
            xcb_window_t wentTo = switchedTo;
            ASSERT_TRUE(display.waitUntil([&] { return (wentTo = display.activeWindow()) != switchedTo && onDesktop2(wentTo); }, 10))
                << "from " << switchedTo << " to " << wentTo << "; left " << left->window.id << ", right back " << rightBack->window.id << ", right front "
                << rightFront->window.id << "\n" << freshTraceDump(*corvane);
            const auto chosen = std::ranges::find_if(terminals, [&](const Terminal& terminal) { return terminal.window.id == wentTo; });
            ASSERT_NE(chosen, terminals.end()) << "Alt+Tab went to " << wentTo;

            // Past the visit's wait for the system's choice and its restoration.
            pause(1);
            std::vector<const Terminal*> itsHalf;
            for (const Terminal* terminal : {left, rightBack, rightFront}) {
                if (halfOf(*terminal) == halfOf(*chosen)) itsHalf.push_back(terminal);
            }
            EXPECT_EQ(stackedHighest(display, itsHalf), &*chosen) << freshTraceDump(*corvane);
            expectKeyboardWith(*chosen);
        }
    }
}

// Corvane's start gives focus to its selected WorkArea's front; a click the
// user makes on another terminal just after the start keeps the keyboard.
TEST_F(CorvaneLatestClickOnX11, AClickJustAfterTheStartKeepsTheKeyboard) {
    display.showDesktop(0);
    const Terminal& left = openTerminal("start left", 1, 0);
    const Terminal& right = openTerminal("start right", 2, 0);
    for (const double delay : {0.1, 0.2}) {
        SCOPED_TRACE(std::to_string(delay) + " s after the start");
        // The right one has the keyboard as Corvane starts, the one it
        // focuses; the user clicks the left.
        display.activate(right.window);
        startCorvane();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(started + std::chrono::duration<double>(delay));
        click(left);
        // Past the start-up's focus and its confirmation.
        pause(1.5);
        expectKeyboardWith(left);
        corvane->signal(SIGTERM);
        EXPECT_EQ(corvane->finish(), 0) << corvane->readAvailableError();
        corvane.reset();
    }
}

const auto compositingModeName = [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithCompositingManager" : "WithoutCompositingManager";
};
INSTANTIATE_TEST_SUITE_P(CompositingModes, CorvaneLatestActionOnX11, ::testing::Bool(), compositingModeName);
INSTANTIATE_TEST_SUITE_P(CompositingModes, CorvaneLatestMoveAcrossMonitorsOnX11, ::testing::Bool(), compositingModeName);

}  // namespace
}  // namespace corvane::testing::latest_action_wins
