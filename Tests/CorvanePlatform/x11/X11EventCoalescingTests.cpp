// A burst of events about one window reaches the handlers as its last event.

#include "CorvanePlatform/x11/X11EventCoalescing.hpp"
#include "Support/X11TestEvents.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvane {
namespace {

constexpr xcb_atom_t kTitle = 39;
constexpr xcb_atom_t kState = 301;
constexpr xcb_atom_t kOtherTitle = 302;

using testing::x11ConfigureNotice;
using testing::x11MapNotice;
using testing::x11PropertyNotice;
using testing::x11Sequences;

TEST(X11EventCoalescing, theLastEventOfEachWindowAndPropertyIsKeptInItsPlace) {
    X11EventBatch batch;
    batch.push_back(x11PropertyNotice(1, kTitle, 1));
    batch.push_back(x11ConfigureNotice(1, 2));
    batch.push_back(x11PropertyNotice(1, kTitle, 3));
    batch.push_back(x11PropertyNotice(2, kTitle, 4));
    batch.push_back(x11MapNotice(1, 5));
    // The window manager's notice of a move counts as the server's own.
    batch.push_back(x11ConfigureNotice(1, 6, true));
    batch.push_back(x11PropertyNotice(1, kState, 7));
    batch.push_back(x11PropertyNotice(1, kTitle, 8));
    batch.push_back(x11MapNotice(1, 9));
    EXPECT_EQ(x11Sequences(x11CoalesceEvents(std::move(batch))), (std::vector<std::uint16_t>{4, 5, 6, 7, 8, 9}));
}

TEST(X11EventCoalescing, aBatchWithNothingToMergeIsKeptWhole) {
    X11EventBatch batch;
    batch.push_back(x11PropertyNotice(1, kTitle, 1));
    batch.push_back(x11PropertyNotice(2, kTitle, 2));
    batch.push_back(x11ConfigureNotice(3, 3));
    EXPECT_EQ(x11Sequences(x11CoalesceEvents(std::move(batch))), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_TRUE(x11CoalesceEvents({}).empty());
}

// A window's title is written in two forms at every change, and read in
// both at once: the last change of either stands for both.
TEST(X11EventCoalescing, propertiesThatCountAsOneKeepOnlyTheLastChangeOfAnyOfThem) {
    X11EventBatch batch;
    batch.push_back(x11PropertyNotice(1, kOtherTitle, 1));
    batch.push_back(x11PropertyNotice(1, kTitle, 2));
    batch.push_back(x11PropertyNotice(2, kOtherTitle, 3));
    batch.push_back(x11PropertyNotice(1, kState, 4));
    batch.push_back(x11PropertyNotice(1, kOtherTitle, 5));
    EXPECT_EQ(x11Sequences(x11CoalesceEventsJoining(std::move(batch), {kOtherTitle, kTitle})), (std::vector<std::uint16_t>{3, 4, 5}));

    // The first named (the title's own form, where the title is read from
    // when it is there) stands for a group it is in, wherever it came in it.
    batch.clear();
    batch.push_back(x11PropertyNotice(1, kOtherTitle, 1));
    batch.push_back(x11PropertyNotice(1, kTitle, 2));
    batch.push_back(x11PropertyNotice(2, kTitle, 3));
    batch.push_back(x11PropertyNotice(1, kState, 4));
    batch.push_back(x11PropertyNotice(1, kTitle, 5));
    EXPECT_EQ(x11Sequences(x11CoalesceEventsJoining(std::move(batch), {kOtherTitle, kTitle})), (std::vector<std::uint16_t>{3, 4, 1}));
}

// The desktop shown may be written away and back before its handler reads
// it: the handler counts the writes, so none of them is merged.
TEST(X11EventCoalescing, propertiesWhoseWritesCountKeepEveryChange) {
    X11EventBatch batch;
    batch.push_back(x11PropertyNotice(1, kState, 1));
    batch.push_back(x11PropertyNotice(1, kTitle, 2));
    batch.push_back(x11PropertyNotice(1, kState, 3));
    batch.push_back(x11PropertyNotice(1, kTitle, 4));
    EXPECT_EQ(x11Sequences(x11CoalesceEventsJoining(std::move(batch), {}, {kState})), (std::vector<std::uint16_t>{1, 3, 4}));
}

}  // namespace
}  // namespace corvane
