// Full screen and maximised windows as a person on a Linux desktop knows
// them, with and without a compositing manager: a window in full screen
// stays in its WorkArea and its stack, nothing of corvane's is drawn over
// it, corvane's keys leave it and reach it, the palette opens over it, and
// out of full screen it is back in its WorkArea's frame with the keyboard,
// whatever frame its toolkit asks for meanwhile (xterm, GTK and Qt).
// A window the user maximises keeps its maximised frame for as long as it
// likes and comes back to its WorkArea; one that opens maximised is tiled.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::full_screen {
namespace {

constexpr X11Pixel kPlayerColour{0x6a, 0x1b, 0x9a};
const Rect kScreen(0, 0, kTestScreenWidth, kTestScreenHeight);

xcb_keycode_t key(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where the right WorkArea's light bar lies: along its bottom edge, in the
// gap below its window, over the middle of the edge.
std::vector<Point> rightLightBarPoints() {
    std::vector<Point> points;
    for (const double share : {0.36, 0.4, 0.6, 0.64}) {
        points.push_back(Point{kTestScreenWidth / 2 + kTestScreenWidth / 2 * share, kTestScreenHeight - kTestWindowGap});
    }
    return points;
}

// Points all over the screen, the light bars' places and every edge's gap
// among them, clear of the terminal's cursor at its top left.
std::vector<Point> screenPoints() {
    std::vector<Point> points = rightLightBarPoints();
    for (double x = 4; x < kTestScreenWidth; x += 40) {
        for (const double y : {kTestWindowGap / 2, 200.0, 400.0, 600.0, kTestScreenHeight - kTestWindowGap / 2}) {
            if (x > 40 || y > 40) points.push_back(Point{x, y});
        }
    }
    for (double y = 60; y < kTestScreenHeight; y += 60) {
        for (const double x : {kTestWindowGap / 2, kTestScreenWidth / 2, kTestScreenWidth - kTestWindowGap / 2}) points.push_back(Point{x, y});
    }
    return points;
}

// The program under test, opened on the right of the screen before corvane
// starts, so that it is tiled in the right WorkArea.
struct Player {
    const char* name;
    std::function<std::optional<X11TestWindow>(X11TestDisplay&, const std::filesystem::path& typed)> open;
    // Painted in kPlayerColour all over: the screen shows what covers it.
    bool isPainted = false;
};

// How soon out of full screen a window is back in its WorkArea's frame,
// though Qt asks again for the frame it had before for a while after it
// left, and each of those is taken back.
constexpr double kRestoreSeconds = 0.5;

std::vector<Player> players() {
    return {
        {"xterm",
         [](X11TestDisplay& display, const std::filesystem::path& typed) -> std::optional<X11TestWindow> {
             // Raw input, written as it comes: any key the terminal got is in the file.
             return display.openTerminal({.title = "player", .className = "CorvaneFullScreenPlayer", .frame = Rect(720, 80, 360, 260),
                                          .background = "#6a1b9a"},
                                         {"sh", "-c", "stty raw -echo; exec cat > '" + typed.string() + "'"});
         },
         true},
        {"mousepad",
         [](X11TestDisplay& display, const std::filesystem::path&) {
             auto window = firstWindowOf(display, display.startProgram({"mousepad", "--disable-server"}));
             if (window) display.moveWindow(*window, Rect(720, 80, 420, 300));
             return window;
         }},
        // A Qt program: Qt restores the frame it had before full screen itself.
        {"featherpad",
         [](X11TestDisplay& display, const std::filesystem::path&) {
             auto window = firstWindowOf(display, display.startProgram({"featherpad", "--standalone"}));
             if (window) display.moveWindow(*window, Rect(720, 80, 420, 300));
             return window;
         }},
    };
}

// Each of corvane's managed windows, as a failure names them.
std::string describeCorvanesWindows(X11TestDisplay& display, pid_t corvane) {
    std::ostringstream text;
    for (const auto window : display.clientsOfProcess(corvane)) {
        text << window << " \"" << settingsDriverWindowTitle(display.connection(), window) << "\" " << describeFrame(display.clientArea(window))
             << (display.isViewable(window) ? "" : " (not viewable)") << "; ";
    }
    return text.str();
}

// The palette is corvane's managed window as wide as a palette, narrower
// than the screen.
xcb_window_t shownPalette(X11TestDisplay& display, pid_t corvane) {
    for (const auto window : display.clientsOfProcess(corvane)) {
        const double width = display.clientArea(window).width();
        if (width >= 400 && width < 1200) return window;
    }
    return 0;
}

TEST(CorvaneOnX11, AFullScreenWindowKeepsCorvanesKeysShowsNoOverlayAndComesBackToItsWorkAreaWithTheKeyboard) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const xcb_keycode_t alt = key(kVirtualKeyOption);
    constexpr int kRounds = 5;

    for (const auto& program : players()) {
        SCOPED_TRACE(program.name);
        const auto typed = artefacts / (std::string("full-screen-typed-into-") + program.name + ".txt");
        std::filesystem::remove(typed);
        const auto other = display.openTerminal(
            {.title = "other", .className = "CorvaneFullScreenOther", .frame = Rect(60, 60, 360, 260), .background = "#1565c0"});
        const auto opened = program.open(display, typed);
        ASSERT_TRUE(opened.has_value());
        const X11TestWindow player = *opened;
        display.activate(player);
        const auto stage = [](const std::filesystem::path& home) {
            stageHalvesLayout(home);
            stageTraceDumps(home);
        };
        CorvaneProcess corvane({}, stage, {"DISPLAY=" + display.displayName()});
        ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
        Rect frame;
        ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(frame = display.clientArea(player.id), 2); }, 10))
            << describeFrame(frame) << "\n" << corvane.errorText();
        ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(frame = display.clientArea(other.id), 1); }, 10))
            << describeFrame(frame) << "\n" << corvane.errorText();
        ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 2: ")) << corvane.errorText();
        // Tiled: its WorkArea's frame.
        const Rect tiled = display.clientArea(player.id);

        std::vector<double> leaving;
        std::vector<double> reaching;
        std::vector<double> restoring;
        // Taken in the round an error line first shows, while the recent
        // traces still hold what led to it.
        std::string traceOfFirstError;
        for (const bool compositing : {false, true}) {
            SCOPED_TRACE(compositing ? "with xcompmgr" : "without compositing");
            std::optional<ScopedCompositingManager> compositor;
            if (compositing) compositor.emplace(display);
            for (int round = 0; round < kRounds; ++round) {
                SCOPED_TRACE("time " + std::to_string(round + 1));
                ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == player.id; }, 10)) << corvane.errorText();
                display.setFullScreen(player, true);
                ASSERT_TRUE(display.waitUntil([&] { return (frame = display.clientArea(player.id)) == kScreen; }, 10)) << describeFrame(frame);

                // Checked the first time, right after the start-up's own
                // Desktop visit drew the light bar, and once corvane has been
                // through the keys.
                if (program.isPainted && round < 2) {
                    // Every point of the screen shows the window: no light
                    // bar, stack bar or panel of corvane's over it.
                    const auto points = screenPoints();
                    std::optional<X11ScreenImage> image;
                    std::optional<Point> covered;
                    const bool clear = display.waitUntil([&] {
                        image.emplace(readX11Screen(display.connection(), display.root()));
                        return !(covered = firstPointNotShowing(*image, points, kPlayerColour));
                    }, 10);
                    if (!clear || round == 1) {
                        writeX11Screenshot(*image, artefacts / (std::string("full-screen-") + (compositing ? "with-xcompmgr" : "without-compositing") + ".png"));
                    }
                    EXPECT_TRUE(clear) << covered->x << "," << covered->y << " shows " << describe(pixelAt(*image, *covered)) << "\n"
                                       << corvane.errorText();
                }

                // Left in full screen: corvane does not fight its frame.
                EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(player.id) != kScreen; }, 0.5))
                    << describeFrame(display.clientArea(player.id));

                // Focus left, to the other WorkArea's window, and back.
                auto start = std::chrono::steady_clock::now();
                display.typeKey(key(kVirtualKeyH), {alt});
                EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == other.id; }, 5)) << corvane.errorText();
                leaving.push_back(secondsSince(start));
                start = std::chrono::steady_clock::now();
                display.typeKey(key(kVirtualKeyL), {alt});
                EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == player.id; }, 5)) << corvane.errorText();
                reaching.push_back(secondsSince(start));
                EXPECT_EQ(display.clientArea(player.id), kScreen) << "still in full screen";

                // The palette opens over it, stays until it is used, and
                // Escape gives the keyboard back.
                display.typeKey(key(kVirtualKeySlash), {key(kVirtualKeyCommand)});
                xcb_window_t palette = 0;
                EXPECT_TRUE(display.waitUntil([&] { return (palette = shownPalette(display, corvane.pid())) != 0; }, 10)) << corvane.errorText();
                EXPECT_FALSE(display.waitUntil([&] { return shownPalette(display, corvane.pid()) == 0; }, 0.5)) << "the palette closed by itself";
                EXPECT_TRUE(display.waitUntil([&] { return palette != 0 && display.inputFocusIsIn(palette); }, 10))
                    << "the palette " << palette << " has not the keyboard; active " << display.activeWindow() << ", player " << player.id
                    << ", corvane's windows: " << describeCorvanesWindows(display, corvane.pid()) << "\n"
                    << corvane.errorText() << freshTraceDump(corvane);
                display.typeKey(key(kVirtualKeyEscape));
                EXPECT_TRUE(display.waitUntil([&] { return shownPalette(display, corvane.pid()) == 0; }, 10)) << corvane.errorText();
                EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == player.id; }, 5)) << corvane.errorText();

                // Out of full screen: in its WorkArea's frame at once, with the keyboard.
                start = std::chrono::steady_clock::now();
                display.setFullScreen(player, false);
                EXPECT_TRUE(display.waitUntil([&] { return isWithin(frame = display.clientArea(player.id), tiled, 2); }, kRestoreSeconds))
                    << describeFrame(frame) << " instead of " << describeFrame(tiled) << "\n" << corvane.errorText();
                restoring.push_back(secondsSince(start));
                EXPECT_TRUE(display.waitUntil([&] { return isWithin(frame = display.clientArea(player.id), tiled, 2); }, 10))
                    << describeFrame(frame) << " instead of " << describeFrame(tiled) << "\n" << corvane.errorText();
                EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == player.id && display.inputFocusIsIn(player.id); }, 5));
                EXPECT_TRUE(fillsTestScreenHalf(display.clientArea(other.id), 1)) << describeFrame(display.clientArea(other.id));
                if (traceOfFirstError.empty() && !errorLines(corvane.errorText()).empty()) traceOfFirstError = freshTraceDump(corvane);
            }
        }
        // Within 0.1 s as a rule; a loaded machine may hold a key or two back.
        for (const auto& [what, times] : {std::pair{"out of full screen", leaving}, std::pair{"back into it", reaching}}) {
            const auto quick = std::ranges::count_if(times, [](double seconds) { return seconds < 0.1; });
            std::cout << program.name << ": focus " << what << " within 0.1 s " << quick << " of " << times.size() << " times, slowest "
                      << std::ranges::max(times) << " s\n";
            EXPECT_GE(quick, static_cast<std::ptrdiff_t>(times.size()) - 2) << what << "\n" << corvane.errorText();
            EXPECT_LT(std::ranges::max(times), 1.0) << what << "\n" << corvane.errorText();
        }
        std::cout << program.name << ": back in its WorkArea out of full screen, slowest " << std::ranges::max(restoring) << " s, first "
                  << restoring.front() << " s\n";
        EXPECT_EQ(errorLines(corvane.errorText()), "") << corvane.errorText() << traceOfFirstError;

        corvane.signal(SIGTERM);
        EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
        display.closeWindows({player, other});
        // Corvane's keys never reached the window.
        if (std::filesystem::exists(typed)) EXPECT_EQ(std::filesystem::file_size(typed), 0u) << readText(typed);
    }
}

// Corvane has started and tiled the two terminals into the halves, the
// right one focused.
void waitUntilTiledWithTheRightFocused(X11TestDisplay& display, CorvaneProcess& corvane, const X11TestWindow& left, const X11TestWindow& right) {
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    Rect frame;
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(frame = display.clientArea(right.id), 2); }, 10)) << describeFrame(frame);
    ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(frame = display.clientArea(left.id), 1); }, 10)) << describeFrame(frame);
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 2: ")) << corvane.errorText();
}

TEST(CorvaneOnX11, AMaximisedWindowKeepsItsPlaceAndAWindowOpenedMaximisedIsTiled) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const xcb_keycode_t alt = key(kVirtualKeyOption);
    const auto left = display.openTerminal({.title = "left", .className = "CorvaneMaximisedLeft", .frame = Rect(60, 60, 360, 260)});
    const auto right = display.openTerminal({.title = "right", .className = "CorvaneMaximisedRight", .frame = Rect(720, 80, 360, 260)});
    display.activate(right);
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    ASSERT_NO_FATAL_FAILURE(waitUntilTiledWithTheRightFocused(display, corvane, left, right));
    Rect frame;
    const Rect tiled = display.clientArea(right.id);

    std::vector<double> reaching;
    for (const double seconds : {1.0, 4.0, 10.0}) {
        SCOPED_TRACE("maximised for " + std::to_string(seconds) + " s");
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == right.id; }, 10));
        display.setMaximized(right, true);
        ASSERT_TRUE(display.waitUntil([&] { return fillsTestScreenMaximised(frame = display.clientArea(right.id)); }, 10))
            << describeFrame(frame);
        const Rect maximised = frame;
        // Corvane leaves the maximised frame alone while it lasts, and the
        // keys leave the window and reach it as fast as any other.
        display.typeKey(key(kVirtualKeyH), {alt});
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == left.id; }, 5)) << corvane.errorText();
        const auto start = std::chrono::steady_clock::now();
        display.typeKey(key(kVirtualKeyL), {alt});
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == right.id; }, 5)) << corvane.errorText();
        reaching.push_back(secondsSince(start));
        std::cout << "maximised " << seconds << " s: focus reached it in " << reaching.back() << " s\n";
        EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(right.id) != maximised; }, seconds))
            << describeFrame(display.clientArea(right.id)) << "\n" << corvane.errorText();

        display.setMaximized(right, false);
        EXPECT_TRUE(display.waitUntil([&] { return isWithin(frame = display.clientArea(right.id), tiled, 2); }, 2))
            << describeFrame(frame) << " instead of " << describeFrame(tiled) << "\n" << corvane.errorText();
        EXPECT_FALSE(display.waitUntil([&] { return !isWithin(display.clientArea(right.id), tiled, 2); }, 1))
            << describeFrame(display.clientArea(right.id));
    }
    // Within 0.1 s as a rule; a loaded machine may hold one key back.
    const auto quick = std::ranges::count_if(reaching, [](double seconds) { return seconds < 0.1; });
    EXPECT_GE(quick, static_cast<std::ptrdiff_t>(reaching.size()) - 1) << corvane.errorText();
    EXPECT_LT(std::ranges::max(reaching), 1.0) << corvane.errorText();

    // A terminal and a Qt program opened maximised, with the right WorkArea
    // selected, are tiled there.
    const std::vector<std::pair<const char*, std::vector<std::string>>> openedMaximised{
        {"xterm", {"xterm", "-maximized", "-class", "CorvaneOpenedMaximised", "-e", "cat"}},
        {"a Qt program", {(corvaneProgram().parent_path() / "qt_maximised_window").string(), "Qt opened maximised"}},
    };
    for (const auto& [what, command] : openedMaximised) {
        SCOPED_TRACE(what);
        display.activate(right);
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == right.id; }, 10));
        const pid_t pid = display.startProgram(command);
        const auto opened = firstWindowOf(display, pid);
        ASSERT_TRUE(opened.has_value());
        EXPECT_TRUE(display.waitUntil([&] { return fillsTestScreenHalf(frame = display.clientArea(opened->id), 2); }, 10))
            << describeFrame(frame) << "\n" << corvane.errorText();
        display.stopProgram(pid);
    }

    EXPECT_EQ(errorLines(corvane.errorText()), "");
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({left, right});
}

// A terminal that starts in full screen is left in full screen while it
// lasts; opened and closed again and again, it leaves the model whole (no
// error is logged) and the keyboard with the window in front of the
// selected WorkArea.
TEST(CorvaneOnX11, ATerminalOpenedInFullScreenAndClosedAgainLeavesTheKeyboardWhereTheModelSaysAndLogsNoError) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto left = display.openTerminal({.title = "left", .className = "CorvaneBesideFullScreenLeft", .frame = Rect(60, 60, 360, 260)});
    const auto right = display.openTerminal({.title = "right", .className = "CorvaneBesideFullScreenRight", .frame = Rect(720, 80, 360, 260)});
    display.activate(right);
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    ASSERT_NO_FATAL_FAILURE(waitUntilTiledWithTheRightFocused(display, corvane, left, right));

    for (int time = 1; time <= 10; ++time) {
        SCOPED_TRACE("time " + std::to_string(time));
        const pid_t pid = display.startProgram({"xterm", "-fullscreen", "-class", "CorvaneOpenedFullScreen", "-e", "cat"});
        const auto window = firstWindowOf(display, pid);
        ASSERT_TRUE(window.has_value());
        ASSERT_TRUE(display.waitUntil([&] { return display.clientArea(window->id) == kScreen && display.activeWindow() == window->id; }, 10))
            << describeFrame(display.clientArea(window->id));
        // Left in full screen while it lasts.
        EXPECT_FALSE(display.waitUntil([&] { return display.clientArea(window->id) != kScreen; }, 2)) << describeFrame(display.clientArea(window->id));
        display.closeWindow(*window);
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == right.id && display.inputFocusIsIn(right.id); }, 10))
            << "active " << display.activeWindow() << "\n" << corvane.errorText();
        EXPECT_TRUE(fillsTestScreenHalf(display.clientArea(right.id), 2)) << describeFrame(display.clientArea(right.id));
        EXPECT_TRUE(fillsTestScreenHalf(display.clientArea(left.id), 1)) << describeFrame(display.clientArea(left.id));
    }

    EXPECT_EQ(errorLines(corvane.errorText()), "");
    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({left, right});
}

}  // namespace
}  // namespace corvane::testing::full_screen
