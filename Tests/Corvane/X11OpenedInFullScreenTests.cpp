// A window that opens in full screen (xterm -fullscreen), or is in full
// screen when corvane starts, as a person on a Linux desktop knows it: it is
// a member of the WorkArea it was opened into, that WorkArea's front with the
// keyboard (no Desktop visit brings the old front back over it), corvane's
// focus keys leave it and reach it, and out of full screen it has its
// WorkArea's frame. Two columns and four quarters, with and without a
// compositing manager. Where the keyboard is comes from a marker typed into
// the terminal and read back from the file it writes.

#include "X11KeyboardChecks.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::opened_in_full_screen {
namespace {

const Rect kScreen(0, 0, kTestScreenWidth, kTestScreenHeight);

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// Typed into a terminal; every test keyboard has these keys.
const std::vector<std::uint32_t> kMarkerKeys{kVirtualKeyM, kVirtualKeyA, kVirtualKeyR, kVirtualKeyT};
constexpr const char* kMarker = "mart";

// A terminal that writes every key it gets into `typed`, raw.
std::vector<std::string> typedInto(const std::filesystem::path& typed) {
    return {"sh", "-c", "stty raw -echo; exec cat > '" + typed.string() + "'"};
}

// A terminal opened in full screen, its keys written to `typed`, drawn in
// `background` when one is given.
X11TestWindow openInFullScreen(X11TestDisplay& display, const std::string& title, const std::filesystem::path& typed, const std::string& background = {}) {
    std::filesystem::remove(typed);
    return display.openTerminal({.title = title, .className = "CorvaneOpenedInFullScreen", .background = background, .fullScreen = true}, typedInto(typed));
}

void typeMarker(X11TestDisplay& display) {
    for (const auto letter : kMarkerKeys) display.typeKey(key(letter));
}

bool markerLandedIn(X11TestDisplay& display, const std::filesystem::path& typed) {
    return display.waitUntil([&] { return readText(typed) == kMarker; }, 5);
}

struct Layout {
    const char* name;
    std::function<void(const std::filesystem::path&)> stage;
    // Where each terminal is opened before corvane starts; the first two
    // are the upper WorkAreas' (1 and 2), side by side.
    std::vector<Rect> frames;
    // The screen's part that each of those two WorkAreas covers.
    std::vector<Rect> upperAreas;
};

std::vector<Layout> layouts() {
    const double width = kTestScreenWidth / 2;
    return {
        {"two columns",
         stageHalvesLayout,
         {Rect(60, 60, 360, 260), Rect(720, 80, 360, 260)},
         {Rect(0, 0, width, kTestScreenHeight), Rect(width, 0, width, kTestScreenHeight)}},
        {"four quarters",
         stageQuartersLayout,
         {Rect(60, 40, 300, 200), Rect(700, 40, 300, 200), Rect(60, 440, 300, 200), Rect(700, 440, 300, 200)},
         {Rect(0, 0, width, kTestScreenHeight / 2), Rect(width, 0, width, kTestScreenHeight / 2)}},
    };
}

// A WorkArea of the two side by side: its terminal, the frame it tiles a
// window at, and the key that leads from it to the other.
struct Side {
    X11TestWindow window;
    Rect tiled;
    std::uint32_t towardTheOther;
};

// Rounds of a terminal opened in full screen from the right WorkArea and the
// left one in turn, without and then with a compositing manager; the two
// tests together make ten rounds of each layout in each mode (each round
// costs some five seconds, and CI runs the live tests on two cores): it
// keeps the keyboard, the focus keys leave it and reach it, and closed it
// leaves the keyboard to the WorkArea's old front. An odd count of rounds
// opens the first one with the compositing manager in the WorkArea whose
// terminal was closed last, no focus key pressed in between: the new window
// keeps the keyboard from the close's successor. With `leavingFullScreen`,
// before it is closed it leaves full screen and takes its WorkArea's frame
// as its front.
void openInFullScreenRounds(const Layout& layout, bool leavingFullScreen) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = testArtefactsFolder();
    constexpr int kRounds = 5;
    // The user types this long after the window mapped: the Desktop visit
    // its full screen sets off has long been taken in.
    constexpr double kTypedAfterMap = 1.5;

    std::vector<X11TestWindow> terminals;
    for (std::size_t index = 0; index < layout.frames.size(); ++index) {
        terminals.push_back(display.openTerminal({.title = "tiled " + std::to_string(index + 1),
                                                  .className = "CorvaneBesideFullScreen" + std::to_string(index + 1),
                                                  .frame = layout.frames[index]}));
    }
    display.activate(terminals[1]);
    CorvaneProcess corvane({}, [&](const std::filesystem::path& home) {
        layout.stage(home);
        stageTraceDumps(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 2: ")) << corvane.errorText();
    const std::map<int, Side> sides{{1, Side{terminals[0], testTiledFrame(layout.upperAreas[0]), kVirtualKeyL}},
                                    {2, Side{terminals[1], testTiledFrame(layout.upperAreas[1]), kVirtualKeyH}}};
    // Tiled once both upper terminals are in their WorkAreas (short of
    // whole character cells).
    for (const auto& [workArea, side] : sides) {
        Rect frame;
        ASSERT_TRUE(display.waitUntil([&] { return isWithin(frame = display.decoratedFrame(side.window.id), side.tiled, kTerminalCellHeight); }, 10))
            << "WorkArea " << workArea << ": " << describeFrame(frame) << "\n" << corvane.errorText();
    }

    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "with xcompmgr" : "without compositing");
        std::optional<ScopedCompositingManager> compositor;
        if (compositing) compositor.emplace(display);
        int kept = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Opened from the right WorkArea and from the left one in turn.
            const int workArea = round % 2 == 0 ? 2 : 1;
            const Side& side = sides.at(workArea);
            const Side& other = sides.at(3 - workArea);
            SCOPED_TRACE("round " + std::to_string(round + 1) + ", from WorkArea " + std::to_string(workArea));
            if (display.activeWindow() != side.window.id) EXPECT_TRUE(pressFocusKey(display, corvane, other.towardTheOther)) << corvane.errorText();
            ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == side.window.id; }, 10)) << corvane.errorText() << freshTraceDump(corvane);

            const auto typed = artefacts / ("opened-in-full-screen-" + std::to_string(round) + ".txt");
            const X11TestWindow window = openInFullScreen(display, "full screen " + std::to_string(round + 1), typed);
            const auto mapped = std::chrono::steady_clock::now();
            ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == kScreen && display.activeWindow() == window.id; }, 10))
                << describeFrame(display.clientArea(window.id)) << "\n" << corvane.errorText();
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - mapped).count();
            // It keeps the keyboard: no saved front comes back over it.
            EXPECT_FALSE(display.waitUntil([&] { return display.activeWindow() != window.id; }, std::max(0.0, kTypedAfterMap - waited)))
                << "the keyboard went to " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
            typeMarker(display);
            const bool landed = markerLandedIn(display, typed);
            EXPECT_TRUE(landed) << "typed: \"" << readText(typed) << "\"\n" << corvane.errorText() << freshTraceDump(corvane);
            if (landed) ++kept;

            // The focus keys leave it for the other WorkArea and reach it again.
            EXPECT_TRUE(pressFocusKey(display, corvane, side.towardTheOther)) << corvane.errorText();
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == other.window.id; }, 5)) << corvane.errorText();
            EXPECT_TRUE(pressFocusKey(display, corvane, other.towardTheOther)) << corvane.errorText();
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == window.id && display.inputFocusIsIn(window.id); }, 5))
                << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
            EXPECT_EQ(display.clientArea(window.id), kScreen) << "still in full screen";

            // Out of full screen it has its WorkArea's frame, as its front.
            if (leavingFullScreen) {
                display.setFullScreen(window, false);
                Rect frame;
                EXPECT_TRUE(display.waitUntil([&] { return isWithin(frame = display.decoratedFrame(window.id), side.tiled, 2); }, 5))
                    << describeFrame(frame) << " instead of " << describeFrame(side.tiled) << "\n" << corvane.errorText() << freshTraceDump(corvane);
                EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == window.id; }, 5)) << corvane.errorText();
            }

            display.closeWindow(window);
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == side.window.id; }, 10))
                << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
            EXPECT_EQ(corvane.errorText().find("empty WorkArea"), std::string::npos) << corvane.errorText();
        }
        std::cout << layout.name << (compositing ? ", with xcompmgr" : ", without compositing") << ": the marker typed " << kTypedAfterMap
                  << " s after the map landed in the window opened in full screen " << kept << " of " << kRounds << " times\n";
    }

    EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

class OpenedInFullScreen : public ::testing::TestWithParam<Layout> {};

TEST_P(OpenedInFullScreen, IsItsWorkAreasFrontWithTheKeyboardAndIsReachedByTheFocusKeys) { openInFullScreenRounds(GetParam(), false); }

TEST_P(OpenedInFullScreen, TakesItsWorkAreasFrameWithTheKeyboardOutOfFullScreen) { openInFullScreenRounds(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, OpenedInFullScreen, ::testing::ValuesIn(layouts()), [](const auto& info) {
    std::string name = info.param.name;
    std::erase(name, ' ');
    return name;
});

constexpr const char* kReopenedBackground = "#2e7d32";
const X11Pixel kReopenedColour{0x2e, 0x7d, 0x32};
// Where the old front of the right WorkArea and the left one would show,
// clear of the terminal's cursor at the top left.
const std::vector<Point> kReopenedPoints{{kTestScreenWidth * 0.75, kTestScreenHeight / 2}, {kTestScreenWidth * 0.25, kTestScreenHeight / 2},
                                         {kTestScreenWidth - 20, kTestScreenHeight - 20}, {kTestScreenWidth * 0.75, 20}};

// The user closes a full-screen terminal and at once opens another in full
// screen in the same WorkArea, before the closure has given the keyboard
// back to the WorkArea's old front for good: the new window, mapped after
// the close, keeps the keyboard (the closure does not take it back for its
// successor); closed in turn, it leaves the keyboard to that old front.
// Every other round corvane is held up (stopped, as a busy machine holds
// it up) from the moment the old front has the keyboard again until the new
// window has it: what corvane has still to hear of the close and of the old
// front's activation then comes after the new window took the keyboard.
TEST(CorvaneOnX11, AWindowOpenedInFullScreenRightAfterACloseKeepsTheKeyboardFromTheClosuresSuccessor) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = testArtefactsFolder();
    constexpr int kRounds = 4;
    constexpr double kTypedAfterMap = 1.5;
    const Layout layout = layouts().front();
    const std::vector<X11TestWindow> terminals{
        display.openTerminal({.title = "left", .className = "CorvaneBesideReopenedFullScreenLeft", .frame = layout.frames[0]}),
        display.openTerminal({.title = "right", .className = "CorvaneBesideReopenedFullScreenRight", .frame = layout.frames[1]})};
    const X11TestWindow& front = terminals[1];
    display.activate(front);
    CorvaneProcess corvane({}, [&](const std::filesystem::path& home) {
        layout.stage(home);
        stageTraceDumps(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 2: ")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(front.id), 2); }, 10)) << corvane.errorText();

    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "with xcompmgr" : "without compositing");
        std::optional<ScopedCompositingManager> compositor;
        if (compositing) compositor.emplace(display);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round + 1));
            ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == front.id; }, 10)) << corvane.errorText() << freshTraceDump(corvane);
            const X11TestWindow first = openInFullScreen(display, "closed at once", artefacts / "reopened-in-full-screen-closed.txt");
            ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(first.id) == kScreen && display.activeWindow() == first.id; }, 10))
                << corvane.errorText();

            // Closed, and the next one opened with no wait in between.
            const bool heldUp = round % 2 == 1;
            SCOPED_TRACE(heldUp ? "corvane held up while it maps" : "corvane running");
            display.closeWindow(first);
            if (heldUp) {
                EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == front.id; }, 10)) << "active " << display.activeWindow();
                corvane.signal(SIGSTOP);
            }
            const auto typed = artefacts / ("reopened-in-full-screen-" + std::to_string(round) + ".txt");
            const X11TestWindow window = openInFullScreen(display, "opened right after", typed, kReopenedBackground);
            const auto mapped = std::chrono::steady_clock::now();
            const bool shown = display.waitUntil([&] { return display.clientArea(window.id) == kScreen && display.activeWindow() == window.id; }, 10);
            if (heldUp) corvane.signal(SIGCONT);
            ASSERT_TRUE(shown) << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - mapped).count();
            EXPECT_FALSE(display.waitUntil([&] { return display.activeWindow() != window.id; }, std::max(0.0, kTypedAfterMap - waited)))
                << "the keyboard went to " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
            // Drawn over the whole screen: the old front does not show over it.
            std::optional<X11ScreenImage> image;
            std::optional<Point> uncovered;
            EXPECT_TRUE(display.waitUntil([&] {
                image.emplace(readX11Screen(display.connection(), display.root()));
                uncovered = firstPointNotShowing(*image, kReopenedPoints, kReopenedColour);
                return !uncovered;
            }, 5)) << uncovered->x << "," << uncovered->y << " shows " << describe(pixelAt(*image, *uncovered));
            if (round == 0) {
                writeX11Screenshot(*image, artefacts / (std::string("reopened-in-full-screen-") + (compositing ? "with-xcompmgr" : "without-compositing") + ".png"));
            }
            typeMarker(display);
            EXPECT_TRUE(markerLandedIn(display, typed)) << "typed: \"" << readText(typed) << "\"\n" << corvane.errorText() << freshTraceDump(corvane);

            display.closeWindow(window);
            EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == front.id; }, 10))
                << "active " << display.activeWindow() << "\n" << corvane.errorText() << freshTraceDump(corvane);
        }
    }
    EXPECT_EQ(corvane.errorText().find("empty WorkArea"), std::string::npos) << corvane.errorText();
    EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

// A terminal in full screen before corvane starts is left in full screen
// with the keyboard it had, is a member of a WorkArea (out of full screen it
// has its frame), and in full screen again the focus keys leave it and
// bring the keyboard back.
TEST(CorvaneOnX11, AWindowInFullScreenWhenCorvaneStartsIsEnrolledAndReachedByTheFocusKeys) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = testArtefactsFolder();
    const auto left = display.openTerminal({.title = "left", .className = "CorvaneBesideStartedFullScreenLeft", .frame = Rect(60, 60, 360, 260)});
    const auto right = display.openTerminal({.title = "right", .className = "CorvaneBesideStartedFullScreenRight", .frame = Rect(720, 80, 360, 260)});
    const auto typed = artefacts / "full-screen-at-start.txt";
    const X11TestWindow window = openInFullScreen(display, "full screen at start", typed);
    ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == kScreen && display.activeWindow() == window.id; }, 10));

    CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
        stageHalvesLayout(home);
        stageTraceDumps(home);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea ")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(left.id), 1); }, 10)) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(display.clientArea(right.id), 2); }, 10)) << corvane.errorText();
    // Left in its full screen, with the keyboard it had: its WorkArea's front.
    EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(window.id) != kScreen; }, 1)) << describeFrame(display.clientArea(window.id));
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == window.id && display.inputFocusIsIn(window.id); }, 5))
        << "active " << display.activeWindow() << "\n" << corvane.errorText();

    // Enrolled: out of full screen it has the frame of a WorkArea.
    display.setFullScreen(window, false);
    int half = 0;
    EXPECT_TRUE(display.waitUntil([&] {
        const Rect frame = display.clientArea(window.id);
        half = fillsTestScreenHalf(frame, 1) ? 1 : fillsTestScreenHalf(frame, 2) ? 2 : 0;
        return half != 0;
    }, 5)) << describeFrame(display.clientArea(window.id)) << "\n" << corvane.errorText();
    ASSERT_NE(half, 0);

    // In full screen again, the focus keys leave it and reach it.
    display.setFullScreen(window, true);
    ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(window.id) == kScreen; }, 10));
    const auto& other = half == 1 ? right : left;
    const std::uint32_t away = half == 1 ? kVirtualKeyL : kVirtualKeyH;
    const std::uint32_t back = half == 1 ? kVirtualKeyH : kVirtualKeyL;
    EXPECT_TRUE(pressFocusKey(display, corvane, away)) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == other.id; }, 5)) << corvane.errorText();
    EXPECT_TRUE(pressFocusKey(display, corvane, back)) << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == window.id && display.inputFocusIsIn(window.id); }, 5)) << corvane.errorText();
    // The keys reach it in full screen, so a marker typed now lands in it.
    typeMarker(display);
    EXPECT_TRUE(markerLandedIn(display, typed)) << "typed: \"" << readText(typed) << "\"\n" << corvane.errorText();
    EXPECT_EQ(corvane.errorText().find("empty WorkArea"), std::string::npos) << corvane.errorText();

    EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText();
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({window, left, right});
}

}  // namespace
}  // namespace corvane::testing::opened_in_full_screen
