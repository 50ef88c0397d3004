// Routes withheld while a launch may still own the activation: at most one
// parked at a time, checked against the arbiter from its base deadline on,
// and resolved by the launch (release, discard, invalidate) or by the
// checks when the launch no longer owns it.

#include <algorithm>

#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"

namespace corvane {

namespace {

// Two routes without an intent count as the same target, while a route with an intent never
// matches one without. With intents on both sides, process identifier and bundle identifier must
// both agree, so the same application started again under a new process counts as another target.
bool withheldRouteTargetsSameApplication(const std::optional<ExternalActivationIntent>& a, const std::optional<ExternalActivationIntent>& b) {
    if (!a || !b) return !a && !b;
    return a->targetProcessIdentifier == b->targetProcessIdentifier && a->targetBundleIdentifier == b->targetBundleIdentifier;
}

}  // namespace

// Either merges the plan into the route already parked or puts a new one in its place. Both paths
// end by clearing the shared route storage, so whatever the route needs later has to be copied out
// first; rehydrateSharedRouteStorage puts it back on release.
void WorkspaceFocusEventRouter::park(const WorkspaceFocusActivationPlan& plan, const LaunchAuthorityKey& key) {
    const double parkedAt = now();
    const std::optional<ExternalActivationIntent> intent = plan.route.intent();
    std::map<Uuid, AutomaticActivationToken> tokens;
    if (intent) {
        std::optional<AutomaticActivationToken> token = plan.activationToken;
        // The plan's own token wins. The shared map is asked only when the plan has none, and this
        // must happen before clearSharedRouteStorage below.
        if (!token) {
            if (const auto found = shared_.activationTokensByIntentID.find(intent->id); found != shared_.activationTokensByIntentID.end()) token = found->second;
        }
        if (token) tokens[intent->id] = *token;
    }

    if (withheldRoute_ && withheldRoute_->authorityKey == key && withheldRouteTargetsSameApplication(withheldRoute_->route.intent(), intent)) {
        // The same launch's activation again: merged, its deadlines unmoved.
        WithheldRoute& merged = *withheldRoute_;
        if (intent) {
            // The incoming intent takes over the oldest parked token instead of its own, so a
            // repeated activation goes on under the token it began with.
            if (const auto parkedToken = oldestActivationToken(merged.activationTokensByIntentID)) tokens[intent->id] = *parkedToken;
        }
        // Map insertion skips keys that exist, so an intent parked earlier under the same ID keeps
        // the token it had.
        merged.activationTokensByIntentID.insert(tokens.begin(), tokens.end());
        // A parked changedSpace route stays as it is, since a later activation of the same
        // application does not undo the Space change. A route of another kind gives way to the
        // newest one.
        if (!std::holds_alternative<WorkspaceFocusRoute::ChangedSpace>(merged.route.value)) merged.route = plan.route;
        clearSharedRouteStorage();
        return;
    }
    // There is one slot, so a route of another launch or another application is given up before
    // the new one moves in.
    invalidateWithheldRoute();

    // Each newly parked route gets the next generation, and its checks carry that number. A check
    // scheduled for generation 4 thus does nothing once generation 5 is parked. A merge keeps the
    // generation, so the checks already running stay valid.
    WithheldRoute parked{.route = plan.route,
                         .authorityKey = key,
                         .localGeneration = ++withheldGeneration_,
                         .createdAtUptime = parkedAt,
                         .baseDeadlineUptime = parkedAt + lifetimes_.withholdLifetime,
                         .activationTokensByIntentID = std::move(tokens)};
    // The wait is kept as a point in uptime, not as a length, so that normalizedReleasedRoute can
    // work out what is left of it. A negative length counts as zero.
    if (const auto* possible = std::get_if<WorkspaceFocusRoute::DeferPossibleSpaceChange>(&plan.route.value)) {
        parked.possibleSpaceGraceDeadlineUptime = parkedAt + std::max(0.0, possible->gracePeriod);
    }
    if (const auto* deferred = std::get_if<WorkspaceFocusRoute::DeferChangedSpace>(&plan.route.value)) {
        parked.deferredSpaceDeadlineUptime = parkedAt + std::max(0.0, deferred->remainingLifetime);
    }
    withheldRoute_ = std::move(parked);
    clearSharedRouteStorage();
    scheduleParkingCheck(withheldRoute_->localGeneration, std::max(0.0, withheldRoute_->baseDeadlineUptime - now()));
}

// The scheduled action holds the router weakly, so a pending check does not keep it alive.
void WorkspaceFocusEventRouter::scheduleParkingCheck(std::uint64_t localGeneration, double delay) {
    c_.scheduler.scheduleAction(delay, [weakSelf = weak_from_this(), localGeneration] {
        if (const auto self = weakSelf.lock()) self->checkParkingDeadline(localGeneration);
    });
}

// Each pass that finds its route still parked either resolves it or schedules one further check,
// and so the chain lasts as long as the route does. A path that did neither would leave the route
// parked until the launch resolves it. Called without a generation, it checks whatever is parked.
void WorkspaceFocusEventRouter::checkParkingDeadline(std::optional<std::uint64_t> localGeneration) {
    if (!withheldRoute_) return;
    if (localGeneration && *localGeneration != withheldRoute_->localGeneration) return;  // a stale check
    // The copy keeps the key and the deadlines readable whatever the calls below do to
    // withheldRoute_.
    const WithheldRoute withheld = *withheldRoute_;
    const double checkedAt = now();
    // Before the base deadline the arbiter is not asked; the check is put off to that deadline.
    if (withheld.baseDeadlineUptime > checkedAt) {
        scheduleParkingCheck(withheld.localGeneration, std::max(0.0, withheld.baseDeadlineUptime - now()));
        return;
    }
    const WorkAreaLaunchParkingStatus status = parkingStatusProvider_(withheld.authorityKey, checkedAt);
    // No launch claims the activation, so the route is handed on as an ordinary one. A stale
    // authority, below, drops it instead.
    if (std::holds_alternative<WorkAreaLaunchParkingStatus::NotOwned>(status.value)) {
        resolveWithheldRoute(LaunchTerminalResolution::release(withheld.authorityKey));
        return;
    }
    if (std::holds_alternative<WorkAreaLaunchParkingStatus::StaleAuthority>(status.value)) {
        resolveWithheldRoute(LaunchTerminalResolution::invalidate(withheld.authorityKey));
        return;
    }
    const auto& owned = std::get<WorkAreaLaunchParkingStatus::Owned>(status.value);
    if (owned.claimOrCompensationInFlight) {
        // A claim that never settles must not hold the activation forever.
        const double watchdogDeadline = withheld.createdAtUptime + lifetimes_.compensationWatchdogLifetime;
        // The watchdog counts from parking, not from the start of the claim. Parked at 100 with a
        // watchdog lifetime of 10, a check at 109.9 comes back after 0.1 at the latest, and one at
        // 110 or later invalidates the route.
        if (checkedAt >= watchdogDeadline) {
            resolveWithheldRoute(LaunchTerminalResolution::invalidate(withheld.authorityKey));
        } else {
            scheduleParkingCheck(withheld.localGeneration, std::max(0.0, std::min(watchdogDeadline - checkedAt, kParkingRecheckInterval)));
        }
        return;
    }
    // With no claim in flight, the launch may keep the route until its session deadline, which is
    // read afresh from the status at each check.
    if (checkedAt >= owned.sessionDeadlineUptime) {
        resolveWithheldRoute(LaunchTerminalResolution::release(withheld.authorityKey));
    } else {
        scheduleParkingCheck(withheld.localGeneration, kParkingRecheckInterval);
    }
}

// Ends the parked route for the launch named by the key. With nothing parked, or with another
// launch's key, it changes nothing and returns none, so a late or repeated resolution does no
// harm.
WorkspaceFocusRoute WorkspaceFocusEventRouter::resolveWithheldRoute(const LaunchTerminalResolution& resolution) {
    if (!withheldRoute_ || withheldRoute_->authorityKey != resolution.key) return WorkspaceFocusRoute::none();
    const WithheldRoute withheld = std::move(*withheldRoute_);
    // The slot is emptied before the handler runs, so a route parked from inside the handler is
    // not wiped out afterwards.
    withheldRoute_.reset();
    if (resolution.kind == LaunchTerminalResolution::Kind::release) {
        WorkspaceFocusRoute route = normalizedReleasedRoute(withheld);
        // The shared storage is filled again before the handler gets the route, so the tokens are
        // back in place when it acts on it.
        rehydrateSharedRouteStorage(withheld, route);
        if (terminalRouteHandler_) terminalRouteHandler_(route);
        return route;
    }
    // The other kinds drop the route: its intent is marked superseded in the tracker and the
    // handler is not called.
    if (const auto intent = withheld.route.intent()) c_.tracker->supersede(intent->id);
    return WorkspaceFocusRoute::none();
}

// The waits of a released route go on from where they stood when it was parked.
WorkspaceFocusRoute WorkspaceFocusEventRouter::normalizedReleasedRoute(const WithheldRoute& withheld) const {
    // Parked at 100 with a grace period of 0.5, a route released at 100.2 waits another 0.3, while
    // one released at 100.6 becomes sameDesktop at once. An expired wait for a launcher's target
    // becomes changedSpace without an intent. A wait with no stored deadline counts as expired.
    const double releasedAt = now();
    if (const auto* deferred = std::get_if<WorkspaceFocusRoute::DeferChangedSpace>(&withheld.route.value)) {
        if (withheld.deferredSpaceDeadlineUptime && releasedAt < *withheld.deferredSpaceDeadlineUptime) {
            return WorkspaceFocusRoute::deferChangedSpace(deferred->token, *withheld.deferredSpaceDeadlineUptime - releasedAt);
        }
        return WorkspaceFocusRoute::changedSpace(std::nullopt);
    }
    if (const auto* possible = std::get_if<WorkspaceFocusRoute::DeferPossibleSpaceChange>(&withheld.route.value)) {
        if (withheld.possibleSpaceGraceDeadlineUptime && releasedAt < *withheld.possibleSpaceGraceDeadlineUptime) {
            return WorkspaceFocusRoute::deferPossibleSpaceChange(possible->intent, possible->token, *withheld.possibleSpaceGraceDeadlineUptime - releasedAt);
        }
        return WorkspaceFocusRoute::sameDesktop(possible->intent);
    }
    return withheld.route;
}

// Takes the normalized route, not the parked one, so a wait that ran out while parked does not get
// its wait token back. The activation token is looked up by the intent's ID first, with the oldest
// parked token as the fallback.
void WorkspaceFocusEventRouter::rehydrateSharedRouteStorage(const WithheldRoute& withheld, const WorkspaceFocusRoute& route) {
    if (const auto intent = route.intent()) {
        std::optional<AutomaticActivationToken> token;
        if (const auto found = withheld.activationTokensByIntentID.find(intent->id); found != withheld.activationTokensByIntentID.end()) {
            token = found->second;
        } else {
            token = oldestActivationToken(withheld.activationTokensByIntentID);
        }
        if (token) rememberActivationToken(*token, intent->id);
    }
    if (const auto* deferred = std::get_if<WorkspaceFocusRoute::DeferChangedSpace>(&route.value)) shared_.deferredSpaceToken = deferred->token;
    if (const auto* possible = std::get_if<WorkspaceFocusRoute::DeferPossibleSpaceChange>(&route.value)) {
        shared_.preSpaceActivationIntent = possible->intent;
        shared_.deferredActivationToken = possible->token;
    }
}

// A new launcher interaction means the parked activation was not its launch.
void WorkspaceFocusEventRouter::noteReservedLauncherInteraction(const WorkAreaLauncherInteractionReservation& reservation) {
    // A reservation with the parked route's own interaction ID leaves it parked.
    if (withheldRoute_ && withheldRoute_->authorityKey.interactionID != reservation.id) invalidateWithheldRoute();
}

}  // namespace corvane
