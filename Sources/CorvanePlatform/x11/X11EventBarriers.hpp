#pragma once

// Calls that wait until the thread reading one connection's events has
// handled every event the server sent this client before they were asked
// for. Each waits on a numbered message the client sends itself: the server
// puts it behind every event sent before it.

#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/x11/X11Connection.hpp"

#include <cstdint>
#include <functional>
#include <map>

namespace corvane {

class X11EventBarriers {
public:
    explicit X11EventBarriers(X11Connection& connection) : connection_(connection) {}

    // `passed` runs on the event thread once it reads the barrier, or at
    // once when it reads no more events.
    void afterEarlierEvents(std::function<void()> passed);
    // On the event thread: whether the event is a barrier message, which
    // passes the calls waiting for it and for every earlier one.
    bool passIfBarrier(const xcb_generic_event_t& event);
    // The event thread has read its last event: every call still waiting runs.
    void endEvents();

private:
    struct State {
        std::map<std::uint32_t, std::function<void()>> waiting;
        std::uint32_t next = 1;
        bool ended = false;
    };
    X11Connection& connection_;
    StateLocked<State> state_{State{}, "x11-event-barriers"};
};

}  // namespace corvane
