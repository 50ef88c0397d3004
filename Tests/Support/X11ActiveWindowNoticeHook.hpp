#pragma once

// A live backend test's hold on the backend's event thread at a notice of
// the active window.

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11EventQueue.hpp"
#include "Support/X11DesktopReadingThrough.hpp"

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace corvane::testing {

// Hands out the backend's events as xcb queues them. Before the next
// notice of the active window is handed out, the act given to `beforeNextNotice`
// runs on the backend's event thread, and the batch of events read at once
// ends with that notice: what it does is done on the server before the
// backend reads the active window for that notice, as on a busy machine
// where the backend takes a notice in late.
class X11ActiveWindowNoticeHook {
public:
    X11ActiveWindowNoticeHook(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t activeWindow)
        : connection_(connection), root_(root), activeWindow_(activeWindow) {}

    void beforeNextNotice(std::function<void()> act) {
        const std::lock_guard lock(mutex_);
        act_ = std::move(act);
    }

    X11EventQueue::Reader reader() {
        return [this](bool wait) -> X11Reply<xcb_generic_event_t> {
            if (!wait && std::exchange(endsBatch_, false)) return nullptr;
            X11Reply<xcb_generic_event_t> event(wait ? xcb_wait_for_event(connection_) : xcb_poll_for_queued_event(connection_));
            if (!event || !isActiveWindowNotice(*event)) return event;
            std::function<void()> act;
            {
                const std::lock_guard lock(mutex_);
                act = std::exchange(act_, nullptr);
            }
            if (act) {
                act();
                endsBatch_ = true;
            }
            return event;
        };
    }

private:
    bool isActiveWindowNotice(const xcb_generic_event_t& event) const {
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return notify.window == root_ && notify.atom == activeWindow_;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t activeWindow_;
    std::mutex mutex_;
    std::function<void()> act_;
    // Only the event thread reads events.
    bool endsBatch_ = false;
};

// A started backend on the display whose event thread reads through its
// hook; the hook outlives the desktop.
struct X11DesktopWithNoticeHook {
    std::unique_ptr<X11ActiveWindowNoticeHook> hook;
    std::shared_ptr<X11Desktop> desktop;
};

inline X11DesktopWithNoticeHook startX11DesktopWithNoticeHook(Runtime& runtime, const std::string& displayName,
                                                               const SimNotificationCenters& centers) {
    auto connection = X11Connection::open(displayName);
    if (connection == nullptr) return {};
    X11DesktopWithNoticeHook started;
    started.hook = std::make_unique<X11ActiveWindowNoticeHook>(connection->raw(), connection->root(), connection->ewmh()._NET_ACTIVE_WINDOW);
    started.desktop = startX11DesktopReadingThrough(runtime, std::move(connection), centers, started.hook->reader());
    return started;
}

}  // namespace corvane::testing
