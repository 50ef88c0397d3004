// A round trip through the window manager. It handles what it is sent one
// message at a time, in order, and answers a request for the frame extents
// of a window it does not manage by writing them on that window. So once a
// window of this program's own, made for the one request, has its extents
// written, the window manager has done with every message sent before it:
// a manager that writes a state it was asked for before it changes the
// decoration and the frame to go with it has changed them too. The answer
// comes among this connection's events after every change the manager made
// before it, so once the event thread reads it, it has read those changes
// too: the windows the manager took in meanwhile are tracked. The answer
// carries the server's time it was written at: a focus asked for at that
// time is refused by the server when anyone moved the focus since.

#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <array>
#include <atomic>
#include <optional>
#include <utility>

namespace corvane {

namespace {

// Seconds after which a window manager that has not answered (a busy one, or
// none) is no longer waited for by those who go on without it.
constexpr double kX11CatchUpGiveUpSeconds = 0.25;

}  // namespace

xcb_window_t X11Desktop::sendWindowManagerRoundTrip(std::function<void(xcb_timestamp_t)> onAnswered) {
    xcb_connection_t* raw = connection().raw();
    const xcb_window_t probe = xcb_generate_id(raw);
    const std::array<std::uint32_t, 1> events{XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, probe, connection().root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, events.data());
    state_.withLock([&](X11DesktopState& state) { state.windowManagerRoundTrips[probe] = std::move(onAnswered); });
    if (connection().sendRootMessage(probe, connection().ewmh()._NET_REQUEST_FRAME_EXTENTS, {})) return probe;
    endWindowManagerRoundTripProbe(probe);
    return XCB_WINDOW_NONE;
}

void X11Desktop::endWindowManagerRoundTripProbe(xcb_window_t probe) {
    state_.withLock([&](X11DesktopState& state) { state.windowManagerRoundTrips.erase(probe); });
    xcb_destroy_window(connection().raw(), probe);
    connection().flush();
}

bool X11Desktop::awaitWindowManager(double seconds) {
    const auto answered = runtime_.makeSemaphore();
    const xcb_window_t probe = sendWindowManagerRoundTrip([answered](xcb_timestamp_t) { answered->signal(); });
    if (probe == XCB_WINDOW_NONE) return false;
    const bool done = answered->waitGivingUpAfter(seconds);
    endWindowManagerRoundTripProbe(probe);
    return done;
}

// Whichever comes first, the answer or the give-up time, calls back once.
void X11Desktop::afterWindowManagerCaughtUp(std::function<void(std::optional<std::uint32_t>)> then) {
    const auto mainQueue = runtime_.mainQueue();
    const auto called = std::make_shared<std::atomic<bool>>(false);
    const auto callBack = [mainQueue, called, then = std::move(then)](std::optional<std::uint32_t> answeredAt) {
        if (!called->exchange(true)) mainQueue->async([then, answeredAt] { then(answeredAt); });
    };
    const xcb_window_t probe = sendWindowManagerRoundTrip([callBack](xcb_timestamp_t answeredAt) { callBack(answeredAt); });
    if (probe == XCB_WINDOW_NONE) {
        callBack(std::nullopt);
        return;
    }
    mainQueue->asyncAfter(kX11CatchUpGiveUpSeconds, [weakSelf = weak_from_this(), probe, callBack] {
        if (const auto self = weakSelf.lock()) self->endWindowManagerRoundTripProbe(probe);
        callBack(std::nullopt);
    });
}

bool X11Desktop::endWindowManagerRoundTrip(xcb_window_t window, xcb_timestamp_t answeredAt) {
    const auto onAnswered = state_.withLock([&](const X11DesktopState& state) -> std::function<void(xcb_timestamp_t)> {
        const auto found = state.windowManagerRoundTrips.find(window);
        return found == state.windowManagerRoundTrips.end() ? nullptr : found->second;
    });
    if (onAnswered) onAnswered(answeredAt);
    return onAnswered != nullptr;
}

}  // namespace corvane
