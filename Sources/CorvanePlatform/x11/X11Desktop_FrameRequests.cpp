#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <utility>

namespace corvane {

void X11Desktop::awaitWindowTakenIn(xcb_window_t window) {
    const auto takenIn = state_.withLock([&](X11DesktopState& state) -> std::shared_ptr<Semaphore> {
        if (state.windows.contains(window)) return nullptr;
        auto& awaiting = state.framesAwaitingWindows[window];
        if (!awaiting) awaiting = runtime_.makeSemaphore();
        return awaiting;
    });
    if (!takenIn) return;
    // Its notice of the window list may already have been read: asked
    // about after the wait began, the list tells whether one is coming.
    const auto managed = managedWindowPID(window).has_value();
    const bool tracked = managed && takenIn->waitGivingUpAfter(kX11FrameAnswerWait);
    if (!tracked) {
        state_.withLock([&](X11DesktopState& state) {
            const auto awaiting = state.framesAwaitingWindows.find(window);
            if (awaiting != state.framesAwaitingWindows.end() && awaiting->second == takenIn) state.framesAwaitingWindows.erase(awaiting);
        });
    }
}

X11FrameRequestFate X11Desktop::requestFrame(const X11WindowSnapshot& snapshot, const X11FrameRequest& request, X11FrameAnswerWait wait,
                                             const std::function<bool(const X11RequestIssued&)>& send) {
    awaitWindowTakenIn(snapshot.id);
    const auto answer = state_.withLock([&](X11DesktopState& state) -> std::shared_ptr<Semaphore> {
        auto found = state.windows.find(snapshot.id);
        if (found == state.windows.end() || !x11FrameRequestAwaitsAnswer(request, snapshot.outerFrame(), found->second.lastFrameRequest)) {
            return nullptr;
        }
        found->second.frameAnswer = runtime_.makeSemaphore();
        found->second.frameRequestSequence.reset();
        return found->second.frameAnswer;
    });
    // Ends this request's wait and, once it was sent, keeps what came of it.
    const auto settle = [&](const std::shared_ptr<const X11WindowSnapshot>& after) {
        state_.withLock([&](X11DesktopState& state) {
            auto found = state.windows.find(snapshot.id);
            if (found == state.windows.end()) return;
            if (found->second.frameAnswer == answer) found->second.frameAnswer.reset();
            if (after) found->second.lastFrameRequest = X11FrameRequestOutcome{request, after->outerFrame()};
        });
    };
    // The answer may be handled before the request's number is known here.
    const bool sent = send([&](std::uint32_t sequence) {
        if (!answer) return;
        noteFrameRequestProgress(snapshot.id, [&](X11TrackedWindow& tracked) {
            if (tracked.frameAnswer == answer) tracked.frameRequestSequence = sequence;
        });
    });
    if (!sent) {
        if (answer) settle(nullptr);
        return X11FrameRequestFate::notSent;
    }
    if (!answer) return X11FrameRequestFate::answered;
    // Giving up after the time-out, the wait cannot deadlock whatever queue
    // it runs on. An answer was read from the server by the event thread, so
    // only an unanswered request leaves the window to be read anew.
    const bool changesFrame = wait == X11FrameAnswerWait::changesFrame;
    const bool noticed = answer->waitGivingUpAfter(wait == X11FrameAnswerWait::givingBack ? kX11GivingBackCheckInterval : kX11FrameAnswerWait) ||
                         (changesFrame && answer->waitGivingUpAfter(kX11FrameChangeAnswerWait - kX11FrameAnswerWait));
    const bool answered = noticed && (wait == X11FrameAnswerWait::givingBack || windowManagerHasTakenIn(wait));
    if (!answered) invalidateWindow(snapshot.id);
    settle(readSharedWindow(snapshot.id));
    if (answered) return X11FrameRequestFate::answered;
    return changesFrame ? X11FrameRequestFate::leftUnanswered : X11FrameRequestFate::keptAsItWas;
}

// A busy window manager works through the messages sent to it one after
// the other, and a notice made while it catches up may be its answer to an
// earlier one: to the position written just before the size, or to a
// request it left unanswered for a while and has now taken in. Such a
// notice shows a frame on the way, and a mover that reads the frame then
// would take the window's old size for one it keeps to. So the request is
// answered only once the window manager has also done with it, which a
// round trip sent after it tells; a manager that does not answer round
// trips is taken at its notice.
bool X11Desktop::windowManagerHasTakenIn(X11FrameAnswerWait wait) {
    if (!windowManagerAnswersRoundTrips_) return true;
    return awaitWindowManager(wait == X11FrameAnswerWait::changesFrame ? kX11FrameChangeAnswerWait : kX11FrameAnswerWait);
}

AXError X11Desktop::leaveMaximized(xcb_window_t window, const std::function<bool()>& send) {
    const auto takenBack = state_.withLock([&](X11DesktopState& state) -> std::shared_ptr<Semaphore> {
        auto found = state.windows.find(window);
        if (found == state.windows.end() || !found->second.isMaximized) return nullptr;
        found->second.maximizeTakenBack = runtime_.makeSemaphore();
        return found->second.maximizeTakenBack;
    });
    const auto stopWaiting = [&] {
        state_.withLock([&](X11DesktopState& state) {
            auto found = state.windows.find(window);
            if (found != state.windows.end() && found->second.maximizeTakenBack == takenBack) found->second.maximizeTakenBack.reset();
        });
    };
    if (!send()) {
        if (takenBack) stopWaiting();
        return AXError::failure;
    }
    giveBackPlacementAfterLeavingMaximized(window);
    if (takenBack && !takenBack->waitGivingUpAfter(kX11FrameChangeAnswerWait)) {
        stopWaiting();
        return AXError::cannotComplete;
    }
    // The window manager may write the state before it puts the decoration
    // back and gives the window its frame from before: a frame written
    // meanwhile would be reckoned with the maximised decoration and come out
    // that much larger. Without an answer the state is all there is to go by.
    awaitWindowManager(kX11FrameAnswerWait);
    return AXError::success;
}

void X11Desktop::noteFrameAnswer(xcb_window_t window, std::uint32_t sequence) {
    noteFrameRequestProgress(window, [&](X11TrackedWindow& tracked) { tracked.configureSequence = sequence; });
}

void X11Desktop::noteFrameRequestProgress(xcb_window_t window, const std::function<void(X11TrackedWindow&)>& note) {
    std::shared_ptr<Semaphore> answer;
    state_.withLock([&](X11DesktopState& state) {
        auto found = state.windows.find(window);
        if (found == state.windows.end()) return;
        note(found->second);
        if (found->second.hasFrameAnswer()) answer = std::exchange(found->second.frameAnswer, nullptr);
    });
    if (answer) answer->signal();
}

}  // namespace corvane
