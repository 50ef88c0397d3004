// When a frame request waits for the window manager's answer: only where an
// answer will come, so that a window keeping its size to whole character
// cells does not cost a full wait on every repeated request; and which
// requests can only be granted by a changed frame, whose answer is a notice
// for certain.

#include "CorvanePlatform/x11/X11FrameRequests.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(X11FrameRequests, aRequestWaitsOnlyWhereTheWindowManagerWillAnswer) {
    const Rect frame(100, 50, 484, 790);
    const X11FrameRequest fullSize{.size = Size{490, 790}};
    struct Case {
        const char* what;
        X11FrameRequest request;
        std::optional<X11FrameRequestOutcome> last;
        bool waits;
    };
    const Case cases[] = {
        {"a move", {.position = Point{0, 0}}, std::nullopt, true},
        {"a resize", fullSize, std::nullopt, true},
        {"the position the window has", {.position = Point{100, 50}}, std::nullopt, false},
        {"within a pixel of the size it has", {.size = Size{484.6, 790}}, std::nullopt, false},
        {"a resize the manager answered with this frame", fullSize, X11FrameRequestOutcome{fullSize, frame}, false},
        {"that resize once the window moved on", fullSize, X11FrameRequestOutcome{fullSize, Rect(100, 50, 478, 790)}, true},
        {"another resize", {.size = Size{640, 790}}, X11FrameRequestOutcome{fullSize, frame}, true},
        {"the same size with a move", {.position = Point{0, 0}, .size = Size{490, 790}}, X11FrameRequestOutcome{fullSize, frame}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(x11FrameRequestAwaitsAnswer(c.request, frame, c.last), c.waits) << c.what;
}

TEST(X11FrameRequests, aRequestChangesTheFrameWhereTheWindowsSizeHintsLeaveRoom) {
    // A terminal of 6 by 13 pixel cells, with 4 pixels of decoration each way.
    const Rect frame(100, 50, 484, 790);
    const Size client{480, 786};
    const X11SizeHints cells{.minimum = Size{30, 39}, .increments = Size{6, 13}};
    const X11SizeHints fixed{.minimum = Size{480, 786}, .maximum = Size{480, 786}};
    struct Case {
        const char* what;
        X11FrameRequest request;
        X11SizeHints hints;
        bool changes;
    };
    const Case cases[] = {
        {"a move", {.position = Point{0, 50}}, cells, true},
        {"the position it has", {.position = Point{100.4, 50}}, cells, false},
        {"a cell wider", {.size = Size{490, 790}}, cells, true},
        {"less than a cell wider", {.size = Size{488, 790}}, cells, false},
        {"a cell narrower", {.size = Size{478, 790}}, cells, true},
        {"smaller than its least size, which it has", {.size = Size{20, 790}}, {.minimum = Size{480, 39}}, false},
        {"larger than its greatest size, which it has", {.size = Size{900, 790}}, {.maximum = Size{480, 1000}}, false},
        {"any other size of a fixed-size window", {.size = Size{900, 900}}, fixed, false},
        {"a move of a fixed-size window", {.position = Point{0, 0}, .size = Size{900, 900}}, fixed, true},
        {"a pixel wider without hints", {.size = Size{485, 790}}, {}, true},
        {"no increment given as 0", {.size = Size{485, 790}}, {.increments = Size{0, 0}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(x11FrameRequestChangesFrame(c.request, frame, client, c.hints), c.changes) << c.what;
}

}  // namespace
}  // namespace corvane
