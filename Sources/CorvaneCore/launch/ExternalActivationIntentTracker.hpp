#pragma once

// Who owns an application activation the system reports: the program itself
// (it asked for the activation), a launcher (the activation is the target a
// launcher opened within 1.5 s of coming to the front or of a proven Return
// or click in its panel), a launcher itself, or nobody. Two short-lived
// memories in one state lock: the launcher activation with its pending
// intent, and the program's own activation requests, each kept 3 s.
//
// Every operation is one short critical section; the only call out while
// the lock is held is to the launcher store, whose lock is taken inside
// this one, never the reverse. Nothing expires on a timer: an old launcher
// activation is dropped by the next operation that tests its age.

#include "CorvaneCore/autotile/LauncherSet.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/ApplicationActivationRequestEvent.hpp"
#include "CorvaneCore/system/LauncherStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

class Clock;

class ExternalActivationIntentTracker {
public:
    struct LauncherActivation {
        // The launcher interaction's id.
        Uuid id{};
        ExternalActivationIntent::ApplicationIdentity identity;
        double createdAtUptime = 0;
        friend bool operator==(const LauncherActivation&, const LauncherActivation&) = default;
    };

    struct InternalActivationRequest {
        // The operation token of the request.
        Uuid id{};
        std::int32_t processIdentifier = 0;
        std::optional<ProcessInstanceIdentity> processIdentity;
        double createdAtUptime = 0;
        friend bool operator==(const InternalActivationRequest&, const InternalActivationRequest&) = default;
    };

    struct State {
        std::optional<LauncherActivation> launcherActivation;
        // Present only with the launcher activation it targets.
        std::optional<ExternalActivationIntent> pendingIntent;
        // In recording order.
        std::vector<InternalActivationRequest> internalActivationRequests;
    };

    struct InternalRequest {
        Uuid operationToken{};
        std::optional<ProcessInstanceIdentity> processIdentity;
        friend bool operator==(const InternalRequest&, const InternalRequest&) = default;
    };
    struct LauncherTarget {
        ExternalActivationIntent intent;
        friend bool operator==(const LauncherTarget&, const LauncherTarget&) = default;
    };
    struct Launcher {
        friend bool operator==(const Launcher&, const Launcher&) = default;
    };
    struct Unowned {
        friend bool operator==(const Unowned&, const Unowned&) = default;
    };
    using ActivationDisposition = std::variant<InternalRequest, LauncherTarget, Launcher, Unowned>;

    struct Collaborators {
        // The shared launcher store; without one, `builtInLaunchers` decide.
        std::shared_ptr<const LauncherStore> launchers;
        LauncherSet builtInLaunchers;
        const Clock& clock;
        std::shared_ptr<UuidGenerator> uuids;
        // The running instance of a process id; none when its start cannot be read.
        std::function<std::optional<ProcessInstanceIdentity>(std::int32_t)> processIdentity;
    };

    ExternalActivationIntentTracker(Collaborators collaborators, double maximumLauncherAge, double internalActivationLifetime);

    void recordLauncherInteraction(std::int32_t processIdentifier, const std::string& bundleIdentifier, const std::string& appName,
                                   Uuid interactionID);
    void cancelLauncherInteraction(Uuid interactionID);
    ActivationDisposition classifyActivation(std::int32_t processIdentifier, const std::string& bundleIdentifier, const std::string& appName);
    std::optional<Uuid> consumeInternalActivationRequest(std::int32_t processIdentifier);
    void recordApplicationActivationRequest(const ApplicationActivationRequestEvent& event);

    // Each of these drops a launcher activation that is not live.
    std::optional<Uuid> currentLauncherInteractionID();
    std::optional<ExternalActivationIntent> recentIntent(double maximumAge);
    std::optional<double> recentLauncherRemainingLifetime(double maximumAge);
    bool hasPendingLauncherHandoff(double maximumAge);
    void resolve(Uuid id);

    // Drops the launcher state when `id` is the pending intent's; no age test.
    void supersede(Uuid id);
    // Keeps the internal requests.
    void clearLauncherState();

    State snapshot() const { return state_.snapshot(); }

private:
    bool isLauncher(const std::string& bundleIdentifier, const std::string& appName) const;
    // The launcher activation when it is live for `maximumAge`; otherwise
    // clears the launcher state and answers none.
    static const LauncherActivation* liveLauncherActivation(State& state, double now, double maximumAge);
    void prune(State& state, double now) const;

    Collaborators collaborators_;
    double maximumLauncherAge_;
    double internalActivationLifetime_;
    StateLocked<State> state_;
};

}  // namespace corvane
