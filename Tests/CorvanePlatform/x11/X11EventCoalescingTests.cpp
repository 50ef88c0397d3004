// A burst of events about one window reaches the handlers as its last event.

#include "CorvanePlatform/x11/X11EventCoalescing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr xcb_atom_t kTitle = 39;
constexpr xcb_atom_t kState = 301;
// The flag the server sets on events another client sent.
constexpr std::uint8_t kSentEvent = 0x80;

// Events as xcb hands them out: malloc'd, freed by the batch.
template <class Event>
X11Reply<xcb_generic_event_t> made(const Event& event) {
    auto* copy = static_cast<xcb_generic_event_t*>(std::calloc(1, sizeof(xcb_generic_event_t) > sizeof(Event) ? sizeof(xcb_generic_event_t) : sizeof(Event)));
    std::memcpy(copy, &event, sizeof(Event));
    return X11Reply<xcb_generic_event_t>(copy);
}

X11Reply<xcb_generic_event_t> property(xcb_window_t window, xcb_atom_t atom, std::uint16_t sequence) {
    xcb_property_notify_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.sequence = sequence;
    event.window = window;
    event.atom = atom;
    return made(event);
}

X11Reply<xcb_generic_event_t> configure(xcb_window_t window, std::uint16_t sequence, bool sent = false) {
    xcb_configure_notify_event_t event{};
    event.response_type = static_cast<std::uint8_t>(XCB_CONFIGURE_NOTIFY | (sent ? kSentEvent : 0));
    event.sequence = sequence;
    event.window = window;
    return made(event);
}

X11Reply<xcb_generic_event_t> mapped(xcb_window_t window, std::uint16_t sequence) {
    xcb_map_notify_event_t event{};
    event.response_type = XCB_MAP_NOTIFY;
    event.sequence = sequence;
    event.window = window;
    return made(event);
}

std::vector<std::uint16_t> sequences(const X11EventBatch& batch) {
    std::vector<std::uint16_t> kept;
    for (const auto& event : batch) kept.push_back(event->sequence);
    return kept;
}

TEST(X11EventCoalescing, theLastEventOfEachWindowAndPropertyIsKeptInItsPlace) {
    X11EventBatch batch;
    batch.push_back(property(1, kTitle, 1));
    batch.push_back(configure(1, 2));
    batch.push_back(property(1, kTitle, 3));
    batch.push_back(property(2, kTitle, 4));
    batch.push_back(mapped(1, 5));
    // The window manager's notice of a move counts as the server's own.
    batch.push_back(configure(1, 6, true));
    batch.push_back(property(1, kState, 7));
    batch.push_back(property(1, kTitle, 8));
    batch.push_back(mapped(1, 9));
    EXPECT_EQ(sequences(x11CoalesceEvents(std::move(batch))), (std::vector<std::uint16_t>{4, 5, 6, 7, 8, 9}));
}

TEST(X11EventCoalescing, aBatchWithNothingToMergeIsKeptWhole) {
    X11EventBatch batch;
    batch.push_back(property(1, kTitle, 1));
    batch.push_back(property(2, kTitle, 2));
    batch.push_back(configure(3, 3));
    EXPECT_EQ(sequences(x11CoalesceEvents(std::move(batch))), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_TRUE(x11CoalesceEvents({}).empty());
}

}  // namespace
}  // namespace corvane
