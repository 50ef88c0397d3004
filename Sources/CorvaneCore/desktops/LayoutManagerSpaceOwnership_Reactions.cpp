/*
 * Turns each announced Desktop change into updates of the collaborators that guard automatic and
 * focus work. The reactions read the Spaces from the provider and tell the ownership coordinator
 * about them. Enrollment intents are then dropped against the generation read after that, so the
 * coordinator must hear first. Depending on the event, a reaction also invalidates closure focus
 * work, clears directional intent, advances the route generation or latches the geometry gate. Two
 * queries at the end tell the automatic side whether it has to try again and how long to wait.
 */
#include "CorvaneCore/desktops/LayoutManagerSpaceOwnership.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/desktops/DirectionalIntentClearing.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/presentation/ConfiguredDesktopShortcutTransactionStore.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

std::string spaceOwnershipSelectedDisplay(const NativeSpaceSnapshot& snapshot, const char* absent = "none") {
    return snapshot.selectedSpace ? snapshot.selectedSpace->displayIdentifier : absent;
}

std::string spaceOwnershipSelectedSpace(const NativeSpaceSnapshot& snapshot) { return snapshot.selectedSpace ? snapshot.selectedSpace->key() : "none"; }

// An absent selection stays absent here, whereas the log helpers write a word for it, so the
// coordinator never receives "none" as if it were a Space key.
std::optional<std::string> spaceOwnershipSelectedDescriptor(const NativeSpaceSnapshot& snapshot) {
    if (!snapshot.selectedSpace) return std::nullopt;
    return snapshot.selectedSpace->key();
}

// The current Spaces on that display, whatever the letter case of its name.
std::vector<NativeSpaceInfo> spaceOwnershipShownOn(const NativeSpaceSnapshot& snapshot, const std::string& displayIdentifier) {
    std::vector<NativeSpaceInfo> shown;
    const std::string display = caseFolded(displayIdentifier);
    std::ranges::copy_if(snapshot.currentSpaces, std::back_inserter(shown),
                         [&](const NativeSpaceInfo& space) { return caseFolded(space.displayIdentifier) == display; });
    return shown;
}

// Sorting makes the logged text independent of the snapshot's order: Spaces with keys "b" and "a"
// give "a,b", and an empty list gives an empty text.
std::string spaceOwnershipKeysText(const std::vector<NativeSpaceInfo>& spaces) {
    std::vector<std::string> keys;
    for (const auto& space : spaces) keys.push_back(space.key());
    std::ranges::sort(keys);
    std::string text;
    for (const auto& key : keys) text += (text.empty() ? "" : ",") + key;
    return text;
}

}  // namespace

LayoutManagerSpaceOwnership::LayoutManagerSpaceOwnership(Collaborators collaborators) : c_(std::move(collaborators)) {}

void LayoutManagerSpaceOwnership::noteAutomaticActiveSpaceDidChange(bool spaceStayed) {
    // One snapshot serves the whole reaction, so the closure decision, the intent decision and the
    // ownership note all judge the same moment.
    const NativeSpaceSnapshot snapshot = c_.spaces->spaceSnapshot();
    // A step's own arrival on the other monitor's Desktop changes which of
    // the shown Desktops has the keyboard, not what is shown.
    if (!spaceStayed && !isArrivalOfRunningRoute(snapshot)) c_.closureFocus->invalidateForTopologyOrManagementChange();
    reconcileDirectionalIntentWithActiveSpace(snapshot, spaceStayed);
    noteActiveSpaceAndDropIntents(snapshot);
}

// A launch destination takes precedence: while one exists, the logical focus is not looked at.
// Either one is judged by the Spaces shown on its own display, not by the selected Space. One
// Space that matches keeps it and one that differs leads to a clear. None or several prove
// nothing, so it is kept and only a trace is written. Example: with the destination on display A
// at Space 1, selecting a Space on display B changes nothing as long as A still shows Space 1.
void LayoutManagerSpaceOwnership::reconcileDirectionalIntentWithActiveSpace(const NativeSpaceSnapshot& snapshot, bool spaceStayed) {
    const std::string selectedDisplay = spaceOwnershipSelectedDisplay(snapshot);
    const std::string selectedSpace = spaceOwnershipSelectedSpace(snapshot);
    if (const auto destination = c_.launchArbiter->currentDestination()) {
        const double now = c_.uptime();
        const auto shown = spaceOwnershipShownOn(snapshot, destination->displayIdentifier);
        if (shown.size() == 1 && shown.front().key() == destination->nativeSpaceID) {
            // The clamp comes before the cast because converting a negative double to an unsigned
            // integer is undefined. An age of 0.3456 seconds is logged as 345.
            const auto ageMs = static_cast<std::uint64_t>(std::floor(std::max(0.0, now - destination->createdAtUptime) * 1000));
            c_.log.trace("workspace.launch-destination.space-convergence-preserved", {},
                         {{"destinationAgeMs", std::to_string(ageMs)},
                          {"destinationDisplay", destination->displayIdentifier},
                          {"destinationRevision", destination->revision.uuidString()},
                          {"destinationSpace", destination->nativeSpaceID},
                          {"evidence", "per-display-visible-space"},
                          {"selectedDisplay", selectedDisplay},
                          {"selectedSpace", selectedSpace}},
                         c_.log.desktop());
        } else if (shown.size() == 1) {
            // Only while the user has not navigated since: same generation, same destination.
            const std::uint64_t directionalGeneration = c_.logicalWorkAreaFocus->generation().value();
            // Both the function and what it returns may be empty, since the component behind it is
            // built later than this one. In that case nothing is cleared and the route generation
            // stays.
            const auto intent = c_.directionalIntent ? c_.directionalIntent() : nullptr;
            // The route generation advances only when this conditional clear answers true. A
            // refused clear leaves both the intent and the planned routes as they are, unlike the
            // unconditional path used for the logical focus.
            if (intent && intent->clearAllDirectionalIntent("destination-display-space-replaced", destination->revision, directionalGeneration)) {
                c_.desktopShortcutAuthority->advance();
            }
        } else {
            c_.log.trace("workspace.launch-destination.space-change-withheld", {},
                         {{"destinationDisplay", destination->displayIdentifier},
                          {"destinationRevision", destination->revision.uuidString()},
                          {"destinationSpace", destination->nativeSpaceID},
                          {"reason", "destination-display-space-ambiguous"},
                          {"selectedDisplay", selectedDisplay},
                          {"selectedSpace", selectedSpace},
                          {"visibleSpacesOnDestinationDisplay", spaceOwnershipKeysText(shown)}},
                         c_.log.desktop());
        }
        // Returning in all three cases keeps the logical focus branch below from clearing an
        // intent that the launch destination has just been found to need.
        return;
    }
    const auto focus = c_.logicalWorkAreaFocus->focus();
    if (!focus && spaceStayed) {
        // The Space shown is the one routes were planned for, so they stay
        // current, and so does what was proved shown before: the Desktop a
        // window closing right now had the keyboard on among them.
        clearDirectionalIntent("active-space-change");
        return;
    }
    // The keyboard has reached the Desktop the running route was aimed at. Advancing the route
    // generation now would move it under the very route that is completing, so only the intent is
    // cleared.
    if (!focus && isArrivalOfRunningRoute(snapshot)) {
        clearDirectionalIntent("active-space-change");
        return;
    }
    if (!focus) {
        clearDirectionalIntentAndAdvanceRoute("active-space-change");
        return;
    }
    // From here on a logical focus exists, and only what its display shows decides. Whether the
    // Space stayed or a route arrived no longer plays a part.
    const auto shown = spaceOwnershipShownOn(snapshot, focus->displayIdentifier);
    if (shown.size() == 1 && shown.front().key() == focus->nativeSpaceID) {
        c_.log.trace("workspace.directional-focus.space-convergence-preserved", {},
                     {{"destinationDisplay", focus->displayIdentifier},
                      {"destinationSpace", focus->nativeSpaceID},
                      {"destinationWorkArea", std::to_string(focus->workAreaID)},
                      {"evidence", "per-display-visible-space"},
                      {"launchDestination", "none"},
                      {"selectedDisplay", selectedDisplay},
                      {"selectedSpace", selectedSpace}},
                     c_.log.desktop());
    } else if (shown.size() == 1) {
        // The display now shows one other Space, so the focus and the routes planned around it are
        // given up together.
        clearDirectionalIntentAndAdvanceRoute("logical-focus-display-space-replaced");
    } else {
        c_.log.trace("workspace.directional-focus.space-change-withheld", {},
                     {{"destinationDisplay", focus->displayIdentifier},
                      {"destinationSpace", focus->nativeSpaceID},
                      {"destinationWorkArea", std::to_string(focus->workAreaID)},
                      {"launchDestination", "none"},
                      {"reason", "logical-focus-display-space-ambiguous"},
                      {"selectedDisplay", selectedDisplay},
                      {"selectedSpace", selectedSpace},
                      {"visibleSpacesOnDestinationDisplay", spaceOwnershipKeysText(shown)}},
                     c_.log.desktop());
    }
}

// Answers false when no transition runs, when the transition holds no route, or when no Space is
// selected. Callers then treat the change as one from outside and invalidate accordingly.
bool LayoutManagerSpaceOwnership::isArrivalOfRunningRoute(const NativeSpaceSnapshot& snapshot) const {
    const auto transition = c_.focusTransitions.currentTransitionID();
    const auto route = transition && c_.desktopShortcutTransactions ? c_.desktopShortcutTransactions->lease(*transition) : std::nullopt;
    return route && snapshot.selectedSpace && *snapshot.selectedSpace == route->plan.targetSpace;
}

// Narrower than the check on the snapshot: the caller names the Space, which need not be the
// selected one, and only a route planned for directional WorkArea navigation counts. A route from
// another configuration source answers false even when it targets this Space.
bool LayoutManagerSpaceOwnership::isArrivalOfRunningStep(const NativeSpaceInfo& space) const {
    const auto transition = c_.focusTransitions.currentTransitionID();
    const auto route = transition && c_.desktopShortcutTransactions ? c_.desktopShortcutTransactions->lease(*transition) : std::nullopt;
    return route && route->plan.intent.configurationSource == DesktopShortcutConfigurationSource::directionalWorkAreaNavigation &&
           route->plan.targetSpace == space;
}

// The route generation moves whatever the clear answered: routes planned
// before the change may aim at a Desktop that is no longer where it was.
void LayoutManagerSpaceOwnership::clearDirectionalIntentAndAdvanceRoute(const std::string& reason) {
    clearDirectionalIntent(reason);
    c_.desktopShortcutAuthority->advance();
}

// Before the intent component exists this does nothing, so reactions may arrive that early.
void LayoutManagerSpaceOwnership::clearDirectionalIntent(const std::string& reason) {
    if (const auto intent = c_.directionalIntent ? c_.directionalIntent() : nullptr) intent->clearAllDirectionalIntent(reason);
}

// The coordinator is told first, because the generation read for dropping intents must be the one
// that includes this change. Read earlier, it would let intents of the Desktop just left pass as
// current.
std::uint64_t LayoutManagerSpaceOwnership::noteActiveSpaceAndDropIntents(const NativeSpaceSnapshot& snapshot) {
    c_.spaceOwnership->noteActiveSpaceDidChange(spaceOwnershipSelectedDescriptor(snapshot));
    dropIntentsOfOlderGenerations();
    return c_.spaceOwnership->currentGeneration();
}

// Callers must have noted their change with the coordinator beforehand, as the generation is read
// here and not handed in. Without an enrollment controller there are no intents to drop.
void LayoutManagerSpaceOwnership::dropIntentsOfOlderGenerations() {
    const std::uint64_t generation = c_.spaceOwnership->currentGeneration();
    if (const auto& enrollment = c_.modelRuntime->components().windowEnrollmentController) enrollment->invalidateIntents(generation, std::nullopt);
}

// A configured route reaching its Desktop is an expected change. Ownership moves on, but closure
// work, directional intent and the route generation are left alone; the generation is only read
// for the trace.
void LayoutManagerSpaceOwnership::noteAutomaticConfiguredDesktopRouteSpaceDidConverge() {
    const std::uint64_t generation = noteActiveSpaceAndDropIntents(c_.spaces->spaceSnapshot());
    c_.log.trace("workspace.configured-desktop-route.space-converged", {},
                 {{"configuredRouteGeneration", std::to_string(c_.desktopShortcutAuthority->generation())},
                  {"spaceGeneration", std::to_string(generation)}},
                 c_.log.desktop());
}

// Closure work is invalidated before the snapshot is read. Directional intent and the route
// generation are not touched by this reaction.
void LayoutManagerSpaceOwnership::noteAutomaticSelectedDesktopDidChange() {
    c_.closureFocus->invalidateForTopologyOrManagementChange();
    const NativeSpaceSnapshot snapshot = c_.spaces->spaceSnapshot();
    const std::uint64_t generation = noteActiveSpaceAndDropIntents(snapshot);
    c_.log.trace("workspace.selected-desktop.changed", {},
                 {{"selectedDisplay", spaceOwnershipSelectedDisplay(snapshot)},
                  {"selectedSpace", spaceOwnershipSelectedSpace(snapshot)},
                  {"spaceGeneration", std::to_string(generation)}},
                 c_.log.desktop());
}

// No Space is read, because the layer changed and not the Desktop. Intents are still dropped,
// since they were formed under the earlier generation.
void LayoutManagerSpaceOwnership::noteAutomaticActiveLayerDidChange() {
    c_.spaceOwnership->noteActiveLayerDidChange();
    dropIntentsOfOlderGenerations();
    c_.log.trace("workspace.active-layer.changed", {}, {{"spaceGeneration", std::to_string(c_.spaceOwnership->currentGeneration())}},
                 c_.log.desktop());
}

// After a wake the windows of the selected Desktop are handed to the retirement coordinator before
// intent, routes and geometry are invalidated. The ownership generation is not advanced and
// enrollment intents are kept.
void LayoutManagerSpaceOwnership::noteAutomaticSystemDidWake() {
    // Holds copied ids rather than windows, so nothing of the model is touched once the read on
    // its queue has ended. With no selected Space or no profile store the profile is absent and
    // the set is empty.
    struct ShownCohort {
        std::optional<std::string> profileID;
        std::unordered_set<Uuid> trackingIDs;
    };
    const auto readShownCohort = [this] {
        const auto& profiles = c_.modelRuntime->components().profileStore;
        const auto selected = c_.spaces->activeSpaceInfo();
        if (!selected || !profiles) return ShownCohort{};
        const auto profile = profiles->profile(*selected);
        ShownCohort shown{profile->nativeSpaceID(), {}};
        for (const auto& window : profile->allRuntimeWindows()) shown.trackingIDs.insert(window->trackingID());
        return shown;
    };
    const auto& queue = c_.modelRuntime->queue();
    const ShownCohort cohort = queue->isCurrent() ? readShownCohort() : queue->syncResult(readShownCohort);
    // Recovery is reinforced even for an empty cohort, so the coordinator learns of the wake when
    // no Desktop could be read.
    if (const auto& retirement = c_.modelRuntime->components().windowRetirementCoordinator) {
        retirement->reinforceWakeRecovery(cohort.profileID, cohort.trackingIDs);
    }
    clearDirectionalIntentAndAdvanceRoute("system-wake");
    c_.geometryGate.latchSystemLayoutChange();
    c_.log.trace("system.wake.geometry-invalidated", {}, {{"geometryGeneration", std::to_string(c_.geometryGate.state().generation)}},
                 c_.log.desktop());
}

// Displays may have been added, removed or rearranged, so planned routes, Space ownership and
// geometry are all put in doubt. Intents are dropped last, after the generation has advanced and
// the gate is latched.
void LayoutManagerSpaceOwnership::noteAutomaticDisplayTopologyDidChange() {
    clearDirectionalIntentAndAdvanceRoute("display-topology-change");
    const NativeSpaceSnapshot snapshot = c_.spaces->spaceSnapshot();
    c_.spaceOwnership->noteActiveSpaceDidChange(spaceOwnershipSelectedDescriptor(snapshot));
    c_.geometryGate.latchSystemLayoutChange();
    dropIntentsOfOlderGenerations();
    c_.log.trace("display.topology.changed", {},
                 {{"displayIdentifier", spaceOwnershipSelectedDisplay(snapshot, "unknown")},
                  {"spaceUUID", snapshot.selectedSpace ? snapshot.selectedSpace->uuid : "unknown"},
                  {"spaceGeneration", std::to_string(c_.spaceOwnership->currentGeneration())},
                  {"geometryGeneration", std::to_string(c_.geometryGate.state().generation)}},
                 c_.log.desktop());
}

// The activation is stamped with the same uptime clock that the retry delay later subtracts from,
// which keeps the suppression time comparable. No intents are dropped here.
std::optional<AutomaticActivationToken> LayoutManagerSpaceOwnership::noteAutomaticApplicationActivation() {
    const auto selected = c_.spaces->activeSpaceInfo();
    return c_.spaceOwnership->noteApplicationActivation(selected, c_.uptime());
}

// Repeated pairs of Space and display are listed once, in the order of their first appearance. The
// linear search keeps that order, which a sorted set would lose.
std::vector<ActiveDesktopSelection> LayoutManagerSpaceOwnership::currentDesktopSelectionsForFocusRouting() const {
    std::vector<ActiveDesktopSelection> selections;
    for (const auto& space : c_.spaces->spaceSnapshot().currentSpaces) {
        ActiveDesktopSelection selection{space.key(), space.displayIdentifier};
        if (std::ranges::find(selections, selection) == selections.end()) selections.push_back(std::move(selection));
    }
    return selections;
}

// Any single cause is enough. A latched gate or a waiting retirement answers true here while the
// delay below answers none, so a caller must be ready for a retry without a suggested delay.
bool LayoutManagerSpaceOwnership::automaticOwnershipRequiresRetry() {
    const auto ownership = c_.spaceOwnership->state();
    if (ownership.pendingActivation || ownership.requiresStableObservation) return true;
    if (c_.geometryGate.isLatched()) return true;
    const auto& retirement = c_.modelRuntime->components().windowRetirementCoordinator;
    return retirement && retirement->requiresRetry();
}

// A pending activation takes precedence over a required observation. If it is suppressed until
// 50.25 and the clock reads 50.0, the delay is 0.25 seconds; at 51.0 the clamp makes it 0, which
// means at once and not none.
std::optional<double> LayoutManagerSpaceOwnership::automaticSpaceOwnershipRetryDelay() const {
    const double now = c_.uptime();
    const auto ownership = c_.spaceOwnership->state();
    if (ownership.pendingActivation) return std::max(0.0, ownership.pendingActivation->suppressedUntil - now);
    if (ownership.requiresStableObservation) return c_.minimumStableObservationInterval;
    return std::nullopt;
}

}  // namespace corvane
