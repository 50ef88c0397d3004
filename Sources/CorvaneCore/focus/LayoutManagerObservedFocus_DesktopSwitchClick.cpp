#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"

#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/MouseFocusIntentEvidenceStore.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

#include <memory>
#include <optional>
#include <string>

// The window manager's own activation right after a Desktop switch, on
// another window than the one the user clicked there meanwhile. A window
// manager may give the keyboard to the Desktop's saved front a moment after
// the switch, and so after the click; the click is the user's latest action,
// and its window gets the activation back.

namespace corvane {
namespace {

// As long as a Desktop visit yields to the user's click.
constexpr double kActivationAfterDesktopSwitchSpan = LayoutManagerMouseFocusIntent::kUserChoiceLifetime;
// The program sees the switch a moment after it happened: a click this much
// earlier than that may still have been made after it.
constexpr double kSwitchNoticeLag = MouseFocusIntentEvidenceStore::kFollowUpWindow;
// A later activation than this after the click is an action of its own
// (Alt+Tab, a program raising its window), not the switch's late choice.
constexpr double kActivationAfterClickSpan = MouseFocusIntentEvidenceStore::kFollowUpWindow;

// When the latest Desktop switch began, if the activation at `activatedAt`
// came right after it.
std::optional<double> switchTheActivationFollows(LayoutModelAccess& model, double activatedAt) {
    const auto switched = model.modelFocusTransitions().desktopSwitchBeganAtUptime();
    if (!switched || activatedAt < *switched || activatedAt - *switched > kActivationAfterDesktopSwitchSpan) return std::nullopt;
    return switched;
}

// The process of the clicked window, when the activation at `activatedAt`
// went over the user's click after the latest Desktop switch.
std::optional<ProcessID> clickTheActivationWentOver(LayoutModelAccess& model, const ManagedWindow& activated, double activatedAt) {
    const auto switched = switchTheActivationFollows(model, activatedAt);
    if (!switched) return std::nullopt;
    const auto click = model.mouseFocusIntent().mouseFocusIntentEvidence().snapshot().latestVisibleWindowClick;
    if (!click || click->observedAtUptime < *switched - kSwitchNoticeLag || activatedAt - click->observedAtUptime > kActivationAfterClickSpan) {
        return std::nullopt;
    }
    // A key pressed since is the user's later choice, and the activation
    // that follows it is that choice.
    return model.mouseFocusIntent().userChoiceOtherThan(activated, *switched);
}

bool giveActivationBackToClick(LayoutModelAccess& model, const ManagedWindow& activated, double activatedAt) {
    const auto chosen = clickTheActivationWentOver(model, activated, activatedAt);
    if (!chosen) return false;
    const auto& log = model.collaborators().log;
    log.trace("workspace.focused-window-change.yielded-to-user-click", {},
              {{"chosenPID", std::to_string(*chosen)}, {"targetPID", std::to_string(activated.pid())}}, log.desktop());
    model.collaborators().accessibility.giveActivationBackToUserChoice(*chosen);
    return true;
}

}  // namespace

bool LayoutManagerObservedFocus::activationYieldsToClickAfterDesktopSwitch(const std::shared_ptr<ManagedWindow>& activated, double activatedAt) {
    if (giveActivationBackToClick(model_, *activated, activatedAt)) return true;
    if (!switchTheActivationFollows(model_, activatedAt)) return false;
    // The input taps may report the click only after the activation.
    const auto afterInputSeen = observedFocusServices_.snapshot().afterInputSeen;
    if (!afterInputSeen) return false;
    afterInputSeen([weak = model_.weakModelAccess(), activated, activatedAt] {
        if (const auto model = weak.lock()) giveActivationBackToClick(*model, *activated, activatedAt);
    });
    return false;
}

}  // namespace corvane
