// The events of a connection are handed out in the order the server sent
// them, and a handler that read the server's state on one of them can tell
// whether that state is already the work of an event still to be handled.

#include "CorvanePlatform/x11/X11EventCoalescing.hpp"
#include "CorvanePlatform/x11/X11EventQueue.hpp"
#include "Support/X11TestEvents.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

constexpr xcb_window_t kRoot = 1;
constexpr xcb_window_t kClient = 7;
constexpr xcb_atom_t kActiveWindowAtom = 300;
constexpr xcb_atom_t kNameAtom = 39;

using testing::x11ConfigureNotice;
using testing::x11PropertyNotice;
using testing::x11UnmapNotice;

// What the connection has read from the server, and not yet handed out.
class ArrivedEvents {
public:
    void arrive(X11Reply<xcb_generic_event_t> event) { arrived_->push_back(std::move(event)); }

    // Nothing to wait for once all arrived: the connection is taken as broken.
    X11EventQueue::Reader reader() const {
        return [arrived = arrived_](bool) -> X11Reply<xcb_generic_event_t> {
            if (arrived->empty()) return nullptr;
            auto event = std::move(arrived->front());
            arrived->pop_front();
            return event;
        };
    }

private:
    std::shared_ptr<std::deque<X11Reply<xcb_generic_event_t>>> arrived_ = std::make_shared<std::deque<X11Reply<xcb_generic_event_t>>>();
};

std::vector<std::uint16_t> sequencesLeft(X11EventQueue& events) {
    std::vector<std::uint16_t> left;
    while (auto event = events.next()) left.push_back(event->sequence);
    return left;
}

// A notice of the active window is handed out alone; the close and the
// window manager's fallback arrive while its handler reads the active
// window, as they do ahead of the answer once the server made them.
TEST(X11EventQueue, aChangeThatArrivedWhileTheHandlerReadIsStillToBeHandledAfterTheEventsBeforeIt) {
    ArrivedEvents arrived;
    X11EventQueue events(arrived.reader(), x11CoalesceEvents);
    arrived.arrive(x11PropertyNotice(kRoot, kActiveWindowAtom, 1));
    ASSERT_EQ(events.next()->sequence, 1);

    arrived.arrive(x11UnmapNotice(kClient, 2));
    arrived.arrive(x11PropertyNotice(kRoot, kActiveWindowAtom, 3));
    EXPECT_TRUE(events.hasPendingPropertyChange(kRoot, kActiveWindowAtom));
    ASSERT_EQ(events.next()->sequence, 2);
    EXPECT_TRUE(events.hasPendingPropertyChange(kRoot, kActiveWindowAtom));
    ASSERT_EQ(events.next()->sequence, 3);
    EXPECT_FALSE(events.hasPendingPropertyChange(kRoot, kActiveWindowAtom)) << "the change handled is no longer to come";
    EXPECT_EQ(events.next(), nullptr);
}

TEST(X11EventQueue, onlyAChangeOfThatPropertyOfThatWindowIsOneStillToCome) {
    struct Case {
        std::string name;
        xcb_window_t window;
        xcb_atom_t atom;
        bool isStillToCome;
    };
    const std::vector<Case> cases{
        {"the same property of the same window", kRoot, kActiveWindowAtom, true},
        {"another property of the same window", kRoot, kNameAtom, false},
        {"the same property of another window", kClient, kActiveWindowAtom, false},
    };
    for (const auto& row : cases) {
        ArrivedEvents arrived;
        X11EventQueue events(arrived.reader(), x11CoalesceEvents);
        arrived.arrive(x11PropertyNotice(kRoot, kActiveWindowAtom, 1));
        ASSERT_NE(events.next(), nullptr);
        arrived.arrive(x11ConfigureNotice(kClient, 2));
        arrived.arrive(x11PropertyNotice(row.window, row.atom, 3));
        EXPECT_EQ(events.hasPendingPropertyChange(kRoot, kActiveWindowAtom), row.isStillToCome) << row.name;
        EXPECT_EQ(sequencesLeft(events), (std::vector<std::uint16_t>{2, 3})) << row.name;
    }
}

// What arrived while a handler read is merged with the events not yet
// handled as though it had been read with them: only the last of each kind
// is handled, in its place.
TEST(X11EventQueue, eventsThatArriveLaterAreMergedWithThoseNotYetHandled) {
    ArrivedEvents arrived;
    X11EventQueue events(arrived.reader(), x11CoalesceEvents);
    arrived.arrive(x11PropertyNotice(kClient, kNameAtom, 1));
    arrived.arrive(x11PropertyNotice(kClient, kNameAtom, 2));
    arrived.arrive(x11ConfigureNotice(kClient, 3));
    arrived.arrive(x11PropertyNotice(kRoot, kActiveWindowAtom, 4));
    ASSERT_EQ(events.next()->sequence, 2) << "read at once, the first name is merged into the second";

    arrived.arrive(x11ConfigureNotice(kClient, 5));
    arrived.arrive(x11PropertyNotice(kClient, kNameAtom, 6));
    EXPECT_FALSE(events.hasPendingPropertyChange(kClient, kActiveWindowAtom));
    EXPECT_EQ(sequencesLeft(events), (std::vector<std::uint16_t>{4, 5, 6}));
}

}  // namespace
}  // namespace corvane
