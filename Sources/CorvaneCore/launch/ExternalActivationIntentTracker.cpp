/*
 * Sorts each reported activation by testing it against two short memories, in the order launcher,
 * own request, launcher target, nobody. recordLauncherInteraction, or the activation of a launcher
 * itself, starts a launcher activation; a later activation of another application that matches no
 * own request is tied to it and kept as the pending intent. recordApplicationActivationRequest
 * fills the second memory, and classifyActivation or consumeInternalActivationRequest uses up one
 * entry per call. The query methods test the launcher activation's age and clear it when it fails,
 * so even a read can change the state.
 */
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"

#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <algorithm>

namespace corvane {

namespace {

// Both go together, so no intent outlives the launcher activation whose interaction id it carries.
void clearTrackedLauncherState(ExternalActivationIntentTracker::State& state) {
    state.launcherActivation.reset();
    state.pendingIntent.reset();
}

}  // namespace

ExternalActivationIntentTracker::ExternalActivationIntentTracker(Collaborators collaborators, double maximumLauncherAge,
                                                                 double internalActivationLifetime)
    : collaborators_(std::move(collaborators)),
      maximumLauncherAge_(maximumLauncherAge),
      internalActivationLifetime_(internalActivationLifetime),
      state_(State{}, "corvane.external-activation-intent-tracker") {}

// A shared store decides alone: when it answers no, the built-in set is not asked as well.
bool ExternalActivationIntentTracker::isLauncher(const std::string& bundleIdentifier, const std::string& appName) const {
    if (collaborators_.launchers) return collaborators_.launchers->isLauncher(bundleIdentifier, appName);
    return collaborators_.builtInLaunchers.contains(bundleIdentifier, appName);
}

// The pointer leads into `state`, so it may be used only under the lock and before the launcher
// activation is reset or replaced. The limit is inclusive: with a maximum age of 1.5, an
// activation created at 10.0 is live at 11.5 and cleared at 11.6.
const ExternalActivationIntentTracker::LauncherActivation* ExternalActivationIntentTracker::liveLauncherActivation(State& state, double now,
                                                                                                                  double maximumAge) {
    if (state.launcherActivation) {
        const double age = now - state.launcherActivation->createdAtUptime;
        // An activation from the future is not live either.
        if (age >= 0 && age <= maximumAge) return &*state.launcherActivation;
    }
    // The caller's limit decides for everyone: a query with 0.5 at age 1.0 drops an activation
    // that a limit of 1.5 would still have accepted.
    clearTrackedLauncherState(state);
    return nullptr;
}

void ExternalActivationIntentTracker::prune(State& state, double now) const {
    // Strictly older entries go: with a lifetime of 3, a request made at 20 stays at 23 and is
    // removed at 23.1.
    std::erase_if(state.internalActivationRequests,
                  [&](const InternalActivationRequest& request) { return now - request.createdAtUptime > internalActivationLifetime_; });
}

void ExternalActivationIntentTracker::recordLauncherInteraction(std::int32_t processIdentifier, const std::string& bundleIdentifier,
                                                                const std::string& appName, Uuid interactionID) {
    state_.withLock([&](State& state) {
        state.launcherActivation = LauncherActivation{interactionID, {processIdentifier, bundleIdentifier, appName}, collaborators_.clock.uptime()};
        // An intent still pending names the interaction just replaced.
        state.pendingIntent.reset();
    });
}

void ExternalActivationIntentTracker::cancelLauncherInteraction(Uuid interactionID) {
    state_.withLock([&](State& state) {
        // The id test makes a late cancel harmless once a newer interaction or a launcher's own
        // activation has taken the slot.
        if (state.launcherActivation && state.launcherActivation->id == interactionID) clearTrackedLauncherState(state);
    });
}

ExternalActivationIntentTracker::ActivationDisposition ExternalActivationIntentTracker::classifyActivation(std::int32_t processIdentifier,
                                                                                                          const std::string& bundleIdentifier,
                                                                                                          const std::string& appName) {
    return state_.withLock([&](State& state) -> ActivationDisposition {
        const double now = collaborators_.clock.uptime();
        // Tested first, so a launcher the program activated itself still counts as a launcher, and
        // its internal request stays in the list until it is consumed, removed or pruned. The
        // activation gets a fresh id here, so a cancel with the earlier interaction's id no longer
        // matches.
        if (isLauncher(bundleIdentifier, appName)) {
            state.pendingIntent.reset();
            state.launcherActivation = LauncherActivation{collaborators_.uuids->makeUuid(), {processIdentifier, bundleIdentifier, appName}, now};
            return Launcher{};
        }
        prune(state, now);
        auto& requests = state.internalActivationRequests;
        // Entries are appended, so this finds the oldest request of the process; two requests for
        // one process answer two activations.
        const auto request = std::find_if(requests.begin(), requests.end(),
                                          [&](const InternalActivationRequest& entry) { return entry.processIdentifier == processIdentifier; });
        if (request != requests.end()) {
            // Copied before the erase, which invalidates the iterator. The launcher state is left
            // as it was.
            InternalRequest consumed{request->id, request->processIdentity};
            requests.erase(request);
            return consumed;
        }
        // A match does not use up the launcher activation: a second application activated while it
        // is live also becomes a target, and its intent replaces the pending one.
        const LauncherActivation* launcher = liveLauncherActivation(state, now, maximumLauncherAge_);
        if (!launcher) return Unowned{};
        // The intent has its own id, which supersede compares; `interactionID` is the launcher
        // activation's, which cancelLauncherInteraction compares.
        ExternalActivationIntent intent{.id = collaborators_.uuids->makeUuid(),
                                        .targetProcessIdentifier = processIdentifier,
                                        .targetBundleIdentifier = bundleIdentifier,
                                        .targetAppName = appName,
                                        .provenance = ExternalActivationIntent::Provenance::launcher,
                                        .launcherIdentity = launcher->identity,
                                        .interactionID = launcher->id,
                                        .createdAtUptime = now};
        state.pendingIntent = intent;
        return LauncherTarget{std::move(intent)};
    });
}

// Takes the oldest unexpired request of the process, as classifyActivation does, but without the
// launcher test and without touching launcher state.
std::optional<Uuid> ExternalActivationIntentTracker::consumeInternalActivationRequest(std::int32_t processIdentifier) {
    return state_.withLock([&](State& state) -> std::optional<Uuid> {
        prune(state, collaborators_.clock.uptime());
        auto& requests = state.internalActivationRequests;
        const auto request = std::find_if(requests.begin(), requests.end(),
                                          [&](const InternalActivationRequest& entry) { return entry.processIdentifier == processIdentifier; });
        if (request == requests.end()) return std::nullopt;
        const Uuid token = request->id;
        requests.erase(request);
        return token;
    });
}

void ExternalActivationIntentTracker::recordApplicationActivationRequest(const ApplicationActivationRequestEvent& event) {
    // The process start is read before the lock: it asks the system.
    std::optional<ProcessInstanceIdentity> identity;
    if (event.kind == ApplicationActivationRequestEvent::Kind::willRequest && collaborators_.processIdentity) {
        identity = collaborators_.processIdentity(event.processIdentifier);
    }
    state_.withLock([&](State& state) {
        const double now = collaborators_.clock.uptime();
        prune(state, now);
        // Runs for every kind of event: a kind other than willRequest just withdraws the request,
        // while a repeated willRequest replaces its entry with a new time, so no id is listed
        // twice.
        std::erase_if(state.internalActivationRequests, [&](const InternalActivationRequest& request) { return request.id == event.id; });
        if (event.kind == ApplicationActivationRequestEvent::Kind::willRequest) {
            state.internalActivationRequests.push_back({event.id, event.processIdentifier, identity, now});
        }
    });
}

std::optional<Uuid> ExternalActivationIntentTracker::currentLauncherInteractionID() {
    return state_.withLock([&](State& state) -> std::optional<Uuid> {
        const LauncherActivation* launcher = liveLauncherActivation(state, collaborators_.clock.uptime(), maximumLauncherAge_);
        return launcher ? std::optional<Uuid>(launcher->id) : std::nullopt;
    });
}

std::optional<ExternalActivationIntent> ExternalActivationIntentTracker::recentIntent(double maximumAge) {
    return state_.withLock([&](State& state) -> std::optional<ExternalActivationIntent> {
        // The age tested is the launcher activation's, not the intent's: with a launcher at 10.0,
        // an intent made at 11.0 and a limit of 1.5, nothing is returned after 11.5. A live
        // launcher without a target yet also gives none.
        if (!liveLauncherActivation(state, collaborators_.clock.uptime(), maximumAge)) return std::nullopt;
        return state.pendingIntent;
    });
}

std::optional<double> ExternalActivationIntentTracker::recentLauncherRemainingLifetime(double maximumAge) {
    return state_.withLock([&](State& state) -> std::optional<double> {
        const double now = collaborators_.clock.uptime();
        const LauncherActivation* launcher = liveLauncherActivation(state, now, maximumAge);
        if (!launcher) return std::nullopt;
        // Not negative, since a live activation is at most `maximumAge` old: created at 10.0,
        // asked at 10.4 with 1.5, it has 1.1 left.
        return maximumAge - (now - launcher->createdAtUptime);
    });
}

bool ExternalActivationIntentTracker::hasPendingLauncherHandoff(double maximumAge) {
    // True as soon as a launcher activation is live, even before any target has been classified.
    return state_.withLock([&](State& state) { return liveLauncherActivation(state, collaborators_.clock.uptime(), maximumAge) != nullptr; });
}

void ExternalActivationIntentTracker::resolve(Uuid) {
    // Called only for its clearing effect; while the launcher activation is live, the pending
    // intent stays available to recentIntent.
    state_.withLock([&](State& state) { liveLauncherActivation(state, collaborators_.clock.uptime(), maximumLauncherAge_); });
}

void ExternalActivationIntentTracker::supersede(Uuid id) {
    state_.withLock([&](State& state) {
        // Dropping the launcher activation too keeps the next application from being tied to the
        // same interaction.
        if (state.pendingIntent && state.pendingIntent->id == id) clearTrackedLauncherState(state);
    });
}

void ExternalActivationIntentTracker::clearLauncherState() { state_.withLock([](State& state) { clearTrackedLauncherState(state); }); }

}  // namespace corvane
