#pragma once

// X11 events made in memory, as xcb hands them out (malloc'd, owned by the
// reply pointer), for the tests of what the backend does with a sequence of
// events without a server.

#include "CorvanePlatform/x11/X11Connection.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvane::testing {

// The flag the server sets on events another client sent.
inline constexpr std::uint8_t kX11SentEvent = 0x80;

template <class Event>
X11Reply<xcb_generic_event_t> x11MadeEvent(const Event& event) {
    constexpr std::size_t size = sizeof(xcb_generic_event_t) > sizeof(Event) ? sizeof(xcb_generic_event_t) : sizeof(Event);
    auto* copy = static_cast<xcb_generic_event_t*>(std::calloc(1, size));
    std::memcpy(copy, &event, sizeof(Event));
    return X11Reply<xcb_generic_event_t>(copy);
}

inline X11Reply<xcb_generic_event_t> x11PropertyNotice(xcb_window_t window, xcb_atom_t atom, std::uint16_t sequence) {
    xcb_property_notify_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.sequence = sequence;
    event.window = window;
    event.atom = atom;
    return x11MadeEvent(event);
}

inline X11Reply<xcb_generic_event_t> x11ConfigureNotice(xcb_window_t window, std::uint16_t sequence, bool sent = false) {
    xcb_configure_notify_event_t event{};
    event.response_type = static_cast<std::uint8_t>(XCB_CONFIGURE_NOTIFY | (sent ? kX11SentEvent : 0));
    event.sequence = sequence;
    event.window = window;
    return x11MadeEvent(event);
}

inline X11Reply<xcb_generic_event_t> x11MapNotice(xcb_window_t window, std::uint16_t sequence) {
    xcb_map_notify_event_t event{};
    event.response_type = XCB_MAP_NOTIFY;
    event.sequence = sequence;
    event.window = window;
    return x11MadeEvent(event);
}

inline X11Reply<xcb_generic_event_t> x11UnmapNotice(xcb_window_t window, std::uint16_t sequence) {
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.sequence = sequence;
    event.event = window;
    event.window = window;
    return x11MadeEvent(event);
}

// The sequence numbers of the events, in order: which were kept, and where.
template <class Events>
std::vector<std::uint16_t> x11Sequences(const Events& events) {
    std::vector<std::uint16_t> sequences;
    for (const auto& event : events) sequences.push_back(event->sequence);
    return sequences;
}

}  // namespace corvane::testing
