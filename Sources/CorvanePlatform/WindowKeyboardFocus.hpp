#pragma once

// Whether one of the program's own windows has the keyboard, as the display
// server tells it. A toolkit hears of a lost keyboard only some time after
// the server moved it, so a window that asked for the keyboard again
// meanwhile would take the old loss for a new one; the server's own answer
// to a question of the window's connection settles which events came after
// it. Main thread only.

#include <cstdint>
#include <memory>

namespace corvane {

class WindowKeyboardFocus {
public:
    virtual ~WindowKeyboardFocus() = default;

    // The server said whether the window has the keyboard, answering the
    // request numbered `requestSequence` on the window's connection.
    virtual void noteServerAnswer(bool hasKeyboard, std::uint32_t requestSequence) = 0;
    // One of the window's native events as the toolkit hands it over
    // (events other than focus changes change nothing).
    virtual void noteNativeEvent(const void* event) = 0;
    virtual bool hasKeyboard() const = 0;
    // Whether the window had the keyboard and an event sent after the
    // server's last answer told that it lost it, and it has not had it back.
    virtual bool lostKeyboard() const = 0;
};

// The tracker of a window on an X11 display, whose native events are xcb events.
std::unique_ptr<WindowKeyboardFocus> makeX11WindowKeyboardFocus();

}  // namespace corvane
