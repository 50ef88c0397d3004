// corvane reading what real clients say of their windows on X11: a browser
// is named by its window class, ordinary windows are tiled, dialogs,
// transients, modal dialogs and windows of one size are left where they
// are, a window too large for its WorkArea gets a frame centred on it, a
// client-drawn shadow is left outside the WorkArea, and a new program's
// first window is placed as soon as a later one would be.

#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {
namespace {

// The test display is 1280 × 800 with no panel; the default layout has one
// WorkArea: the screen inset by the 8-point window gap.
const Rect kWorkArea(8, 8, 1264, 784);

// Inside the WorkArea and filling it, short of whole terminal cells.
bool fillsWorkArea(const Rect& frame) {
    const bool inside = frame.minX() >= kWorkArea.minX() && frame.minY() >= kWorkArea.minY() && frame.maxX() <= kWorkArea.maxX() &&
                        frame.maxY() <= kWorkArea.maxY();
    return inside && kWorkArea.width() - frame.width() < kTerminalCellWidth && kWorkArea.height() - frame.height() < kTerminalCellHeight;
}

// The first and last pixel of `colour` along the screen's middle row and
// column: where a window of that colour shows.
Rect shownExtent(const X11ScreenImage& screen, X11Pixel colour) {
    const int middleX = static_cast<int>(screen.width() / 2);
    const int middleY = static_cast<int>(screen.height() / 2);
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < static_cast<int>(screen.width()); ++x) {
        if (screen.pixel(x, middleY) != colour) continue;
        if (left < 0) left = x;
        right = x;
    }
    for (int y = 0; y < static_cast<int>(screen.height()); ++y) {
        if (screen.pixel(middleX, y) != colour) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (left < 0 || top < 0) return Rect();
    return Rect(left, top, right - left + 1, bottom - top + 1);
}

bool isNear(const Rect& frame, const Rect& expected, double tolerance) {
    return std::abs(frame.minX() - expected.minX()) <= tolerance && std::abs(frame.minY() - expected.minY()) <= tolerance &&
           std::abs(frame.maxX() - expected.maxX()) <= tolerance && std::abs(frame.maxY() - expected.maxY()) <= tolerance;
}

TEST(CorvaneOnX11, WindowsAreTiledOrLeftAloneAsTheirClientsSayAndANewProgramIsPlacedAtOnce) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    std::vector<X11TestWindow> opened;
    // The display outlives the test: its windows go however the test ends.
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeOpened(
        &opened, [&](std::vector<X11TestWindow>* windows) { display.closeWindows(*windows); });
    const auto open = [&](const X11TestWindowSpec& spec) {
        opened.push_back(display.openWindow(spec));
        return opened.back();
    };

    // A browser names its windows "Navigator" and its program "Firefox";
    // no desktop entry names it here, so its window class does.
    opened.push_back(display.openTerminal({.title = "browser", .className = "Firefox", .frame = Rect(80, 60, 360, 260), .instanceName = "Navigator"}));
    const ScratchFolder noEntries;
    CorvaneProcess corvane({}, stageTraceDumps, {"DISPLAY=" + display.displayName(), "XDG_DATA_DIRS=" + noEntries.path().string()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: Firefox - browser.")) << corvane.errorText();

    // An ordinary window is tiled; the windows that belong to it or take
    // one size only are left where the window manager put them.
    const auto tiled = open({.title = "tiled", .className = "CorvaneFacts", .frame = Rect(100, 100, 400, 300)});
    // Taken in by its own event, or by the start-up's automatic pass when
    // it opens while that runs: either way it fills the WorkArea.
    std::optional<Rect> tiledFrame;
    ASSERT_TRUE(display.waitUntil([&] { return (tiledFrame = reader.frame(tiled)) && fillsWorkArea(*tiledFrame); }, 10))
        << (tiledFrame ? describeFrame(*tiledFrame) : "no frame") << "\n" << corvane.errorText();
    const X11TestProperty transient{"WM_TRANSIENT_FOR", "WINDOW", {tiled.id}};
    const struct LeftAlone {
        const char* name;
        std::vector<X11TestProperty> properties;
        std::optional<Size> onlySize;
    } leftAlone[] = {
        {"transient without a type", {transient}, std::nullopt},
        {"typed dialog", {{"_NET_WM_WINDOW_TYPE", "ATOM", {display.atom("_NET_WM_WINDOW_TYPE_DIALOG")}}}, std::nullopt},
        {"modal dialog of the tiled window", {transient, {"_NET_WM_STATE", "ATOM", {display.atom("_NET_WM_STATE_MODAL")}}}, std::nullopt},
        {"one size only", {}, Size{300, 200}},
    };
    std::vector<std::pair<X11TestWindow, Rect>> placed;
    for (const auto& row : leftAlone) {
        const auto window = open({.title = row.name,
                                  .className = "CorvaneFacts",
                                  .frame = Rect(200, 150, 300, 200),
                                  .minimumSize = row.onlySize,
                                  .maximumSize = row.onlySize,
                                  .properties = row.properties});
        placed.emplace_back(window, display.clientArea(window.id));
    }

    // A window too large for its WorkArea: its frame, as large as it takes,
    // is centred on the WorkArea.
    const auto large = open({.title = "too large", .className = "CorvaneFacts", .frame = Rect(40, 40, 600, 400), .minimumSize = Size{1272, 760}});
    ASSERT_TRUE(corvane.waitForError(enrolledLogLine(large.id))) << corvane.errorText();
    std::optional<Rect> largeFrame;
    EXPECT_TRUE(display.waitUntil([&] {
        largeFrame = reader.frame(large);
        const auto middle = [](double low, double high) { return (low + high) / 2; };
        return largeFrame && largeFrame->width() >= 1272 &&
               std::abs(middle(largeFrame->minX(), largeFrame->maxX()) - middle(kWorkArea.minX(), kWorkArea.maxX())) <= 2 &&
               std::abs(middle(largeFrame->minY(), largeFrame->maxY()) - middle(kWorkArea.minY(), kWorkArea.maxY())) <= 2;
    }, 10)) << (largeFrame ? describeFrame(*largeFrame) : "no frame");

    // A client that draws its own 26-point shadow: what shows of it fills
    // the WorkArea, the shadow lies outside.
    const std::uint32_t red = 0xC03030;
    const auto shadowed = open({.title = "shadowed",
                                .className = "CorvaneFacts",
                                .frame = Rect(300, 200, 400, 300),
                                .properties = {{"_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", {2, 0, 0, 0, 0}}, {"_GTK_FRAME_EXTENTS", "CARDINAL", {26, 26, 26, 26}}},
                                .fill = red,
                                .shadow = 26});
    ASSERT_TRUE(corvane.waitForError(enrolledLogLine(shadowed.id))) << corvane.errorText();
    Rect shown;
    // The focus light bar may lie along the window's edges.
    EXPECT_TRUE(display.waitUntil([&] {
        shown = shownExtent(readX11Screen(display.connection(), display.root()), X11Pixel{0xC0, 0x30, 0x30});
        return isNear(shown, kWorkArea, 6);
    }, 10)) << describeFrame(shown);
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "window-facts-shadowed.png");

    // By now every window opened before the last two has been taken in.
    for (const auto& [window, frame] : placed) {
        EXPECT_EQ(display.clientArea(window.id), frame) << describeFrame(display.clientArea(window.id)) << " was " << describeFrame(frame);
    }
    EXPECT_EQ(corvane.errorText().find("Could not confirm focused-window and front-order convergence"), std::string::npos) << corvane.errorText();

    // Each terminal is a new program: its first window is in the WorkArea
    // as soon as a later window of a known one would be.
    std::vector<double> latencies;
    for (int index = 0; index < 10; ++index) {
        const std::size_t logBefore = corvane.readAvailableError().size();
        const auto terminal = display.openTerminal({.title = "new program " + std::to_string(index),
                                                    .className = "CorvaneNew" + std::to_string(index),
                                                    .frame = Rect(300, 200, 360, 260)});
        const auto mapped = std::chrono::steady_clock::now();
        opened.push_back(terminal);
        ASSERT_TRUE(display.waitUntil([&] {
            const auto frame = reader.frame(terminal);
            return frame && fillsWorkArea(*frame);
        }, 10)) << corvane.errorText();
        latencies.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - mapped).count());
        // The next program starts once this window is taken in, as a user
        // starts one after another: a window opened while the last one's
        // frame is still being verified waits for that. Under load the
        // automatic pass may take the window in before its own event does.
        ASSERT_TRUE(corvane.waitForAnyErrorAfter(logBefore, {enrolledLogLine(terminal.id), "[autotile] Committed automatic event "}))
            << corvane.errorText();
    }
    std::ranges::sort(latencies);
    const double median = (latencies[4] + latencies[5]) / 2;
    std::cout << "first window of a new program in its WorkArea: median " << median * 1000 << " ms, slowest " << latencies.back() * 1000 << " ms\n";
    EXPECT_LT(median, 1.0);

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

}  // namespace
}  // namespace corvane::testing
