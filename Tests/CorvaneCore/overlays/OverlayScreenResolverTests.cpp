/*
 * Tests two geometric decisions: which screen a set of window frames belongs to, and whether an
 * application window covers a display completely. Screen descriptions are first filtered into
 * descriptors, and the resolver then compares overlaps with those. The cover test works across two
 * coordinate systems, because screens have y pointing up while window snapshots count from the
 * top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneCore/overlays/OverlayFullScreenCover.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"

namespace corvane {
namespace {

// The order of the tie-breaks makes the result independent of how the screens are listed, which
// the rows check by putting the winner second.
TEST(OverlayScreenResolver, PicksTheLargestOverlapThenTheSmallerNumberThenTheFrameKey) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // `display` and `frame` are either both set or both missing; the loop reads them only when a
    // screen was found.
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::vector<OverlayScreenDescriptor> screens;
        std::optional<std::uint32_t> display;
        std::optional<Rect> frame;
    };
    // The two screens share the edge x = 100 without overlapping, so a frame across it divides
    // cleanly.
    const Rect left(0, 0, 100, 100), right(100, 0, 100, 100);
    // A frame from x = 60 to 160 covers 40 points of the first screen and 60 of the second, so 2
    // wins; from 50 to 150 both get 50 and the smaller number decides. A frame off every screen
    // adds nothing and does no harm, but one NaN or zero-width frame voids the whole request, even
    // beside a usable one. Touching at x = 100 is an overlap of zero and finds no screen.
    const std::vector<Case> cases = {
        {"larger overlap", {Rect(60, 0, 100, 100)}, {{1, left, left}, {2, Rect(100, 0, 200, 100), {}}}, 2, Rect(100, 0, 200, 100)},
        {"equal overlap: smaller number", {Rect(50, 0, 100, 100)}, {{3, left, left}, {2, right, right}}, 2, right},
        {"equal overlap and number: smaller minX", {Rect(50, 0, 100, 100)}, {{2, right, right}, {2, left, left}}, 2, left},
        {"equal overlap, number and minX: smaller minY", {Rect(0, 50, 100, 100)}, {{2, Rect(0, 100, 100, 100), {}}, {2, left, left}}, 2, left},
        {"one frame off every screen, one on screen 2", {Rect(5000, 0, 10, 10), Rect(120, 10, 10, 10)}, {{1, left, left}, {2, right, right}}, 2, right},
        {"NaN origin among valid frames", {Rect(10, 10, 10, 10), Rect(nan, 0, 10, 10)}, {{1, left, left}}, std::nullopt, std::nullopt},
        {"zero width among valid frames", {Rect(10, 10, 10, 10), Rect(20, 20, 0, 10)}, {{1, left, left}}, std::nullopt, std::nullopt},
        {"no frames", {}, {{1, left, left}}, std::nullopt, std::nullopt},
        {"no overlap", {Rect(500, 500, 10, 10)}, {{1, left, left}}, std::nullopt, std::nullopt},
        {"touching edges only", {Rect(100, 0, 10, 10)}, {{1, left, left}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto resolution = OverlayScreenResolver::resolve(c.frames, c.screens);
        ASSERT_EQ(resolution.has_value(), c.display.has_value());
        if (!resolution) continue;
        EXPECT_EQ(resolution->displayID, *c.display);
        EXPECT_EQ(resolution->frame, *c.frame);
    }
}

// The screens that remain keep their input order, 7 before 3, and are not sorted by number.
TEST(OverlayScreenResolver, DescriptorsLeaveOutScreensWithoutANumberOrAUsableFrame) {
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<ScreenDescription> screens = {
        {Rect(0, 0, 100, 100), Rect(0, 0, 100, 90), 7},
        {Rect(100, 0, 100, 100), Rect(100, 0, 100, 100), std::nullopt},
        {Rect(0, 0, infinity, 100), Rect(), 8},
        {Rect(200, 0, 0, 100), Rect(), 9},
        {Rect(300, 0, 100, 100), Rect(300, 0, 100, 90), 3},
    };
    const auto descriptors = OverlayScreenResolver::descriptors(screens);
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_EQ(descriptors[0], (OverlayScreenDescriptor{7, Rect(0, 0, 100, 100), Rect(0, 0, 100, 90)}));
    EXPECT_EQ(descriptors[1].displayID, 3u);
    // The unnumbered screen overlaps the frame most, yet never counts.
    EXPECT_EQ(OverlayScreenResolver::resolve({Rect(90, 0, 100, 100)}, descriptors)->displayID, 7u);
}

// A 1000x800 display below a 1000x1000 first screen: in the window server's
// top-left space it spans y 1000...1800.
TEST(OverlayFullScreenCover, OnlyAFrontRegularWindowFillingTheDisplayCoversIt) {
    // With y pointing up, display 2 spans -800 to 0. Its top edge at 0 lies 1000 points below the
    // first screen's top, which gives 1000 in window coordinates.
    const std::vector<OverlayScreenDescriptor> screens = {{1, Rect(0, 0, 1000, 1000), {}}, {2, Rect(0, -800, 1000, 800), {}}};
    const OverlayScreenResolution display{2, Rect(0, -800, 1000, 800)};
    constexpr std::int64_t kOwnPID = 42;
    // The height shrinks as y grows, so the bottom edge stays at 1800: y = 1001 gives a height of
    // 799. Each case thus moves the top edge alone.
    const auto window = [](std::int64_t pid, std::int64_t layer, std::int64_t y, std::int64_t width, std::int64_t id = 9) {
        return DebugWindowSnapshot{0, id, pid, "App", "", layer, {0, y, width, 800 - (y - 1000)}};
    };
    struct Case {
        const char* name;
        std::vector<DebugWindowSnapshot> windows;
        bool covered;
    };
    // The tolerance lies between the rows: a top edge 1 point low still covers and 3 points do
    // not, 99 % of the width is enough and 97 % is not. A non-regular window in front is passed
    // over and does not end the search, so the regular one behind it still counts.
    const std::vector<Case> cases = {
        {"99 % wide, top 1 point low", {window(7, 0, 1001, 990)}, true},
        {"top 3 points low", {window(7, 0, 1003, 1000)}, false},
        {"97 % wide", {window(7, 0, 1000, 970)}, false},
        {"this process", {window(kOwnPID, 0, 1000, 1000)}, false},
        {"another layer", {window(7, 3, 1000, 1000)}, false},
        {"a managed window", {window(7, 0, 1000, 1000, 101)}, false},
        {"not a regular application", {window(8, 0, 1000, 1000)}, false},
        {"a regular one behind a non-regular one", {window(8, 0, 1000, 1000), window(7, 0, 1000, 1000)}, true},
        {"on the first screen instead", {DebugWindowSnapshot{0, 9, 7, "App", "", 0, {0, 0, 1000, 1000}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only process 7 counts as a regular application, and window 101 is the managed one.
        const OverlayFullScreenCoverContext context{screens, c.windows, {101}, kOwnPID, [](std::int64_t pid) { return pid == 7; }};
        EXPECT_EQ(isCoveredByApplicationWindow(display, context), c.covered);
    }
}

}  // namespace
}  // namespace corvane
