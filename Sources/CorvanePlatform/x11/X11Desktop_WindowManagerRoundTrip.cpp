// A round trip through the window manager. It handles what it is sent one
// message at a time, in order, and answers a request for the frame extents
// of a window it does not manage by writing them on that window. So once a
// window of this program's own, made for the one request, has its extents
// written, the window manager has done with every message sent before it:
// a manager that writes a state it was asked for before it changes the
// decoration and the frame to go with it has changed them too.

#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <array>

namespace corvane {

bool X11Desktop::awaitWindowManager(double seconds) {
    xcb_connection_t* raw = connection().raw();
    const xcb_window_t probe = xcb_generate_id(raw);
    const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, probe, connection().root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, events.data());
    const auto answered = state_.withLock([&](X11DesktopState& state) { return state.windowManagerRoundTrips[probe] = runtime_.makeSemaphore(); });
    const bool sent = connection().sendRootMessage(probe, connection().ewmh()._NET_REQUEST_FRAME_EXTENTS, {});
    const bool done = sent && answered->waitGivingUpAfter(seconds);
    state_.withLock([&](X11DesktopState& state) { state.windowManagerRoundTrips.erase(probe); });
    xcb_destroy_window(raw, probe);
    connection().flush();
    return done;
}

bool X11Desktop::endWindowManagerRoundTrip(xcb_window_t window) {
    const auto answered = state_.withLock([&](const X11DesktopState& state) -> std::shared_ptr<Semaphore> {
        const auto found = state.windowManagerRoundTrips.find(window);
        return found == state.windowManagerRoundTrips.end() ? nullptr : found->second;
    });
    if (answered) answered->signal();
    return answered != nullptr;
}

}  // namespace corvane
