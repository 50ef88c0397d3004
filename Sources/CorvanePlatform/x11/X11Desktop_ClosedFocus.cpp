#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11RawInput.hpp"

#include <xcb/xinput.h>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// Seconds the close of the focused window is answered as it stood, unless
// something ends the hold sooner (a focus asked for, the application's
// end, the user's key or button press): long enough for the core to restore the
// closing column's focus on a busy machine, where it may first wait for
// another focus change to settle, short enough that a fallback nobody
// replaces is soon reported.
constexpr double kX11ClosedFocusHoldSeconds = 1.0;

}  // namespace

void X11Desktop::selectUserInputEvents() {
    const auto opcode = x11RawInputOpcode(connection());
    if (!opcode) return;
    inputOpcode_ = *opcode;
    hasUserInputEvents_ = true;
    x11SelectRawInputEvents(connection(), XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
}

bool X11Desktop::isUserInputEvent(const xcb_generic_event_t& event) const {
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    return hasUserInputEvents_ && generic.extension == inputOpcode_ &&
           (generic.event_type == XCB_INPUT_RAW_KEY_PRESS || generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS);
}

// The user pressed a key or a button after the close: whatever the window
// manager activates now (the click's window, a window switch) is the
// user's doing, and what it activated already is reported as it stands.
void X11Desktop::endClosedFocusHoldOnUserInput() {
    const auto serial = state_.withLock([&](X11DesktopState& state) -> std::optional<std::uint64_t> {
        state.unmappedActiveWindow = XCB_WINDOW_NONE;
        if (!state.closedFocus) return std::nullopt;
        return state.closedFocus->serial;
    });
    if (serial) endClosedFocusHold(*serial);
}

std::uint64_t X11Desktop::beginClosedFocusHold(X11DesktopState& state, xcb_window_t window, ProcessID pid) {
    const std::uint64_t serial = state.nextClosedFocusSerial++;
    state.closedFocus = X11ClosedFocusHold{.window = window, .pid = pid, .serial = serial, .fallback = std::nullopt};
    return serial;
}

void X11Desktop::scheduleClosedFocusHoldEnd(std::uint64_t serial) {
    runtime_.mainQueue()->asyncAfter(kX11ClosedFocusHoldSeconds, [weakSelf = weak_from_this(), serial] {
        if (auto self = weakSelf.lock()) self->endClosedFocusHold(serial);
    });
}

// A client withdraws or destroys its window before the window manager
// lets it go, and the window manager may activate its fallback before the
// window leaves the client list: the hold then begins at that activation.
void X11Desktop::noteClientUnmapped(xcb_window_t window) {
    state_.withLock([&](X11DesktopState& state) {
        if (state.activeWindow == window && state.windows.contains(window)) state.unmappedActiveWindow = window;
    });
}

void X11Desktop::holdUnmappedActiveWindow(xcb_window_t active) {
    const bool anyUnmapped = state_.withLock([](X11DesktopState& state) { return state.unmappedActiveWindow != XCB_WINDOW_NONE; });
    const std::optional<std::uint32_t> shownDesktop =
        anyUnmapped ? rootCardinal(connection().ewmh()._NET_CURRENT_DESKTOP) : std::nullopt;
    const auto serial = state_.withLock([&](X11DesktopState& state) -> std::optional<std::uint64_t> {
        const xcb_window_t unmapped = std::exchange(state.unmappedActiveWindow, XCB_WINDOW_NONE);
        if (unmapped == XCB_WINDOW_NONE || unmapped != state.activeWindow || active == unmapped || state.closedFocus) return std::nullopt;
        const auto found = state.windows.find(unmapped);
        if (found == state.windows.end() || found->second.pid <= 0 || found->second.pid == options_.ownPID) return std::nullopt;
        // Minimised, not closing: the window manager unmaps it too.
        if (found->second.isHidden) return std::nullopt;
        // Left behind on a desktop no longer shown: the window manager
        // unmaps the windows of the desktop it switches away from.
        const auto& onDesktop = found->second.desktop;
        if (shownDesktop && onDesktop && *onDesktop != kX11AllDesktops && *onDesktop != *shownDesktop) return std::nullopt;
        return beginClosedFocusHold(state, unmapped, found->second.pid);
    });
    if (serial) scheduleClosedFocusHoldEnd(*serial);
}

void X11Desktop::endClosedFocusHoldOfKeptWindow(xcb_window_t window) {
    const auto serial = state_.withLock([&](X11DesktopState& state) -> std::optional<std::uint64_t> {
        if (state.unmappedActiveWindow == window) state.unmappedActiveWindow = XCB_WINDOW_NONE;
        if (!state.closedFocus || state.closedFocus->window != window || !state.windows.contains(window)) return std::nullopt;
        return state.closedFocus->serial;
    });
    if (serial) endClosedFocusHold(*serial);
}

// The window manager's first activation after the close is its fallback,
// held back, unless a focus request asked for that very window. An
// activation of any other window (the core's own choice, or the user's)
// ends the hold and is reported as usual.
bool X11Desktop::closedFocusHoldKeeps(xcb_window_t active) {
    return state_.withLock([&](X11DesktopState& state) {
        auto& hold = state.closedFocus;
        if (!hold) return false;
        if (active == XCB_WINDOW_NONE || active == hold->window) return true;
        if (hold->requested == active) {
            hold.reset();
            return false;
        }
        if (!hold->fallback) hold->fallback = active;
        if (hold->fallback == active) return true;
        hold.reset();
        return false;
    });
}

// Whatever the server names active by now is reported: the fallback the
// core left in place, or nothing.
void X11Desktop::endClosedFocusHold(std::uint64_t serial) {
    const bool ended = state_.withLock([&](X11DesktopState& state) {
        if (!state.closedFocus || state.closedFocus->serial != serial) return false;
        state.closedFocus.reset();
        return true;
    });
    if (ended) refreshActiveWindow();
}

// Once the closed window's application has quit, the system activates
// another one: the fallback is reported after the termination, unless a
// focus asked for meanwhile is still to come.
void X11Desktop::endClosedFocusHoldOfEndedApplications(const std::vector<ProcessID>& ended) {
    const auto serial = state_.withLock([&](X11DesktopState& state) -> std::optional<std::uint64_t> {
        if (!state.closedFocus || state.closedFocus->requested) return std::nullopt;
        if (std::ranges::find(ended, state.closedFocus->pid) == ended.end()) return std::nullopt;
        return state.closedFocus->serial;
    });
    if (serial) endClosedFocusHold(*serial);
}

// The core (or the user through it) asks for a focus: the activation of
// that window answers it and ends the hold; a window active already answers
// it at once.
void X11Desktop::endClosedFocusHoldForRequest(xcb_window_t target) {
    const auto serial = state_.withLock([&](X11DesktopState& state) -> std::optional<std::uint64_t> {
        if (!state.closedFocus) return std::nullopt;
        state.closedFocus->requested = target;
        return state.closedFocus->serial;
    });
    if (serial && serverActiveWindow() == target) endClosedFocusHold(*serial);
}

}  // namespace corvane
