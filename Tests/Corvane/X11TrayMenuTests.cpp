// Corvane's tray icon on a display whose panel hosts a system tray: with the
// palette's chord held by another program, the user clicks the icon, walks
// its menu with the keyboard, and reaches the palette and Settings from it,
// each with the keyboard in it. The menu is drawn with and without a
// compositing manager.

#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestTray.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing::tray_menu {

constexpr std::uint8_t kLeftButton = 1;
constexpr std::uint8_t kRightButton = 3;

// Up from the menu's foot, one item a press, past what follows Settings:
// Quit, Support, What's New where the build has a changelog, Getting
// Started, Check for Updates and Layouts.
constexpr int kUpPressesToSettings = std::string_view(CORVANE_CHANGELOG_URL).empty() ? 6 : 7;
constexpr int kUpPressesToCommandPalette = kUpPressesToSettings + 1;

// A menu of corvane's opened since `before` was read, or 0: a tall window
// that no window manager frames. Its overlays and tool tips are such
// windows too, but they were up before or are short.
xcb_window_t newMenuWindow(X11TestDisplay& display, const CorvaneProcess& corvane, const std::vector<xcb_window_t>& before) {
    for (const xcb_window_t window : display.unmanagedWindowsOfProcess(corvane.pid())) {
        if (std::find(before.begin(), before.end(), window) == before.end() && display.clientArea(window).height() > 100) return window;
    }
    return 0;
}

// Whether the icon draws itself: enough pixels of it differ from the tray's background.
bool iconIsDrawn(X11TestDisplay& display, X11TestTray& tray, xcb_window_t icon) {
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    const X11Pixel background = pixelAt(screen, display.clientArea(tray.window()).origin);
    const Rect area = display.clientArea(icon);
    int drawn = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) drawn += screen.pixel(x, y) == background ? 0 : 1;
    }
    return drawn > 40;
}

class TrayMenuOnX11 : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        display.showDesktop(0);
        if (GetParam()) compositor.emplace(display);
    }

    // Clicks corvane's icon with `button`; the menu once it is drawn and
    // holds the keyboard, or 0.
    xcb_window_t openMenu(X11TestTray& tray, const CorvaneProcess& corvane, std::uint8_t button) {
        const Rect area = display.clientArea(tray.dockedIconOf(corvane.pid()));
        const std::vector<xcb_window_t> before = display.unmanagedWindowsOfProcess(corvane.pid());
        display.click(Point{area.minX() + area.width() / 2, area.minY() + area.height() / 2}, button);
        xcb_window_t menu = 0;
        if (!display.waitUntil([&] { return (menu = newMenuWindow(display, corvane, before)) != 0; }, 15)) return 0;
        if (!display.waitUntil([&] { return display.keyboardIsGrabbed(); }, 10)) return 0;
        return menu;
    }

    // Walks up from the foot by `presses` items, each press once the last
    // has moved the highlight; false when one did not.
    bool pickFromFoot(xcb_window_t menu, int presses) {
        const Rect area = display.clientArea(menu);
        for (int press = 0; press < presses; ++press) {
            const std::vector<X11Pixel> before = paletteDriverSettledPixels(display, area);
            display.typeKey(settingsDriverKey(kVirtualKeyUpArrow));
            if (!display.waitUntil([&] { return paletteDriverSettledPixels(display, area) != before; }, 10)) return false;
        }
        return true;
    }

    std::string artefact(const std::string& name) const {
        return (testArtefactsFolder() / ("corvane-x11-tray-" + name + (GetParam() ? "-composited" : "") + ".png")).string();
    }

    X11TestDisplay& display = sharedX11TestDisplay();
    std::optional<ScopedCompositingManager> compositor;
};

TEST_P(TrayMenuOnX11, ThePaletteAndSettingsAreReachedFromTheTrayMenuWhileThePalettesChordIsHeldElsewhere) {
    const HeldPaletteChord chord(display);
    ASSERT_TRUE(chord.held()) << "the test could not grab Super+/";
    X11TestTray tray(display.displayName());
    // corvane runs with no session bus: Qt docks its icon in the tray on the
    // display, as it does wherever no desktop watches for icons over the bus.
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

    xcb_window_t icon = 0;
    ASSERT_TRUE(display.waitUntil([&] { return (icon = tray.dockedIconOf(corvane.pid())) != 0 && display.isViewable(icon); }, 15))
        << "the icon was never docked\n" << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return iconIsDrawn(display, tray, icon); }, 10)) << "the docked icon draws nothing";

    // A click opens the menu; its Command Palette item opens the palette
    // with the keyboard in it.
    const xcb_window_t menu = openMenu(tray, corvane, kLeftButton);
    ASSERT_NE(menu, 0u) << "no menu holding the keyboard\n" << corvane.errorText();
    EXPECT_TRUE(display.waitUntil([&] { return settingsDriverWindowShowsText(display, menu, static_cast<int>(display.clientArea(menu).height())); }, 10))
        << "the menu is not drawn";

    ASSERT_TRUE(pickFromFoot(menu, kUpPressesToCommandPalette)) << "the highlight did not move";
    writeX11Screenshot(display.connection(), display.root(), artefact("menu"));
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    xcb_window_t palette = 0;
    ASSERT_TRUE(display.waitUntil([&] {
        return (palette = paletteDriverShownPalette(display, corvane)) != 0 && display.inputFocusIsIn(palette) && display.activeWindow() == palette;
    }, 15)) << "the palette did not take the keyboard\n" << corvane.errorText();
    const Rect paletteArea = display.clientArea(palette);
    const std::vector<X11Pixel> empty = paletteDriverSettledPixels(display, paletteArea);
    for (const char letter : std::string("sett")) display.typeKey(paletteDriverLetterKey(letter));
    EXPECT_TRUE(display.waitUntil([&] { return paletteDriverSettledPixels(display, paletteArea) != empty; }, 10)) << "typing did not reach the palette";
    writeX11Screenshot(display.connection(), display.root(), artefact("palette"));
    display.typeKey(settingsDriverKey(kVirtualKeyEscape));
    ASSERT_TRUE(display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0; }, 10)) << "Escape did not reach the palette";

    // The icon's context menu, by the other button, opens Settings, whose
    // Hotkeys page names the chord that could not be taken.
    const xcb_window_t contextMenu = openMenu(tray, corvane, kRightButton);
    ASSERT_NE(contextMenu, 0u) << "no context menu holding the keyboard\n" << corvane.errorText();
    ASSERT_TRUE(pickFromFoot(contextMenu, kUpPressesToSettings)) << "the highlight did not move";
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    xcb_window_t settings = 0;
    ASSERT_TRUE(display.waitUntil([&] {
        settings = settingsDriverWindowTitled(display, corvane.pid(), "Corvane Settings");
        return settings != 0 && display.inputFocusIsIn(settings) && display.activeWindow() == settings;
    }, 15)) << "Settings did not take the keyboard\n" << corvane.errorText();
    showHotkeysPage(display);
    const Rect settingsArea = display.clientArea(settings);
    paletteDriverSettledPixels(display, settingsArea);
    EXPECT_TRUE(settingsDriverWindowShowsText(display, settings, 60)) << "Settings is not drawn";
    writeX11Screenshot(display.connection(), display.root(), artefact("settings"));
}

INSTANTIATE_TEST_SUITE_P(Compositing, TrayMenuOnX11, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "withCompositor" : "withoutCompositor"; });

}  // namespace corvane::testing::tray_menu
