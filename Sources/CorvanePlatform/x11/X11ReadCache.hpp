#pragma once

// What the X11 backend read from the server and keeps until an event says it
// changed. The core asks for the same windows, root properties and displays
// many times a second while nothing happens on the desktop; each answer from
// memory saves a round trip, and a wake-up of every thread waiting on the
// connection.
//
// A read and an event can cross. A reader notes the epoch before it asks the
// server and keeps the answer only when nothing was invalidated since, so an
// answer older than the last event handled is never kept.

#include "CorvanePlatform/x11/X11Connection.hpp"
#include "CorvanePlatform/x11/X11Monitors.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {

template <class T>
struct X11Cached {
    std::optional<T> value;
    std::uint64_t invalidatedAt = 0;

    void invalidate(std::uint64_t& epoch) {
        value.reset();
        invalidatedAt = ++epoch;
    }
    // `fresh` was asked for when the epoch was `readEpoch`.
    void store(T fresh, std::uint64_t readEpoch) {
        if (invalidatedAt <= readEpoch) value = std::move(fresh);
    }
};

using X11SharedPropertyReply = std::shared_ptr<const xcb_get_property_reply_t>;

// Kept in the desktop's state, under its lock. Window snapshots are kept with
// the tracked windows themselves, so that a window forgotten takes its
// snapshot along.
struct X11ReadCache {
    std::uint64_t epoch = 0;
    std::map<xcb_atom_t, X11Cached<X11SharedPropertyReply>> rootProperties;
    // Shared, so that the many questions about one display copy nothing.
    X11Cached<X11SharedMonitors> monitors;
};

}  // namespace corvane
