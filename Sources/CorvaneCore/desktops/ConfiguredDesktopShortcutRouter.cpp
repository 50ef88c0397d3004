/*
 * Follows a Desktop shortcut press from the key-down until focus has moved to the Desktop the
 * system switched to. recordRawKeyDown turns a press into a pending route that waits for the
 * switch; timers, one of them started by a reported Space change, confirm it against a fresh
 * snapshot, commit hands the plan to the layout manager, and routeDidComplete moves the cursor and
 * clears the route. A press whose Desktop is already shown becomes a short-lived no-op instead.
 * Pointing, unrelated keys or a topology change end both. Routes carry a token, so late timers and
 * completions of an older one are ignored.
 */
#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <type_traits>
#include <variant>

#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// Same length, the same keys, and every Space of the first fully equal to
// one of the second.
bool routerSameSpaceSet(const std::vector<NativeSpaceInfo>& first, const std::vector<NativeSpaceInfo>& second) {
    // Order does not matter: lists of Desktops 1, 2 and 2, 1 match. A Space that kept its key but
    // differs in another compared field does not.
    if (first.size() != second.size()) return false;
    std::set<std::string> firstKeys;
    std::set<std::string> secondKeys;
    for (const auto& space : first) firstKeys.insert(space.key());
    for (const auto& space : second) secondKeys.insert(space.key());
    if (firstKeys != secondKeys) return false;
    return std::ranges::all_of(first, [&](const NativeSpaceInfo& space) { return std::ranges::find(second, space) != second.end(); });
}

// Every display shows the same Space in both lists, displays matched ignoring case.
bool routerDisplayGeometryByIdentifierMatches(const std::vector<NativeSpaceInfo>& first, const std::vector<NativeSpaceInfo>& second) {
    if (first.size() != second.size()) return false;
    std::map<std::string, NativeSpaceInfo> byDisplay;
    for (const auto& space : second) byDisplay.insert_or_assign(caseFolded(space.displayIdentifier), space);
    if (byDisplay.size() != first.size()) return false;
    return std::ranges::all_of(first, [&](const NativeSpaceInfo& space) {
        const auto shown = byDisplay.find(caseFolded(space.displayIdentifier));
        return shown != byDisplay.end() && shown->second == space;
    });
}

bool routerExactlyOneCurrent(const std::vector<NativeSpaceInfo>& currentSpaces, const NativeSpaceInfo& space) {
    return std::ranges::count(currentSpaces, space) == 1;
}

bool routerSameGeometry(const DisplayGeometry& planned, const std::optional<DisplayGeometry>& current) {
    return current && current->identifier == planned.identifier && current->appKitFrame == planned.appKitFrame &&
           current->appKitVisibleFrame == planned.appKitVisibleFrame && current->accessibilityFrame == planned.accessibilityFrame &&
           current->accessibilityVisibleFrame == planned.accessibilityVisibleFrame;
}

// A waiting route has only a candidate, while the confirmed and handed states hold a plan. This
// overload wins for the first and the template serves the other two, so std::visit can ask each
// state for its target.
const NativeSpaceInfo& targetOf(const ConfiguredDesktopShortcutRouter::AwaitingNativeSwitch& state) { return state.candidate.targetSpace; }
template <class Routed>
const NativeSpaceInfo& targetOf(const Routed& state) {
    return state.plan.targetSpace;
}

const NativeSpaceInfo* routerFirstSpaceOfDesktop(const std::vector<NativeSpaceInfo>& spaces, int desktopNumber) {
    // The pointer leads into the caller's vector and lasts no longer than it. The first match is
    // enough here, as the planner refuses a number that two Spaces share.
    const auto found = std::ranges::find_if(spaces, [&](const NativeSpaceInfo& space) { return space.desktopIndex == desktopNumber; });
    return found == spaces.end() ? nullptr : &*found;
}

}  // namespace

const ConfiguredDesktopShortcutIntent& ConfiguredDesktopShortcutRouter::PendingRoute::intent() const {
    // The reference points into the current state, so it must not be used after pending_ is reset
    // or its kind replaced.
    return std::visit(
        [](const auto& state) -> const ConfiguredDesktopShortcutIntent& {
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, AwaitingNativeSwitch>) {
                return state.candidate.intent;
            } else {
                return state.plan.intent;
            }
        },
        kind);
}

std::shared_ptr<ConfiguredDesktopShortcutRouter> ConfiguredDesktopShortcutRouter::make(Collaborators collaborators) {
    // weak_from_this in the timers and the route's completion works only when a shared_ptr owns
    // the router, which is why it is made here and not on the stack.
    return std::shared_ptr<ConfiguredDesktopShortcutRouter>(new ConfiguredDesktopShortcutRouter(std::move(collaborators)));
}

ConfiguredDesktopShortcutRouter::ConfiguredDesktopShortcutRouter(Collaborators collaborators) : collaborators_(std::move(collaborators)) {
    if (!collaborators_.tokens) collaborators_.tokens = std::make_shared<RandomUuidGenerator>();
    // Capturing now gives the key-down tap a snapshot for the first press. After this block the
    // store exists in either case, and refreshSnapshot uses it without a check.
    snapshot_ = collaborators_.layoutManager->captureConfiguredDesktopShortcutSnapshot();
    if (collaborators_.eventSnapshotStore) {
        collaborators_.eventSnapshotStore->replace(snapshot_);
    } else {
        collaborators_.eventSnapshotStore = std::make_shared<ConfiguredDesktopShortcutEventSnapshotStore>(snapshot_);
    }
}

// Returns true when the key is a configured Desktop shortcut, even if the press is then absorbed
// or rejected, and false for other keys. Each way out refreshes the snapshot, so that the next
// press is judged against the present Spaces. The press itself is judged by the snapshot it
// carries, because the system may have begun to switch by the time this runs.
bool ConfiguredDesktopShortcutRouter::recordRawKeyDown(const RawDesktopShortcutKeyEvent& event) {
    const std::optional<ConfiguredDesktopShortcutIntent> intent = collaborators_.intentResolver->intent(event);
    if (!intent) {
        refreshSnapshot();
        return false;
    }
    pendingNativeNoOp_.reset();
    if (!preEventSnapshotIsUsable(event)) {
        trace("workspace.desktop-shortcut-intent.rejected",
              {{"desktopNumber", std::to_string(intent->desktopNumber)}, {"reason", "preEventSnapshotUnavailableOrStale"}});
        // Without a usable snapshot the new press cannot be followed, and the older route no
        // longer matches what was pressed last, so it goes too.
        cancelPending("pre-event-snapshot-unavailable-or-stale");
        refreshSnapshot();
        return true;
    }
    if (pending_) {
        // Compared before any cancel, as this reference leads into pending_. A changed
        // configurationRevision makes the same Desktop number a new press.
        const ConfiguredDesktopShortcutIntent& pendingIntent = pending_->intent();
        // A repeated press of the same shortcut is absorbed; the first keeps its token and timer.
        if (pendingIntent.desktopNumber == intent->desktopNumber && pendingIntent.configurationSource == intent->configurationSource &&
            pendingIntent.configurationRevision == intent->configurationRevision) {
            refreshSnapshot();
            return true;
        }
        cancelPending("newer-configured-shortcut");
    }
    const std::optional<CursorDisplayContext> cursor = collaborators_.cursorRelocator->cursorContext();
    if (!cursor) {
        refreshSnapshot();
        return true;
    }
    const ConfiguredDesktopShortcutSnapshot& preEvent = *event.preEventSnapshot;
    const NativeSpaceInfo* target = routerFirstSpaceOfDesktop(preEvent.allSpaces, intent->desktopNumber);
    // With no target the question is asked without a display; the planner rejects the press for
    // its Desktop number before it looks at the geometry.
    const std::optional<DisplayGeometry> targetGeometry =
        collaborators_.displayGeometry ? collaborators_.displayGeometry->geometry(target ? std::optional(target->displayIdentifier) : std::nullopt)
                                       : std::nullopt;
    const std::optional<WorkAreaLaunchSourceEvidence> evidence = collaborators_.layoutManager->captureConfiguredDesktopShortcutSourceWindowEvidence();
    const auto candidate = ConfiguredDesktopShortcutRoutePlanner::nativeSwitchCandidate(*intent, preEvent, *cursor, targetGeometry, evidence);
    const Uuid token = collaborators_.tokens->makeUuid();

    if (candidate) {
        if (collaborators_.onNativeSwitchWillBegin) collaborators_.onNativeSwitchWillBegin();
        pending_ = PendingRoute{token, event, AwaitingNativeSwitch{*candidate}};
        if (collaborators_.switchUnderWay) {
            // The end is the time of the final confirmation below: at uptime 100 with a delay of
            // 0.5, both are set for 100.5.
            const double endsAt = uptime() + collaborators_.nativeSwitchConfirmationDelay;
            collaborators_.switchUnderWay->begin({candidate->sourceSpace.key(), candidate->targetSpace.key()}, endsAt);
        }
        trace("workspace.desktop-shortcut-intent.awaiting-native-switch",
              {{"desktopNumber", std::to_string(intent->desktopNumber)},
               {"replacedDesktop", std::to_string(candidate->replacedVisibleSpace.desktopIndex)},
               {"sourceWindowEvidence", candidate->sourceWindowEvidence ? "exact-pre-switch" : "unavailable"},
               {"targetDisplay", candidate->targetSpace.displayIdentifier}});
        scheduleConfirmation(token, collaborators_.nativeSwitchConfirmationDelay, true);
    } else if (candidate.error() == ConfiguredDesktopShortcutRouteRejection::targetAlreadyVisible) {
        // No Space will change, yet an activation or a Space change may still be reported; the
        // no-op lets the router claim one.
        recordNativeNoOp(event, *intent, token);
        trace("workspace.desktop-shortcut-intent.native-noop",
              {{"desktopNumber", std::to_string(intent->desktopNumber)}, {"reason", "target-already-visible"}, {"token", token.uuidString()}});
    } else {
        traceRejection(candidate.error(), *intent, preEvent);
    }
    refreshSnapshot();
    return true;
}

// Present, taken no later than the key-down, and no Space, wake, display or
// system-layout change since.
bool ConfiguredDesktopShortcutRouter::preEventSnapshotIsUsable(const RawDesktopShortcutKeyEvent& event) const {
    if (!event.preEventSnapshot) return false;
    const ConfiguredDesktopShortcutSnapshot& snapshot = *event.preEventSnapshot;
    // A comparison with a value that is not a number is false.
    if (!(snapshot.capturedAtUptime <= event.timestamp)) return false;
    if (snapshot.spaceGeneration != collaborators_.layoutManager->configuredRouteGeneration()) return false;
    return snapshot.geometryGeneration == collaborators_.layoutManager->systemLayoutGeneration();
}

void ConfiguredDesktopShortcutRouter::recordNativeNoOp(const RawDesktopShortcutKeyEvent& event, const ConfiguredDesktopShortcutIntent& intent,
                                                       const Uuid& token) {
    // Relies on the check in recordRawKeyDown that the event has a snapshot. The no-op's lifetime
    // starts at the uptime read here, not at the event's timestamp.
    const ConfiguredDesktopShortcutSnapshot& preEvent = *event.preEventSnapshot;
    const NativeSpaceInfo* target = routerFirstSpaceOfDesktop(preEvent.allSpaces, intent.desktopNumber);
    if (!preEvent.selectedSpace || !target) return;
    pendingNativeNoOp_ = PendingNativeNoOp{token, uptime(), event, intent, *preEvent.selectedSpace, *target, preEvent};
}

void ConfiguredDesktopShortcutRouter::notePointingInput() {
    pendingNativeNoOp_.reset();
    // Pointing input with no route pending ends here, without the cost of a new snapshot.
    if (!pending_) return;
    cancelPending("pointing-input");
    refreshSnapshot();
}

void ConfiguredDesktopShortcutRouter::noteUnrelatedKeyboardInput() {
    if (!pendingNativeNoOp_ && !pending_) return;
    pendingNativeNoOp_.reset();
    cancelPending("unrelated-keyboard-input");
    refreshSnapshot();
}

void ConfiguredDesktopShortcutRouter::noteTopologyOrSessionChange() {
    pendingNativeNoOp_.reset();
    cancelPending("topology-or-session-change");
    // Refreshed even with nothing pending, since the stored snapshot may no longer describe the
    // present Spaces.
    refreshSnapshot();
}

void ConfiguredDesktopShortcutRouter::refreshSnapshot() {
    snapshot_ = collaborators_.layoutManager->captureConfiguredDesktopShortcutSnapshot();
    // The router's copy and the tap's store change together; the tap reads the store from its own
    // thread.
    collaborators_.eventSnapshotStore->replace(snapshot_);
}

// Tells whether an activation belongs to the press being followed. It may use up a no-op or cancel
// a route whose configuration changed, but it neither confirms a route nor hands it on.
bool ConfiguredDesktopShortcutRouter::consumeActivationOwnership(const std::optional<ActiveDesktopSelection>& selection) {
    const ConfiguredDesktopShortcutSnapshot observed = collaborators_.layoutManager->captureConfiguredDesktopShortcutSnapshot();
    if (pendingNativeNoOp_) {
        // A no-op claims one activation at most.
        const PendingNativeNoOp noOp = std::move(*pendingNativeNoOp_);
        // Taken out before the check, so a no-op that fails it is used up as well.
        pendingNativeNoOp_.reset();
        return nativeNoOpTopologyRemainsUnchanged(noOp, observed, selection);
    }
    if (!pending_) return false;
    if (const auto* awaiting = std::get_if<AwaitingNativeSwitch>(&pending_->kind)) {
        if (!stillResolvesTo(pending_->event, awaiting->candidate.intent)) {
            cancelPending("configuration-changed");
            return false;
        }
        // The planner is asked only for a yes or no here; the route stays waiting and the plan is
        // discarded.
        return ConfiguredDesktopShortcutRoutePlanner::confirmNativeSwitch(awaiting->candidate, observed,
                                                                          geometry(awaiting->candidate.targetSpace.displayIdentifier))
            .has_value();
    }
    const auto& plan = std::holds_alternative<ConfirmedNativeSwitch>(pending_->kind) ? std::get<ConfirmedNativeSwitch>(pending_->kind).plan
                                                                                      : std::get<HandedToFocusTransaction>(pending_->kind).plan;
    return handedRouteOwnsAuthoritativeChange(plan, observed, selection);
}

// True means the change belongs to a followed press or is claimed by the layout manager; a pending
// route whose topology does not fit is cancelled and answers false.
bool ConfiguredDesktopShortcutRouter::noteAuthoritativeSpaceChange(const std::optional<ActiveDesktopSelection>& selection) {
    const ConfiguredDesktopShortcutSnapshot observed = collaborators_.layoutManager->captureConfiguredDesktopShortcutSnapshot();
    if (pendingNativeNoOp_) {
        const PendingNativeNoOp noOp = std::move(*pendingNativeNoOp_);
        pendingNativeNoOp_.reset();
        // A no-op that does not fit falls through to the checks below, where
        // consumeActivationOwnership would answer false.
        if (nativeNoOpTopologyRemainsUnchanged(noOp, observed, selection)) {
            refreshSnapshot();
            return true;
        }
    }
    if (!pending_) {
        const bool owned = collaborators_.layoutManager->consumeConfiguredDesktopShortcutAuthoritativeChange(selection);
        refreshSnapshot();
        return owned;
    }
    if (const auto* awaiting = std::get_if<AwaitingNativeSwitch>(&pending_->kind)) {
        const auto confirmed = ConfiguredDesktopShortcutRoutePlanner::confirmNativeSwitch(
            awaiting->candidate, observed, geometry(awaiting->candidate.targetSpace.displayIdentifier));
        // A report may come before the Spaces have changed. An observed topology equal to the one
        // before the press means keep waiting; one that is neither the old state nor the finished
        // switch means something else happened.
        if (!confirmed && !topologyMatchesPreEvent(awaiting->candidate, observed)) {
            cancelPending("authoritative-topology-mismatch");
            refreshSnapshot();
            return false;
        }
        // The plan of this check is not kept: the early attempt confirms afresh.
        scheduleConfirmation(pending_->token, kEarlyConfirmationDelay, false);
        refreshSnapshot();
        return true;
    }
    if (std::holds_alternative<ConfirmedNativeSwitch>(pending_->kind)) {
        refreshSnapshot();
        return true;
    }
    const ConfiguredDesktopShortcutRoutePlan plan = std::get<HandedToFocusTransaction>(pending_->kind).plan;
    if (handedRouteOwnsAuthoritativeChange(plan, observed, selection)) {
        refreshSnapshot();
        return true;
    }
    cancelPending("handed-route-topology-mismatch");
    refreshSnapshot();
    return false;
}

void ConfiguredDesktopShortcutRouter::scheduleConfirmation(const Uuid& token, double delay, bool finalAttempt) {
    // Scheduled blocks are not withdrawn. The weak pointer covers a router that is gone, and the
    // token a route that was dropped or replaced.
    collaborators_.runtime.mainQueue()->asyncAfter(delay, [weakSelf = weak_from_this(), token, finalAttempt] {
        if (const auto self = weakSelf.lock()) self->confirmPendingNativeSwitch(token, finalAttempt);
    });
}

void ConfiguredDesktopShortcutRouter::confirmPendingNativeSwitch(const Uuid& token, bool finalAttempt) {
    if (!pending_ || pending_->token != token) return;
    const auto* awaiting = std::get_if<AwaitingNativeSwitch>(&pending_->kind);
    // After a successful early attempt the final timer finds the route confirmed, handed on or
    // gone, so a route is committed once.
    if (!awaiting) return;
    // A copy, because dropPending and the change of kind below destroy the candidate that awaiting
    // points to, and the rejection trace still needs it.
    const ConfiguredDesktopShortcutSwitchCandidate candidate = awaiting->candidate;
    if (!stillResolvesTo(pending_->event, candidate.intent)) {
        dropPending();
        return;
    }
    const ConfiguredDesktopShortcutSnapshot observed = collaborators_.layoutManager->captureConfiguredDesktopShortcutSnapshot();
    const auto plan = ConfiguredDesktopShortcutRoutePlanner::confirmNativeSwitch(candidate, observed, geometry(candidate.targetSpace.displayIdentifier));
    if (!plan) {
        // An early attempt leaves the decision to the final one.
        if (!finalAttempt) return;
        // The route was not handed to the layout manager yet, so dropping it here is enough and
        // nothing has to be cancelled there.
        dropPending();
        traceRejection(plan.error(), candidate.intent, observed);
        return;
    }
    pending_->kind = ConfirmedNativeSwitch{*plan};
    trace("workspace.desktop-shortcut-intent.native-switch-confirmed",
          {{"desktopNumber", std::to_string(plan->intent.desktopNumber)}, {"displayIdentifier", plan->targetSpace.displayIdentifier}});
    commit(*plan, token);
}

void ConfiguredDesktopShortcutRouter::commit(const ConfiguredDesktopShortcutRoutePlan& plan, const Uuid& token) {
    if (!pending_ || pending_->token != token) return;
    const auto* confirmed = std::get_if<ConfirmedNativeSwitch>(&pending_->kind);
    if (!confirmed || confirmed->plan != plan || !stillResolvesTo(pending_->event, plan.intent)) {
        dropPending();
        return;
    }
    // Set before the call: routeDidComplete accepts only the handed state, so a completion that
    // came from inside the call would be ignored if this came later.
    pending_->kind = HandedToFocusTransaction{plan};
    collaborators_.layoutManager->routeConfiguredDesktopShortcut(plan, [weakSelf = weak_from_this(), token, plan](bool succeeded) {
        if (const auto self = weakSelf.lock()) self->routeDidComplete(token, plan, succeeded);
    });
}

void ConfiguredDesktopShortcutRouter::routeDidComplete(const Uuid& token, const ConfiguredDesktopShortcutRoutePlan& plan, bool succeeded) {
    if (!pending_ || pending_->token != token) return;
    const auto* handed = std::get_if<HandedToFocusTransaction>(&pending_->kind);
    if (!handed || handed->plan != plan) return;
    // A failed route, or one whose shortcut was reconfigured meanwhile, leaves the cursor where it
    // is and skips onAccepted, but is cleared below all the same.
    if (succeeded && stillResolvesTo(pending_->event, plan.intent)) {
        const bool moved = collaborators_.cursorRelocator->relocateCursor(plan.targetSpace.displayIdentifier, plan.sourceCursorContext, plan.targetGeometry);
        trace("workspace.desktop-shortcut-intent.accepted", {{"configurationSource", std::string(rawValue(plan.intent.configurationSource))},
                                                              {"cursorRelocated", moved ? "true" : "false"},
                                                              {"desktopNumber", std::to_string(plan.intent.desktopNumber)},
                                                              {"displayIdentifier", plan.targetSpace.displayIdentifier}});
        if (collaborators_.onAccepted) collaborators_.onAccepted();
    }
    // The acceptance callback may have begun another press.
    if (pending_ && pending_->token == token) dropPending();
    refreshSnapshot();
}

void ConfiguredDesktopShortcutRouter::dropPending() {
    // Ends the route without telling the layout manager, for a route that finished or was not
    // handed on; cancelPending is the way out that also cancels there.
    pending_.reset();
    if (collaborators_.switchUnderWay) collaborators_.switchUnderWay->end();
}

void ConfiguredDesktopShortcutRouter::cancelPending(const std::string& reason) {
    if (!pending_) return;
    // The system may still switch: the keys typed after the press wait for
    // that switch as an ordinary Space change, until its lifetime ends.
    // Once it has switched, they wait no longer.
    const std::string target = std::visit([](const auto& state) { return targetOf(state).key(); }, pending_->kind);
    // A fresh capture, because snapshot_ may date from before the switch.
    const auto shown = collaborators_.layoutManager->captureConfiguredDesktopShortcutSnapshot().selectedSpace;
    if (collaborators_.switchUnderWay) {
        if (shown && shown->key() == target) {
            collaborators_.switchUnderWay->end();
        } else {
            collaborators_.switchUnderWay->stopRouting();
        }
    }
    // Cleared before the layout manager is told, so a completion it reports during the cancel
    // finds no route and is ignored.
    pending_.reset();
    collaborators_.layoutManager->cancelConfiguredDesktopShortcutRoute();
    trace("workspace.desktop-shortcut-intent.cancelled", {{"reason", reason}});
}

bool ConfiguredDesktopShortcutRouter::nativeNoOpTopologyRemainsUnchanged(const PendingNativeNoOp& noOp, const ConfiguredDesktopShortcutSnapshot& observed,
                                                                         const std::optional<ActiveDesktopSelection>& selection) const {
    const double age = uptime() - noOp.createdAtUptime;
    // With a lifetime of 1.0 and a no-op made at 50.0, a change at 50.4 has age 0.4 and passes,
    // one at 51.0 still passes and one at 51.2 is expired. An age that is negative or not finite
    // counts as expired too.
    if (!std::isfinite(age) || age < 0 || age > collaborators_.nativeNoOpOwnershipLifetime) {
        trace("workspace.desktop-shortcut-intent.native-noop-expired",
              {{"ageMilliseconds", std::isfinite(age) ? AppLog::shortestDecimalText(std::max(age, 0.0) * 1000) : "invalid"},
               {"desktopNumber", std::to_string(noOp.intent.desktopNumber)},
               {"token", noOp.token.uuidString()}});
        return false;
    }
    if (!stillResolvesTo(noOp.event, noOp.intent)) return false;
    if (!routerSameSpaceSet(noOp.preEventSnapshot.allSpaces, observed.allSpaces) ||
        !routerSameSpaceSet(noOp.preEventSnapshot.currentSpaces, observed.currentSpaces)) {
        return false;
    }
    if (!routerExactlyOneCurrent(observed.currentSpaces, noOp.targetSpace)) return false;
    // No selection claims nothing; otherwise it must be the Space selected at the press or the
    // target.
    return selection && (selection->descriptor == noOp.sourceSpace.key() || selection->descriptor == noOp.targetSpace.key());
}

bool ConfiguredDesktopShortcutRouter::handedRouteOwnsAuthoritativeChange(const ConfiguredDesktopShortcutRoutePlan& plan,
                                                                         const ConfiguredDesktopShortcutSnapshot& observed,
                                                                         const std::optional<ActiveDesktopSelection>& selection) const {
    const ConfiguredDesktopShortcutSnapshot& planned = plan.snapshot;
    // The plan's snapshot was taken after the switch, so from then on a move of either counter
    // means a change the route did not plan for.
    if (observed.spaceGeneration != planned.spaceGeneration || observed.geometryGeneration != planned.geometryGeneration) return false;
    if (!routerSameSpaceSet(observed.allSpaces, planned.allSpaces) || !routerSameSpaceSet(observed.currentSpaces, planned.currentSpaces)) return false;
    if (!routerExactlyOneCurrent(observed.currentSpaces, plan.targetSpace)) return false;
    if (!routerDisplayGeometryByIdentifierMatches(observed.currentSpaces, planned.currentSpaces)) return false;
    if (!routerSameGeometry(plan.targetGeometry, geometry(plan.targetSpace.displayIdentifier))) return false;
    // A missing selection fits only a plan without a source Space; plans built by
    // confirmNativeSwitch have one, so for them this is false.
    if (!selection) return !plan.sourceSpace;
    return selection->descriptor == plan.targetSpace.key() || (plan.sourceSpace && selection->descriptor == plan.sourceSpace->key());
}

bool ConfiguredDesktopShortcutRouter::topologyMatchesPreEvent(const ConfiguredDesktopShortcutSwitchCandidate& candidate,
                                                              const ConfiguredDesktopShortcutSnapshot& observed) {
    const ConfiguredDesktopShortcutSnapshot& preEvent = candidate.preEventSnapshot;
    if (!routerSameSpaceSet(preEvent.allSpaces, observed.allSpaces) || !routerSameSpaceSet(preEvent.currentSpaces, observed.currentSpaces)) return false;
    if (!observed.selectedSpace) return false;
    const std::string selected = observed.selectedSpace->key();
    // The replaced Space is allowed because the selection may reach the target's display before
    // that display switches. With source 1 on A and 3 being replaced by 4 on B, a selection of 1
    // or 3 still counts as not yet switched.
    return selected == candidate.sourceSpace.key() || selected == candidate.replacedVisibleSpace.key();
}

bool ConfiguredDesktopShortcutRouter::stillResolvesTo(const RawDesktopShortcutKeyEvent& event, const ConfiguredDesktopShortcutIntent& intent) const {
    // Runs the stored key event through the resolver again, so a shortcut that was removed or now
    // gives a different intent no longer carries the route on.
    const std::optional<ConfiguredDesktopShortcutIntent> resolved = collaborators_.intentResolver->intent(event);
    return resolved && *resolved == intent;
}

std::optional<DisplayGeometry> ConfiguredDesktopShortcutRouter::geometry(const std::string& displayIdentifier) const {
    // Without a provider there is no geometry, and the checks on it reject the route.
    return collaborators_.displayGeometry ? collaborators_.displayGeometry->geometry(displayIdentifier) : std::nullopt;
}

double ConfiguredDesktopShortcutRouter::uptime() const {
    return collaborators_.uptimeProvider ? collaborators_.uptimeProvider() : collaborators_.runtime.clock().uptime();
}

void ConfiguredDesktopShortcutRouter::traceRejection(ConfiguredDesktopShortcutRouteRejection rejection, const ConfiguredDesktopShortcutIntent& intent,
                                                     const ConfiguredDesktopShortcutSnapshot& snapshot) const {
    // The count tells the two meanings of desktopMissingOrAmbiguous apart: 0 is missing, 2 or more
    // is ambiguous.
    const auto targets = std::ranges::count_if(snapshot.allSpaces, [&](const NativeSpaceInfo& space) { return space.desktopIndex == intent.desktopNumber; });
    std::string currentSpaces;
    for (const auto& space : snapshot.currentSpaces) {
        if (!currentSpaces.empty()) currentSpaces += ",";
        currentSpaces += std::to_string(space.desktopIndex) + "@" + space.displayIdentifier;
    }
    trace("workspace.desktop-shortcut-intent.rejected", {{"allTargetCount", std::to_string(targets)},
                                                          {"currentSpaces", currentSpaces},
                                                          {"desktopNumber", std::to_string(intent.desktopNumber)},
                                                          {"reason", std::string(caseName(rejection))}});
}

void ConfiguredDesktopShortcutRouter::trace(std::string_view event, const std::map<std::string, std::string>& details) const {
    collaborators_.log.trace(event, {}, details, collaborators_.log.desktop());
}

}  // namespace corvane
