// Native Space changes and moves of the active Desktop between displays,
// paired with a recent launcher intent or a pre-Space activation, or
// deferred while a launcher interaction is still recent; and the ends of
// the two deferred waits.

#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"

namespace corvane {

namespace {

// Decides which activation, if any, a Space change or a move between displays is credited to. If a
// route is parked, both record methods rewrite it in place and return no route, leaving its
// release to the parking logic. Otherwise they return the route and bring the shared storage up to
// date, trying a launcher's intent before a pre-Space one. The expire and cancel methods end a
// wait only if their token is still the stored one, so a late timer changes nothing.
bool spaceChangeIsBeforeSpaceFrom(const std::optional<ExternalActivationIntent>& intent, const std::optional<ActiveDesktopSelection>& selection) {
    // Holds only if the activation happened on a Desktop other than the one now active: source "A"
    // with "B" active passes, "A" with "A" does not. With an unknown selection it is false.
    return intent && intent->provenance == ExternalActivationIntent::Provenance::applicationActivationBeforeSpace && selection &&
           intent->sourceSpaceDescriptor.value_or("") != selection->descriptor;
}

// An activation on the Desktop left behind, seen as one on the visible Desktop it came from.
ExternalActivationIntent spaceChangeAsVisibleDesktopActivation(ExternalActivationIntent intent, const std::string& sourceDescriptor) {
    // The id is left unchanged, so tokens filed under it and a later resolveIntent still match.
    intent.provenance = ExternalActivationIntent::Provenance::applicationActivationOnVisibleDesktop;
    intent.sourceSpaceDescriptor = sourceDescriptor;
    intent.launcherIdentity.reset();
    intent.interactionID.reset();
    return intent;
}

}  // namespace

// The cases are tried in order: a parked route, a recent launcher intent, a pre-Space activation
// from another Desktop, a launcher used recently whose target has not shown up, and finally a
// change with no known cause.
WorkspaceFocusRoute WorkspaceFocusEventRouter::recordSpaceChange(const std::optional<ActiveDesktopSelection>& activeSelection) {
    purgeExpiredActivationTokens();
    WorkspaceFocusRoute route = WorkspaceFocusRoute::none();
    if (withheldRoute_) {
        std::optional<ExternalActivationIntent> intent = withheldRoute_->route.intent();
        // Too close before the change to have caused it.
        if (spaceChangeIsBeforeSpaceFrom(intent, activeSelection) &&
            now() - intent->createdAtUptime < lifetimes_.minimumPreSpaceActivationLeadTime) {
            // With the default lead time of 0.08, an activation at 10.00 is not credited with a
            // change at 10.05, but is with one at 10.10. The change itself is still recorded,
            // without an intent.
            intent.reset();
        }
        withheldRoute_->route = WorkspaceFocusRoute::changedSpace(std::move(intent));
        // The change answers both waits, so their deadlines go; baseDeadlineUptime stays as it
        // was.
        withheldRoute_->possibleSpaceGraceDeadlineUptime.reset();
        withheldRoute_->deferredSpaceDeadlineUptime.reset();
    } else if (const auto launcherIntent = c_.tracker->recentIntent(lifetimes_.handoffLifetime)) {
        shared_.deferredSpaceToken.reset();
        removeActivationToken(launcherIntent->id);
        route = WorkspaceFocusRoute::changedSpace(*launcherIntent);
    } else if (const auto preSpace = recentPreSpaceActivationIntent(); spaceChangeIsBeforeSpaceFrom(preSpace, activeSelection)) {
        shared_.deferredSpaceToken.reset();
        shared_.deferredActivationToken.reset();
        // preSpace is a copy, so its id and time remain usable below after the stored intent is
        // cleared.
        shared_.preSpaceActivationIntent.reset();
        removeActivationToken(preSpace->id);
        const bool leadsTheChange = now() - preSpace->createdAtUptime >= lifetimes_.minimumPreSpaceActivationLeadTime;
        // An activation too close to the change is used up as well, but the route then carries no
        // intent.
        route = WorkspaceFocusRoute::changedSpace(leadsTheChange ? preSpace : std::nullopt);
    } else if (const auto remaining = c_.tracker->recentLauncherRemainingLifetime(lifetimes_.handoffLifetime)) {
        const Uuid token = c_.uuids->makeUuid();
        // routeLauncherTarget completes this wait when the target activates; if none does,
        // expireDeferredSpace reports the change without an intent.
        shared_.deferredSpaceToken = token;
        route = WorkspaceFocusRoute::deferChangedSpace(token, *remaining);
    } else {
        shared_.deferredSpaceToken.reset();
        route = WorkspaceFocusRoute::changedSpace(std::nullopt);
    }
    // Also runs for a parked route. The recorded time lets routeUnowned ignore the activation that
    // the change itself brings about; an unknown selection leaves both values alone.
    if (activeSelection) {
        shared_.acknowledgedSelection = activeSelection;
        lastSpaceChange_ = SpaceChange{activeSelection->descriptor, now()};
    }
    return route;
}

WorkspaceFocusRoute WorkspaceFocusEventRouter::recordActiveDesktopSelectionChange(const ActiveDesktopSelection& activeSelection,
                                                                                 const std::vector<ActiveDesktopSelection>& currentSelections) {
    // A change within one display, or to a Desktop not listed as shown, gets no route here.
    if (!shared_.acknowledgedSelection || !isVisibleCrossDisplayTransition(activeSelection, currentSelections)) return WorkspaceFocusRoute::none();
    // Copied because the acknowledged selection is overwritten below, while the rewritten intent
    // must name the Desktop that was left.
    const std::string acknowledgedDescriptor = shared_.acknowledgedSelection->descriptor;
    // Only pre-Space intents are rewritten; a launcher's intent passes through unchanged.
    const auto asVisible = [&](std::optional<ExternalActivationIntent> intent) {
        if (intent && intent->provenance == ExternalActivationIntent::Provenance::applicationActivationBeforeSpace) {
            intent = spaceChangeAsVisibleDesktopActivation(*intent, acknowledgedDescriptor);
        }
        return intent;
    };
    if (withheldRoute_) {
        withheldRoute_->route = WorkspaceFocusRoute::changedSpace(asVisible(withheldRoute_->route.intent()));
        withheldRoute_->possibleSpaceGraceDeadlineUptime.reset();
        withheldRoute_->deferredSpaceDeadlineUptime.reset();
        shared_.acknowledgedSelection = activeSelection;
        return WorkspaceFocusRoute::none();
    }
    std::optional<ExternalActivationIntent> intent = c_.tracker->recentIntent(lifetimes_.handoffLifetime);
    if (!intent) {
        const auto preSpace = recentPreSpaceActivationIntent();
        // The activation must have happened on the Desktop being left. Unlike in
        // recordSpaceChange, no minimum lead time applies.
        if (preSpace && preSpace->provenance == ExternalActivationIntent::Provenance::applicationActivationBeforeSpace &&
            preSpace->sourceSpaceDescriptor == acknowledgedDescriptor) {
            intent = asVisible(preSpace);
        }
    }
    shared_.acknowledgedSelection = activeSelection;
    if (intent) removeActivationToken(intent->id);
    clearSharedRouteStorage();
    return WorkspaceFocusRoute::changedSpace(std::move(intent));
}

// Adopts a selection without producing a route: a parked route and the pending waits are dropped,
// even if the selection is unknown and the old one stays.
void WorkspaceFocusEventRouter::synchronizeSelectionWithoutRouting(const std::optional<ActiveDesktopSelection>& selection) {
    invalidateWithheldRoute();
    if (selection) shared_.acknowledgedSelection = selection;
    // The acknowledged Desktop is set just before and is expected to survive this call, as in
    // recordActiveDesktopSelectionChange.
    clearSharedRouteStorage();
}

WorkspaceFocusRoute WorkspaceFocusEventRouter::expireDeferredSpace(const Uuid& token) {
    if (withheldRoute_) {
        const auto* parked = std::get_if<WorkspaceFocusRoute::DeferChangedSpace>(&withheldRoute_->route.value);
        if (parked && parked->token == token) return WorkspaceFocusRoute::none();  // the parked route owns the wait
    }
    // An empty stored token also compares unequal, so a wait already completed, cancelled or
    // replaced ends here.
    if (shared_.deferredSpaceToken != token) return WorkspaceFocusRoute::none();
    shared_.deferredSpaceToken.reset();
    emptyTokenMaps();
    return WorkspaceFocusRoute::changedSpace(std::nullopt);
}

WorkspaceFocusRoute WorkspaceFocusEventRouter::expirePossibleSpaceChange(const Uuid& token) {
    if (withheldRoute_) {
        const auto* parked = std::get_if<WorkspaceFocusRoute::DeferPossibleSpaceChange>(&withheldRoute_->route.value);
        if (parked && parked->token == token) return WorkspaceFocusRoute::none();
    }
    if (shared_.deferredActivationToken != token) return WorkspaceFocusRoute::none();
    shared_.deferredActivationToken.reset();
    // No Space change came in time, so the activation counts as one on the same Desktop. The
    // intent stays stored: by default the grace ends after 0.45, but a change up to 1.5 after the
    // activation can still be paired with it.
    if (const auto preSpace = recentPreSpaceActivationIntent()) return WorkspaceFocusRoute::sameDesktop(*preSpace);
    emptyTokenMaps();
    return WorkspaceFocusRoute::none();
}

// Unlike expiry, this drops the stored intent and its token and gives no route.
void WorkspaceFocusEventRouter::cancelPossibleSpaceChange(const Uuid& token) {
    if (withheldRoute_) {
        const auto* parked = std::get_if<WorkspaceFocusRoute::DeferPossibleSpaceChange>(&withheldRoute_->route.value);
        if (parked && parked->token == token) return;
    }
    if (shared_.deferredActivationToken != token) return;
    shared_.deferredActivationToken.reset();
    if (shared_.preSpaceActivationIntent) {
        removeActivationToken(shared_.preSpaceActivationIntent->id);
        shared_.preSpaceActivationIntent.reset();
    }
}

}  // namespace corvane
