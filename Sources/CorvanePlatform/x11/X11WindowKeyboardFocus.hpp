#pragma once

// Whether one X window has the keyboard, kept from the server's focus
// events for it as they are read, and from the server's own answer when
// asked. Qt tells a window that it lost the keyboard only some time after
// the server moved it (it waits for the focus to come back, as it does
// after a window manager's passing change, and its events wait for a busy
// main thread), so a window that asks for the keyboard again meanwhile
// would hear of the old loss as if it came after its request. The
// server's answer settles that: every event sent before it is already in
// it, so such an event is dropped, and the events sent after it tell what
// changed since. Main thread only.

#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "CorvanePlatform/WindowKeyboardFocus.hpp"

namespace corvane {

class X11WindowKeyboardFocus final : public WindowKeyboardFocus {
public:
    // The server said whether the window has the keyboard, answering the
    // request numbered `requestSequence` on the connection the window's
    // events come from.
    void noteServerAnswer(bool hasKeyboard, std::uint32_t requestSequence) override;
    // A focus event of the window (other events change nothing).
    void noteEvent(const xcb_generic_event_t& event);
    void noteNativeEvent(const void* event) override;
    bool hasKeyboard() const override { return hasKeyboard_; }
    // Whether the window had the keyboard and an event sent after the
    // server's last answer told that it lost it, and it has not had it back.
    bool lostKeyboard() const override { return lostKeyboard_; }

private:
    bool hasKeyboard_ = false;
    bool lostKeyboard_ = false;
    // The request of the last answer; events sent before it are in it.
    std::optional<std::uint32_t> answeredAt_;
};

}  // namespace corvane
