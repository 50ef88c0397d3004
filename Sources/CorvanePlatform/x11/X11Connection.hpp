#pragma once

// One connection to an X11 display with an EWMH window manager: the xcb
// connection, the EWMH atoms and the few others the backend names, the root
// window, and checked requests. xcb serialises requests itself, so any
// thread may use the connection; replies are awaited on the calling thread,
// one thread at a time (see `reply`).

#include "CorvanePlatform/x11/X11RequestSequence.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// Replies of xcb are malloc'd; this owns one.
struct X11FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using X11Reply = std::unique_ptr<T, X11FreeDeleter>;

// Atoms that xcb-ewmh does not intern.
struct X11ExtraAtoms {
    xcb_atom_t wmChangeState = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t edid = XCB_ATOM_NONE;
    // The invisible margins a client draws around itself (its shadow).
    xcb_atom_t gtkFrameExtents = XCB_ATOM_NONE;
    // The configuration file Openbox loaded, named on the root window.
    xcb_atom_t openboxConfigFile = XCB_ATOM_NONE;
    xcb_atom_t stopEventThread = XCB_ATOM_NONE;
    xcb_atom_t eventBarrier = XCB_ATOM_NONE;
};

class X11Connection {
public:
    // Connects to `displayName` (the DISPLAY value; absent: the environment's).
    // nullptr when no server answers there.
    static std::unique_ptr<X11Connection> open(const std::optional<std::string>& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* raw() const { return connection_; }
    xcb_ewmh_connection_t& ewmh() { return ewmh_; }
    const X11ExtraAtoms& atoms() const { return atoms_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    // A window of our own, never mapped: the target of the event thread's
    // stop and barrier messages.
    xcb_window_t ownWindow() const { return ownWindow_; }
    // Whether the connection broke (the server went away or closed it). A
    // broken connection never works again; the first caller to find it
    // broken, a request or the event thread, tells the loss handler.
    bool hasFailed() const;
    // Called once, on the thread that found the connection broken. Set it
    // before the connection is used on more than one thread.
    void setLossHandler(std::function<void()> handler) { lossHandler_ = std::move(handler); }

    // Sends a 32-bit client message about `window` to the root window, as
    // EWMH asks clients to address the window manager. False when the server
    // refused the request. `issued` is told the request's number before the
    // server's outcome is awaited.
    bool sendRootMessage(xcb_window_t window, xcb_atom_t type, std::span<const std::uint32_t> data, const X11RequestIssued& issued = {});
    // Waits for the outcome of a checked request: true when no error came back.
    bool succeeded(xcb_void_cookie_t cookie);
    // The error a checked request came back with; nullptr when none did.
    X11Reply<xcb_generic_error_t> requestError(xcb_void_cookie_t cookie);

    // Waits for the reply to `cookie`, read by `read`, the request's xcb
    // reply function; nullptr when the request failed or the connection
    // broke. Only one thread waits for a reply at a time: xcb cannot end
    // several waits when the connection breaks under them, since a waiter
    // that leaves before the one with the earlier request spins forever on
    // xcb's list of waiters, holding the connection's lock, and every other
    // thread, the quit among them, waits on it.
    template <class Reply, class Cookie>
    X11Reply<Reply> reply(Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
        xcb_generic_error_t* error = nullptr;
        Reply* answer = nullptr;
        {
            std::lock_guard<std::mutex> waiting(replyWait_);
            answer = read(connection_, cookie, &error);
        }
        std::free(error);
        return X11Reply<Reply>(answer);
    }
    // Runs `read` on the raw connection as the one thread that waits for
    // replies: for a library that awaits its replies itself.
    template <class Read>
    decltype(auto) awaitingReplies(Read&& read) {
        std::lock_guard<std::mutex> waiting(replyWait_);
        return read(connection_);
    }
    void flush() { xcb_flush(connection_); }

    // The stop message of the thread reading this connection's events. It
    // carries a secret of this connection, so that no other client can end
    // the thread by sending one.
    void postStopMessage();
    bool isStopMessage(const xcb_generic_event_t& event) const;
    // A numbered barrier message to the thread reading this connection's
    // events, with the same secret: the server sends it behind every event
    // it sent this connection before it handled the request. The number of
    // one, absent for any other event.
    void postBarrierMessage(std::uint32_t number);
    std::optional<std::uint32_t> barrierNumber(const xcb_generic_event_t& event) const;

private:
    X11Connection() = default;
    bool setUp();
    void postOwnMessage(xcb_atom_t type, std::uint32_t value);
    std::optional<std::uint32_t> ownMessageValue(const xcb_generic_event_t& event, xcb_atom_t type) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhInitialised_ = false;
    X11ExtraAtoms atoms_;
    xcb_window_t ownWindow_ = XCB_WINDOW_NONE;
    // Carried by the stop and barrier messages.
    std::array<std::uint32_t, 4> messageSecret_{};
    std::function<void()> lossHandler_;
    mutable std::atomic<bool> isLossReported_{false};
    // Held by the thread waiting for a reply. A plain mutex: it is held
    // across the wait for the server and taken by no other lock's holder.
    std::mutex replyWait_;
};

// The events read from the connection at once.
using X11EventBatch = std::vector<X11Reply<xcb_generic_event_t>>;

}  // namespace corvane
