// The routing half of the intake: the program's own activations bypass it,
// a launcher's target is bound to its launch at once, and every other
// activation is planned by the focus event router, decided by the launch
// arbiter's activation policy, committed, and carried out by the route
// handler (or withheld while a launch may own it).

#include <algorithm>
#include <cctype>
#include <variant>

#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRouteHandler.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/startup/ApplicationActivationIntake.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// The second handoff attempt of a withheld launch activation.
constexpr double kIntakeHandoffRetryDelay = 0.1;

}  // namespace

// Asks the router whether this pid's activation was requested by the program itself. The return
// value tells the caller whether the activation is finished: true means it must not also go
// through routing, false means nothing was done here. Without a router no request can be
// recognised, so the answer is false.
bool ApplicationActivationIntake::bypassInternalActivation(const Activation& activation) {
    const Routing& routing = services_.routing;
    if (!routing.router) return false;
    const std::optional<Uuid> operationToken = routing.router->consumeInternalActivationRequest(activation.pid);
    if (!operationToken) return false;
    trace("workspace.internal-activation.routing-bypassed", {{"operationToken", operationToken->uuidString()}, {"pid", std::to_string(activation.pid)}});
    // A bypassed activation still changes which application is in front, so the active-application
    // state is brought up to date here even though no route is planned.
    synchronizeWithActiveApplication(activation.controlHeld);
    // The auto-tile hook is told of the activation too. Its callback ignores the token because no
    // route planned here would carry it.
    if (services_.noteAutoTileActivation) services_.noteAutoTileActivation([](const std::optional<AutomaticActivationToken>&) {});
    return true;
}

// A launcher's target, frontmost now, is bound to the launcher's interaction
// before anything else can claim the activation.
void ApplicationActivationIntake::correlateLauncherActivation(const Activation& activation) {
    const Routing& routing = services_.routing;
    // A launcher's own activation is left out, since the binding is for the application it opened.
    // The process identity, bundle identifier and a positive pid are all required, because
    // together they name the target that the arbiter is given.
    if (!routing.intents || !services_.launchArbiter || activation.isLauncher || !activation.process || activation.bundleIdentifier.empty() ||
        activation.pid <= 0) {
        return;
    }
    // The front application is read afresh rather than taken from the activation, which may be
    // outdated by now. If pid 501 was activated but pid 502 is in front, nothing is bound.
    const auto frontmost = collaborators_.applications.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier() != activation.pid) return;
    const std::optional<Uuid> interaction = routing.intents->currentLauncherInteractionID();
    if (!interaction) return;
    // The arbiter has the last word on the binding, and the trace is written only when it accepts.
    // The time passed is that of the binding, not the time the activation was heard.
    if (services_.launchArbiter->bindLauncherActivationAtIntake(*interaction, activation.bundleIdentifier, *activation.process, uptime())) {
        trace("workspace.logical-launch-handoff.activation-correlated-at-intake",
              {{"interactionID", interaction->uuidString()}, {"pid", std::to_string(activation.pid)}});
    }
}

// Runs in three stages: plan on the router, decide between the policy and the overriding cases,
// then commit and carry out. The caller must have a router and an intent tracker in place, as both
// are used without a check, while the other hooks are optional and skipped when empty.
void ApplicationActivationIntake::routeActivation(const Activation& activation, const std::optional<AutomaticActivationToken>& token,
                                                  const std::unordered_set<NativeWindowIdentity>& trackedWindows) {
    const Routing& routing = services_.routing;
    WorkspaceFocusEventRouter& router = *routing.router;
    const std::optional<ActiveDesktopSelection> selection = services_.currentSelection ? services_.currentSelection() : std::nullopt;
    // A Desktop shortcut that owns the activation ends the work before any planning. The router
    // still learns the selection, and the handler still receives an empty route with no pointer
    // relocation, but neither the launch policy nor the click lookup is consulted.
    if (routing.desktopShortcutOwnsActivation && routing.desktopShortcutOwnsActivation(selection)) {
        router.synchronizeSelectionWithoutRouting(selection);
        if (routing.handler) routing.handler->handle(WorkspaceFocusRoute::none(), nullptr);
        return;
    }

    // Plan: classify on the router's storage, keep what it became, put the old back.
    std::optional<MouseFocusIntentEvidence> click;
    // The click is looked up by process identity, so an activation without one goes on as if
    // nothing had been clicked. Several fallback checks below apply only when there is no click.
    if (activation.process && services_.recentVisibleWindowClick) click = services_.recentVisibleWindowClick(*activation.process, uptime());
    const std::vector<ActiveDesktopSelection> selections = routing.currentSelections ? routing.currentSelections() : std::vector<ActiveDesktopSelection>{};
    // This snapshot has to come before the recording below, which changes the router's shared
    // state. If the state was S0 and recording makes it S1, the plan carries S1 while the router
    // returns to S0 until the commit.
    const WorkspaceFocusActivationCommitState before = router.sharedRouteState();
    const auto disposition = routing.intents->classifyActivation(activation.pid, activation.bundleIdentifier, activation.appName);
    WorkspaceFocusActivationPlan plan{.processIdentifier = activation.pid, .bundleIdentifier = activation.bundleIdentifier, .activeSelection = selection,
                                      .activationToken = token};
    plan.route = router.recordActivationState(activation.pid, activation.bundleIdentifier, activation.appName, selection, selections, token,
                                              disposition, click ? std::optional(click->clickedNativeIdentity) : std::nullopt);
    // Other dispositions give a null pointer here, which leaves the plan's two internal-activation
    // fields at their defaults. The policy below receives both fields as they stand.
    if (const auto* internal = std::get_if<ExternalActivationIntentTracker::InternalRequest>(&disposition)) {
        plan.internalActivationOperationToken = internal->operationToken;
        plan.internalActivationProcessIdentity = internal->processIdentity;
    }
    // Must be read before the restore on the next line, or the plan would carry the old state and
    // the commit would lose what the recording found.
    plan.commitState = router.sharedRouteState();
    router.restoreSharedRouteState(before);

    // Decide: the launch arbiter's policy, then a verified click on one of the application's windows.
    WorkAreaLaunchActivationPolicy policy;
    // The policy sees the planned route by pointer, along with the internal request's identity and
    // the tracked windows. Without the hook, the default-constructed policy supplies both the
    // route action and the directional state action.
    if (routing.activationPolicy) {
        policy = routing.activationPolicy({.bundleIdentifier = activation.bundleIdentifier,
                                           .pid = activation.pid,
                                           .process = activation.process,
                                           .route = &plan.route,
                                           .internalActivationOperationToken = plan.internalActivationOperationToken,
                                           .internalActivationProcessIdentity = plan.internalActivationProcessIdentity,
                                           .isLauncher = activation.isLauncher,
                                           .trackedNativeIdentities = trackedWindows});
    }
    // Reconciliation is the last operand because it is a call into another service: it runs only
    // when the policy left the activation to generic handling and a click exists. A policy that
    // withholds or discards is therefore never overridden by a click.
    const bool clickReconciled =
        std::holds_alternative<RouteAction::HandleGenerically>(policy.routeAction.value) && click && services_.reconcileClick && services_.reconcileClick(*click);
    // The system's fallback after a managed window closed is no choice of the user's.
    const bool closureFallbackWithheld =
        (!click && activation.process && routing.withholdWindowClosureFallback && routing.withholdWindowClosureFallback(*activation.process)) ||
        withholdActivationBeforeWindowClosure(activation, click);
    // The fallback checks form a chain, each asked only if the earlier ones said no, so one
    // activation gets one discard reason. A click rules out this check and the next, since the
    // user then chose the window.
    const bool panelFallbackWithheld = !click && !closureFallbackWithheld && activation.process && routing.withholdEmptyPanelFallback &&
                                       routing.withholdEmptyPanelFallback(*activation.process);
    const bool layerSwitchFallbackWithheld = !click && !closureFallbackWithheld && !panelFallbackWithheld && activation.process &&
                                             routing.withholdLayerSwitchFallback && routing.withholdLayerSwitchFallback(*activation.process);
    // From here on the three kinds of fallback count alike: none of them may clear the directional
    // state, because the user did not ask for the change of application.
    const bool fallbackWithheld = closureFallbackWithheld || panelFallbackWithheld || layerSwitchFallbackWithheld;
    const auto* clear = std::get_if<DirectionalStateAction::ClearAll>(&policy.directionalStateAction.value);
    // Asked only when a clear is really pending, as the call may write a trace. A true answer
    // drops the clear but leaves the route action as it is.
    if (clear && !fallbackWithheld && preserveDirectionalStateForOwnedClosureFocus(activation)) clear = nullptr;
    if (clear && !clickReconciled && !fallbackWithheld && routing.clearDirectionalIntent) routing.clearDirectionalIntent(*clear);
    // The order of the cases matters: a reconciled click wins even if the closure check also
    // withheld the activation, and the policy's own action applies only when no override does.
    const RouteAction action = clickReconciled          ? RouteAction::suppress(DiscardReason::exactWindowClickReconciled)
                               : closureFallbackWithheld ? RouteAction::discard(DiscardReason::windowClosureFallback)
                               : panelFallbackWithheld   ? RouteAction::discard(DiscardReason::emptyPanelFallback)
                               : layerSwitchFallbackWithheld ? RouteAction::discard(DiscardReason::layerSwitchFallback)
                                                             : policy.routeAction;

    // Commit, then carry it out.
    const WorkspaceFocusRoute route = router.commitActivation(plan, action);
    // Withheld and discarded actions differ here. A discarded one is committed and its route still
    // reaches the handler, while a withheld one is committed but stops here, so the handler is not
    // called and the pointer is not relocated.
    if (const auto* withhold = std::get_if<RouteAction::Withhold>(&action.value)) {
        traceWithheldActivation(activation, withhold->key);
        attemptLaunchHandoffTwice();
        return;
    }
    if (routing.handler) routing.handler->handle(route, pointerRelocationAfterRouting(activation, selection));
}

// Unlike the plain closure check, this one is also asked when there was a click, and passes the
// clicked window on so the hook can weigh it. It also passes the moment the activation was heard
// rather than the current time, since routing may run later.
bool ApplicationActivationIntake::withholdActivationBeforeWindowClosure(const Activation& activation,
                                                                        const std::optional<MouseFocusIntentEvidence>& click) const {
    const Routing& routing = services_.routing;
    if (!activation.process || !routing.withholdActivationBeforeWindowClosure) return false;
    const std::optional<NativeWindowIdentity> clicked = click ? std::optional(click->clickedNativeIdentity) : std::nullopt;
    return routing.withholdActivationBeforeWindowClosure(*activation.process, activation.heardAtUptime, clicked);
}

// The closure's own focus work activated this process: the logical WorkArea
// focus is already cleared, the launch destination is kept.
bool ApplicationActivationIntake::preserveDirectionalStateForOwnedClosureFocus(const Activation& activation) {
    // Returns true whenever the hook names a focus transition for this process, whether or not a
    // launch destination exists. The destination matters only for the trace, which records which
    // revision was kept.
    const Routing& routing = services_.routing;
    if (!activation.process || !routing.ownedWindowClosureFocusActivation) return false;
    const std::optional<FocusTransitionID> transition = routing.ownedWindowClosureFocusActivation(*activation.process);
    if (!transition) return false;
    const auto destination = services_.launchArbiter ? services_.launchArbiter->currentDestination() : std::nullopt;
    if (destination) {
        collaborators_.log.trace("workspace.logical-launch-handoff.destination-preserved", transition->traceText(),
                                 {{"activationPID", std::to_string(activation.pid)},
                                  {"destinationRevision", destination->revision.uuidString()},
                                  {"reason", "window-closure-focus-activation"}},
                                 collaborators_.log.desktop());
    }
    return true;
}

// A keyboard Desktop switch (Control held) onto a Desktop of another
// display takes the pointer there once focus has followed.
std::function<void(bool)> ApplicationActivationIntake::pointerRelocationAfterRouting(const Activation& activation,
                                                                                    const std::optional<ActiveDesktopSelection>& selection) const {
    const Routing& routing = services_.routing;
    // An empty function means that the pointer stays where it is. That is the result if Control
    // was not held, or if the selection, the cursor or the relocation hook is absent.
    if (!activation.controlHeld || !selection || !activation.cursor || !routing.pointerRelocation) return nullptr;
    // Works on a copy, so the identifiers keep their case. The unsigned char parameter is needed
    // because std::tolower is undefined for negative values other than EOF, which a plain char may
    // hold.
    const auto lower = [](std::string text) {
        std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    // Display identifiers are compared without regard to case, so "AB-1" and "ab-1" count as one
    // display and the pointer is not moved.
    if (lower(activation.cursor->displayIdentifier) == lower(selection->displayIdentifier)) return nullptr;
    return routing.pointerRelocation(*selection, *activation.cursor);
}

// The key names the launch that holds the activation back. Details that may be absent get fixed
// words instead: "provisional-process" without an authorization hook, and "none" without a
// session.
void ApplicationActivationIntake::traceWithheldActivation(const Activation& activation, const LaunchAuthorityKey& key) const {
    const Routing& routing = services_.routing;
    trace("workspace.logical-launch-handoff.activation-withheld",
          {{"authorization", routing.launchAuthorizationTraceValue ? routing.launchAuthorizationTraceValue() : "provisional-process"},
           {"bundleIdentifier", activation.bundleIdentifier},
           {"interactionID", key.interactionID.uuidString()},
           {"pid", std::to_string(activation.pid)},
           {"sessionID", key.sessionID ? key.sessionID->uuidString() : "none"}});
}

// The launch that withholds the activation may already have its window.
void ApplicationActivationIntake::attemptLaunchHandoffTwice() {
    const auto& attempt = services_.routing.attemptLaunchHandoff;
    if (!attempt) return;
    // The first attempt runs at once, inside the activation's own handling. The second follows a
    // tenth of a second later on the main queue, whatever came of the first.
    attempt();
    // The pending retry holds only a weak reference, so it does not keep the intake alive, and it
    // does nothing if the intake is gone by then.
    collaborators_.runtime.mainQueue()->asyncAfter(kIntakeHandoffRetryDelay, [weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) self->services_.routing.attemptLaunchHandoff();
    });
}

}  // namespace corvane
