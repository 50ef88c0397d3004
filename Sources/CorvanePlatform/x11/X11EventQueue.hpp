#pragma once

// The events read from a connection and not yet handled, oldest first.
//
// A handler that reads the server's state on an event learns the state of
// the moment the answer was made, which may be later than its event: a
// window manager that activates its fallback right after a window closed has
// changed the active window again by then. The server sends the events of
// every change it made before an answer ahead of that answer, so once the
// answer is in, those events are in this queue, and a handler can ask
// whether the state it read is already the work of an event still to come.

#include "CorvanePlatform/x11/X11Connection.hpp"

#include <cstddef>
#include <exception>
#include <functional>

namespace corvane {

class X11EventQueue {
public:
    // The next event the connection has read, waiting for one when `wait`
    // is true; nullptr when there is none (while waiting: the connection broke).
    using Reader = std::function<X11Reply<xcb_generic_event_t>(bool wait)>;
    // What the queue does with the events read at once before they are
    // handled (X11EventCoalescing.hpp); may drop some.
    using Preparer = std::function<X11EventBatch(X11EventBatch)>;

    explicit X11EventQueue(Reader read, Preparer prepare = {});

    // The next event to handle, waiting for one when none is queued;
    // nullptr once the connection broke.
    X11Reply<xcb_generic_event_t> next();
    // Whether a change of `atom` on `window` is still to be handled: what
    // a read of that property answered then came from that change or a later one.
    bool hasPendingPropertyChange(xcb_window_t window, xcb_atom_t atom);

private:
    // Queues what the connection has read meanwhile, prepared with the
    // events not yet handled as though read with them at once.
    void takeInRead();

    Reader read_;
    Preparer prepare_;
    X11EventBatch pending_;
    // Where the events not yet handled begin in `pending_`.
    std::size_t nextIndex_ = 0;
};

// Reads `connection`'s events as xcb queues them.
X11EventQueue::Reader x11ConnectionEventReader(X11Connection& connection);

// Hands every event of `events`, read from `connection`, to `handle` until it
// answers false (true is returned) or the connection breaks (false, with the
// loss handler told). An event whose handling throws is reported to
// `onFault` and the loop goes on: one event that could not be read must not
// end the thread that reads all the others.
bool x11ServeEvents(X11Connection& connection, X11EventQueue& events, const std::function<bool(const xcb_generic_event_t&)>& handle,
                    const std::function<void(const std::exception&)>& onFault);

}  // namespace corvane
