// A window a layer hid, on a real X display with two WorkAreas: two
// terminals stacked in the left one and a third in the right one, a new
// layer hides all, going back shows only the front ones (the other left one
// stays parked, minimised behind its front), and excluding their
// application from the palette lets all go. The parked one must come back
// on the screen as it leaves. Taking the application off the list again in
// Settings puts each terminal back in the WorkArea it had, wherever the
// user moved it meanwhile; and they all stay shown when Corvane quits.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

namespace {

std::uint8_t strandedKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

// Whether most of the window's area shows its own background colour on the
// screen.
bool screenShows(const X11TestDisplay& display, xcb_window_t window, X11Pixel colour) {
    const Rect area = display.clientArea(window);
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    int matching = 0;
    int all = 0;
    for (int y = static_cast<int>(area.minY()) + 4; y < static_cast<int>(area.maxY()) - 4; y += 4) {
        for (int x = static_cast<int>(area.minX()) + 4; x < static_cast<int>(area.maxX()) - 4; x += 4, ++all) {
            if (screen.pixel(x, y) == colour) ++matching;
        }
    }
    return all > 0 && matching * 2 > all;
}

TEST(StrandedWindowOnX11, ExcludingAnApplicationShowsTheWindowALayerParkedAndReadmittingItRestoresEachWorkArea) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const X11Pixel green{0x2E, 0x8B, 0x57};
    const X11Pixel brown{0x8B, 0x45, 0x13};

    std::vector<X11TestWindow> terminals;
    const std::unique_ptr<std::vector<X11TestWindow>, std::function<void(std::vector<X11TestWindow>*)>> closeTerminals(
        &terminals, [&](std::vector<X11TestWindow>* opened) { display.closeWindows(*opened); });
    terminals.push_back(display.openTerminal({.title = "stranded one", .className = "CorvaneStranded", .frame = Rect(80, 60, 420, 300),
                                              .background = "#2E8B57"}));
    terminals.push_back(display.openTerminal({.title = "stranded two", .className = "CorvaneStranded", .frame = Rect(160, 120, 420, 300),
                                              .background = "#8B4513"}));
    terminals.push_back(display.openTerminal({.title = "stranded three", .className = "CorvaneStranded", .frame = Rect(720, 80, 420, 300),
                                              .background = "#1565C0"}));
    const auto stage = [](const std::filesystem::path& home) {
        stageTraceDumps(home);
        stageHalvesLayout(home);
    };
    CorvaneProcess corvane({}, stage, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const auto tiled = [&] {
        const auto first = reader.frame(terminals[0]);
        const auto second = reader.frame(terminals[1]);
        return first && second && *first == *second && fillsTestScreenHalf(display.clientArea(terminals[0].id), 1) &&
               fillsTestScreenHalf(display.clientArea(terminals[2].id), 2);
    };
    const auto describeFrames = [&](const std::vector<std::optional<Rect>>& earlier) {
        std::string frames;
        for (std::size_t index = 0; index < terminals.size(); ++index) {
            const auto now = reader.frame(terminals[index]);
            frames += now ? describeFrame(*now) : std::string("none");
            if (index < earlier.size()) frames += " (had " + (earlier[index] ? describeFrame(*earlier[index]) : std::string("none")) + ")";
            frames += " ";
        }
        return frames;
    };
    ASSERT_TRUE(display.waitUntil(tiled, 20)) << "two stacked on the left, one on the right: " << describeFrames({}) << "\n"
                                               << corvane.errorText() << freshTraceDump(corvane);
    std::vector<std::optional<Rect>> tiledFrames;
    for (const auto& terminal : terminals) tiledFrames.push_back(reader.frame(terminal));

    // A new layer hides both; the previous one, Main, shows its front window only.
    ASSERT_TRUE(paletteDriverRunRow(display, corvane, "new layer")) << corvane.errorText();
    xcb_window_t prompt = 0;
    const bool prompted = display.waitUntil(
        [&] { return (prompt = settingsDriverWindowTitled(display, corvane.pid(), "New Layer")) != 0 && display.inputFocusIsIn(prompt); }, 15);
    if (!prompted) writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-no-prompt.png");
    ASSERT_TRUE(prompted) << corvane.errorText();
    display.typeKey(strandedKey(kVirtualKeyReturn));  // the name prompt's default name
    ASSERT_TRUE(display.waitUntil([&] { return !display.isViewable(terminals[0].id) && !display.isViewable(terminals[1].id); }, 20))
        << corvane.errorText();
    ASSERT_TRUE(paletteDriverRunRow(display, corvane, "previous layer")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.isViewable(terminals[0].id) != display.isViewable(terminals[1].id); }, 20))
        << corvane.errorText();
    const X11TestWindow& parked = display.isViewable(terminals[0].id) ? terminals[1] : terminals[0];
    const X11Pixel parkedColour = &parked == &terminals[0] ? green : brown;

    // Excluding the terminals' application releases both: the parked one
    // comes back where the user sees it.
    ASSERT_TRUE(paletteDriverRunRow(display, corvane, "exclude")) << corvane.errorText();
    const bool shown = display.waitUntil([&] { return display.isViewable(parked.id) && screenShows(display, parked.id, parkedColour); }, 20);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-excluded.png");
    EXPECT_TRUE(shown) << "the parked terminal is shown again\n" << corvane.errorText();

    // The user moves the right-hand terminal into the left half while
    // Corvane leaves it alone; readmitted, it goes back to the right.
    const Rect moved(100, 420, 360, 220);
    display.moveWindow(terminals[2], moved);
    ASSERT_TRUE(display.waitUntil([&] { return !fillsTestScreenHalf(display.clientArea(terminals[2].id), 2); }, 10));
    ASSERT_TRUE(settingsDriverRemoveFirstExclusion(display, corvane)) << corvane.errorText();
    // Back in its WorkArea: each fills the half it filled, the left two
    // stacked again. (A frame may differ from the earlier one by a pixel or
    // two of the window manager's placement.)
    const bool readmitted = display.waitUntil(tiled, 20);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-readmitted.png");
    EXPECT_TRUE(readmitted) << describeFrames(tiledFrames) << "\n" << readText(corvane.settingsFolder() / "excluded-apps.json") << "\n" << corvane.errorText();

    corvane.signal(SIGTERM);
    const auto status = corvane.finishWithin(testDeadlineSeconds(30));
    ASSERT_TRUE(status.has_value()) << corvane.errorText();
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-after-quit.png");
    for (const auto& terminal : terminals) EXPECT_TRUE(display.isViewable(terminal.id)) << "all stay shown once Corvane has quit";
}

}  // namespace
}  // namespace corvane::testing
