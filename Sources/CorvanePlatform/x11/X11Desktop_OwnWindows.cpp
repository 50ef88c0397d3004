// This program's own windows and the keyboard. The system the core is
// written for lets the program's panels take the keyboard without
// activating anything: no application is activated, no managed window's
// focus changes, and when the panel goes the window under it still has
// the keyboard. On X11 the window manager activates the program's windows
// like any other, and when one of them goes it may focus a window of its
// own choice, or nobody. So an own window's activation is not reported,
// the focus reads as the window that had it before, and that window (or
// the one a focus request asked for meanwhile) is given the keyboard back.
// An own window shown over another own window (a file chooser or the
// palette over the Settings window) gives it back to that one while it is
// still shown; the managed window gets it when the last of them goes.

#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <xcb/xinput.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Seconds the window manager has to carry out a request that gives the
// keyboard back; the focus is then reported as it stands, whoever has it.
constexpr double kX11KeyboardGiveBackSeconds = 0.5;

enum class OwnFocusStep { report, keep, toNobody, wentToAnother };

}  // namespace

void X11Desktop::noteOwnWindow(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return;
    state_.withLock([&](X11DesktopState& state) { state.ownWindows.insert(window); });
}

bool X11Desktop::isOwnWindow(xcb_window_t window) const {
    return state_.withLock([&](const X11DesktopState& state) { return state.ownWindows.contains(window); });
}

void X11Desktop::noteOwnWindowMoved(xcb_window_t window) {
    // Shown, moved or resized: the program hears of it as of a move, so that
    // what follows its windows (the overlays' cut-outs) follows at once.
    if (isOwnWindow(window)) postDefault(default_notification::kWindowDidMove);
}

namespace {

// Seconds within which the window manager carries out another client's
// request, however busy the machine; one left longer was refused.
constexpr double kX11ForeignRequestCarriedOutSeconds = 2.0;

}  // namespace

bool X11Desktop::ownWindowFocusKeeps(xcb_window_t active) {
    // The window manager's choice once an own window over another closed
    // may be read before that window's unmapping.
    const auto focused = state_.withLock([](const X11DesktopState& state) { return state.ownWindowFocus; });
    if (focused && focused->window != active && !isMapped(focused->window) && ownWindowUnder(*focused)) noteOwnWindowUnmapped(focused->window);
    X11OwnWindowFocus left;
    xcb_window_t expected = XCB_WINDOW_NONE;
    const double now = runtime_.uptime();
    const OwnFocusStep step = state_.withLock([&](X11DesktopState& state) {
        auto& ahead = state.foreignRequestAhead;
        if (ahead && (ahead->window == active || now - ahead->seenAt > kX11ForeignRequestCarriedOutSeconds)) ahead.reset();
        if (state.ownWindows.contains(active)) {
            state.givingBackTo = XCB_WINDOW_NONE;
            // Shown, it took the keyboard from the window that had it.
            if (!state.ownWindowFocus && state.activeWindow == XCB_WINDOW_NONE && state.windows.contains(state.activeBeforeNobody)) {
                state.activeWindow = state.activeBeforeNobody;
            }
            if (!state.ownWindowFocus) {
                // A request another client sent after this window's own
                // activation is still to be carried out: it takes the keyboard.
                std::optional<xcb_window_t> requested;
                if (ahead) requested = std::exchange(ahead, std::nullopt)->window;
                state.ownWindowFocus = X11OwnWindowFocus{.window = active, .requested = requested};
            }
            if (state.ownWindowFocus->window != active) {
                auto& before = state.ownWindowFocus->ownWindowsBefore;
                std::erase(before, active);
                before.push_back(state.ownWindowFocus->window);
            }
            state.ownWindowFocus->window = active;
            return OwnFocusStep::keep;
        }
        if (state.givingBackTo != XCB_WINDOW_NONE) {
            // The window manager's choice may come first; what it gives
            // in the end is reported once its time is up.
            if (active != state.givingBackTo) return OwnFocusStep::keep;
            state.givingBackTo = XCB_WINDOW_NONE;
            // A window asked for meanwhile took it from the own window under.
            state.ownWindowFocus.reset();
            return OwnFocusStep::report;
        }
        if (!state.ownWindowFocus) return OwnFocusStep::report;
        // The window manager takes the keyboard from everyone before it
        // gives it to a window it maps (the palette over Settings): unless
        // the user clicked or a window was asked for, the own window keeps
        // it, and gets it back if nobody takes it.
        if (active == XCB_WINDOW_NONE && !state.ownWindowFocus->pointerPressed && !state.ownWindowFocus->requested) {
            expected = state.ownWindowFocus->window;
            return OwnFocusStep::toNobody;
        }
        left = *std::exchange(state.ownWindowFocus, std::nullopt);
        expected = left.requested.value_or(state.activeWindow);
        if (expected == XCB_WINDOW_NONE || active == expected) return OwnFocusStep::report;
        return OwnFocusStep::wentToAnother;
    });
    // Its unmapping may have been read before its activation.
    if (step == OwnFocusStep::keep && isOwnWindow(active) && !isMapped(active)) noteOwnWindowUnmapped(active);
    if (step == OwnFocusStep::toNobody) {
        if (isMapped(expected)) {
            giveKeyboardBackUnlessTaken(expected, false);
        } else {
            noteOwnWindowUnmapped(expected);
        }
        return true;
    }
    if (step != OwnFocusStep::wentToAnother) return step == OwnFocusStep::keep;
    // A window shown in front of the own window that is still up, or the
    // one the user clicked, takes the keyboard as usual.
    if (active != XCB_WINDOW_NONE && (left.pointerPressed || isMapped(left.window))) return false;
    if (!canTakeKeyboard(expected)) return false;
    // The window manager takes the focus from everyone before it gives it
    // to the window the user clicked.
    if (active == XCB_WINDOW_NONE && left.pointerPressed) return false;
    if (active == XCB_WINDOW_NONE) {
        // Or to another own window shown next (an alert over Settings).
        giveKeyboardBackUnlessTaken(expected, false);
    } else {
        giveKeyboardBack(expected);
    }
    return true;
}

void X11Desktop::giveKeyboardBackUnlessTaken(xcb_window_t window, bool clicked) {
    const std::uint64_t serial = state_.withLock([&](X11DesktopState& state) {
        state.givingBackTo = window;
        state.clickedWhileGivingBack = clicked;
        return ++state.givingBackSerial;
    });
    runtime_.mainQueue()->asyncAfter(kX11KeyboardGiveBackSeconds, [weakSelf = weak_from_this(), window, serial] {
        const auto self = weakSelf.lock();
        if (!self) return;
        bool clicked = false;
        const bool waiting = self->state_.withLock([&](const X11DesktopState& state) {
            clicked = state.clickedWhileGivingBack;
            return state.givingBackTo == window && state.givingBackSerial == serial;
        });
        if (!waiting) return;
        // Nobody took it, or a hidden own window still holds it; or, with
        // no click, the window manager gave it to a window of its choice.
        const xcb_window_t server = self->serverActiveWindow();
        const bool nobodyHasIt = server == XCB_WINDOW_NONE || (self->isOwnWindow(server) && !self->isMapped(server));
        if ((nobodyHasIt || !clicked) && self->canTakeKeyboard(window)) {
            self->giveKeyboardBack(window);
        } else {
            self->checkKeyboardGivenBack(window, serial);
        }
    });
}

void X11Desktop::noteOwnWindowUnmapped(xcb_window_t window) {
    std::optional<X11OwnWindowFocus> left;
    xcb_window_t expected = state_.withLock([&](X11DesktopState& state) -> xcb_window_t {
        if (!state.ownWindowFocus || state.ownWindowFocus->window != window) return XCB_WINDOW_NONE;
        left = std::exchange(state.ownWindowFocus, std::nullopt);
        return left->requested.value_or(state.activeWindow);
    });
    if (!left) {
        giveKeyboardBackAfterUnseenOwnWindow(window);
        return;
    }
    // A window the program asked for meanwhile comes first; else the own
    // window under this one, which keeps the keyboard from the managed
    // window as this one did.
    if (!left->requested) {
        if (auto under = ownWindowUnder(*left)) {
            expected = under->window;
            state_.withLock([&](X11DesktopState& state) { state.ownWindowFocus = std::move(under); });
        }
    }
    // Another own window may be about to take it (the palette's Settings row).
    if (expected != XCB_WINDOW_NONE && canTakeKeyboard(expected)) giveKeyboardBackUnlessTaken(expected, left->pointerPressed);
}

// An own window that the window manager manages (a file chooser over
// Settings) may be shown and closed between two reads of the active window,
// and so never be seen with the keyboard; as it goes, the window manager
// gives the keyboard to a window of its choice, as it does when one seen
// with the keyboard goes. The own window that had it before gets it back
// all the same, unless a focus request chose another.
void X11Desktop::giveKeyboardBackAfterUnseenOwnWindow(xcb_window_t window) {
    bool clicked = false;
    const xcb_window_t holder = state_.withLock([&](const X11DesktopState& state) -> xcb_window_t {
        const auto& focus = state.ownWindowFocus;
        if (!focus || focus->window == window || focus->requested) return XCB_WINDOW_NONE;
        if (!state.ownWindows.contains(window) || !state.windows.contains(window)) return XCB_WINDOW_NONE;
        clicked = focus->pointerPressed;
        return focus->window;
    });
    if (holder != XCB_WINDOW_NONE && canTakeKeyboard(holder)) giveKeyboardBackUnlessTaken(holder, clicked);
}

// The latest of the own windows that had the keyboard before `left` that
// is still shown, holding the keyboard from the same managed window.
std::optional<X11OwnWindowFocus> X11Desktop::ownWindowUnder(const X11OwnWindowFocus& left) {
    std::vector<xcb_window_t> before = left.ownWindowsBefore;
    while (!before.empty()) {
        const xcb_window_t latest = before.back();
        before.pop_back();
        if (isMapped(latest)) return X11OwnWindowFocus{.window = latest, .ownWindowsBefore = std::move(before)};
    }
    return std::nullopt;
}

// Shown, on the desktop shown (or on all), not minimised; an own window
// when it is shown.
bool X11Desktop::canTakeKeyboard(xcb_window_t window) {
    if (isOwnWindow(window)) return isMapped(window);
    const std::optional<std::uint32_t> shownDesktop = rootCardinal(connection().ewmh()._NET_CURRENT_DESKTOP);
    return state_.withLock([&](const X11DesktopState& state) {
        const auto found = state.windows.find(window);
        if (found == state.windows.end() || found->second.isHidden) return false;
        const auto& onDesktop = found->second.desktop;
        return !shownDesktop || !onDesktop || *onDesktop == kX11AllDesktops || *onDesktop == *shownDesktop;
    });
}

void X11Desktop::giveKeyboardBack(xcb_window_t window) {
    const std::uint64_t serial = state_.withLock([&](X11DesktopState& state) {
        state.givingBackTo = window;
        return ++state.givingBackSerial;
    });
    if (!requestActivation(window)) {
        checkKeyboardGivenBack(window, serial);
        return;
    }
    runtime_.mainQueue()->asyncAfter(kX11KeyboardGiveBackSeconds, [weakSelf = weak_from_this(), window, serial] {
        if (auto self = weakSelf.lock()) self->checkKeyboardGivenBack(window, serial);
    });
}

void X11Desktop::checkKeyboardGivenBack(xcb_window_t window, std::uint64_t serial) {
    const bool waited = state_.withLock([&](X11DesktopState& state) {
        if (state.givingBackTo != window || state.givingBackSerial != serial) return false;
        state.givingBackTo = XCB_WINDOW_NONE;
        return true;
    });
    if (waited) refreshActiveWindow();
}

bool X11Desktop::isMapped(xcb_window_t window) {
    const auto reply = connection().reply(xcb_get_window_attributes_reply, xcb_get_window_attributes(connection().raw(), window));
    return reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void X11Desktop::noteRequestWhileOwnWindowFocused(xcb_window_t window) {
    state_.withLock([&](X11DesktopState& state) {
        if (state.ownWindowFocus && !state.ownWindows.contains(window)) state.ownWindowFocus->requested = window;
        if (state.givingBackTo != XCB_WINDOW_NONE && !state.ownWindows.contains(window)) state.givingBackTo = window;
    });
}

void X11Desktop::notePointerPressWhileOwnWindowFocused(const xcb_generic_event_t& event) {
    if (reinterpret_cast<const xcb_ge_generic_event_t&>(event).event_type != XCB_INPUT_RAW_BUTTON_PRESS) return;
    state_.withLock([](X11DesktopState& state) {
        if (state.ownWindowFocus) state.ownWindowFocus->pointerPressed = true;
        if (state.givingBackTo != XCB_WINDOW_NONE) state.clickedWhileGivingBack = true;
    });
}

}  // namespace corvane
