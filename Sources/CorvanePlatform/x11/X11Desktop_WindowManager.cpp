// Corvane manages windows beside an EWMH window manager, which lists the
// clients, their desktops and the active window on the root window. On a
// display without one nothing is listed and nothing would ever be managed,
// so the user is told in one sentence what is missing, as a warning (a
// session often starts its window manager just after Corvane). Once one
// starts, its client list and work area arrive as root property changes,
// which the core takes in as it does any other, and the windows are tiled.

#include "CorvanePlatform/x11/X11Desktop.hpp"

#include "CorvanePlatform/x11/X11Properties.hpp"

#include <algorithm>

namespace corvane {

namespace {

constexpr std::string_view kNoWindowManager =
    "No EWMH window manager runs on this X11 display (its root window has no _NET_SUPPORTING_WM_CHECK): Corvane needs one to list and "
    "place windows, and waits for one to start.";

}  // namespace

bool X11Desktop::windowManagerIsRunning() {
    const auto check = x11FirstItem32(rootProperty(connection().ewmh()._NET_SUPPORTING_WM_CHECK).get(), XCB_ATOM_WINDOW);
    return check.value_or(XCB_WINDOW_NONE) != XCB_WINDOW_NONE;
}

bool X11Desktop::windowManagerAnswersRoundTrips() {
    const auto& ewmh = connection().ewmh();
    const auto supported = x11Items32(rootProperty(ewmh._NET_SUPPORTED).get(), XCB_ATOM_ATOM);
    return supported && std::ranges::find(*supported, ewmh._NET_REQUEST_FRAME_EXTENTS) != supported->end();
}

void X11Desktop::reportWindowManagerAtStart() {
    const bool running = windowManagerIsRunning();
    windowManagerRuns_ = running;
    windowManagerAnswersRoundTrips_ = running && windowManagerAnswersRoundTrips();
    if (!running) Logger(runtime_, "x11").notice(std::string(kNoWindowManager));
}

// On the event thread.
void X11Desktop::refreshWindowManager() {
    const bool running = windowManagerIsRunning();
    windowManagerAnswersRoundTrips_ = running && windowManagerAnswersRoundTrips();
    if (windowManagerRuns_.exchange(running) == running) return;
    if (running) {
        Logger(runtime_, "x11").info("An EWMH window manager started on this X11 display; Corvane manages its windows.");
    } else {
        Logger(runtime_, "x11").notice(std::string(kNoWindowManager));
    }
}

}  // namespace corvane
