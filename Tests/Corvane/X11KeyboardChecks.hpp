#pragma once

// Where the keyboard is on a real display, as the live tests tell it: the
// window manager names a window active and the server's input focus is in
// it, and a marker line typed now comes out of the terminal that has it.

#include "X11SettingsWindowDriver.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace corvane::testing {

// The letters markers are spelled with; no Q, which quits the test's Tk programs.
inline const std::map<char, std::uint32_t>& keyboardCheckMarkerKeys() {
    static const std::map<char, std::uint32_t> keys{{'a', kVirtualKeyA}, {'e', kVirtualKeyE}, {'f', kVirtualKeyF}, {'h', kVirtualKeyH},
                                                    {'m', kVirtualKeyM}, {'n', kVirtualKeyN}, {'r', kVirtualKeyR}, {'t', kVirtualKeyT},
                                                    {'u', kVirtualKeyU}, {'x', kVirtualKeyX}};
    return keys;
}

// Types `text` (of the marker letters) and Return.
inline void keyboardCheckTypeLine(X11TestDisplay& display, const std::string& text) {
    for (const char letter : text) display.typeKey(x11KeyCode(keyboardCheckMarkerKeys().at(letter)).value());
    display.typeKey(x11KeyCode(kVirtualKeyReturn).value());
}

// The window manager names the window active and the server's input focus is in it.
inline bool keyboardIsWith(const X11TestDisplay& display, xcb_window_t window) {
    return display.activeWindow() == window && display.inputFocusIsIn(window);
}

// Whether the keyboard is with Corvane's panel of an empty WorkArea
// ("WorkArea 2 · empty"), not with another of its windows.
inline bool keyboardIsWithTheEmptyPanel(const X11TestDisplay& display, const CorvaneProcess& corvane) {
    const auto own = display.clientsOfProcess(corvane.pid());
    const auto active = display.activeWindow();
    if (std::ranges::find(own, active) == own.end() || !display.inputFocusIsIn(active)) return false;
    const std::string title = settingsDriverWindowTitle(display.connection(), active);
    return title.starts_with("WorkArea ") && title.ends_with(" · empty");
}

// Presses Alt with `letter`, a focus key, and waits for Corvane's answer
// to it, so that what a test does next is no race with it; false when no
// answer came.
inline bool pressFocusKey(X11TestDisplay& display, CorvaneProcess& corvane, std::uint32_t letter) {
    const std::size_t before = corvane.readAvailableError().size();
    display.typeKey(x11KeyCode(letter).value(), {x11KeyCode(kVirtualKeyOption).value()});
    return corvane.waitForAnyErrorAfter(before, {"[hotkey] "});
}

}  // namespace corvane::testing
