/*
 * Judges an application activation by comparing its process with the focused window, the current
 * focus transition and what the closure focus coordinator knows. A transition counts only when a
 * window closure caused it; one with another cause is treated as absent. The withholding questions
 * leave a trace when they answer yes, while the ownership question clears the logical WorkArea
 * focus on its way. Where an answer depends on a transition, the transition is read again
 * afterwards and must still have the same ID.
 */
#include "CorvaneCore/closure/WindowClosureFallbackActivationHooks.hpp"

#include <string>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

std::optional<FocusTransitionSnapshot> WindowClosureFallbackActivationHooks::closureTransition() const {
    auto transition = c_.currentTransition ? c_.currentTransition() : std::nullopt;
    if (!transition || transition->cause.kind() != FocusTransitionCause::Kind::windowClosure) return std::nullopt;
    return transition;
}

bool WindowClosureFallbackActivationHooks::shouldWithholdWindowClosureFallbackActivation(const ProcessInstanceIdentity& processIdentity) const {
    const auto transition = closureTransition();
    // Without closure work in flight nothing is withheld: the focused window
    // is not read for every activation.
    if (!transition && !c_.closureFocus->hasFocusCallbackWork()) return false;
    std::optional<NativeWindowIdentity> focused;
    try {
        focused = c_.focusedWindowIdentity ? c_.focusedWindowIdentity() : std::nullopt;
    } catch (...) {
        // A runtime interruption travels on instead of being taken for a failed read. After any
        // other failure the focused window is unknown, and the activation is not withheld.
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    // The focused window must belong to the activated process instance. If one process is
    // activated while another still holds the focused window, that window says nothing about this
    // activation.
    if (!focused || focused->process != processIdentity) return false;
    // The displaced fallback is tried first because it needs a running closure transition. The
    // second test also works without one.
    if (transition && withholdsDisplacedFallback(*focused, *transition)) return true;
    return withholdsWindowManagersFallback(*focused);
}

bool WindowClosureFallbackActivationHooks::withholdsDisplacedFallback(const NativeWindowIdentity& focused, const FocusTransitionSnapshot& transition) const {
    const std::uint64_t generation = c_.operations.currentGeneration();
    if (!c_.closureFocus->ownsFallbackActivation(focused, transition.id, generation)) return false;
    // The coordinator answered for the transition passed in. If that one has ended or another has
    // replaced it, the answer is dropped, and the caller can still try the window manager's case.
    const auto again = c_.currentTransition ? c_.currentTransition() : std::nullopt;
    if (!again || again->id != transition.id) return false;
    c_.log.trace("workspace.window-closure.fallback-activation-withheld", transition.id.traceText(),
                 {{"pid", std::to_string(focused.process.pid)}, {"windowID", std::to_string(focused.windowID)}}, c_.log.desktop());
    return true;
}

// The window manager's fallback may come before the closure's focus
// transition begins, or before the closure has heard of it as a focus
// change: it is withheld all the same while the user has not touched a key
// or button since the close.
bool WindowClosureFallbackActivationHooks::withholdsWindowManagersFallback(const NativeWindowIdentity& focused) const {
    if (!c_.closureFocus->withholdWindowManagersClosureFallback(focused)) return false;
    // The decision is already made here; the transition only labels the trace, whose transaction
    // ID stays empty when none is running.
    const auto transition = closureTransition();
    const TraceTransactionID transactionID = transition ? TraceTransactionID(transition->id.traceText()) : TraceTransactionID{};
    c_.log.trace("workspace.window-closure.fallback-activation-withheld", transactionID,
                 {{"pid", std::to_string(focused.process.pid)}, {"reason", "no-user-input-since-close"}, {"windowID", std::to_string(focused.windowID)}},
                 c_.log.desktop());
    return true;
}

bool WindowClosureFallbackActivationHooks::shouldWithholdActivationHeardBeforeWindowClosure(const ProcessInstanceIdentity& processIdentity,
                                                                                           double heardAtUptime,
                                                                                           const std::optional<NativeWindowIdentity>& clicked) const {
    const auto closed = c_.closureFocus->focusedWindowClosedAfter(processIdentity.pid, heardAtUptime);
    // The lookup goes by pid, so the full process identity is compared as well: a pid can be
    // reused by a later process. A click on a window other than the closed one lets the activation
    // through, while no click, or one on the closed window itself, leaves it withheld.
    if (!closed || closed->process != processIdentity || (clicked && *clicked != *closed)) return false;
    const auto transition = closureTransition();
    const TraceTransactionID transactionID = transition ? TraceTransactionID(transition->id.traceText()) : TraceTransactionID{};
    c_.log.trace("workspace.window-closure.earlier-activation-withheld", transactionID,
                 {{"pid", std::to_string(processIdentity.pid)}, {"windowID", std::to_string(closed->windowID)}}, c_.log.desktop());
    return true;
}

std::optional<FocusTransitionID> WindowClosureFallbackActivationHooks::preserveLaunchDestinationForOwnedWindowClosureFocusActivation(
    const ProcessInstanceIdentity& processIdentity) {
    const auto transition = closureTransition();
    // This is a cheap first filter by pid; the coordinator then checks the whole process identity
    // against the transition.
    if (!transition || transition->target.pid != processIdentity.pid) return std::nullopt;
    if (!c_.closureFocus->ownsFocusActivation(processIdentity, transition->id)) return std::nullopt;
    if (c_.logicalFocus) c_.logicalFocus->clearLogicalWorkAreaFocus("window-closure-focus-activation", true);
    // Both conditions are asked again because the clearing above ran in between. The ID is
    // returned only if the same transition is still current and still owns the activation; the
    // clearing is not undone otherwise.
    const auto again = c_.currentTransition ? c_.currentTransition() : std::nullopt;
    if (!again || again->id != transition->id) return std::nullopt;
    if (!c_.closureFocus->ownsFocusActivation(processIdentity, transition->id)) return std::nullopt;
    return transition->id;
}

}  // namespace corvane
