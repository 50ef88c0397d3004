// `scripts/run --demo`: corvane at its main job on a machine without a
// display. Starts a private X server with a window manager (the live tests'
// display, with no compositing manager), opens four terminals, one in each
// quarter of the screen, runs corvane on it with a layout of four
// WorkAreas, waits until each terminal fills its WorkArea, and writes a
// screenshot of the screen. The screenshot must show the four terminals:
// pixels sampled inside each tiled frame have its background colour, or
// the demo fails.

#include "Support/CorvaneProcess.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <array>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using corvane::Rect;
using corvane::testing::CorvaneProcess;
using corvane::testing::X11Pixel;
using corvane::testing::X11TestDisplay;
using corvane::testing::X11TestWindow;

struct DemoTerminal {
    const char* background;
    X11Pixel pixel;
};

constexpr std::array<DemoTerminal, 4> kDemoTerminals{{
    {"#2e7d32", {0x2e, 0x7d, 0x32}},
    {"#1565c0", {0x15, 0x65, 0xc0}},
    {"#ad1457", {0xad, 0x14, 0x57}},
    {"#ef6c00", {0xef, 0x6c, 0x00}},
}};

// Four quarters of the screen, in reading order.
void stageFourQuarters(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "data" / "Corvane");
    std::ofstream(home / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "quarters", "layouts": [{"id": "quarters",)"
           R"( "title": "Quarters", "workAreas": [{"id": 1, "xRatio": 0, "yRatio": 0.5, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"( {"id": 2, "xRatio": 0.5, "yRatio": 0.5, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"( {"id": 3, "xRatio": 0, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 0.5},)"
           R"( {"id": 4, "xRatio": 0.5, "yRatio": 0, "widthRatio": 0.5, "heightRatio": 0.5}]}]})";
}

// At most, openbox's title bar and borders.
constexpr double kTitleBarHeight = 30;

// The quarter of a 1280 × 800 screen, inset by the 8-point window gap.
Rect quarter(int index) {
    constexpr double kGap = 8;
    const double x = index % 2 == 0 ? 0 : 640;
    const double y = index < 2 ? 0 : 400;
    return Rect(x + kGap, y + kGap, 640 - 2 * kGap, 400 - 2 * kGap);
}

// Tiled: inside its quarter and filling it but for the window gaps, its
// title bar and part of a character cell (the frame is the client area).
bool fillsQuarter(const Rect& frame, int index) {
    const Rect area = quarter(index);
    const Rect whole(area.minX() - 8, area.minY() - 8, area.width() + 16, area.height() + 16);
    return frame.minX() >= whole.minX() && frame.minY() >= whole.minY() && frame.maxX() <= whole.maxX() && frame.maxY() <= whole.maxY() &&
           area.width() - frame.width() < 8 && area.height() - frame.height() < 15 + kTitleBarHeight;
}

// Points a person looks at inside a terminal, clear of its text at the top.
std::vector<std::pair<int, int>> samplePoints(const Rect& frame) {
    std::vector<std::pair<int, int>> points;
    for (const double fx : {0.25, 0.5, 0.75}) {
        for (const double fy : {0.5, 0.75}) {
            points.emplace_back(static_cast<int>(frame.minX() + frame.width() * fx), static_cast<int>(frame.minY() + frame.height() * fy));
        }
    }
    return points;
}

// Whether every sampled pixel shows its terminal's background; `report`
// names each one that does not.
bool showsTerminals(const corvane::testing::X11ScreenImage& image, const X11TestDisplay& display, const std::vector<X11TestWindow>& terminals,
                    bool report) {
    bool shown = true;
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        for (const auto& [x, y] : samplePoints(display.clientArea(terminals[index].id))) {
            const X11Pixel seen = image.pixel(x, y);
            if (seen == kDemoTerminals[index].pixel) continue;
            shown = false;
            if (!report) return false;
            std::cerr << "The screenshot does not show terminal " << index + 1 << " at " << x << "," << y << ": it shows rgb(" << int(seen.red)
                      << "," << int(seen.green) << "," << int(seen.blue) << ")." << std::endl;
        }
    }
    return shown;
}

int runDemo() {
    X11TestDisplay display;
    std::cout << "Started Xvfb on " << display.displayName() << " with openbox." << std::endl;
    std::vector<X11TestWindow> terminals;
    for (int index = 0; index < static_cast<int>(kDemoTerminals.size()); ++index) {
        const Rect area = quarter(index);
        terminals.push_back(display.openTerminal({.title = "Terminal " + std::to_string(index + 1),
                                                  .className = "CorvaneDemo" + std::to_string(index + 1),
                                                  .frame = Rect(area.minX() + 40, area.minY() + 40, 360, 220),
                                                  .background = kDemoTerminals[static_cast<std::size_t>(index)].background},
                                                 {"sh", "-c", "echo 'Tiled by corvane.'; exec cat"}));
        std::cout << "Opened terminal " << index + 1 << " (window " << terminals.back().id << ")." << std::endl;
    }

    CorvaneProcess corvane({}, stageFourQuarters, {"DISPLAY=" + display.displayName()});
    if (!corvane.waitForError("Corvane started.\n")) {
        std::cerr << "corvane did not start:\n" << corvane.errorText();
        return 1;
    }
    for (int index = 0; index < static_cast<int>(terminals.size()); ++index) {
        if (!display.waitUntil([&] { return fillsQuarter(display.clientArea(terminals[static_cast<std::size_t>(index)].id), index); })) {
            const Rect frame = display.clientArea(terminals[static_cast<std::size_t>(index)].id);
            std::cerr << "corvane did not tile terminal " << index + 1 << " (" << frame.minX() << "," << frame.minY() << " " << frame.width() << "x"
                      << frame.height() << "):\n" << corvane.errorText();
            return 1;
        }
    }
    std::cout << "The four terminals are tiled." << std::endl;

    // The terminals redraw after their last resize: the screen is read until
    // it shows them, or the deadline passes.
    std::optional<corvane::testing::X11ScreenImage> image;
    display.waitUntil(
        [&] {
            image = corvane::testing::readX11Screen(display.connection(), display.root());
            return showsTerminals(*image, display, terminals, false);
        },
        5.0);
    const auto screenshot = std::filesystem::absolute(corvane::testing::corvaneProgram().parent_path() / "corvane-demo.png");
    corvane::testing::writeX11Screenshot(*image, screenshot);
    corvane.signal(SIGTERM);
    const int status = corvane.finish();
    std::cout << "\ncorvane's log:\n" << corvane.errorText() << "\nScreenshot: " << screenshot.string() << std::endl;

    if (!showsTerminals(*image, display, terminals, true)) return 1;
    std::cout << "The screenshot shows the four terminals." << std::endl;
    return status;
}

}  // namespace

int main() {
    try {
        return runDemo();
    } catch (const std::exception& error) {
        std::cerr << "The demo failed: " << error.what() << std::endl;
        return 1;
    }
}
