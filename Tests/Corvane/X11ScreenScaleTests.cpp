// Corvane on displays of every toolkit scale, as a user gets it from
// Xft.dpi, QT_FONT_DPI, QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS on a
// HiDPI laptop or a 4K monitor: the terminals tile in X pixels, and so do
// corvane's overlays, which lie where scale 1 puts them; its own windows
// (the palette, Getting Started, Settings, resize mode's guide) fit the
// display, wholly on screen with their buttons, and at scale 2 the Settings
// pages of two columns keep to their window's width. Read from the X
// geometry of each window and from the screen's pixels.

#include "CorvanePlatform/Geometry.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FramedArea.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::screen_scale {
namespace {

// How far an overlay may lie from where scale 1 puts it: Qt places windows
// in whole logical pixels.
constexpr double kPlacementTolerance = 2;
// The band along a display's bottom edge that the light bar and the stack bar lie in.
constexpr double kBottomBand = 100;
// Compact, the stack bar is a strip as thick as the light bar (8 logical
// pixels); opened, its panel of chips is 80. Between the two at every scale
// the test runs.
constexpr double kCompactStackBarMostHeight = 40;

std::uint8_t key(std::uint32_t virtualKeyCode) { return settingsDriverKey(virtualKeyCode); }

std::string describeFrames(const std::vector<Rect>& frames) {
    std::string text;
    for (const Rect& frame : frames) text += describeFrame(frame) + "; ";
    return text.empty() ? "none" : text;
}

bool near(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance && std::abs(a.maxX() - b.maxX()) <= tolerance &&
           std::abs(a.maxY() - b.maxY()) <= tolerance;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.width() > 0 && inner.height() > 0 && inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

// Whether the band of the screen shows words, dark on light, as buttons' and labels' do.
bool showsText(const X11ScreenImage& screen, const Rect& band) {
    int dark = 0;
    int light = 0;
    for (int y = static_cast<int>(band.minY()); y < static_cast<int>(band.maxY()); ++y) {
        for (int x = static_cast<int>(band.minX()); x < static_cast<int>(band.maxX()); ++x) {
            const X11Pixel pixel = screen.pixel(x, y);
            const int sum = pixel.red + pixel.green + pixel.blue;
            if (sum < 200) ++dark;
            if (sum > 600) ++light;
        }
    }
    return dark > 30 && light > dark;
}

// Whether corvane's window shows at `point`: neither the white of the
// terminals beneath nor the black of a window the server shows unpainted.
bool paintedAt(X11TestDisplay& display, Point point) {
    const X11Pixel pixel = pixelAt(readX11Screen(display.connection(), display.root()), point);
    return pixel != X11Pixel{0xFF, 0xFF, 0xFF} && pixel != X11Pixel{0, 0, 0};
}

// Whether most of `area` now shows something other than it did in `before`,
// and little of it the black of a window the server shows unpainted: a
// window opened over it is drawn in, not just mapped. A compositor draws a
// window in some time after its client painted it, so one pixel's colour
// can still be the desktop's behind it.
bool drawnOver(X11TestDisplay& display, const X11ScreenImage& before, const Rect& area) {
    const X11ScreenImage now = readX11Screen(display.connection(), display.root());
    constexpr int kSteps = 16;
    constexpr int kSamples = (kSteps - 1) * (kSteps - 1);
    int changed = 0;
    int black = 0;
    for (int row = 1; row < kSteps; ++row) {
        for (int column = 1; column < kSteps; ++column) {
            const Point point{area.minX() + area.width() * column / kSteps, area.minY() + area.height() * row / kSteps};
            const X11Pixel pixel = pixelAt(now, point);
            if (pixel == X11Pixel{0, 0, 0}) ++black;
            if (pixel != pixelAt(before, point)) ++changed;
        }
    }
    return changed * 2 > kSamples && black * 4 < kSamples;
}

// Whether the screen shows the accent's blue inside `area`, as the light bar draws it.
bool showsAccent(X11TestDisplay& display, const Rect& area) {
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    int accent = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            const X11Pixel pixel = screen.pixel(x, y);
            if (pixel.blue > pixel.red + 60) ++accent;
        }
    }
    return accent >= 10;
}

// A terminal tiled into `column`: inside it and filling it, short of the
// window gaps, the title bar and whole character cells.
bool fillsColumn(const Rect& frame, const Rect& column) {
    return inside(frame, column) && frame.width() > column.width() - 2 * kTestWindowGap - kTerminalCellWidth &&
           frame.height() > column.height() - 2 * kTestWindowGap - kTerminalCellHeight - 30;
}

// The light bar's window (the widest) spans what it spans in the other run
// along the bottom edge, whether or not the stack bar it carries above the
// light bar was still up when each looked; the stack bar's panel lies where
// it does there when both runs had it up.
bool sameBars(const std::vector<Rect>& bars, const std::vector<Rect>& reference) {
    const auto widest = [](const std::vector<Rect>& all) { return *std::ranges::max_element(all, {}, &Rect::width); };
    if (bars.empty() || reference.empty()) return false;
    const Rect bar = widest(bars);
    const Rect referenceBar = widest(reference);
    if (std::abs(bar.minX() - referenceBar.minX()) > kPlacementTolerance || std::abs(bar.maxX() - referenceBar.maxX()) > kPlacementTolerance ||
        std::abs(bar.maxY() - referenceBar.maxY()) > kPlacementTolerance) {
        return false;
    }
    const auto& fewer = bars.size() <= reference.size() ? bars : reference;
    const auto& more = bars.size() <= reference.size() ? reference : bars;
    return std::ranges::all_of(fewer, [&](const Rect& each) {
        return each == widest(fewer) || std::ranges::any_of(more, [&](const Rect& other) { return near(each, other, kPlacementTolerance); });
    });
}

struct ToolkitScale {
    const char* name;
    std::vector<std::string> environment;
    // X pixels to a logical one where the scale is Qt's own factor, so the
    // test knows where a page's right margin lies; 0 elsewhere.
    double pageEdgeScale = 0;
};

// The pages of Settings that stand in two columns or rows of buttons, in
// the sidebar's order, and their rows in it.
const std::vector<std::pair<const char*, int>> kTwoColumnPages{{"Appearance", 1}, {"Layouts", 2}, {"Layers", 3}};

// Whether nothing of the page lies in its right margin: 14 to 18 logical
// pixels from the window's right edge lie in it whether or not its scroll
// bar (14 wide) shows, as every page keeps 18 or more to its right. There,
// down the whole window, every pixel has one colour; a word, field, button
// or picture the page had to push past its window, or a sideways scroll
// bar, breaks it.
bool rightMarginClear(const X11ScreenImage& screen, const Rect& client, double scale, std::string& found) {
    const int left = static_cast<int>(client.maxX() - 18 * scale);
    const int right = static_cast<int>(client.maxX() - 14 * scale);
    const X11Pixel background = screen.pixel(left, static_cast<int>(client.minY()));
    for (int y = static_cast<int>(client.minY()); y < static_cast<int>(client.maxY()); ++y) {
        for (int x = left; x < right; ++x) {
            if (screen.pixel(x, y) == background) continue;
            found = "drawn at " + std::to_string(x) + "," + std::to_string(y);
            return false;
        }
    }
    return true;
}

// Whether any pixel of `area` differs from `before`.
bool changedIn(const X11ScreenImage& before, const X11ScreenImage& now, const Rect& area) {
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            if (now.pixel(x, y) != before.pixel(x, y)) return true;
        }
    }
    return false;
}

// As the report of a user with a larger interface scale had it, and as a 4K monitor's session sets it.
// A fractional factor leaves Qt's logical pixels between X pixels.
const std::vector<ToolkitScale> kScales{{"1", {}}, {"1.25", {"QT_SCALE_FACTOR=1.25"}}, {"1.5", {"QT_FONT_DPI=144"}}, {"2", {"QT_SCALE_FACTOR=2"}, 2}};

// What corvane shows at one scale, in X pixels.
struct Shown {
    std::vector<Rect> bars;
    std::optional<Rect> outline;
};

void stageFreshUser(const std::filesystem::path& home) {
    stageHalvesLayout(home);
    std::ofstream(home / "config" / "Corvane" / "user-defaults.json") << "{}";
}

// One display of one size; corvane started on it at each scale.
class ScreenScale {
public:
    ScreenScale(X11TestDisplay& display, Size screen, std::string caseName) : display_(display), screen_(screen), caseName_(std::move(caseName)) {}

    Rect screen() const { return Rect(0, 0, screen_.width, screen_.height); }
    Rect half(int index) const { return Rect(index == 1 ? 0 : screen_.width / 2, 0, screen_.width / 2, screen_.height); }

    void screenshot(const std::string& what) const {
        writeX11Screenshot(display_.connection(), display_.root(), testArtefactsFolder() / ("corvane-scale-" + caseName_ + "-" + what + ".png"));
    }

    // corvane's small unmanaged windows: the light bar's and the stack bar's.
    std::vector<Rect> bars(const CorvaneProcess& corvane) const {
        std::vector<Rect> found;
        for (const auto window : display_.unmanagedWindowsOfProcess(corvane.pid())) {
            const Rect frame = display_.clientArea(window);
            if (frame.height() < kBottomBand) found.push_back(frame);
        }
        std::ranges::sort(found, [](const Rect& a, const Rect& b) { return a.minX() < b.minX() || (a.minX() == b.minX() && a.minY() < b.minY()); });
        return found;
    }

    // Every window corvane shows, managed or not.
    std::vector<xcb_window_t> windowsOf(const CorvaneProcess& corvane) const {
        auto windows = display_.clientsOfProcess(corvane.pid());
        for (const auto window : display_.unmanagedWindowsOfProcess(corvane.pid())) windows.push_back(window);
        return windows;
    }

    // corvane's window that takes the keyboard now, or 0.
    xcb_window_t focusedWindowOf(const CorvaneProcess& corvane) const {
        for (const auto window : display_.clientsOfProcess(corvane.pid())) {
            if (display_.inputFocusIsIn(window)) return window;
        }
        return 0;
    }

    // The light bar and the stack bar under the focused WorkArea's bottom edge.
    static bool liesUnder(const std::vector<Rect>& bars, const Rect& workArea) {
        return !bars.empty() && std::ranges::all_of(bars, [&](const Rect& bar) {
            return inside(bar, workArea) && bar.minY() >= workArea.maxY() - kBottomBand;
        });
    }

    // Whether the stack bar is back in its compact form: every bar but the
    // light bar (the widest) is a thin strip.
    static bool stackBarCompact(const std::vector<Rect>& bars) {
        const Rect lightBar = *std::ranges::max_element(bars, {}, &Rect::width);
        return std::ranges::all_of(bars, [&](const Rect& bar) { return bar == lightBar || bar.height() <= kCompactStackBarMostHeight; });
    }

    // Gives the terminal the focus until its WorkArea's light bar and stack
    // bar lie under it and the light bar shows: right after start-up the window manager may still
    // carry out the program's own earlier activation of another terminal,
    // and the terminal is then asked for again as soon as it lost the focus.
    // The bars are taken once the stack bar has closed again (the focus
    // change reveals it opened until its collapse timer runs, which a busy
    // machine runs late) and they stay as they are for a moment: the bar's
    // window grows for a while around what it paints beside the bar (the
    // focus change's feedback).
    bool focusUntilBarsLieUnder(const CorvaneProcess& corvane, const X11TestWindow& terminal, const Rect& workArea, std::vector<Rect>& shown) {
        constexpr auto kSettled = std::chrono::milliseconds(1000);
        for (int attempt = 0; attempt < 3; ++attempt) {
            display_.activate(terminal);
            std::vector<Rect> last;
            auto unchangedSince = std::chrono::steady_clock::now();
            const auto drawnUnder = [&] {
                if (display_.activeWindow() != terminal.id) display_.activate(terminal);
                shown = bars(corvane);
                if (shown != last) {
                    last = shown;
                    unchangedSince = std::chrono::steady_clock::now();
                }
                return liesUnder(shown, workArea) && stackBarCompact(shown) && showsAccent(display_, *std::ranges::max_element(shown, {}, &Rect::width)) &&
                       std::chrono::steady_clock::now() - unchangedSince >= kSettled;
            };
            if (display_.waitUntil(drawnUnder, 8)) return true;
        }
        return false;
    }

    // Resize mode over the focused WorkArea: its outline over it, the guide
    // on screen over its middle; Escape ends it. The outline, if any.
    std::optional<Rect> resizeModeOutline(const CorvaneProcess& corvane, const Rect& workArea, const std::string& scale = "") {
        display_.typeKey(key(kVirtualKeyR), {key(kVirtualKeyOption)});
        xcb_window_t guide = 0;
        EXPECT_TRUE(display_.waitUntil([&] { return (guide = focusedWindowOf(corvane)) != 0; }, 10)) << corvane.errorText();
        const auto outlineNear = [&]() -> std::optional<Rect> {
            for (const auto window : windowsOf(corvane)) {
                const Rect frame = display_.clientArea(window);
                if (window != guide && near(frame, workArea, 24)) return frame;
            }
            return std::nullopt;
        };
        std::optional<Rect> outline;
        display_.waitUntil([&] { return (outline = outlineNear()).has_value(); }, 10);
        if (guide != 0) {
            const Rect area = display_.clientArea(guide);
            const Point middle{area.minX() + area.width() / 2, area.minY() + area.height() / 2};
            EXPECT_TRUE(display_.waitUntil([&] { return paintedAt(display_, middle); }, 5)) << "scale " << scale << ": the guide shows nothing";
            EXPECT_TRUE(inside(area, screen()) && workArea.contains(middle)) << "scale " << scale << ": guide " << describeFrame(area);
        }
        screenshot(scale + "-resize-mode-" + std::to_string(static_cast<int>(workArea.minX())));
        display_.typeKey(key(kVirtualKeyEscape));
        EXPECT_TRUE(display_.waitUntil([&] { return !outlineNear(); }, 10)) << corvane.errorText();
        return outline;
    }

    // Settings through the palette's Settings row, as the user types it; 0
    // when it did not open. Asked for again, as the palette may lose the
    // keyboard to the program's own earlier activation of a terminal.
    xcb_window_t openSettings(const CorvaneProcess& corvane) {
        const auto typePaletteHotKey = [&] { display_.typeKey(key(kVirtualKeySlash), {key(kVirtualKeyCommand)}); };
        xcb_window_t settings = 0;
        for (int attempt = 0; attempt < 3 && settings == 0; ++attempt) {
            if (display_.waitUntil([&] { return focusedWindowOf(corvane) != 0; }, 0.1)) {
                typePaletteHotKey();
                display_.waitUntil([&] { return focusedWindowOf(corvane) == 0; }, 5);
            }
            typePaletteHotKey();
            if (!display_.waitUntil([&] { return focusedWindowOf(corvane) != 0; }, 20)) continue;
            for (const auto letter : {kSettingsDriverKeyS, kSettingsDriverKeyE, kSettingsDriverKeyT, kSettingsDriverKeyT}) display_.typeKey(key(letter));
            display_.typeKey(key(kVirtualKeyReturn));
            display_.waitUntil([&] { return (settings = settingsDriverWindowTitled(display_, corvane.pid(), "Corvane Settings")) != 0; }, 10);
        }
        return settings;
    }

    // The pages of two columns, each chosen in the sidebar by keyboard as the
    // user does: each is drawn in, with the keyboard still in Settings, and
    // keeps to the window's width.
    void checkTwoColumnPagesKeepToTheWindow(const CorvaneProcess& corvane, xcb_window_t settings, const ToolkitScale& scale) {
        EXPECT_TRUE(display_.waitUntil([&] { return display_.inputFocusIsIn(settings); }, 10)) << "scale " << scale.name << ": Settings has no keyboard";
        const Rect client = display_.clientArea(settings);
        const Rect page(client.minX() + client.width() / 3, client.minY(), client.width() * 2 / 3, client.height());
        display_.typeKey(key(kSettingsDriverKeyHome));
        int row = 0;
        for (const auto& [title, pageRow] : kTwoColumnPages) {
            SCOPED_TRACE(std::string("scale ") + scale.name + ", " + title);
            const X11ScreenImage before = readX11Screen(display_.connection(), display_.root());
            for (; row < pageRow; ++row) display_.typeKey(key(kVirtualKeyDownArrow));
            EXPECT_TRUE(display_.waitUntil([&] { return changedIn(before, readX11Screen(display_.connection(), display_.root()), page); }, 10))
                << "the page was not drawn\n" << corvane.errorText();
            std::string found;
            const bool clear = display_.waitUntil(
                [&] { return rightMarginClear(readX11Screen(display_.connection(), display_.root()), client, scale.pageEdgeScale, found); }, 5);
            screenshot(std::string(scale.name) + "-settings-" + title);
            EXPECT_TRUE(clear) << "the page runs past its window's right edge: " << found;
            EXPECT_TRUE(display_.inputFocusIsIn(settings)) << "the keyboard left Settings";
        }
    }

    Shown runSession(const ToolkitScale& scale) {
        const std::vector<X11TestWindow> terminals = display_.openTerminals({
            {.title = "Left", .className = "CorvaneScaleLeft", .frame = Rect(60, 60, 360, 260)},
            {.title = "Right", .className = "CorvaneScaleRight", .frame = Rect(screen_.width / 2 + 60, 80, 360, 260)},
        });
        std::vector<std::string> environment{"DISPLAY=" + display_.displayName()};
        environment.insert(environment.end(), scale.environment.begin(), scale.environment.end());
        CorvaneProcess corvane({}, stageHalvesLayout, environment);
        Shown shown;
        const auto finish = [&] {
            corvane.signal(SIGTERM);
            EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
            display_.closeWindows(terminals);
        };
        EXPECT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
        for (int index = 0; index < 2; ++index) {
            Rect frame;
            EXPECT_TRUE(display_.waitUntil([&] { return fillsColumn(frame = display_.clientArea(terminals[index].id), half(index + 1)); }, 15))
                << "scale " << scale.name << ": " << describeFrame(frame) << "\n" << corvane.errorText();
        }

        // The left WorkArea has the focus: its light bar lies under it.
        const bool underLeft = focusUntilBarsLieUnder(corvane, terminals[0], half(1), shown.bars);
        screenshot(std::string(scale.name) + "-light-bar");
        EXPECT_TRUE(underLeft) << "scale " << scale.name << ": " << describeFrames(shown.bars);

        shown.outline = resizeModeOutline(corvane, half(1), scale.name);
        EXPECT_TRUE(shown.outline.has_value()) << "scale " << scale.name << ": no outline over " << describeFrame(half(1));

        // The palette: wholly on screen, its words shown.
        display_.activate(terminals[0]);
        const X11ScreenImage beforePalette = readX11Screen(display_.connection(), display_.root());
        display_.typeKey(key(kVirtualKeySlash), {key(kVirtualKeyCommand)});
        xcb_window_t palette = 0;
        EXPECT_TRUE(display_.waitUntil([&] { return (palette = focusedWindowOf(corvane)) != 0; }, 20)) << corvane.errorText();
        if (palette != 0) {
            const Rect area = framedArea(display_, palette);
            EXPECT_TRUE(display_.waitUntil([&] { return drawnOver(display_, beforePalette, area); }, 5))
                << "scale " << scale.name << ": the palette shows nothing";
            screenshot(std::string(scale.name) + "-palette");
            EXPECT_TRUE(inside(area, screen())) << "scale " << scale.name << ": palette " << describeFrame(area);
            display_.typeKey(key(kVirtualKeyEscape));
            EXPECT_TRUE(display_.waitUntil([&] { return focusedWindowOf(corvane) == 0; }, 10));
        }

        // Settings: wholly on screen, title bar and sidebar included.
        display_.activate(terminals[0]);
        const xcb_window_t settings = openSettings(corvane);
        EXPECT_NE(settings, 0u) << "scale " << scale.name << "\n" << corvane.errorText();
        if (settings != 0) {
            Rect area;
            const bool fits = display_.waitUntil([&] { return inside(area = framedArea(display_, settings), screen()); }, 5);
            const Rect client = display_.clientArea(settings);
            const Rect sidebar(client.minX(), client.minY(), client.width() / 4, client.height() / 3);
            const bool sidebarShown = display_.waitUntil([&] { return showsText(readX11Screen(display_.connection(), display_.root()), sidebar); }, 5);
            screenshot(std::string(scale.name) + "-settings");
            EXPECT_TRUE(fits) << "scale " << scale.name << ": Settings " << describeFrame(area);
            EXPECT_TRUE(sidebarShown) << "scale " << scale.name << ": no sidebar in " << describeFrame(client);
            if (scale.pageEdgeScale > 0) checkTwoColumnPagesKeepToTheWindow(corvane, settings, scale);
            display_.requestClose(settings);
        }
        finish();
        return shown;
    }

    // Getting Started, as a new user first sees it: wholly on screen, its buttons shown at its bottom.
    void runGettingStarted(const ToolkitScale& scale) {
        std::vector<std::string> environment{"DISPLAY=" + display_.displayName()};
        environment.insert(environment.end(), scale.environment.begin(), scale.environment.end());
        CorvaneProcess corvane({}, stageFreshUser, environment);
        xcb_window_t welcome = 0;
        EXPECT_TRUE(display_.waitUntil([&] { return (welcome = settingsDriverWindowTitled(display_, corvane.pid(), "Welcome to Corvane")) != 0; }, 20))
            << corvane.errorText();
        if (welcome != 0) {
            Rect area;
            const bool fits = display_.waitUntil([&] { return inside(area = framedArea(display_, welcome), screen()); }, 5);
            const Rect client = display_.clientArea(welcome);
            const Rect buttons(client.minX(), client.maxY() - std::min(90.0, client.height() / 5), client.width(), std::min(90.0, client.height() / 5));
            const bool buttonsShown = display_.waitUntil([&] { return showsText(readX11Screen(display_.connection(), display_.root()), buttons); }, 5);
            screenshot(std::string(scale.name) + "-getting-started");
            EXPECT_TRUE(fits) << "scale " << scale.name << ": Getting Started " << describeFrame(area);
            EXPECT_TRUE(buttonsShown) << "scale " << scale.name << ": no buttons in " << describeFrame(buttons);
        }
        corvane.signal(SIGTERM);
        EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    }

private:
    X11TestDisplay& display_;
    Size screen_;
    std::string caseName_;
};

struct ScreenScaleCase {
    const char* name;
    Size screen;
    bool hasCompositingManager;
};

class CorvaneAtEveryScale : public ::testing::TestWithParam<ScreenScaleCase> {};

TEST_P(CorvaneAtEveryScale, OverlaysLieWhereScaleOnePutsThemAndOwnWindowsFitTheDisplay) {
    X11TestDisplay display(GetParam().screen);
    display.showDesktop(0);
    std::optional<ScopedCompositingManager> compositor;
    if (GetParam().hasCompositingManager) compositor.emplace(display);
    ScreenScale session(display, GetParam().screen, GetParam().name);

    std::vector<Shown> shown;
    for (const ToolkitScale& scale : kScales) {
        shown.push_back(session.runSession(scale));
        session.runGettingStarted(scale);
    }
    // At every scale the overlays cover the X pixels they cover at scale 1.
    for (std::size_t index = 1; index < kScales.size(); ++index) {
        const auto& reference = shown.front();
        const auto& scaled = shown[index];
        EXPECT_TRUE(sameBars(scaled.bars, reference.bars))
            << "scale " << kScales[index].name << ": bars " << describeFrames(scaled.bars) << ", at scale 1 " << describeFrames(reference.bars);
        if (reference.outline && scaled.outline) {
            EXPECT_TRUE(near(*scaled.outline, *reference.outline, kPlacementTolerance))
                << "scale " << kScales[index].name << ": outline " << describeFrame(*scaled.outline) << ", at scale 1 " << describeFrame(*reference.outline);
        }
    }
}

struct TwoScalesCase {
    const char* name;
    const char* factors;
};

// Two monitors side by side of different scales, as QT_SCREEN_SCALE_FACTORS
// sets them: each monitor is divided into its own WorkAreas, the terminals on
// it tile into them, the overlays over each WorkArea lie over it in X pixels
// whichever monitor has the larger scale, and moving the focus right from
// the primary's last WorkArea reaches the other monitor's first.
class CorvaneOnTwoScales : public ::testing::TestWithParam<TwoScalesCase> {};

TEST_P(CorvaneOnTwoScales, EachMonitorTilesIntoItsOwnWorkAreasWithItsOverlaysOverThem) {
    const Size screen{1600, 1000};
    X11TestDisplay display(screen);
    display.showDesktop(0);
    display.splitIntoTwoMonitors();
    ScreenScale session(display, screen, std::string("two-monitors-") + GetParam().name);
    // Each monitor in two halves; a terminal in each half.
    const std::vector<Rect> workAreas{Rect(0, 0, 400, 1000), Rect(400, 0, 400, 1000), Rect(800, 0, 400, 1000), Rect(1200, 0, 400, 1000)};
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "Left", .className = "CorvaneScaleLeft", .frame = Rect(60, 60, 300, 260)},
        {.title = "Right", .className = "CorvaneScaleRight", .frame = Rect(460, 80, 300, 260)},
        {.title = "Second left", .className = "CorvaneScaleSecondLeft", .frame = Rect(860, 60, 300, 260)},
        {.title = "Second right", .className = "CorvaneScaleSecondRight", .frame = Rect(1260, 80, 300, 260)},
    });
    CorvaneProcess corvane({}, [](const std::filesystem::path& home) {
        stageHalvesLayout(home);
        stageTraceDumps(home);
    }, {"DISPLAY=" + display.displayName(), std::string("QT_SCREEN_SCALE_FACTORS=") + GetParam().factors});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // A monitor's terminals tile once the keyboard is on it, as the program
    // arranges the Desktop the keyboard is on.
    for (const std::size_t first : {std::size_t{2}, std::size_t{0}}) {
        display.activate(terminals[first]);
        for (const std::size_t index : {first, first + 1}) {
            Rect frame;
            EXPECT_TRUE(display.waitUntil([&] { return fillsColumn(frame = display.clientArea(terminals[index].id), workAreas[index]); }, 15))
                << "terminal " << index + 1 << ": " << describeFrame(frame) << "\n" << corvane.errorText();
        }
    }
    session.screenshot("tiled");
    for (const std::size_t index : {std::size_t{3}, std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
        SCOPED_TRACE(describeFrame(workAreas[index]));
        std::vector<Rect> bars;
        const bool under = session.focusUntilBarsLieUnder(corvane, terminals[index], workAreas[index], bars);
        session.screenshot("light-bar-" + std::to_string(index + 1));
        EXPECT_TRUE(under) << describeFrames(bars);
        EXPECT_TRUE(session.resizeModeOutline(corvane, workAreas[index], GetParam().name).has_value()) << "no outline";
    }

    // Across the monitors' edge and back, as between two WorkAreas of one.
    // Each move is taken in once the light bar lies under the WorkArea it
    // reached: the keyboard's move to the other monitor is a visit to its
    // Desktop, which the next key waits behind.
    std::vector<Rect> bars;
    ASSERT_TRUE(session.focusUntilBarsLieUnder(corvane, terminals[1], workAreas[1], bars)) << describeFrames(bars);
    for (const auto& [keyCode, reached] : {std::pair{kVirtualKeyL, std::size_t{2}}, std::pair{kVirtualKeyH, std::size_t{1}}}) {
        display.typeKey(key(keyCode), {key(kVirtualKeyOption)});
        EXPECT_TRUE(display.waitUntil([&] {
            return display.activeWindow() == terminals[reached].id && ScreenScale::liesUnder(bars = session.bars(corvane), workAreas[reached]);
        }, 15)) << "to terminal " << reached + 1 << ": " << describeFrames(bars) << "\n" << corvane.errorText() << freshTraceDump(corvane);
    }
    // Both keys typed at once: the second is served from the monitor the
    // first reached, once its arrival there is taken in, and brings the
    // keyboard back; it is neither dropped nor overtaken by that visit.
    const std::size_t typedAt = corvane.readAvailableError().size();
    display.typeKey(key(kVirtualKeyL), {key(kVirtualKeyOption)});
    display.typeKey(key(kVirtualKeyH), {key(kVirtualKeyOption)});
    const auto servedBack = [&] {
        std::istringstream lines(corvane.readAvailableError().substr(typedAt));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("[hotkey] Focused Desktop ") != std::string::npos && line.ends_with(", WorkArea 2: XTerm - Right.")) return true;
        }
        return false;
    };
    EXPECT_TRUE(display.waitUntil([&] {
        return servedBack() && display.activeWindow() == terminals[1].id && ScreenScale::liesUnder(bars = session.bars(corvane), workAreas[1]);
    }, 15)) << "back to terminal 2: " << describeFrames(bars) << "\n" << corvane.errorText() << freshTraceDump(corvane);
    session.screenshot("both-keys-at-once");

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    display.closeWindows(terminals);
}

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, CorvaneOnTwoScales,
                         ::testing::Values(TwoScalesCase{"primary_at_1", "CORVANE-LEFT=1;CORVANE-RIGHT=2"},
                                           TwoScalesCase{"primary_at_2", "CORVANE-LEFT=2;CORVANE-RIGHT=1"}),
                         [](const ::testing::TestParamInfo<TwoScalesCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(CorvaneOnX11, CorvaneAtEveryScale,
                         ::testing::Values(ScreenScaleCase{"1600x1000", Size{1600, 1000}, false},
                                           ScreenScaleCase{"1600x1000-with-xcompmgr", Size{1600, 1000}, true},
                                           ScreenScaleCase{"2560x1600", Size{2560, 1600}, false},
                                           ScreenScaleCase{"2560x1600-with-xcompmgr", Size{2560, 1600}, true}),
                         [](const ::testing::TestParamInfo<ScreenScaleCase>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace corvane::testing::screen_scale
