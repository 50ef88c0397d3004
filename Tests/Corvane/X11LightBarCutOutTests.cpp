// The light bar as a user sees it where a window lies over it: Find Window,
// Corvane's own panel, its Settings window, and another program's dialog
// that reaches the WorkArea's bottom edge show their own pixels where the
// bar would be as soon as they are up, with and without a compositing
// manager, while the bar still shows beside them. The upper WorkAreas' light bars run across
// the middle of the screen, where these windows lie. The stack bar's marks
// in the middle of the bar of a WorkArea with two windows give way to a
// dialog there too, every pixel of them.

#include "CorvanePlatform/Geometry.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"
#include "X11SettingsWindowDriver.hpp"
#include "X11TkPrograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing::light_bar_cut_out {

// Three WorkAreas: the upper left and upper right quarters of the screen
// and its lower half.
void stageUpperQuartersAndLowerHalf(const std::filesystem::path& home) {
    const auto folder = home / "data" / "Corvane";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "rows", "layouts": [{"id": "rows", "title": "Rows", "workAreas": [)"
           R"({"id": 1, "xRatio": 0, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"({"id": 2, "xRatio": 0.5, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"({"id": 3, "xRatio": 0, "yRatio": 0.5, "widthRatio": 1, "heightRatio": 0.5}]}]})";
}

// The upper left WorkArea's width; its light bar runs along the middle half.
constexpr double kWorkAreaWidth = kTestScreenWidth / 2;

// Points of the bar's row `y` at these shares of the WorkArea's width, clear
// of the bar's faded ends and of the stack's marks in its middle: the first
// two lie left of a window as wide as Find Window centred on the screen,
// the last two under it.
std::vector<Point> barPoints(double y, const std::vector<double>& shares = {0.35, 0.38, 0.55, 0.62}) {
    std::vector<Point> points;
    for (const double share : shares) points.push_back(Point{kWorkAreaWidth * share, y});
    return points;
}
std::vector<Point> barPointsBesideTheWindow(double y) { return barPoints(y, {0.35, 0.38}); }
std::vector<Point> barPointsUnderTheWindow(double y) { return barPoints(y, {0.55, 0.62}); }

struct LightBar {
    double y = 0;
    X11Pixel colour;
};

// The row near the middle of the screen where every bar point shows one
// colour that the same row does not show beside the bar's middle half (the
// window manager's border, the gap or an empty WorkArea's fill).
std::optional<LightBar> lightBarAcrossTheMiddle(const X11ScreenImage& image) {
    for (double y = kTestScreenHeight / 2 - 20; y <= kTestScreenHeight / 2 + 20; ++y) {
        const auto points = barPoints(y);
        const X11Pixel first = pixelAt(image, points.front());
        if (first == pixelAt(image, Point{kWorkAreaWidth * 0.2, y}) || first == pixelAt(image, Point{kWorkAreaWidth * 0.8, y})) continue;
        if (std::ranges::all_of(points, [&](Point point) { return pixelAt(image, point) == first; })) return LightBar{y, first};
    }
    return std::nullopt;
}

// The bar still shows beside the window and gives way to it under it.
bool barGivesWay(const X11ScreenImage& image, const LightBar& bar) {
    const auto isBar = [&](Point point) { return pixelAt(image, point) == bar.colour; };
    return std::ranges::all_of(barPointsBesideTheWindow(bar.y), isBar) && std::ranges::none_of(barPointsUnderTheWindow(bar.y), isBar);
}

bool containsAll(const Rect& frame, const std::vector<Point>& points) {
    return std::ranges::all_of(points, [&](Point point) { return frame.contains(point); });
}

std::filesystem::path artefact(const std::string& name) {
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    return artefacts / name;
}

struct LightBarCase {
    const char* name;
    bool hasCompositingManager;
};

// Corvane tiling one terminal in the upper left WorkArea, which has the focus
// and so the light bar.
class LightBarScene {
public:
    explicit LightBarScene(const LightBarCase& which)
        : display_(sharedX11TestDisplay()), name_(which.name) {
        display_.showDesktop(0);
        if (which.hasCompositingManager) compositor_.emplace(display_);
        terminal_ = display_.openTerminal({.title = "Upper", .className = "CorvaneLightBarUpper", .frame = Rect(80, 60, 400, 260), .background = "#2e7d32"});

        corvane_.emplace(std::vector<std::string>{}, stageUpperQuartersAndLowerHalf, std::vector<std::string>{"DISPLAY=" + display_.displayName()});
    }
    ~LightBarScene() {
        if (corvane_) {
            corvane_->signal(SIGTERM);
            corvane_->finish();
        }
        display_.closeWindow(terminal_);
    }

    // The light bar once it shows under the tiled terminal.
    std::optional<LightBar> waitForLightBar() {
        if (!corvane_->waitForError("Corvane started.\n")) return std::nullopt;
        std::optional<LightBar> bar;
        display_.waitUntil(
            [&] {
                const Rect frame = display_.clientArea(terminal_.id);
                if (frame.width() < kWorkAreaWidth - 60 || frame.maxX() > kWorkAreaWidth || frame.maxY() > kTestScreenHeight / 2) return false;
                bar = lightBarAcrossTheMiddle(readX11Screen(display_.connection(), display_.root()));
                return bar.has_value();
            },
            15);
        writeX11Screenshot(display_.connection(), display_.root(), artefact(std::string("corvane-light-bar-") + name_ + ".png"));
        return bar;
    }

    // Whether the bar's row shows the window's pixels under it, and the bar
    // beside it, at one moment; the screen is written out either way.
    bool barGivesWayTo(const Rect& window, const LightBar& bar, const std::string& picture) {
        EXPECT_TRUE(containsAll(window, barPointsUnderTheWindow(bar.y)) && !containsAll(window, barPointsBesideTheWindow(bar.y)))
            << describeFrame(window) << " does not lie over the bar's row " << bar.y << " as the case needs";
        // Within a moment: the reconciliation every five seconds would clear
        // it in the end even if nothing told the overlays the window came.
        const bool givesWay = display_.waitUntil([&] { return barGivesWay(readX11Screen(display_.connection(), display_.root()), bar); }, 2);
        writeX11Screenshot(display_.connection(), display_.root(), artefact(std::string("corvane-light-bar-") + name_ + "-" + picture + ".png"));
        return givesWay;
    }

    X11TestDisplay& display() { return display_; }
    CorvaneProcess& corvane() { return *corvane_; }

private:
    X11TestDisplay& display_;
    std::string name_;
    std::optional<ScopedCompositingManager> compositor_;
    X11TestWindow terminal_;
    std::optional<CorvaneProcess> corvane_;
};

class CorvaneLightBarCutOut : public ::testing::TestWithParam<LightBarCase> {};

TEST_P(CorvaneLightBarCutOut, FindWindowOverTheLightBarShowsItsOwnPixels) {
    LightBarScene scene(GetParam());
    const auto bar = scene.waitForLightBar();
    ASSERT_TRUE(bar) << scene.corvane().errorText();

    const xcb_window_t finder = paletteDriverOpenFindWindow(scene.display(), scene.corvane());
    ASSERT_NE(finder, 0u) << scene.corvane().errorText();
    EXPECT_TRUE(scene.barGivesWayTo(scene.display().clientArea(finder), *bar, "find-window")) << scene.corvane().errorText();
}

TEST_P(CorvaneLightBarCutOut, ADialogOverTheWorkAreasBottomEdgeShowsItsOwnPixels) {
    LightBarScene scene(GetParam());
    const auto bar = scene.waitForLightBar();
    ASSERT_TRUE(bar) << scene.corvane().errorText();

    const ScratchFolder folder;
    const TkDialog dialog = openTkDialog(scene.display(), folder, "300x200+100+100", "400x300+300+250");
    ASSERT_NE(dialog.window, 0u) << scene.corvane().errorText();
    EXPECT_TRUE(scene.barGivesWayTo(scene.display().clientArea(dialog.window), *bar, "dialog")) << scene.corvane().errorText();
    scene.display().stopProgram(dialog.program);
}

// The dialog's owner joins the terminal in the upper left WorkArea, whose
// bar then shows the stack's marks in its middle; a dialog over them shows
// its own colour in every pixel of the bar's rows, and the keyboard stays
// with its program, once the owner is tiled behind the terminal: raising the
// terminal back in front of its stack must not bury the dialog that lies
// over both.
TEST_P(CorvaneLightBarCutOut, ADialogOverTheStackBarShowsItsOwnPixels) {
    const LightBarCase& which = GetParam();
    LightBarScene scene(which);
    const auto bar = scene.waitForLightBar();
    ASSERT_TRUE(bar) << scene.corvane().errorText();

    const ScratchFolder folder;
    // Its left edge left of the WorkArea's middle, where the marks are.
    const TkDialog dialog = openTkDialog(scene.display(), folder, "300x200+100+100", "300x300+200+250");
    ASSERT_NE(dialog.window, 0u) << scene.corvane().errorText();
    const Rect client = scene.display().clientArea(dialog.window);
    ASSERT_TRUE(client.minX() < kWorkAreaWidth / 2 - 40 && client.minY() < bar->y - 8 && client.maxY() > bar->y + 8) << describeFrame(client);
    const auto owners = settingsDriverClientsTitled(scene.display(), "dialog owner");
    ASSERT_EQ(owners.size(), 1u);
    ASSERT_TRUE(scene.display().waitUntil([&] { return scene.display().clientArea(owners.front()).width() >= kWorkAreaWidth - 60; }, 15))
        << "the owner was not tiled: " << describeFrame(scene.display().clientArea(owners.front())) << "\n"
        << scene.corvane().errorText();
    std::string covered;
    const bool showsItsOwn = scene.display().waitUntil(
        [&] {
            const X11ScreenImage screen = readX11Screen(scene.display().connection(), scene.display().root());
            // The window manager gives the keyboard to the dialog or to its
            // owner, and nothing takes it from them.
            const bool keyboardWithTheProgram = scene.display().inputFocusIsIn(dialog.window) || scene.display().inputFocusIsIn(owners.front());
            covered = keyboardWithTheProgram ? "" : "the keyboard is in neither the dialog nor its owner";
            for (double y = bar->y - 8; y <= bar->y + 8; ++y) {
                for (double x = client.minX() + 2; x < std::min(client.maxX(), kWorkAreaWidth) - 2; ++x) {
                    const X11Pixel pixel = pixelAt(screen, Point{x, y});
                    if (pixel != kTkDialogColour && covered.empty()) covered = describe(pixel) + " at " + std::to_string(x) + "," + std::to_string(y);
                }
            }
            return covered.empty();
        },
        2);
    writeX11Screenshot(scene.display().connection(), scene.display().root(), artefact(std::string("corvane-stack-bar-dialog-") + which.name + ".png"));
    EXPECT_TRUE(showsItsOwn) << covered << "\n" << scene.corvane().errorText();
    scene.display().stopProgram(dialog.program);
}

// The colours of the screen in `area`, each once.
std::vector<X11Pixel> coloursIn(const X11ScreenImage& screen, const Rect& area) {
    std::vector<X11Pixel> colours;
    for (double y = area.minY(); y < area.maxY(); ++y) {
        for (double x = area.minX(); x < area.maxX(); ++x) {
            const X11Pixel pixel = pixelAt(screen, Point{x, y});
            if (std::ranges::find(colours, pixel) == colours.end()) colours.push_back(pixel);
        }
    }
    return colours;
}

// Corvane's own Settings window moved so that its lower edge runs just under
// the bar, as a large Settings window lies at a high scale: the bar's rows
// across it show only colours that Settings shows in the same columns
// higher up, above where even an opened stack bar reaches, and the bar
// still shows beside it.
TEST_P(CorvaneLightBarCutOut, TheSettingsWindowOverTheBarShowsItsOwnPixels) {
    const LightBarCase& which = GetParam();
    LightBarScene scene(which);
    const auto bar = scene.waitForLightBar();
    ASSERT_TRUE(bar) << scene.corvane().errorText();

    std::string seen;
    const xcb_window_t settings = openSettingsWindowThroughPalette(scene.display(), scene.corvane(), &seen);
    ASSERT_NE(settings, 0u) << seen << scene.corvane().errorText();
    // Its own size, which it keeps as at least its smallest one.
    const Rect shown = scene.display().clientArea(settings);
    const Rect placed(kWorkAreaWidth * 0.45, bar->y + 20 - shown.height(), shown.width(), shown.height());
    scene.display().moveWindow(X11TestWindow{.id = settings}, placed);
    Rect client;
    ASSERT_TRUE(scene.display().waitUntil([&] { return isWithin(client = scene.display().clientArea(settings), placed, 2); }, 10))
        << describeFrame(client);

    const double right = std::min(client.maxX(), kWorkAreaWidth) - 2;
    const Rect rows(client.minX() + 2, bar->y - 8, right - client.minX() - 2, 17);
    const Rect higherUp(client.minX() + 2, bar->y - 160, right - client.minX() - 2, 40);
    std::string drawn;
    const bool showsItsOwn = scene.display().waitUntil(
        [&] {
            const X11ScreenImage screen = readX11Screen(scene.display().connection(), scene.display().root());
            const auto own = coloursIn(screen, higherUp);
            drawn.clear();
            for (const X11Pixel colour : coloursIn(screen, rows)) {
                if (std::ranges::find(own, colour) == own.end()) drawn += describe(colour) + " ";
            }
            return drawn.empty() && std::ranges::all_of(barPointsBesideTheWindow(bar->y), [&](Point point) { return pixelAt(screen, point) == bar->colour; });
        },
        2);
    writeX11Screenshot(scene.display().connection(), scene.display().root(), artefact(std::string("corvane-light-bar-") + which.name + "-settings.png"));
    EXPECT_TRUE(showsItsOwn) << "drawn over Settings: " << drawn << "\n" << scene.corvane().errorText();
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, CorvaneLightBarCutOut,
                         ::testing::Values(LightBarCase{"without-compositing", false}, LightBarCase{"with-xcompmgr", true}),
                         [](const ::testing::TestParamInfo<LightBarCase>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

}  // namespace corvane::testing::light_bar_cut_out
