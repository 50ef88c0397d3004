#pragma once

// A frame request for a managed window is a message to the window manager,
// which applies it a moment later, or keeps the window as it is. Callers
// read the frame straight after writing it, as they do where a window's
// frame is written directly, so a write waits a short while for the window
// manager's answer: the window's first configure notice made after the
// request (one made before it may still be on its way), and, from a window
// manager that answers round trips, the round trip's answer after it (a
// busy one may make that notice for an earlier message). No notice comes for
// a request the window already satisfies, nor, again, for one the manager
// already answered by keeping the window where it is (a window that keeps
// its size to whole character cells): neither waits. A window the window
// manager lists before the backend has read it hears no answer until it is
// read: its request first waits, as long again at most, for that.
//
// A request the window manager can only grant by changing the frame (a move,
// or a new size the window's size hints leave room for) always has a notice
// for its answer: it waits longer for one, as for an application that is
// busy, and left unanswered it is no answer, which a read of the frame from
// before would seem to be.

#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/x11/X11Properties.hpp"

#include <optional>

namespace corvane {

// The longest wait for the window manager's answer. It answers in a few
// milliseconds, a manager on a busy machine well within this; a request it
// leaves unanswered costs the whole wait once (see above).
inline constexpr double kX11FrameAnswerWait = 0.25;
// The longest wait for the answer to a request that changes the frame: a
// window manager busy taking in a burst of new windows may take longer
// than the first wait.
inline constexpr double kX11FrameChangeAnswerWait = 1.0;

// How often a window whose place is given back is looked at again. A
// request for it waits no longer than that for the window manager's answer:
// the window manager may leave it unanswered while it still takes the window
// out of full screen or its maximise, and the next look puts it right.
inline constexpr double kX11GivingBackCheckInterval = 0.04;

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

// Whether granting `request` must change the frame of a window with `frame`
// (decoration included), whose client area has `clientSize` and `hints`: it
// moves the window, or asks for a size at least one size increment away
// within the hinted least and greatest sizes.
bool x11FrameRequestChangesFrame(const X11FrameRequest& request, const Rect& frame, const Size& clientSize, const X11SizeHints& hints);

// How long a request waits for the window manager's answer.
enum class X11FrameAnswerWait {
    // kX11FrameAnswerWait: the window manager may grant it by keeping the frame.
    usual,
    // kX11FrameChangeAnswerWait: only a changed frame grants it.
    changesFrame,
    // kX11GivingBackCheckInterval: the window's place is being given back.
    givingBack,
};

// What came of a frame request.
enum class X11FrameRequestFate {
    notSent,
    // The window manager answered, or no answer was due.
    answered,
    // No answer came to a request it may grant by keeping the frame.
    keptAsItWas,
    // No answer came to a request that changes the frame.
    leftUnanswered,
};

}  // namespace corvane
