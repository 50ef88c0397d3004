#pragma once

// The command palette on a real X display as a user reaches it: its hot key
// (Command+/, which the key map gives as Super+/), a search typed letter by
// letter, and Return on the row it finds first.

#include "X11SettingsWindowDriver.hpp"

#include <map>
#include <string>
#include <vector>

namespace corvane::testing {

inline std::uint8_t paletteDriverLetterKey(char letter) {
    static const std::map<char, std::uint32_t> keys{{'a', 0x00}, {'b', 0x0B}, {'c', 0x08}, {'d', 0x02}, {'e', 0x0E}, {'f', 0x03}, {'g', 0x05}, {'h', 0x04},
                                                    {'i', 0x22}, {'k', 0x28}, {'l', 0x25}, {'m', 0x2E}, {'n', 0x2D}, {'o', 0x1F}, {'p', 0x23},
                                                    {'r', 0x0F}, {'s', 0x01}, {'t', 0x11}, {'u', 0x20}, {'v', 0x09}, {'w', 0x0D}, {'x', 0x07},
                                                    {'y', 0x10}, {'3', 0x14}, {' ', 0x31}};
    return settingsDriverKey(keys.at(letter));
}

// The palette while it is shown on the screen, or 0.
inline xcb_window_t paletteDriverShownPalette(X11TestDisplay& display, const CorvaneProcess& corvane) {
    const xcb_window_t palette = settingsDriverShownPalette(display, corvane);
    return palette != 0 && display.isViewable(palette) ? palette : 0;
}

// Opens the palette and types `typed` into it, leaving Return to the caller,
// which may time what follows from it. The palette is asked for again when
// the keyboard did not reach it: right after a switch or the start the
// window manager may still carry out an earlier activation. False when it
// never took the keyboard.
inline bool paletteDriverType(X11TestDisplay& display, const CorvaneProcess& corvane, const std::string& typed) {
    const auto shownPalette = [&] { return paletteDriverShownPalette(display, corvane); };
    const auto typePaletteHotKey = [&] { display.typeKey(settingsDriverKey(kVirtualKeySlash), {settingsDriverKey(kVirtualKeyCommand)}); };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (shownPalette() != 0) {
            typePaletteHotKey();
            if (!display.waitUntil([&] { return shownPalette() == 0; }, 5)) return false;
        }
        typePaletteHotKey();
        xcb_window_t palette = 0;
        if (!display.waitUntil([&] { return (palette = shownPalette()) != 0 && display.inputFocusIsIn(palette); }, 20)) continue;
        for (const char letter : typed) display.typeKey(paletteDriverLetterKey(letter));
        return true;
    }
    return false;
}

// Runs the palette row that `typed` finds first; true once the palette is gone.
inline bool paletteDriverRunRow(X11TestDisplay& display, const CorvaneProcess& corvane, const std::string& typed) {
    if (!paletteDriverType(display, corvane, typed)) return false;
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    return display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0; }, 10);
}

// Whether the palette shows a row selected, in its highlight: it has its
// commands, and found one for what was typed. While it still gathers them
// it lists none, and holds a Return back until it has them.
inline bool paletteDriverShowsASelectedRow(X11TestDisplay& display, xcb_window_t palette) {
    const Rect area = display.clientArea(palette);
    if (area.width() < 40 || area.height() < 100) return false;
    const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
    int highlighted = 0;
    for (int y = static_cast<int>(area.minY()) + 60; y < static_cast<int>(area.maxY()) - 10; y += 2) {
        for (int x = static_cast<int>(area.minX()) + 10; x < static_cast<int>(area.maxX()) - 10; x += 2) {
            const X11Pixel pixel = screen.pixel(x, y);
            if (pixel.blue > 150 && pixel.blue > pixel.red + 40) ++highlighted;
        }
    }
    return highlighted > 500;
}

// Change Layout, then the layout that `typed` finds first among the
// layouts it lists; true once the palette is gone. The first Return waits
// for the palette to have found Change Layout, as a user looks before
// pressing it: a Return it holds back while it gathers its commands would
// run only after the layout's name had landed in the search field. Should
// the palette stay open all the same, it is closed and asked for again, as
// a user would.
inline bool paletteDriverChangeLayout(X11TestDisplay& display, const CorvaneProcess& corvane, const std::string& typed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!paletteDriverType(display, corvane, "change layout")) return false;
        const xcb_window_t palette = paletteDriverShownPalette(display, corvane);
        display.waitUntil([&] { return paletteDriverShowsASelectedRow(display, palette); }, 10);
        display.typeKey(settingsDriverKey(kVirtualKeyReturn));
        for (const char letter : typed) display.typeKey(paletteDriverLetterKey(letter));
        display.typeKey(settingsDriverKey(kVirtualKeyReturn));
        if (display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0; }, 5)) return true;
    }
    return false;
}

// A new layer made from the palette with the name its prompt offers: it
// starts empty, so the windows shown before it are hidden. True once the
// prompt took the Return.
inline bool paletteDriverCreateLayer(X11TestDisplay& display, const CorvaneProcess& corvane) {
    if (!paletteDriverRunRow(display, corvane, "new layer")) return false;
    xcb_window_t prompt = 0;
    if (!display.waitUntil([&] { return (prompt = settingsDriverWindowTitled(display, corvane.pid(), "New Layer")) != 0 && display.inputFocusIsIn(prompt); },
                           15)) {
        return false;
    }
    display.typeKey(settingsDriverKey(kVirtualKeyReturn));
    return true;
}

// Find Window's chord (Alt+F); the palette once it has the keyboard, or 0.
inline xcb_window_t paletteDriverOpenFindWindow(X11TestDisplay& display, const CorvaneProcess& corvane) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        display.typeKey(settingsDriverKey(kVirtualKeyF), {settingsDriverKey(kVirtualKeyOption)});
        xcb_window_t palette = 0;
        if (display.waitUntil([&] { return (palette = paletteDriverShownPalette(display, corvane)) != 0 && display.inputFocusIsIn(palette); }, 15)) {
            return palette;
        }
        // The keyboard went elsewhere: the chord closes a palette left up.
        if (paletteDriverShownPalette(display, corvane) != 0) {
            display.typeKey(settingsDriverKey(kVirtualKeyF), {settingsDriverKey(kVirtualKeyOption)});
            display.waitUntil([&] { return paletteDriverShownPalette(display, corvane) == 0; }, 5);
        }
    }
    return 0;
}

// The pixels of `area` on the screen once two reads in a row agree, as
// windows fade in and menus draw; the last read when they never settle.
inline std::vector<X11Pixel> paletteDriverSettledPixels(X11TestDisplay& display, const Rect& area) {
    const auto read = [&] {
        const X11ScreenImage screen = readX11Screen(display.connection(), display.root());
        std::vector<X11Pixel> pixels;
        for (int y = static_cast<int>(area.minY()); y < static_cast<int>(area.maxY()); ++y) {
            for (int x = static_cast<int>(area.minX()); x < static_cast<int>(area.maxX()); ++x) pixels.push_back(screen.pixel(x, y));
        }
        return pixels;
    };
    std::vector<X11Pixel> last = read();
    display.waitUntil([&] {
        std::vector<X11Pixel> now = read();
        const bool settled = now == last;
        last = std::move(now);
        return settled;
    }, 5);
    return last;
}

// The palette's chord, held by the test's own connection for as long as the
// case runs: the display is shared with the other cases.
class HeldPaletteChord {
public:
    explicit HeldPaletteChord(X11TestDisplay& display) : display_(display) {
        held_ = display_.grabKeyAsAnotherClient(settingsDriverKey(kVirtualKeySlash), XCB_MOD_MASK_4);
    }
    ~HeldPaletteChord() {
        if (held_) display_.ungrabKeyAsAnotherClient(settingsDriverKey(kVirtualKeySlash), XCB_MOD_MASK_4);
    }
    bool held() const { return held_; }

private:
    X11TestDisplay& display_;
    bool held_ = false;
};

}  // namespace corvane::testing
