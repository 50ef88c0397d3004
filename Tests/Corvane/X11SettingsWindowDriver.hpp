#pragma once

// Reaching corvane's Settings window on a real X display as a user does:
// the palette (Command+/), its Settings row, the sidebar's "Backup &
// Diagnostics" page and one of its buttons, all by keyboard; and reading
// back which of corvane's windows shows what.

#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

inline constexpr std::uint32_t kSettingsDriverKeyS = 0x01;
inline constexpr std::uint32_t kSettingsDriverKeyE = 0x0E;
inline constexpr std::uint32_t kSettingsDriverKeyT = 0x11;
inline constexpr std::uint32_t kSettingsDriverKeyTab = 0x30;
inline constexpr std::uint32_t kSettingsDriverKeySpace = 0x31;
inline constexpr std::uint32_t kSettingsDriverKeyHome = 0x73;
inline constexpr std::uint32_t kSettingsDriverKeyEnd = 0x77;
inline constexpr std::uint32_t kSettingsDriverKeyUp = 0x7E;

inline std::uint8_t settingsDriverKey(std::uint32_t virtualKeyCode) { return x11KeyCode(virtualKeyCode).value(); }

inline std::string settingsDriverWindowTitle(xcb_connection_t* connection, xcb_window_t window) {
    const auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    auto* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024), nullptr);
    std::string title;
    if (reply != nullptr) title.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return title;
}

// The managed windows named `title`, of any program: Tk names no process
// on its windows.
inline std::vector<xcb_window_t> settingsDriverClientsTitled(const X11TestDisplay& display, const std::string& title) {
    std::vector<xcb_window_t> found;
    for (const auto window : display.clientList()) {
        if (settingsDriverWindowTitle(display.connection(), window) == title) found.push_back(window);
    }
    return found;
}

// corvane's window titled `title`, or 0.
inline xcb_window_t settingsDriverWindowTitled(X11TestDisplay& display, ProcessID pid, const std::string& title) {
    for (const auto window : display.clientsOfProcess(pid)) {
        if (settingsDriverWindowTitle(display.connection(), window) == title) return window;
    }
    return 0;
}

// Whether the top rows of `window` show dark text on a light background as
// the screen shows it, where the user reads a panel's or an alert's words.
inline bool settingsDriverWindowShowsText(X11TestDisplay& display, xcb_window_t window, int rows) {
    const Rect area = display.clientArea(window);
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    int dark = 0;
    int light = 0;
    for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.minY()) + rows; ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) {
            const X11Pixel pixel = screen.pixel(x, y);
            const int sum = pixel.red + pixel.green + pixel.blue;
            if (sum < 200) ++dark;
            if (sum > 600) ++light;
        }
    }
    return dark > 30 && light > dark;
}

// Whether a file panel draws itself: words in its top rows and, across the
// middle third of it, its white list of files (its places and the files)
// over most of the width. A panel that never drew lets the grey page beneath
// show through, with that page's words.
inline bool settingsDriverFilePanelShowsText(X11TestDisplay& display, xcb_window_t panel, int rows) {
    if (!settingsDriverWindowShowsText(display, panel, rows)) return false;
    const Rect area = display.clientArea(panel);
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    const int top = static_cast<int>(area.minY() + area.height() / 3);
    const int bottom = static_cast<int>(area.minY() + 2 * area.height() / 3);
    int white = 0;
    int all = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x, ++all) {
            if (screen.pixel(x, y) == X11Pixel{0xFF, 0xFF, 0xFF}) ++white;
        }
    }
    return white * 2 > all;
}

// The palette while it is shown, or 0: corvane's window about as wide as
// it. The Settings window is about as wide too, and may come late.
inline xcb_window_t settingsDriverShownPalette(X11TestDisplay& display, const CorvaneProcess& corvane) {
    for (const auto window : display.clientsOfProcess(corvane.pid())) {
        const double width = display.clientArea(window).width();
        if (width >= 700 && width < 1200 && settingsDriverWindowTitle(display.connection(), window) != "Corvane Settings") return window;
    }
    return 0;
}

// Where the server's input focus is now, for a failure to name.
inline xcb_window_t settingsDriverInputFocus(const X11TestDisplay& display) {
    auto* reply = xcb_get_input_focus_reply(display.connection(), xcb_get_input_focus(display.connection()), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t{XCB_NONE};
    std::free(reply);
    return focus;
}

// The Settings window through the palette's Settings row, with the keyboard
// in it; 0 when it did not open. Right after start-up the window manager may
// carry out the program's own earlier activation of a terminal only once the
// palette has the keyboard: the terminal takes it back and the rest of the
// typing goes there, with the palette still up. So the palette is asked for
// again a few times, and one left up is first hidden by its own hot key, as
// Escape reaches it only while it has the keyboard. `seen`, when given, is
// told what each attempt found, for a failure to show.
inline xcb_window_t openSettingsWindowThroughPalette(X11TestDisplay& display, const CorvaneProcess& corvane, std::string* seen = nullptr) {
    const auto shownPalette = [&] { return settingsDriverShownPalette(display, corvane); };
    const auto typePaletteHotKey = [&] { display.typeKey(settingsDriverKey(kVirtualKeySlash), {settingsDriverKey(kVirtualKeyCommand)}); };
    const auto note = [&](int attempt, const std::string& what) {
        if (seen == nullptr) return;
        *seen += "attempt " + std::to_string(attempt + 1) + ": " + what + "; palette " + std::to_string(shownPalette()) + ", input focus " +
                 std::to_string(settingsDriverInputFocus(display)) + ", active window " + std::to_string(display.activeWindow()) + "\n";
    };
    xcb_window_t settings = 0;
    for (int attempt = 0; attempt < 3 && settings == 0; ++attempt) {
        if ((settings = settingsDriverWindowTitled(display, corvane.pid(), "Corvane Settings")) != 0) break;
        if (shownPalette() != 0) {
            typePaletteHotKey();
            if (!display.waitUntil([&] { return shownPalette() == 0; }, 5)) {
                note(attempt, "the palette left up did not hide");
                return 0;
            }
        }
        typePaletteHotKey();
        xcb_window_t palette = 0;
        if (!display.waitUntil([&] { return (palette = shownPalette()) != 0 && display.inputFocusIsIn(palette); }, 20)) {
            note(attempt, "no palette with the keyboard after its hot key");
            continue;
        }
        for (const auto letter : {kSettingsDriverKeyS, kSettingsDriverKeyE, kSettingsDriverKeyT, kSettingsDriverKeyT}) {
            display.typeKey(settingsDriverKey(letter));
        }
        display.typeKey(settingsDriverKey(kVirtualKeyReturn));
        if (!display.waitUntil([&] { return (settings = settingsDriverWindowTitled(display, corvane.pid(), "Corvane Settings")) != 0; }, 10)) {
            note(attempt, "no Settings window after \"sett\" and Return");
        }
    }
    if (settings == 0) return 0;
    if (!display.waitUntil([&] { return display.inputFocusIsIn(settings); }, 10)) {
        if (seen != nullptr) *seen += "the Settings window " + std::to_string(settings) + " never got the keyboard; input focus " +
                                      std::to_string(settingsDriverInputFocus(display)) + "\n";
        return 0;
    }
    return settings;
}

// With the sidebar focused: shows "Backup & Diagnostics" (the row above
// About, the last one) and presses the page's button `fromEnd` places from
// its end (1: "Export Diagnostics…", 3: "Import Settings…" while no
// recovery is required). Going back from the sidebar in the focus chain
// reaches the shown page's buttons, made last, in reverse order.
inline void pressBackupPageButton(X11TestDisplay& display, int fromEnd) {
    display.typeKey(settingsDriverKey(kSettingsDriverKeyEnd));
    display.typeKey(settingsDriverKey(kSettingsDriverKeyUp));
    for (int step = 0; step < fromEnd; ++step) display.typeKey(settingsDriverKey(kSettingsDriverKeyTab), {settingsDriverKey(kVirtualKeyShift)});
    display.typeKey(settingsDriverKey(kSettingsDriverKeySpace));
}

// Types `text` (letters, digits and . / - _) as a user does, key by key, as
// into a file panel's path field.
inline void settingsDriverTypeText(X11TestDisplay& display, const std::string& text) {
    static const std::map<char, std::uint32_t> keys{
        {'a', 0x00}, {'b', 0x0B}, {'c', 0x08}, {'d', 0x02}, {'e', 0x0E}, {'f', 0x03}, {'g', 0x05}, {'h', 0x04}, {'i', 0x22}, {'j', 0x26},
        {'k', 0x28}, {'l', 0x25}, {'m', 0x2E}, {'n', 0x2D}, {'o', 0x1F}, {'p', 0x23}, {'q', 0x0C}, {'r', 0x0F}, {'s', 0x01}, {'t', 0x11},
        {'u', 0x20}, {'v', 0x09}, {'w', 0x0D}, {'x', 0x07}, {'y', 0x10}, {'z', 0x06}, {'1', 0x12}, {'2', 0x13}, {'3', 0x14}, {'4', 0x15},
        {'5', 0x17}, {'6', 0x16}, {'7', 0x1A}, {'8', 0x1C}, {'9', 0x19}, {'0', 0x1D}, {'.', 0x2F}, {'/', 0x2C}, {'-', 0x1B}};
    for (const char character : text) {
        const bool shifted = std::isupper(static_cast<unsigned char>(character)) != 0 || character == '_';
        const char base = character == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        const std::uint8_t key = settingsDriverKey(keys.at(base));
        if (shifted) display.typeKey(key, {settingsDriverKey(kVirtualKeyShift)});
        else display.typeKey(key);
    }
}

// With the sidebar focused: shows the Hotkeys page, the sidebar's fifth row.
inline void showHotkeysPage(X11TestDisplay& display) {
    display.typeKey(settingsDriverKey(kSettingsDriverKeyHome));
    for (int row = 0; row < 4; ++row) display.typeKey(settingsDriverKey(kVirtualKeyDownArrow));
}

}  // namespace corvane::testing
