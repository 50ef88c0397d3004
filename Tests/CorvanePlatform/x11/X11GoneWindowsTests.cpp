// The ids that answered as no window are remembered up to a bound: a long
// session that keeps meeting ids of windows gone before they were read must
// not keep every one of them.

#include "CorvanePlatform/x11/X11GoneWindows.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr std::size_t kCapacity = 4;

X11GoneWindows filledToTheCap() {
    X11GoneWindows gone(kCapacity);
    for (xcb_window_t window = 1; window <= kCapacity; ++window) gone.insert(window);
    return gone;
}

TEST(X11GoneWindows, remembersEveryIdUpToItsCapacityAndAnIdAgainCostsNoRoom) {
    X11GoneWindows gone = filledToTheCap();
    gone.insert(kCapacity);
    EXPECT_EQ(gone.size(), kCapacity);
    for (xcb_window_t window = 1; window <= kCapacity; ++window) EXPECT_TRUE(gone.contains(window)) << window;
}

TEST(X11GoneWindows, anIdPastTheCapacityStartsItAfreshWithThatIdAlone) {
    X11GoneWindows gone = filledToTheCap();
    gone.insert(kCapacity + 1);
    EXPECT_EQ(gone.size(), 1u);
    EXPECT_TRUE(gone.contains(kCapacity + 1));
    EXPECT_FALSE(gone.contains(1));
}

TEST(X11GoneWindows, anIdAnEventNamedLeavesAndFreesItsRoom) {
    X11GoneWindows gone = filledToTheCap();
    gone.erase(2);
    EXPECT_FALSE(gone.contains(2));
    gone.insert(kCapacity + 1);
    EXPECT_EQ(gone.size(), kCapacity);
    EXPECT_TRUE(gone.contains(1));
    EXPECT_TRUE(gone.contains(kCapacity + 1));
}

}  // namespace
}  // namespace corvane
