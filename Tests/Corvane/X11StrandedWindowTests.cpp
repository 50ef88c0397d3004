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
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

namespace {

// The virtual key code of each lower-case letter the palette is given.
const std::map<char, std::uint32_t>& strandedLetterKeys() {
    static const std::map<char, std::uint32_t> keys{{'a', 0x00}, {'c', 0x08}, {'d', 0x02}, {'e', 0x0E}, {'i', 0x22}, {'l', 0x25}, {'n', 0x2D},
                                                    {'o', 0x1F}, {'p', 0x23}, {'r', 0x0F}, {'s', 0x01}, {'u', 0x20}, {'v', 0x09}, {'w', 0x0D},
                                                    {'x', 0x07}, {'y', 0x10}, {' ', 0x31}};
    return keys;
}

std::uint8_t strandedKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

constexpr std::uint32_t kStrandedKeyHome = 0x73;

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

// Runs the palette row that `typed` finds first. The palette is asked for
// again when the keyboard did not reach it: right after a switch the
// window manager may still carry out an earlier activation.
bool runPaletteRow(X11TestDisplay& display, const CorvaneProcess& corvane, const std::string& typed) {
    const auto shownPalette = [&]() -> xcb_window_t {
        for (const auto window : display.clientsOfProcess(corvane.pid())) {
            if (display.isViewable(window) && display.clientArea(window).width() >= 700 && display.clientArea(window).width() < 1200) return window;
        }
        return 0;
    };
    const auto typePaletteHotKey = [&] { display.typeKey(strandedKey(kVirtualKeySlash), {strandedKey(kVirtualKeyCommand)}); };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (shownPalette() != 0) {
            typePaletteHotKey();
            if (!display.waitUntil([&] { return shownPalette() == 0; }, 5)) return false;
        }
        typePaletteHotKey();
        xcb_window_t palette = 0;
        if (!display.waitUntil([&] { return (palette = shownPalette()) != 0 && display.inputFocusIsIn(palette); }, 20)) continue;
        for (const char letter : typed) display.typeKey(strandedKey(strandedLetterKeys().at(letter)));
        display.typeKey(strandedKey(kVirtualKeyReturn));
        return display.waitUntil([&] { return shownPalette() == 0; }, 10);
    }
    return false;
}

// Settings › Excluded Apps, and its first row removed: the sidebar's
// seventh row; past the page's scroll area the table takes the keyboard,
// and Tab to its second cell selects the first row. Tab only walks the
// table's cells, so a click on the sidebar below its rows gives the sidebar
// the keyboard back (the window manager hands the click on only after it
// looked at it, so the keys wait until the sidebar's row shows that it let
// its selection go), from where going back in the focus chain reaches the
// page's last buttons, Reset Settings… and then Remove.
bool removeFirstExclusionInSettings(X11TestDisplay& display, const CorvaneProcess& corvane) {
    const xcb_window_t settings = openSettingsWindowThroughPalette(display, corvane);
    if (settings == 0) return false;
    display.typeKey(strandedKey(kStrandedKeyHome));
    for (int row = 0; row < 6; ++row) display.typeKey(strandedKey(kVirtualKeyDownArrow));
    for (int step = 0; step < 3; ++step) display.typeKey(strandedKey(kSettingsDriverKeyTab));
    const Rect window = display.clientArea(settings);
    const auto sidebarShowsASelectedRow = [&] {
        const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
        int highlighted = 0;
        for (int y = static_cast<int>(window.minY()); y < static_cast<int>(window.minY()) + 300; ++y) {
            for (int x = static_cast<int>(window.minX()) + 10; x < static_cast<int>(window.minX()) + 200; ++x) {
                const X11Pixel pixel = screen.pixel(x, y);
                if (pixel.blue > 150 && pixel.blue > pixel.red + 60) ++highlighted;
            }
        }
        return highlighted > 500;
    };
    // The keys are only queued for the window by now: it paints the row it
    // selected when it has got to them.
    if (!display.waitUntil(sidebarShowsASelectedRow, 10)) return false;
    display.click(Point{window.minX() + 100, window.minY() + 400}, 1);
    if (!display.waitUntil([&] { return !sidebarShowsASelectedRow(); }, 10)) return false;
    for (int step = 0; step < 2; ++step) display.typeKey(strandedKey(kSettingsDriverKeyTab), {strandedKey(kVirtualKeyShift)});
    display.typeKey(strandedKey(kSettingsDriverKeySpace));
    return true;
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
    ASSERT_TRUE(runPaletteRow(display, corvane, "new layer")) << corvane.errorText();
    xcb_window_t prompt = 0;
    const bool prompted = display.waitUntil(
        [&] { return (prompt = settingsDriverWindowTitled(display, corvane.pid(), "New Layer")) != 0 && display.inputFocusIsIn(prompt); }, 15);
    if (!prompted) writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-no-prompt.png");
    ASSERT_TRUE(prompted) << corvane.errorText();
    display.typeKey(strandedKey(kVirtualKeyReturn));  // the name prompt's default name
    ASSERT_TRUE(display.waitUntil([&] { return !display.isViewable(terminals[0].id) && !display.isViewable(terminals[1].id); }, 20))
        << corvane.errorText();
    ASSERT_TRUE(runPaletteRow(display, corvane, "previous layer")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return display.isViewable(terminals[0].id) != display.isViewable(terminals[1].id); }, 20))
        << corvane.errorText();
    const X11TestWindow& parked = display.isViewable(terminals[0].id) ? terminals[1] : terminals[0];
    const X11Pixel parkedColour = &parked == &terminals[0] ? green : brown;

    // Excluding the terminals' application releases both: the parked one
    // comes back where the user sees it.
    ASSERT_TRUE(runPaletteRow(display, corvane, "exclude")) << corvane.errorText();
    const bool shown = display.waitUntil([&] { return display.isViewable(parked.id) && screenShows(display, parked.id, parkedColour); }, 20);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-excluded.png");
    EXPECT_TRUE(shown) << "the parked terminal is shown again\n" << corvane.errorText();

    // The user moves the right-hand terminal into the left half while
    // Corvane leaves it alone; readmitted, it goes back to the right.
    const Rect moved(100, 420, 360, 220);
    display.moveWindow(terminals[2], moved);
    ASSERT_TRUE(display.waitUntil([&] { return !fillsTestScreenHalf(display.clientArea(terminals[2].id), 2); }, 10));
    ASSERT_TRUE(removeFirstExclusionInSettings(display, corvane)) << corvane.errorText();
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
