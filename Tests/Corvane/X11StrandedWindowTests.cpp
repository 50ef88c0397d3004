// A window a layer hid, on a real X display: two terminals stacked in the
// one WorkArea, a new layer hides both, going back shows only the front one
// (the other stays parked, minimised behind it), and excluding their
// application from the palette lets both go. The parked one must come back
// on the screen as it leaves, and stay there when Corvane quits.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11SettingsWindowDriver.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

// A client's own window is mapped and viewable: neither minimised nor
// withdrawn.
bool isViewable(const X11TestDisplay& display, xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(display.connection(), xcb_get_window_attributes(display.connection(), window), nullptr);
    const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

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
            if (isViewable(display, window) && display.clientArea(window).width() >= 700 && display.clientArea(window).width() < 1200) return window;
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

TEST(StrandedWindowOnX11, ExcludingAnApplicationShowsTheWindowALayerParkedAlsoAfterCorvaneQuits) {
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
    std::map<xcb_window_t, X11Pixel> colours{{terminals[0].id, green}, {terminals[1].id, brown}};
    CorvaneProcess corvane({}, stageTraceDumps, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    const auto bothTiled = [&] {
        const auto first = reader.frame(terminals[0]);
        const auto second = reader.frame(terminals[1]);
        return first && second && *first == *second;
    };
    ASSERT_TRUE(display.waitUntil(bothTiled, 20)) << "stacked in the one WorkArea\n" << corvane.errorText();

    // A new layer hides both; the previous one, Main, shows its front window only.
    ASSERT_TRUE(runPaletteRow(display, corvane, "new layer")) << corvane.errorText();
    xcb_window_t prompt = 0;
    const bool prompted = display.waitUntil(
        [&] { return (prompt = settingsDriverWindowTitled(display, corvane.pid(), "New Layer")) != 0 && display.inputFocusIsIn(prompt); }, 15);
    if (!prompted) writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-no-prompt.png");
    ASSERT_TRUE(prompted) << corvane.errorText();
    display.typeKey(strandedKey(kVirtualKeyReturn));  // the name prompt's default name
    ASSERT_TRUE(display.waitUntil([&] { return !isViewable(display, terminals[0].id) && !isViewable(display, terminals[1].id); }, 20))
        << corvane.errorText();
    ASSERT_TRUE(runPaletteRow(display, corvane, "previous layer")) << corvane.errorText();
    ASSERT_TRUE(display.waitUntil([&] { return isViewable(display, terminals[0].id) != isViewable(display, terminals[1].id); }, 20))
        << corvane.errorText();
    const X11TestWindow& parked = isViewable(display, terminals[0].id) ? terminals[1] : terminals[0];

    // Excluding the terminals' application releases both: the parked one
    // comes back where the user sees it.
    ASSERT_TRUE(runPaletteRow(display, corvane, "exclude")) << corvane.errorText();
    const bool shown = display.waitUntil([&] { return isViewable(display, parked.id) && screenShows(display, parked.id, colours.at(parked.id)); }, 20);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-excluded.png");
    EXPECT_TRUE(shown) << "the parked terminal is shown again\n" << corvane.errorText();

    corvane.signal(SIGTERM);
    const auto status = corvane.finishWithin(30);
    ASSERT_TRUE(status.has_value()) << corvane.errorText();
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stranded-window-after-quit.png");
    EXPECT_TRUE(isViewable(display, parked.id)) << "and stays shown once Corvane has quit";
    EXPECT_TRUE(isViewable(display, terminals[0].id == parked.id ? terminals[1].id : terminals[0].id));
}

}  // namespace
}  // namespace corvane::testing
