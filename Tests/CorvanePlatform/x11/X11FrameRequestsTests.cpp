// When a frame request waits for the window manager's answer: only where an
// answer will come, so that a window keeping its size to whole character
// cells does not cost a full wait on every repeated request.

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

}  // namespace
}  // namespace corvane
