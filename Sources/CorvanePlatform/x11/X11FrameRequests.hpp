#pragma once

// A frame request for a managed window is a message to the window manager,
// which applies it a moment later, or keeps the window as it is. Callers
// read the frame straight after writing it, as they do where a window's
// frame is written directly, so a write waits a short while for the window
// manager's answer: the window's first configure notice made after the
// request (one made before it may still be on its way). No notice comes for
// a request the window already satisfies, nor, again, for one the manager
// already answered by keeping the window where it is (a window that keeps
// its size to whole character cells): neither waits. A window the window
// manager lists before the backend has read it hears no answer until it is
// read: its request first waits, as long again at most, for that.

#include "CorvanePlatform/Geometry.hpp"

#include <optional>

namespace corvane {

// The longest wait for the window manager's answer. It answers in a few
// milliseconds, a manager on a busy machine well within this; a request it
// leaves unanswered costs the whole wait once (see above).
inline constexpr double kX11FrameAnswerWait = 0.25;

// What a request asks of the frame, decoration included.
struct X11FrameRequest {
    std::optional<Point> position{};
    std::optional<Size> size{};
};

// A request and the frame the window had once it was answered or the wait
// ended.
struct X11FrameRequestOutcome {
    X11FrameRequest request;
    Rect frameAfter;
};

// Whether to wait for the window manager's answer to `request` on a window
// with `frame`, given the last request's outcome on that window.
bool x11FrameRequestAwaitsAnswer(const X11FrameRequest& request, const Rect& frame, const std::optional<X11FrameRequestOutcome>& last);

}  // namespace corvane
