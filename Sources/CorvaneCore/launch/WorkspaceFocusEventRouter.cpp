/*
 * Holds the storage that activation routes share and settles what becomes of a planned activation
 * once the arbiter has answered. Committing a plan either hands its route back to the caller,
 * parks it under an authority key, or drops it and supersedes its intent. At most one route is
 * withheld at a time. The acknowledged selection outlives the clearing helpers, while tokens and
 * pending intents do not.
 */
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"

#include <algorithm>
#include <utility>

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

WorkspaceFocusRouteScheduler WorkspaceFocusRouteScheduler::dispatch(Runtime& runtime) {
    // The closure keeps the main queue itself, not the runtime reference, which may be gone when a
    // delayed action is scheduled.
    return {[main = runtime.mainQueue()](double delay, std::function<void()> action) { main->asyncAfter(delay, std::move(action)); }};
}

std::optional<AutomaticActivationToken> oldestActivationToken(const std::map<Uuid, AutomaticActivationToken>& tokens) {
    // On equal creation times the first entry in map order wins, that is, the lowest intent id.
    const auto oldest = std::ranges::min_element(tokens, {}, [](const auto& entry) { return entry.second.createdAtUptime; });
    if (oldest == tokens.end()) return std::nullopt;
    return oldest->second;
}

std::shared_ptr<WorkspaceFocusEventRouter> WorkspaceFocusEventRouter::make(Collaborators collaborators, Lifetimes lifetimes,
                                                                           std::optional<ActiveDesktopSelection> initialSelection) {
    return std::shared_ptr<WorkspaceFocusEventRouter>(new WorkspaceFocusEventRouter(std::move(collaborators), lifetimes, std::move(initialSelection)));
}

WorkspaceFocusEventRouter::WorkspaceFocusEventRouter(Collaborators collaborators, Lifetimes lifetimes, std::optional<ActiveDesktopSelection> initialSelection)
    : c_(std::move(collaborators)), lifetimes_(lifetimes) {
    shared_.acknowledgedSelection = std::move(initialSelection);
    // Calling an empty std::function throws, so a default that owns no key is set from the start.
    parkingStatusProvider_ = [](const LaunchAuthorityKey&, double) { return WorkAreaLaunchParkingStatus::notOwned(); };
}

std::optional<Uuid> WorkspaceFocusEventRouter::consumeInternalActivationRequest(std::int32_t processIdentifier) {
    std::optional<Uuid> token = c_.tracker->consumeInternalActivationRequest(processIdentifier);
    // Routing state is cleared only when a request was really consumed; an unrelated activation
    // leaves it untouched.
    if (token) clearInternalActivationRoutingState();
    return token;
}

void WorkspaceFocusEventRouter::clearInternalActivationRoutingState() {
    shared_.deferredActivationToken.reset();
    shared_.preSpaceActivationIntent.reset();
    emptyTokenMaps();
}

void WorkspaceFocusEventRouter::clearSharedRouteStorage() {
    shared_.deferredSpaceToken.reset();
    clearInternalActivationRoutingState();
}

// The two maps are inverses of each other, so they must be emptied together.
void WorkspaceFocusEventRouter::emptyTokenMaps() {
    shared_.activationTokensByIntentID.clear();
    shared_.intentIDsByActivationID.clear();
}

void WorkspaceFocusEventRouter::invalidateWithheldRoute() {
    if (withheldRoute_) resolveWithheldRoute(LaunchTerminalResolution::invalidate(withheldRoute_->authorityKey));
}

WorkspaceFocusRoute WorkspaceFocusEventRouter::commitActivation(const WorkspaceFocusActivationPlan& plan, const RouteAction& action) {
    if (plan.route.isNone()) {
        restoreSharedRouteState(plan.commitState);
        return WorkspaceFocusRoute::none();
    }
    // Discard also ends a parked route and applies the plan's storage before superseding; the
    // superseding step then clears the tokens and intents again.
    if (std::holds_alternative<RouteAction::Discard>(action.value)) {
        invalidateWithheldRoute();
        restoreSharedRouteState(plan.commitState);
        supersedeActivationRoute(plan.route, plan.activeSelection);
        return WorkspaceFocusRoute::none();
    }
    if (std::holds_alternative<RouteAction::Suppress>(action.value)) {
        // The plan's own storage is not applied, and a parked route stays.
        supersedeActivationRoute(plan.route, plan.activeSelection);
        return WorkspaceFocusRoute::none();
    }
    if (const auto* withhold = std::get_if<RouteAction::Withhold>(&action.value)) {
        restoreSharedRouteState(plan.commitState);
        // The caller gets no route now; the plan waits under the key the arbiter gave.
        park(plan, withhold->key);
        return WorkspaceFocusRoute::none();
    }
    // Any other action lets the route through, and it replaces whatever was parked.
    invalidateWithheldRoute();
    restoreSharedRouteState(plan.commitState);
    return plan.route;
}

void WorkspaceFocusEventRouter::supersedeActivationRoute(const WorkspaceFocusRoute& route, const std::optional<ActiveDesktopSelection>& acknowledging) {
    if (const auto intent = route.intent()) {
        c_.tracker->supersede(intent->id);
        removeActivationToken(intent->id);
    }
    // Without a new selection the earlier one stays; the clearing below does not touch it.
    if (acknowledging) shared_.acknowledgedSelection = acknowledging;
    clearSharedRouteStorage();
}

}  // namespace corvane
