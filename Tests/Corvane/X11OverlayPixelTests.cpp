// corvane's overlays as a person sees them, with and without a compositing
// manager on the display: the screen is read back (what the root window
// shows) where a user looks. Tiled terminals show through the overlays,
// the focused WorkArea's light bar shows at its place, a click on a
// terminal reaches it through the overlays, and corvane's own windows are
// never managed, never enrolled.

#include "CorvanePlatform/Geometry.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/X11Reply.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// At most, openbox's title bar and borders: the frames read are client areas.
constexpr double kTitleBarHeight = 30;

Rect half(int workArea) { return Rect(workArea == 1 ? 0 : kTestScreenWidth / 2, 0, kTestScreenWidth / 2, kTestScreenHeight); }

// Filled into the half's WorkArea, short of the window gaps, the title bar
// and whole character cells.
bool fillsHalf(const Rect& frame, int workArea) {
    const Rect region = half(workArea);
    const bool inside = frame.minX() >= region.minX() && frame.maxX() <= region.maxX() && frame.minY() >= region.minY() && frame.maxY() <= region.maxY();
    return inside && frame.width() > region.width() - 2 * kTestWindowGap - kTerminalCellWidth &&
           frame.height() > region.height() - 2 * kTestWindowGap - kTerminalCellHeight - kTitleBarHeight;
}

// Points a person looks at inside a terminal, clear of its text at the top.
std::vector<Point> samplePoints(const Rect& frame) {
    std::vector<Point> points;
    for (const double fx : {0.2, 0.5, 0.8}) {
        for (const double fy : {0.4, 0.6, 0.85}) points.push_back(Point{frame.minX() + frame.width() * fx, frame.minY() + frame.height() * fy});
    }
    return points;
}

Point centre(const Rect& rect) { return Point{rect.minX() + rect.width() / 2, rect.minY() + rect.height() / 2}; }

struct PixelTerminal {
    X11TestWindow window;
    X11Pixel background;
};

// The terminals whose background every sample point of `frame` shows; one
// for a frame that shows one terminal whole.
std::set<std::size_t> terminalsShownIn(const X11ScreenImage& image, const Rect& frame, const std::vector<PixelTerminal>& terminals) {
    std::set<std::size_t> shown;
    for (const Point point : samplePoints(frame)) {
        const X11Pixel seen = pixelAt(image, point);
        const auto found = std::ranges::find(terminals, seen, &PixelTerminal::background);
        shown.insert(found == terminals.end() ? terminals.size() : static_cast<std::size_t>(found - terminals.begin()));
    }
    return shown;
}

// Whether the window lies over `point` of the screen.
bool covers(X11TestDisplay& display, xcb_window_t window, Point point) {
    X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(display.connection(), xcb_get_geometry(display.connection(), window), nullptr));
    return geometry && point.x >= geometry->x && point.x < geometry->x + geometry->width && point.y >= geometry->y &&
           point.y < geometry->y + geometry->height;
}

std::size_t inputShapeRectangles(X11TestDisplay& display, xcb_window_t window) {
    X11Reply<xcb_shape_get_rectangles_reply_t> rectangles(
        xcb_shape_get_rectangles_reply(display.connection(), xcb_shape_get_rectangles(display.connection(), window, XCB_SHAPE_SK_INPUT), nullptr));
    return rectangles ? static_cast<std::size_t>(rectangles->rectangles_len) : 1;
}

struct OverlayPixelCase {
    const char* name;
    bool hasCompositingManager;
};

class CorvaneOverlayPixels : public ::testing::TestWithParam<OverlayPixelCase> {};

TEST_P(CorvaneOverlayPixels, TiledTerminalsShowThroughTheOverlaysTheLightBarShowsAndAClickReachesTheTerminal) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    std::optional<ScopedCompositingManager> compositor;
    if (GetParam().hasCompositingManager) compositor.emplace(display);

    // Two terminals in the left half, one in the right, before corvane starts.
    std::vector<PixelTerminal> terminals;
    const auto openTerminal = [&](const char* name, Rect frame, const char* background, X11Pixel pixel) {
        terminals.push_back({display.openTerminal({.title = name, .className = std::string("CorvanePixels") + name, .frame = frame, .background = background}),
                             pixel});
    };
    openTerminal("Left", Rect(60, 60, 360, 260), "#2e7d32", {0x2e, 0x7d, 0x32});
    openTerminal("Right", Rect(720, 80, 360, 260), "#1565c0", {0x15, 0x65, 0xc0});
    openTerminal("Stacked", Rect(120, 380, 360, 260), "#ad1457", {0xad, 0x14, 0x57});
    CorvaneProcess corvane({}, stageHalvesLayout, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const std::vector<int> workAreaOf{1, 2, 1};
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        Rect frame;
        ASSERT_TRUE(display.waitUntil([&] { return fillsHalf(frame = display.clientArea(terminals[index].window.id), workAreaOf[index]); }, 10))
            << frame.minX() << "," << frame.minY() << " " << frame.width() << "x" << frame.height() << "\n" << corvane.errorText();
    }

    // Each half shows one terminal's background whole: the left one the
    // front terminal of its stack, the right one its terminal.
    const Rect leftFrame = display.clientArea(terminals[0].window.id);
    const Rect rightFrame = display.clientArea(terminals[1].window.id);
    std::unique_ptr<X11ScreenImage> image;
    const auto showsTerminals = [&] {
        image = std::make_unique<X11ScreenImage>(readX11Screen(display.connection(), display.root()));
        const auto left = terminalsShownIn(*image, leftFrame, terminals);
        return left.size() == 1 && (left.contains(0) || left.contains(2)) && terminalsShownIn(*image, rightFrame, terminals) == std::set<std::size_t>{1};
    };
    const bool shown = display.waitUntil(showsTerminals, 10);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(*image, artefacts / (std::string("corvane-overlays-") + GetParam().name + ".png"));
    EXPECT_TRUE(shown) << "left " << describe(pixelAt(*image, centre(leftFrame))) << ", right " << describe(pixelAt(*image, centre(rightFrame)));

    // The light bar of the WorkArea corvane focused at start: along its
    // bottom edge, over the middle half, in the gap below the terminal; its
    // middle may carry the stack's marks.
    std::string focusedLine;
    ASSERT_TRUE(display.waitUntil(
        [&] {
            corvane.waitForAnyErrorAfter(0, {"Focused Desktop 1, WorkArea "});
            const auto found = corvane.errorText().find("Focused Desktop 1, WorkArea ");
            if (found == std::string::npos) return false;
            focusedLine = corvane.errorText().substr(found, 32);
            return true;
        },
        10))
        << corvane.errorText();
    const int focusedWorkArea = focusedLine.find("WorkArea 2") != std::string::npos ? 2 : 1;
    const Rect focusedHalf = half(focusedWorkArea);
    const double barY = kTestScreenHeight - kTestWindowGap;
    std::vector<Point> barPoints;
    for (const double share : {0.36, 0.4, 0.6, 0.64}) barPoints.push_back(Point{focusedHalf.minX() + focusedHalf.width() * share, barY});
    const X11Pixel background = pixelAt(*image, Point{focusedHalf.minX() + 2, kTestScreenHeight - 2});
    X11Pixel bar;
    const bool barShown = display.waitUntil(
        [&] {
            const auto now = readX11Screen(display.connection(), display.root());
            bar = pixelAt(now, barPoints[0]);
            return bar != background && std::ranges::all_of(barPoints, [&](Point point) { return pixelAt(now, point) == bar; });
        },
        10);
    writeX11Screenshot(display.connection(), display.root(), artefacts / (std::string("corvane-overlays-") + GetParam().name + "-light-bar.png"));
    EXPECT_TRUE(barShown) << focusedLine << ": background " << describe(background) << ", bar " << describe(bar);
    for (const auto& terminal : terminals) EXPECT_NE(bar, terminal.background);

    // A click in the middle of the right WorkArea reaches its terminal
    // through every overlay, and the window manager gives it the focus.
    display.activate(terminals[0].window);
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[0].window.id; }, 10));
    display.click(centre(half(2)), 1);
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminals[1].window.id; }, 10)) << corvane.errorText();

    // Corvane's overlays: unmanaged, never enrolled, and those over the
    // click passing the pointer through (only the stack bar's panel takes it).
    const auto overlays = display.unmanagedWindowsOfProcess(corvane.pid());
    EXPECT_FALSE(overlays.empty());
    const auto clients = display.clientList();
    for (const auto window : overlays) {
        EXPECT_EQ(std::ranges::find(clients, window), clients.end()) << window;
        if (covers(display, window, centre(half(2)))) {
            EXPECT_EQ(inputShapeRectangles(display, window), 0u) << window;
        }
        EXPECT_EQ(corvane.errorText().find("enrollment for window " + std::to_string(window) + " "), std::string::npos) << window;
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    for (const auto& terminal : terminals) display.closeWindow(terminal.window);
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, CorvaneOverlayPixels,
                         ::testing::Values(OverlayPixelCase{"without-compositing", false}, OverlayPixelCase{"with-xcompmgr", true}),
                         [](const ::testing::TestParamInfo<OverlayPixelCase>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace corvane::testing
