// A tiled terminal that goes full screen, as a person sees it, without and
// then with a compositing manager: nothing of corvane's is drawn over it
// while it is in full screen, and when it leaves full screen it is back in
// its WorkArea with the keyboard and its light bar.

#include "CorvanePlatform/Geometry.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::full_screen {
namespace {

constexpr X11Pixel kPlayerColour{0x6a, 0x1b, 0x9a};

// Where the left WorkArea's light bar lies: along its bottom edge, in the
// gap below its window, over the middle of the edge.
std::vector<Point> leftLightBarPoints() {
    std::vector<Point> points;
    for (const double share : {0.36, 0.4, 0.6, 0.64}) points.push_back(Point{kTestScreenWidth / 2 * share, kTestScreenHeight - kTestWindowGap});
    return points;
}

// Points all over the screen, the light bars' places and every edge's gap
// among them, clear of the terminal's cursor at its top left.
std::vector<Point> screenPoints() {
    std::vector<Point> points = leftLightBarPoints();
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

std::optional<Point> firstPointNotShowing(const X11ScreenImage& image, const std::vector<Point>& points, const X11Pixel& colour) {
    for (const Point point : points) {
        if (pixelAt(image, point) != colour) return point;
    }
    return std::nullopt;
}

TEST(CorvaneOnX11, AFullScreenTerminalShowsNoOverlayAndComesBackToItsWorkAreaWithTheKeyboard) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const auto player = display.openTerminal(
        {.title = "player", .className = "CorvaneFullScreenPlayer", .frame = Rect(60, 60, 360, 260), .background = "#6a1b9a"});
    const auto other = display.openTerminal(
        {.title = "other", .className = "CorvaneFullScreenOther", .frame = Rect(720, 80, 360, 260), .background = "#1565c0"});
    display.activate(player);
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    Rect frame;
    const auto inHalf = [&](const X11TestWindow& terminal, int half) {
        return display.waitUntil([&] { return fillsTestScreenHalf(frame = display.clientArea(terminal.id), half); }, 10);
    };
    ASSERT_TRUE(inHalf(player, 1)) << describeFrame(frame) << "\n" << corvane.errorText();
    ASSERT_TRUE(inHalf(other, 2)) << describeFrame(frame) << "\n" << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: XTerm - player.")) << corvane.errorText();

    // The light bar is there to be hidden: one colour along the edge, not
    // the desktop's.
    const auto bar = leftLightBarPoints();
    const X11Pixel desktop = readX11Screen(display.connection(), display.root()).pixel(2, static_cast<int>(kTestScreenHeight) - 2);
    X11Pixel barColour;
    const auto showsLightBar = [&](const X11ScreenImage& image) {
        barColour = pixelAt(image, bar.front());
        return barColour != desktop && barColour != kPlayerColour && !firstPointNotShowing(image, bar, barColour);
    };
    ASSERT_TRUE(display.waitUntil([&] { return showsLightBar(readX11Screen(display.connection(), display.root())); }, 10))
        << "bar " << describe(barColour) << ", desktop " << describe(desktop);
    const X11Pixel lightBar = barColour;

    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const auto points = screenPoints();
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "with xcompmgr" : "without compositing");
        std::optional<ScopedCompositingManager> compositor;
        if (compositing) compositor.emplace(display);

        display.setFullScreen(player, true);
        ASSERT_TRUE(display.waitUntil([&] { return (frame = display.clientArea(player.id)) == Rect(0, 0, kTestScreenWidth, kTestScreenHeight); }, 10))
            << describeFrame(frame);
        // Every point of the screen shows the terminal: no light bar, stack
        // bar or panel of corvane's over it.
        std::optional<X11ScreenImage> image;
        std::optional<Point> covered;
        const bool clear = display.waitUntil(
            [&] {
                image.emplace(readX11Screen(display.connection(), display.root()));
                return !(covered = firstPointNotShowing(*image, points, kPlayerColour));
            },
            10);
        writeX11Screenshot(*image, artefacts / (std::string("full-screen-") + (compositing ? "with-xcompmgr" : "without-compositing") + ".png"));
        EXPECT_TRUE(clear) << covered->x << "," << covered->y << " shows " << describe(pixelAt(*image, *covered)) << "\n" << corvane.errorText();

        // Leaving full screen: back in its WorkArea, focused, its light bar shown.
        const std::size_t before = corvane.errorText().size();
        display.setFullScreen(player, false);
        EXPECT_TRUE(inHalf(player, 1)) << describeFrame(frame) << "\n" << corvane.errorText();
        EXPECT_TRUE(corvane.waitForAnyErrorAfter(before, {"[desktop] Returned from full screen to Desktop 1, WorkArea 1."})) << corvane.errorText();
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == player.id && display.inputFocusIsIn(player.id); }, 10));
        EXPECT_TRUE(display.waitUntil([&] { return showsLightBar(readX11Screen(display.connection(), display.root())) && barColour == lightBar; }, 10))
            << "bar " << describe(barColour) << ", was " << describe(lightBar);
        EXPECT_TRUE(fillsTestScreenHalf(display.clientArea(other.id), 2)) << describeFrame(display.clientArea(other.id));
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows({player, other});
}

}  // namespace
}  // namespace corvane::testing::full_screen
