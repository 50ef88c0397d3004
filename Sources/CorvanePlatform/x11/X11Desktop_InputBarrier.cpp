// The input barrier. A launcher acts on a key press as soon as it reads it,
// and may take its panel down, and end, before this program's listen-only
// taps have seen the same press: the server sends the raw event to the
// input connection and the key press to the launcher at once, and the input
// thread may read it late. What listens to the keys must have seen a press
// before it hears of the end of the panel the press went to, as on a system
// whose taps run before the application gets the event. So the end of a
// panel is told only once the taps have seen every input event the server
// sent before it, and every notice after it waits too, so that none
// overtakes it (a launcher that shows a panel again under the same process).
// The close of the focused window waits the same way: the key press that
// closed it counts as the user's input before the close, not after it.
// Nothing waits while no panel ends and no focused window closes.

#include "CorvanePlatform/x11/X11Desktop.hpp"

#include <utility>

namespace corvane {

void X11Desktop::send(std::function<void()> notice) {
    const bool sendsNow = state_.withLock([&](X11DesktopState& state) {
        if (state.inputBarriersWaiting == 0 && !state.isSendingHeldNotices) return true;
        state.heldNotices.push_back(std::move(notice));
        return false;
    });
    if (sendsNow) notice();
}

bool X11Desktop::beginInputBarrier(X11DesktopState& state) const {
    if (!options_.inputBarrier) return false;
    ++state.inputBarriersWaiting;
    return true;
}

// After the notices it holds were sent: the barrier may pass at once, on
// the event thread itself (no input is read any more), which reaches the
// desktop directly; elsewhere, later, only a desktop still alive passes it.
void X11Desktop::awaitInputBarrier() {
    options_.inputBarrier([this, weakSelf = weak_from_this()] {
        if (isEventThread()) return passInputBarrier();
        if (auto self = weakSelf.lock()) self->passInputBarrier();
    });
}

void X11Desktop::passInputBarrier() {
    const bool sends = state_.withLock([](X11DesktopState& state) {
        --state.inputBarriersWaiting;
        if (state.inputBarriersWaiting > 0 || state.isSendingHeldNotices) return false;
        state.isSendingHeldNotices = true;
        return true;
    });
    if (!sends) return;
    // Notices sent meanwhile queue behind these; a barrier begun meanwhile
    // holds what is left.
    for (;;) {
        auto notices = state_.withLock([](X11DesktopState& state) {
            std::vector<std::function<void()>> taken;
            if (state.inputBarriersWaiting == 0) taken = std::exchange(state.heldNotices, {});
            if (taken.empty()) state.isSendingHeldNotices = false;
            return taken;
        });
        if (notices.empty()) return;
        for (auto& notice : notices) notice();
    }
}

}  // namespace corvane
