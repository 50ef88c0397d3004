/*
 * Remembers the state of the input, focus and activation counters when the panel takes the
 * keyboard, and later answers from their differences whether the keyboard left unasked. A take
 * stores a new hold, settle completes it with the press count, release drops it, and the query
 * compares it with fresh readings. The callbacks in sources_ are called outside the state lock
 * throughout.
 */
#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"

namespace corvane {

void EmptyWorkAreaPanelKeyboardHold::take(const LogicalWorkAreaFocus& focus) {
    const std::uint64_t epoch = sources_.modelFocusEpoch ? sources_.modelFocusEpoch() : 0;
    const std::uint64_t requested = sources_.requestedActivationRevision ? sources_.requestedActivationRevision() : 0;
    std::optional<std::uint64_t> revision;
    if (!sources_.afterInputSeen && sources_.userInputRevision) revision = sources_.userInputRevision();
    // Numbering the takes ties a late answer to its own hold. If take 2 replaces take 1 before the
    // taps reply, settle(1) finds generation 2 and changes nothing.
    const std::uint64_t generation = state_.withLock([&](State& state) {
        state.hold = Hold{focus, revision, epoch, requested, ++state.takes};
        return state.takes;
    });
    if (sources_.afterInputSeen) {
        // The object must be owned by a shared_ptr, or weak is empty and the press count is never
        // filled in.
        sources_.afterInputSeen([weak = weak_from_this(), generation] {
            if (const auto self = weak.lock()) self->settle(generation);
        });
    }
}

void EmptyWorkAreaPanelKeyboardHold::settle(std::uint64_t generation) {
    if (!sources_.userInputRevision) return;
    const std::uint64_t revision = sources_.userInputRevision();
    state_.withLock([&](State& state) {
        if (state.hold && state.hold->generation == generation) state.hold->inputRevision = revision;
    });
}

void EmptyWorkAreaPanelKeyboardHold::release(const LogicalWorkAreaFocus& focus) {
    state_.withLock([&](State& state) {
        if (state.hold && state.hold->focus == focus) state.hold.reset();
    });
}

bool EmptyWorkAreaPanelKeyboardHold::keyboardLeftWithoutUserChoice() const {
    // Without a way to see the user's input every change is taken as theirs.
    if (!sources_.userInputRevision || !sources_.logicalFocus) return false;
    const auto hold = state_.snapshot().hold;
    if (!hold) return false;
    // Until the taps have caught up, a press seen now may be the one that
    // brought the panel: the decision waits for them.
    if (hold->inputRevision && sources_.userInputRevision() != *hold->inputRevision) return false;
    if (sources_.modelFocusEpoch && sources_.modelFocusEpoch() != hold->focusEpoch) return false;
    if (sources_.requestedActivationRevision && sources_.requestedActivationRevision() != hold->requestedActivations) return false;
    // An absent logical focus compares unequal to the held one, so it also answers false.
    return sources_.logicalFocus() == hold->focus;
}

}  // namespace corvane
