#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"

namespace corvane {

void EmptyWorkAreaPanelKeyboardHold::take(const LogicalWorkAreaFocus& focus) {
    const std::uint64_t epoch = sources_.modelFocusEpoch ? sources_.modelFocusEpoch() : 0;
    const std::uint64_t requested = sources_.requestedActivationRevision ? sources_.requestedActivationRevision() : 0;
    std::optional<std::uint64_t> revision;
    if (!sources_.afterInputSeen && sources_.userInputRevision) revision = sources_.userInputRevision();
    const std::uint64_t generation = state_.withLock([&](State& state) {
        state.hold = Hold{focus, revision, epoch, requested, ++state.takes};
        return state.takes;
    });
    if (sources_.afterInputSeen) {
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

void EmptyWorkAreaPanelKeyboardHold::noteInputTakenIn() {
    if (!sources_.userInputRevision) return;
    // The taps may have counted the press already, or may count it only
    // later: it is left out now, and again once they have caught up; until
    // then no press is taken as a choice.
    const std::uint64_t revision = sources_.userInputRevision();
    const std::optional<std::uint64_t> generation = state_.withLock([&](State& state) -> std::optional<std::uint64_t> {
        auto& hold = state.hold;
        if (!hold) return std::nullopt;
        if (hold->inputRevision) hold->inputRevision = revision;
        if (sources_.afterInputSeen) ++hold->pressesTakenInUnseen;
        return hold->generation;
    });
    if (!generation || !sources_.afterInputSeen) return;
    sources_.afterInputSeen([weak = weak_from_this(), generation = *generation] {
        if (const auto self = weak.lock()) self->leaveOutPressTakenIn(generation);
    });
}

// A hold still waiting for the taps to catch up with its take has no count
// yet: its own reading comes once they have.
void EmptyWorkAreaPanelKeyboardHold::leaveOutPressTakenIn(std::uint64_t generation) {
    const std::uint64_t revision = sources_.userInputRevision();
    state_.withLock([&](State& state) {
        auto& hold = state.hold;
        if (!hold || hold->generation != generation) return;
        if (hold->inputRevision) hold->inputRevision = revision;
        --hold->pressesTakenInUnseen;
    });
}

void EmptyWorkAreaPanelKeyboardHold::release() {
    state_.withLock([](State& state) { state.hold.reset(); });
}

bool EmptyWorkAreaPanelKeyboardHold::keyboardLeftWithoutUserChoice() const {
    // Without a way to see the user's input every change is taken as theirs.
    if (!sources_.userInputRevision || !sources_.logicalFocus) return false;
    const auto hold = state_.snapshot().hold;
    if (!hold) return false;
    // Until the taps have caught up, a press seen now may be the one that
    // brought the panel, or one typed into it: the decision waits for them.
    const bool pressesCounted = hold->inputRevision && hold->pressesTakenInUnseen == 0;
    if (pressesCounted && sources_.userInputRevision() != *hold->inputRevision) return false;
    if (sources_.modelFocusEpoch && sources_.modelFocusEpoch() != hold->focusEpoch) return false;
    if (sources_.requestedActivationRevision && sources_.requestedActivationRevision() != hold->requestedActivations) return false;
    return sources_.logicalFocus() == hold->focus;
}

}  // namespace corvane
