#include "CorvaneCore/focus/EmptyWorkAreaPanelKeyboardHold.hpp"

namespace corvane {

void EmptyWorkAreaPanelKeyboardHold::take(const LogicalWorkAreaFocus& focus) {
    const std::uint64_t revision = sources_.userInputRevision ? sources_.userInputRevision() : 0;
    const std::uint64_t epoch = sources_.modelFocusEpoch ? sources_.modelFocusEpoch() : 0;
    const std::uint64_t requested = sources_.requestedActivationRevision ? sources_.requestedActivationRevision() : 0;
    hold_.withLock([&](std::optional<Hold>& hold) { hold = Hold{focus, revision, epoch, requested}; });
}

void EmptyWorkAreaPanelKeyboardHold::release() {
    hold_.withLock([](std::optional<Hold>& hold) { hold.reset(); });
}

bool EmptyWorkAreaPanelKeyboardHold::keyboardLeftWithoutUserChoice() const {
    // Without a way to see the user's input every change is taken as theirs.
    if (!sources_.userInputRevision || !sources_.logicalFocus) return false;
    const auto hold = hold_.snapshot();
    if (!hold || sources_.userInputRevision() != hold->inputRevision) return false;
    if (sources_.modelFocusEpoch && sources_.modelFocusEpoch() != hold->focusEpoch) return false;
    if (sources_.requestedActivationRevision && sources_.requestedActivationRevision() != hold->requestedActivations) return false;
    return sources_.logicalFocus() == hold->focus;
}

}  // namespace corvane
