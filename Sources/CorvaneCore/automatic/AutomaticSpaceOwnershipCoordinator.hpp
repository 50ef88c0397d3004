#pragma once

// The single arbiter of which automatic writer may change windows on which
// Space. One generation moves whenever the observed Space, the active layer
// or the focus owner changes; an application activation opens a settling
// window during which no general lease is issued; after every reset the
// window list must be seen stable twice before a general lease is issued
// again. The fast path (the focused window of one activation) and the
// restricted candidates (one newly appearing window each) are observed here
// too and hand out their own leases.
//
// All state sits behind one ranked lock, each operation one critical
// section. `withCurrentLease` holds the lock across a frame write, so the
// lock ranks outside the frame-write lock; code run inside it must never
// call back into this coordinator.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "CorvaneCore/autotile/AutoTileSpaceOwnership.hpp"
#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/workspace/AutomaticSpaceOwnershipLease.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/workspace/ConfirmedEnrollmentCandidate.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class AutomaticSpaceOwnershipCoordinator : public AutoTileSpaceOwnership {
public:
    static constexpr const char* kLockName = "corvane.automatic-space-ownership";
    static constexpr double kActivationSettlingInterval = 2.25;
    static constexpr double kMinimumStableObservationInterval = 0.1;
    // Restricted candidates never need longer than this to count as stable.
    static constexpr double kRestrictedStabilityThreshold = 0.025;

    struct PendingActivation {
        std::optional<std::string> sourceDescriptor{};
        double suppressedUntil = 0;
        std::optional<AutomaticActivationToken> token{};
        friend bool operator==(const PendingActivation&, const PendingActivation&) = default;
    };

    struct FastObservation {
        AutomaticWindowKey candidate{};
        std::string signature{};
        double observedAtUptime = 0;
        friend bool operator==(const FastObservation&, const FastObservation&) = default;
    };

    struct State {
        std::uint64_t generation = 0;
        std::optional<std::string> observedDescriptor{};
        std::optional<PendingActivation> pendingActivation{};
        bool requiresStableObservation = false;
        std::optional<std::string> previousSignature{};
        std::optional<double> previousSignatureUptime{};
        std::int64_t stableObservationCount = 0;
        // The fast path of one armed activation.
        std::optional<FastObservation> fastObservation{};
        FastObservationProgress fastObservationProgress = FastObservationProgress::waiting;
        std::optional<AutomaticWindowKey> fastCandidateKey{};
        bool fastPathAborted = false;
        std::optional<ConfirmedEnrollmentCandidate> confirmedFastCandidate{};
        std::optional<std::int32_t> fastTargetPID{};
        std::optional<std::uint64_t> fastOperationGeneration{};
        // Restricted candidates, per window.
        std::map<AutomaticWindowKey, FastObservation> restrictedObservations{};
        std::map<AutomaticWindowKey, RestrictedWindowCandidate> restrictedCandidates{};
        std::map<AutomaticWindowKey, std::uint64_t> restrictedOperationGenerations{};
    };

    AutomaticSpaceOwnershipCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> uuids, std::optional<std::string> initialSpaceDescriptor,
                                       double activationSettlingInterval = kActivationSettlingInterval,
                                       double minimumStableObservationInterval = kMinimumStableObservationInterval);

    // Generation moves and resets.
    std::optional<AutomaticActivationToken> noteApplicationActivation(const std::optional<NativeSpaceInfo>& sourceSpace, double now) override;
    void noteObservedSpaceDescriptor(const std::optional<std::string>& descriptor) override;
    void noteActiveLayerDidChange() override;
    void noteActiveSpaceDidChange(const std::optional<std::string>& spaceDescriptor);

    // A general lease for a settled Desktop whose window list (its stability
    // signature) has been seen stable.
    std::optional<AutomaticSpaceOwnershipLease> acquireLease(const std::optional<std::string>& spaceDescriptor,
                                                             const std::string& observationSignature, double now) override;
    std::uint64_t currentGeneration() const override;
    bool isCurrent(const AutomaticSpaceOwnershipLease& lease, const std::optional<std::string>& spaceDescriptor) const override;

    // Runs `operation` under the lock when the lease is current and returns
    // its value; none, without running it, when the lease is stale. A
    // failure of the operation passes through.
    template <class Operation>
    auto withCurrentLease(const AutomaticSpaceOwnershipLease& lease, const std::optional<std::string>& spaceDescriptor, Operation&& operation)
        -> std::conditional_t<std::is_void_v<std::invoke_result_t<Operation>>, bool, std::optional<std::invoke_result_t<Operation>>>;
    bool withCurrentLease(const AutomaticSpaceOwnershipLease& lease, const std::optional<std::string>& spaceDescriptor,
                          const std::function<void()>& operation) override;

    // The fast path of one activation.
    bool armFastPath(const AutomaticActivationToken& activation, std::int32_t targetPID) override;
    std::optional<AutomaticSpaceOwnershipLease> observeFastCandidate(const AutomaticActivationToken& activation,
                                                                     const ConfirmedEnrollmentCandidate& candidate, const std::string& signature,
                                                                     double now, std::optional<std::uint64_t> operationGeneration) override;
    bool isActivationCurrent(const AutomaticActivationToken& activation) const override;
    bool isFastCandidateConfirmed(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation,
                                  const std::optional<std::string>& signature) const override;
    void invalidateFastPath() override;
    FastObservationProgress fastObservationProgress() const override;
    // The driver gave the attempt up: the fast path is dead until re-armed.
    void abortFastPath() override;
    // A refused candidate: the observation starts over, unless aborted.
    void resetFastObservation() override;

    // Newly appearing windows, one lease each.
    std::optional<AutomaticSpaceOwnershipLease> observeRestrictedCandidate(const RestrictedWindowCandidate& candidate,
                                                                           const std::string& signature, double now,
                                                                           std::uint64_t operationGeneration) override;
    // Forgets the window's restricted observation, candidate and generation.
    void releaseRestrictedCandidate(const AutomaticWindowKey& key) override;

    State state() const { return state_.snapshot(); }

    // Auto-tile candidate claims: forgets what is remembered of one
    // restricted candidate window (its observation, candidate and operation
    // generation), when an attempt gives the window up or another takes it.
    void forgetRestrictedCandidate(const AutomaticWindowKey& key) override;

private:
    static void resetFastPath(State& state);
    static void resetRestricted(State& state);
    static void resetStability(State& state);
    // Another Space was observed: everything about the previous one goes.
    static void observeNewDescriptor(State& state, const std::optional<std::string>& descriptor);
    static bool activationIsCurrent(const State& state, const AutomaticActivationToken& activation);
    void observeStability(State& state, const std::string& signature, double now) const;
    bool leaseIsCurrent(const State& state, const AutomaticSpaceOwnershipLease& lease, const std::optional<std::string>& spaceDescriptor) const;

    std::shared_ptr<UuidGenerator> uuids_;
    Locked<State> state_;
    const double activationSettlingInterval_;
    const double minimumStableObservationInterval_;
};

template <class Operation>
auto AutomaticSpaceOwnershipCoordinator::withCurrentLease(const AutomaticSpaceOwnershipLease& lease,
                                                          const std::optional<std::string>& spaceDescriptor, Operation&& operation)
    -> std::conditional_t<std::is_void_v<std::invoke_result_t<Operation>>, bool, std::optional<std::invoke_result_t<Operation>>> {
    using Result = std::invoke_result_t<Operation>;
    return state_.withLock([&](const State& state) {
        if constexpr (std::is_void_v<Result>) {
            if (!leaseIsCurrent(state, lease, spaceDescriptor)) return false;
            operation();
            return true;
        } else {
            if (!leaseIsCurrent(state, lease, spaceDescriptor)) return std::optional<Result>();
            return std::optional<Result>(operation());
        }
    });
}

}  // namespace corvane
