#pragma once

// The launch arbiter: all launch state in one record behind one lock, the
// lock a leaf (nothing else is taken or called while it is held). Every
// operation takes the lock, runs one short step on the state and returns;
// new identifiers are drawn before the lock is taken, and the terminal
// resolution handler and the destination-currency test run after it is
// released. The operations never read the clock: callers pass `now`. The
// clock given at construction is there for callers that hold only the
// arbiter.

#include <functional>
#include <memory>

#include "CorvaneCore/autotile/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/LaunchArbiterState.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchDestinationCurrency.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WorkAreaLaunchArbiter final : public LaunchArbiter {
public:
    // The generator must be safe to call from any thread (the random one is).
    // The state starts empty, or as given: tests stage claims, candidates
    // and completions that other launch operations make.
    explicit WorkAreaLaunchArbiter(std::shared_ptr<const AutomaticMonotonicClock> clock,
                                   std::shared_ptr<UuidGenerator> uuids = std::make_shared<RandomUuidGenerator>(),
                                   LaunchArbiterState initialState = {});
    WorkAreaLaunchArbiter(const WorkAreaLaunchArbiter&) = delete;
    WorkAreaLaunchArbiter& operator=(const WorkAreaLaunchArbiter&) = delete;

    const AutomaticMonotonicClock& clock() const { return *clock_; }
    // Installed once destination publishing exists; until then no
    // destination is current.
    void setDestinationCurrency(std::shared_ptr<const WorkAreaLaunchDestinationCurrency> currency);
    // A copy of the whole state, for diagnostics and tests.
    LaunchArbiterState stateSnapshot() const { return state_.snapshot(); }

    // Housekeeping.
    void clearDestination() override;
    bool clearDestinationIfRevision(const Uuid& revision) override;
    WorkAreaLaunchCoordinatorTraceSnapshot traceSnapshot() const override;
    void beginUserAuthoredFocus() override;
    void publishTerminalResolution(const LaunchTerminalResolution& resolution) override;
    void setTerminalResolutionHandler(std::function<void(const LaunchTerminalResolution&)> handler) override;

    // Destinations.
    bool publishDestination(const WorkAreaLaunchDestination& destination) override;
    std::optional<WorkAreaLaunchDestination> currentDestination() const override;
    std::optional<WorkAreaLaunchDestination> rebaseDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision,
                                                                                         const NativeWindowIdentity& closedSourceWindowIdentity,
                                                                                         const NativeWindowIdentity& successorSourceWindowIdentity,
                                                                                         const std::string& successorSourceBundleIdentifier,
                                                                                         double now) override;
    bool clearIdleDestinationAfterVerifiedWindowClosure(const Uuid& expectedRevision, const NativeWindowIdentity& closedSourceWindowIdentity) override;
    std::optional<WorkAreaLaunchDestination> provenDestination(const WorkAreaLaunchEventContext& context,
                                                               const std::optional<ProcessInstanceIdentity>& processIdentity, double now,
                                                               double maximumSessionAge) override;
    std::optional<WorkAreaLaunchDestination> nonactivatingSourceDestination(const WorkAreaLaunchEventContext& context,
                                                                            const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                            const std::string& bundleIdentifier, double now,
                                                                            double maximumSessionAge) override;
    bool workAreaLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination, const DesktopProfile& profile,
                                            const NativeSpaceInfo& space) const override;

    // Launcher interactions.
    std::optional<WorkAreaLauncherInteractionReservation> reserveLauncherInteraction(double interactionObservedAtUptime, double now,
                                                                                     WorkAreaLauncherSessionProvenance provenance,
                                                                                     std::uint64_t launcherConfigurationGeneration, double proofLifetime,
                                                                                     std::optional<double> maximumDestinationAge) override;
    WorkAreaLauncherReservationUpgradeResult upgradeLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation,
                                                                                   double interactionObservedAtUptime,
                                                                                   std::uint64_t launcherConfigurationGeneration, double now,
                                                                                   double provenSessionLifetime) override;
    bool rejectLauncherInteractionReservation(const WorkAreaLauncherInteractionReservation& reservation, double now) override;
    std::optional<double> unprovenLauncherInteractionDeadline(double now) override;
    bool hasLauncherClickAuthority(double now) override;

    // Window creations.
    std::optional<WorkAreaLaunchEventContext> beginDirectWindowCreation(const NativeWindowIdentity& nativeIdentity, double observedAtUptime, double now,
                                                                        const Uuid& expectedDestinationRevision) override;
    std::optional<WorkAreaLaunchEventContext> eventContext(double observedAtUptime, double processedAtUptime, double maximumSessionAge) override;
    bool recordCreationObservation(const WorkAreaLaunchCreationObservation& observation, double now, double maximumSessionAge) override;
    std::optional<WorkAreaLaunchCreationObservation> creationObservation(const NativeWindowIdentity& matching, double now, double maximumObservationAge,
                                                                         double maximumSessionAge) override;
    std::optional<NativeWindowIdentity> pendingCreationFocusRecoveryIdentity(double now) override;
    std::optional<WorkAreaLaunchDestroyedCreationRecovery> consumeDestroyedCreationForFocusRecovery(const NativeWindowIdentity& nativeIdentity,
                                                                                                    double destructionObservedAtUptime, double now,
                                                                                                    double maximumObservationAge,
                                                                                                    double maximumSessionAge) override;

    // Observed focus changes.
    bool consumeExpectedFocus(const NativeWindowIdentity& nativeIdentity, double now, double maximumAge) override;
    // Target authorization and launch completion are not part of this
    // arbiter yet: no launch owns a focus change, ends for a tracked window
    // or keeps its destination for a destroyed creation's fallback.
    bool shouldSuppressFocusedWindowReconciliation(const ProcessInstanceIdentity&, const std::optional<NativeWindowIdentity>&, double, double,
                                                   double) override {
        return false;
    }
    std::optional<LaunchAuthorityKey> endSessionForTrackedWindow(const ProcessInstanceIdentity&, double, double) override { return std::nullopt; }
    bool shouldRetainDestinationForPotentialDestroyedCreationFallback(const NativeWindowIdentity&, const NativeWindowIdentity&, double, double, double,
                                                                      double) override {
        return false;
    }

private:
    std::shared_ptr<const AutomaticMonotonicClock> clock_;
    std::shared_ptr<UuidGenerator> uuids_;
    StateLocked<LaunchArbiterState> state_;
    LockedCallback<LaunchTerminalResolution> terminalResolutionHandler_;
    StateLocked<std::shared_ptr<const WorkAreaLaunchDestinationCurrency>> currency_{nullptr, "launch-arbiter.destination-currency"};
};

}  // namespace corvane
