// Classifying one application activation into a route, changing the shared
// route storage as the route requires; the caller copies the storage
// before and after and puts the first copy back until the plan commits.

#include <algorithm>

#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"
#include "CorvaneCore/shell/Overloaded.hpp"

namespace corvane {

// Turns one activation into a route according to who caused it. Internal requests and launchers
// end without a route, a launcher's target goes to routeLauncherTarget, and an activation nobody
// claims goes to routeUnowned. Both helpers compare the active Desktop with the acknowledged one
// and may move the latter forward, so the next activation is judged against the result. They also
// set or clear the wait tokens that the Space change and expiry methods later compare. The time of
// the last Space change is only read here, to recognise the change's own echo.
WorkspaceFocusRoute WorkspaceFocusEventRouter::recordActivationState(
    std::int32_t processIdentifier, const std::string& bundleIdentifier, const std::string& appName,
    const std::optional<ActiveDesktopSelection>& activeSelection, const std::vector<ActiveDesktopSelection>& currentSelections,
    const std::optional<AutomaticActivationToken>& activationToken,
    const std::optional<ExternalActivationIntentTracker::ActivationDisposition>& disposition,
    const std::optional<NativeWindowIdentity>& visibleWindowClickIdentity) {
    purgeExpiredActivationTokens();
    // A disposition the caller already holds is used as it stands; the tracker is asked only when
    // there is none.
    const auto classified = disposition ? *disposition : c_.tracker->classifyActivation(processIdentifier, bundleIdentifier, appName);
    return std::visit(
        Overloaded{
            [&](const ExternalActivationIntentTracker::InternalRequest&) {
                clearInternalActivationRoutingState();
                return WorkspaceFocusRoute::none();
            },
            [&](const ExternalActivationIntentTracker::Launcher&) {
                // A launcher coming forward keeps a pending Space change for its target.
                clearInternalActivationRoutingState();
                return WorkspaceFocusRoute::none();
            },
            [&](const ExternalActivationIntentTracker::LauncherTarget& target) { return routeLauncherTarget(target.intent, activeSelection, activationToken); },
            [&](const ExternalActivationIntentTracker::Unowned&) {
                return routeUnowned(processIdentifier, bundleIdentifier, appName, activeSelection, currentSelections, activationToken,
                                    visibleWindowClickIdentity);
            },
        },
        classified);
}

// Gives sameDesktop only if no Space change is waiting and the active Desktop is unknown or
// already acknowledged; otherwise the route is changedSpace. With "A" acknowledged, a target on
// "A" gives sameDesktop, while one on "B" gives changedSpace and makes "B" the acknowledged
// Desktop.
WorkspaceFocusRoute WorkspaceFocusEventRouter::routeLauncherTarget(const ExternalActivationIntent& intent,
                                                                   const std::optional<ActiveDesktopSelection>& activeSelection,
                                                                   const std::optional<AutomaticActivationToken>& activationToken) {
    // The test of deferredSpaceToken below counts on this call leaving that token in place.
    clearInternalActivationRoutingState();
    // Only the sameDesktop return keeps this entry, so that activationToken() can find it later;
    // both changedSpace returns remove it again.
    if (activationToken) rememberActivationToken(*activationToken, intent.id);
    if (!shared_.deferredSpaceToken) {
        const bool onAcknowledgedDesktop =
            !activeSelection || (shared_.acknowledgedSelection && shared_.acknowledgedSelection->descriptor == activeSelection->descriptor);
        if (onAcknowledgedDesktop) return WorkspaceFocusRoute::sameDesktop(intent);
        // Moving the acknowledged Desktop forward makes a second activation on it count as
        // sameDesktop instead of reporting the same change twice.
        shared_.acknowledgedSelection = activeSelection;
        removeActivationToken(intent.id);
        return WorkspaceFocusRoute::changedSpace(intent);
    }
    // A Space change was waiting for this launcher's target.
    shared_.deferredSpaceToken.reset();
    // An unknown selection leaves the previous Desktop acknowledged, yet the waiting change is
    // still reported.
    if (activeSelection) shared_.acknowledgedSelection = activeSelection;
    removeActivationToken(intent.id);
    return WorkspaceFocusRoute::changedSpace(intent);
}

// The first matching test wins, and the order matters: a move between displays, then a click on a
// visible window, then the echo of a Space change, and last a possible start of a Space change.
// Only that last case waits; the others answer at once.
WorkspaceFocusRoute WorkspaceFocusEventRouter::routeUnowned(std::int32_t processIdentifier, const std::string& bundleIdentifier,
                                                            const std::string& appName, const std::optional<ActiveDesktopSelection>& activeSelection,
                                                            const std::vector<ActiveDesktopSelection>& currentSelections,
                                                            const std::optional<AutomaticActivationToken>& activationToken,
                                                            const std::optional<NativeWindowIdentity>& visibleWindowClickIdentity) {
    using Provenance = ExternalActivationIntent::Provenance;
    // Runs before every return, so earlier tokens go even if no route follows. It has to stay
    // ahead of rememberActivationToken below, or the new token would be lost too.
    emptyTokenMaps();
    if (!activeSelection) return WorkspaceFocusRoute::none();
    const auto& acknowledged = shared_.acknowledgedSelection;
    if (acknowledged && isVisibleCrossDisplayTransition(*activeSelection, currentSelections)) {
        // The intent is built before the next assignment because acknowledged is a reference to
        // the shared selection; afterwards it would name the new Desktop as the source.
        auto intent = makeIntent(processIdentifier, bundleIdentifier, appName, Provenance::applicationActivationOnVisibleDesktop, acknowledged->descriptor);
        shared_.acknowledgedSelection = activeSelection;
        // With the tokens gone, a timer still running for either wait finds no match and ends in
        // no route.
        shared_.deferredSpaceToken.reset();
        shared_.deferredActivationToken.reset();
        shared_.preSpaceActivationIntent.reset();
        return WorkspaceFocusRoute::changedSpace(std::move(intent));
    }
    // A click on a window of this very process shows that its Desktop is already visible, so there
    // is no Space change to wait for. Testing this before the echo window lets a click shortly
    // after a Space change still be routed.
    if (visibleWindowClickIdentity && visibleWindowClickIdentity->process.pid == processIdentifier) {
        auto intent = makeIntent(processIdentifier, bundleIdentifier, appName, Provenance::applicationActivationOnVisibleDesktop, activeSelection->descriptor);
        shared_.deferredSpaceToken.reset();
        shared_.deferredActivationToken.reset();
        shared_.preSpaceActivationIntent.reset();
        return WorkspaceFocusRoute::sameDesktop(std::move(intent));
    }
    // With the default window of 0.25, a change at 10.0 swallows an activation on the same Desktop
    // at 10.2, while one at 10.3 goes on to the next test.
    if (lastSpaceChange_ && lastSpaceChange_->descriptor == activeSelection->descriptor &&
        now() - lastSpaceChange_->uptime <= lifetimes_.postSpaceActivationWindow) {
        return WorkspaceFocusRoute::none();  // the Space change's own echo
    }
    // The activation was seen on the Desktop still acknowledged, so a Space change may yet follow
    // it. The intent is stored for recordSpaceChange to pair with that change, and the route waits
    // for the grace period, 0.45 by default.
    if (acknowledged && acknowledged->descriptor == activeSelection->descriptor) {
        auto intent = makeIntent(processIdentifier, bundleIdentifier, appName, Provenance::applicationActivationBeforeSpace, activeSelection->descriptor);
        shared_.preSpaceActivationIntent = intent;
        if (activationToken) rememberActivationToken(*activationToken, intent.id);
        // A fresh token for each wait makes the timer of a replaced wait harmless, since
        // expirePossibleSpaceChange compares it with the stored one.
        const Uuid token = c_.uuids->makeUuid();
        shared_.deferredActivationToken = token;
        return WorkspaceFocusRoute::deferPossibleSpaceChange(std::move(intent), token, lifetimes_.possibleSpaceChangeGrace);
    }
    // Reached when no Desktop is acknowledged or the active one differs from it without a visible
    // move between displays. The acknowledged Desktop is left alone, for recordSpaceChange to
    // move.
    return WorkspaceFocusRoute::none();
}

// Two different Desktops on two different displays, both shown now, with one
// selection per display.
bool WorkspaceFocusEventRouter::isVisibleCrossDisplayTransition(const ActiveDesktopSelection& to,
                                                                const std::vector<ActiveDesktopSelection>& currentSelections) const {
    const auto& from = shared_.acknowledgedSelection;
    // Two Desktops on one display cannot both be showing, so a switch between them is a Space
    // change and not a move.
    if (!from || from->descriptor == to.descriptor || from->displayIdentifier == to.displayIdentifier) return false;
    if (std::ranges::find(currentSelections, *from) == currentSelections.end()) return false;
    if (std::ranges::find(currentSelections, to) == currentSelections.end()) return false;
    // Compares each pair once. Desktops on displays 1 and 2 pass, but a list with two entries for
    // display 2 is rejected, as it does not settle what that display shows.
    for (auto first = currentSelections.begin(); first != currentSelections.end(); ++first) {
        for (auto second = std::next(first); second != currentSelections.end(); ++second) {
            if (first->displayIdentifier == second->displayIdentifier) return false;
        }
    }
    return true;
}

// The creation time set here is what the lead time and handoff lifetime are later measured from.
// The launcher fields stay empty because no launcher claimed the activation.
ExternalActivationIntent WorkspaceFocusEventRouter::makeIntent(std::int32_t processIdentifier, const std::string& bundleIdentifier,
                                                               const std::string& appName, ExternalActivationIntent::Provenance provenance,
                                                               const std::string& sourceSpaceDescriptor) {
    return ExternalActivationIntent{.id = c_.uuids->makeUuid(),
                                    .targetProcessIdentifier = processIdentifier,
                                    .targetBundleIdentifier = bundleIdentifier,
                                    .targetAppName = appName,
                                    .provenance = provenance,
                                    .launcherIdentity = std::nullopt,
                                    .sourceSpaceDescriptor = sourceSpaceDescriptor,
                                    .interactionID = std::nullopt,
                                    .createdAtUptime = now()};
}

}  // namespace corvane
