#pragma once

// Turns every application activation, native Space change and move of the
// active Desktop between displays into one focus route. An activation is
// planned first (classified, with its changes to the shared route storage
// captured in a commit state while the previous storage is put back), then
// committed by the launch arbiter's route action: handed on, parked while a
// launch may still own it, or superseded. A parked (withheld) route waits
// for the launch's terminal resolution or its own deadlines; the activation
// tokens auto-tile issued travel with the intents they belong to.
//
// Main thread only, with no lock of its own: every caller is on the main
// thread, and the arbiter's resolutions are moved there before they arrive.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "CorvaneCore/events/ActiveDesktopInput.hpp"
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchActivationPolicy.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchParkingStatus.hpp"
#include "CorvaneCore/launch/WorkspaceFocusActivationPlan.hpp"
#include "CorvaneCore/launch/WorkspaceFocusRoute.hpp"
#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"

namespace corvane {

class Runtime;
struct WorkAreaLauncherInteractionReservation;

// Runs an action on the main thread after a delay (already at least 0).
struct WorkspaceFocusRouteScheduler {
    std::function<void(double delay, std::function<void()> action)> scheduleAction;
    // The runtime's main queue.
    static WorkspaceFocusRouteScheduler dispatch(Runtime& runtime);
};

class WorkspaceFocusEventRouter : public std::enable_shared_from_this<WorkspaceFocusEventRouter> {
public:
    struct Lifetimes {
        // Oldest activation token, recent launcher intent or pre-Space intent.
        double handoffLifetime = 1.5;
        double possibleSpaceChangeGrace = 0.45;
        // How long before a Space change a pre-Space activation must have
        // happened to be credited with it.
        double minimumPreSpaceActivationLeadTime = 0.08;
        // After a Space change, an unowned activation on the new Desktop is
        // the change's own echo this long.
        double postSpaceActivationWindow = 0.25;
        double withholdLifetime = 0.5;
        double compensationWatchdogLifetime = 5.0;
    };

    struct Collaborators {
        std::shared_ptr<ExternalActivationIntentTracker> tracker;
        std::function<double()> uptime;
        WorkspaceFocusRouteScheduler scheduler;
        // Fresh intent ids and wait tokens.
        std::shared_ptr<UuidGenerator> uuids;
    };

    struct WithheldRoute {
        WorkspaceFocusRoute route{};
        LaunchAuthorityKey authorityKey{};
        std::uint64_t localGeneration = 0;
        double createdAtUptime = 0;
        double baseDeadlineUptime = 0;
        std::optional<double> possibleSpaceGraceDeadlineUptime{};
        std::optional<double> deferredSpaceDeadlineUptime{};
        std::map<Uuid, AutomaticActivationToken> activationTokensByIntentID{};

        friend bool operator==(const WithheldRoute&, const WithheldRoute&) = default;
    };

    using ParkingStatusProvider = std::function<WorkAreaLaunchParkingStatus(const LaunchAuthorityKey& key, double now)>;
    using TerminalRouteHandler = std::function<void(const WorkspaceFocusRoute& route)>;

    // Recheck interval while a launch still owns a parked route.
    static constexpr double kParkingRecheckInterval = 0.05;

    static std::shared_ptr<WorkspaceFocusEventRouter> make(Collaborators collaborators, Lifetimes lifetimes,
                                                           std::optional<ActiveDesktopSelection> initialSelection);

    // Wiring; before it, nothing is owned and released routes go nowhere.
    void setParkingStatusProvider(ParkingStatusProvider provider) { parkingStatusProvider_ = std::move(provider); }
    void setTerminalRouteHandler(TerminalRouteHandler handler) { terminalRouteHandler_ = std::move(handler); }

    // Activations (plan, then commit).
    WorkspaceFocusRoute recordActivationState(std::int32_t processIdentifier, const std::string& bundleIdentifier, const std::string& appName,
                                              const std::optional<ActiveDesktopSelection>& activeSelection,
                                              const std::vector<ActiveDesktopSelection>& currentSelections,
                                              const std::optional<AutomaticActivationToken>& activationToken,
                                              const std::optional<ExternalActivationIntentTracker::ActivationDisposition>& disposition,
                                              const std::optional<NativeWindowIdentity>& visibleWindowClickIdentity);
    WorkspaceFocusActivationCommitState sharedRouteState() const { return shared_; }
    void restoreSharedRouteState(const WorkspaceFocusActivationCommitState& state) { shared_ = state; }
    WorkspaceFocusRoute commitActivation(const WorkspaceFocusActivationPlan& plan, const RouteAction& action);
    void supersedeActivationRoute(const WorkspaceFocusRoute& route, const std::optional<ActiveDesktopSelection>& acknowledging);
    // The operation token of an activation the program requested itself;
    // consuming one also clears the internal activation routing state.
    std::optional<Uuid> consumeInternalActivationRequest(std::int32_t processIdentifier);

    // Withheld routes.
    void checkParkingDeadline(std::optional<std::uint64_t> localGeneration);
    WorkspaceFocusRoute resolveWithheldRoute(const LaunchTerminalResolution& resolution);
    void noteReservedLauncherInteraction(const WorkAreaLauncherInteractionReservation& reservation);

    // Activation tokens.
    std::optional<AutomaticActivationToken> activationToken(const ExternalActivationIntent& intent);
    void resolveIntent(const AutomaticActivationToken& forActivation);
    void discardActivation(const AutomaticActivationToken& token);
    void resolveIntent(const Uuid& id);

    // Space changes.
    WorkspaceFocusRoute recordSpaceChange(const std::optional<ActiveDesktopSelection>& activeSelection);
    WorkspaceFocusRoute recordActiveDesktopSelectionChange(const ActiveDesktopSelection& activeSelection,
                                                          const std::vector<ActiveDesktopSelection>& currentSelections);
    void synchronizeSelectionWithoutRouting(const std::optional<ActiveDesktopSelection>& selection);
    WorkspaceFocusRoute expireDeferredSpace(const Uuid& token);
    WorkspaceFocusRoute expirePossibleSpaceChange(const Uuid& token);
    void cancelPossibleSpaceChange(const Uuid& token);

    // For diagnostics and tests.
    const std::optional<WithheldRoute>& withheldRoute() const { return withheldRoute_; }
    std::uint64_t withheldGeneration() const { return withheldGeneration_; }
    const Lifetimes& lifetimes() const { return lifetimes_; }

private:
    struct SpaceChange {
        std::string descriptor;
        double uptime = 0;
    };

    WorkspaceFocusEventRouter(Collaborators collaborators, Lifetimes lifetimes, std::optional<ActiveDesktopSelection> initialSelection);

    // Classification.
    WorkspaceFocusRoute routeLauncherTarget(const ExternalActivationIntent& intent, const std::optional<ActiveDesktopSelection>& activeSelection,
                                            const std::optional<AutomaticActivationToken>& activationToken);
    WorkspaceFocusRoute routeUnowned(std::int32_t processIdentifier, const std::string& bundleIdentifier, const std::string& appName,
                                     const std::optional<ActiveDesktopSelection>& activeSelection,
                                     const std::vector<ActiveDesktopSelection>& currentSelections,
                                     const std::optional<AutomaticActivationToken>& activationToken,
                                     const std::optional<NativeWindowIdentity>& visibleWindowClickIdentity);
    bool isVisibleCrossDisplayTransition(const ActiveDesktopSelection& to, const std::vector<ActiveDesktopSelection>& currentSelections) const;
    ExternalActivationIntent makeIntent(std::int32_t processIdentifier, const std::string& bundleIdentifier, const std::string& appName,
                                        ExternalActivationIntent::Provenance provenance, const std::string& sourceSpaceDescriptor);
    void clearInternalActivationRoutingState();
    void clearSharedRouteStorage();
    void invalidateWithheldRoute();

    // Withheld routes.
    void park(const WorkspaceFocusActivationPlan& plan, const LaunchAuthorityKey& key);
    void scheduleParkingCheck(std::uint64_t localGeneration, double delay);
    WorkspaceFocusRoute normalizedReleasedRoute(const WithheldRoute& withheld) const;
    void rehydrateSharedRouteStorage(const WithheldRoute& withheld, const WorkspaceFocusRoute& route);

    // Activation tokens.
    void purgeExpiredActivationTokens();
    void rememberActivationToken(const AutomaticActivationToken& token, const Uuid& intentID);
    void removeActivationToken(const Uuid& intentID);
    void emptyTokenMaps();
    std::optional<ExternalActivationIntent> recentPreSpaceActivationIntent();

    double now() const { return c_.uptime(); }

    Collaborators c_;
    Lifetimes lifetimes_;
    ParkingStatusProvider parkingStatusProvider_;
    TerminalRouteHandler terminalRouteHandler_;
    std::optional<WithheldRoute> withheldRoute_;
    std::uint64_t withheldGeneration_ = 0;
    WorkspaceFocusActivationCommitState shared_;
    std::optional<SpaceChange> lastSpaceChange_;
};

// The oldest token of a map (by creation time): where a rule takes "the
// first token" of a map, this one.
std::optional<AutomaticActivationToken> oldestActivationToken(const std::map<Uuid, AutomaticActivationToken>& tokens);

}  // namespace corvane
