#pragma once

// Turns candidate hints (a window of this process may have appeared or
// changed) into a few timed attempts to place that window, and keeps them
// honest:
//   - coalescing: at most one live attempt chain per coalescing key; a new
//     hint replaces it only when its trigger is strictly stronger;
//   - freshness: a delivery runs only while the stored attempt still equals
//     the delivered one in every field and is not running, so a late,
//     superseded or re-armed timer does nothing;
//   - exclusive claims: a running attempt may claim the exact window it
//     resolved; another attempt claiming that window is refused, except that
//     an exact window creation takes it over from a weaker attempt that only
//     knew the process;
//   - invalidation: attempts of an older generation are dropped.
// Every chain that ends is reported exactly once through onOutcome, by the
// operation that ended it; chains ended together are reported in the order
// they started. Callbacks and timers run after the state lock is released.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/autotile/AutomaticCandidateOutcome.hpp"
#include "CorvaneCore/autotile/RestrictedCandidateClaimKey.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WindowCandidateScheduler : public std::enable_shared_from_this<WindowCandidateScheduler> {
public:
    struct Configuration {
        // Must hold at least one delay.
        std::vector<double> retryDelays{0, 0.04, 0.1, 0.2, 0.4, 0.8};
        std::int64_t maximumAttempts = 6;
        double stabilityConfirmationDelay = 0.025;
    };

    struct Attempt {
        // Kept across the retries of one chain.
        Uuid id{};
        WindowCandidateHint hint{};
        double chainStartedAtUptime = 0;
        std::int64_t attemptNumber = 1;
        double scheduledAtUptime = 0;

        friend bool operator==(const Attempt&, const Attempt&) = default;
    };

    using AttemptHandler = std::function<void(const Attempt&)>;
    using OutcomeHandler = std::function<void(const Attempt&, AutomaticCandidateOutcome, const std::optional<std::string>& reason)>;

    // The reasons this scheduler reports itself.
    static constexpr const char* kStrongerTriggerReason = "stronger candidate trigger";
    static constexpr const char* kLeaseInvalidatedReason = "lease invalidated";
    static constexpr const char* kStoppedReason = "scheduler stopped";
    static constexpr const char* kClaimReplacedReason = "exact creation replaced process claim";
    static constexpr const char* kClaimRefusedReason = "exact window key claimed";
    static constexpr const char* kStabilityReason = "stability";

    static std::shared_ptr<WindowCandidateScheduler> make(std::shared_ptr<const AutomaticMonotonicClock> clock, CandidateRetryScheduler retryScheduler,
                                                          Configuration configuration, std::shared_ptr<UuidGenerator> uuids,
                                                          AttemptHandler onAttempt, OutcomeHandler onOutcome);

    // The id of the new chain; none when the hint was absorbed or the
    // scheduler is stopped.
    std::optional<Uuid> submit(const WindowCandidateHint& hint);
    void start();
    void stop();
    bool isCurrent(const Attempt& attempt) const;
    bool claim(const Uuid& attemptID, const AutomaticWindowKey& windowKey, const std::optional<NativeWindowIdentity>& nativeIdentity,
               const std::function<void()>& onReplacingClaim);
    std::optional<AutomaticWindowKey> claimedWindowKey(const Uuid& attemptID) const;
    // The attempt whose claim holds this window, if one does.
    std::optional<Uuid> windowHolder(const AutomaticWindowKey& windowKey, const std::optional<NativeWindowIdentity>& nativeIdentity) const;
    void complete(const Uuid& attemptID, AutomaticCandidateOutcome outcome, const std::optional<std::string>& reason);
    // Fires at once every waiting retry that waits for this reason.
    std::int64_t resumePendingAttempts(const std::string& rejectedFor);
    // Drops every attempt of another Space generation (all without one),
    // and of another operation generation when one is given.
    void invalidate(const std::optional<std::uint64_t>& spaceGeneration, const std::optional<std::uint64_t>& operationGeneration);

    // By kind: a window creation is strongest, a destruction weakest.
    static int triggerStrength(ManagedWindowEventKind kind);

    // For inspection.
    struct LastOutcome {
        std::optional<AutomaticCandidateOutcome> outcome;
        std::optional<std::string> reason;
        std::int64_t attemptNumber = 0;
        std::uint64_t generation = 0;
        std::size_t liveAttempts = 0;
        std::size_t claims = 0;
    };
    LastOutcome inspect() const;

private:
    struct Pending {
        Attempt attempt;
        WindowCandidateCoalescingKey coalescingKey;
        // Start order of the chain, for reporting chains ended together.
        std::uint64_t chainSequence = 0;
        std::optional<CandidateRetryHandle> retryHandle{};
        bool inFlight = false;
        std::optional<std::string> retryReason{};
    };
    struct Claim {
        RestrictedCandidateClaimKey key;
        Uuid attemptID;
    };
    struct State {
        bool stopped = false;
        std::uint64_t generation = 0;
        std::uint64_t nextChainSequence = 0;
        std::unordered_map<WindowCandidateCoalescingKey, Uuid> pendingByKey;
        std::unordered_map<Uuid, Pending> attemptsByID;
        std::optional<AutomaticCandidateOutcome> lastOutcome;
        std::optional<std::string> lastReason;
        std::int64_t lastAttemptNumber = 0;
        // Claims by the window's address, so that a window is found under
        // its native and its address form alike.
        std::unordered_map<WindowServerAddress, std::vector<Claim>> claimsByAddress;
        std::unordered_map<Uuid, RestrictedCandidateClaimKey> claimedClaimKeyByAttemptID;
        std::unordered_map<Uuid, AutomaticWindowKey> claimedWindowKeyByAttemptID;
    };
    // What a critical section decided: attempts to report, handles to
    // cancel, timers to arm.
    struct Effects {
        std::vector<Pending> ended;
        std::vector<CandidateRetryHandle> cancelled;
    };

    WindowCandidateScheduler(std::shared_ptr<const AutomaticMonotonicClock> clock, CandidateRetryScheduler retryScheduler,
                             Configuration configuration, std::shared_ptr<UuidGenerator> uuids, AttemptHandler onAttempt, OutcomeHandler onOutcome);

    void schedule(const Attempt& attempt, double delay);
    void deliver(const Attempt& attempt);
    void report(Effects effects, AutomaticCandidateOutcome outcome, const std::string& reason) const;

    static RestrictedCandidateClaimKey claimKeyFor(const AutomaticWindowKey& windowKey, const std::optional<NativeWindowIdentity>& nativeIdentity);
    static WindowServerAddress addressOf(const RestrictedCandidateClaimKey& key) { return {key.pid(), key.windowID()}; }
    static std::optional<Uuid> claimHolder(const State& state, const RestrictedCandidateClaimKey& key);
    // Removes the attempt with its claims; its handle goes to `effects`.
    // Both take the id by value: callers pass ids that live in the very maps
    // these erase from.
    static void removeAttempt(State& state, Uuid id, Effects& effects);
    static void removeClaims(State& state, Uuid id);

    const std::shared_ptr<const AutomaticMonotonicClock> clock_;
    const CandidateRetryScheduler retryScheduler_;
    const Configuration configuration_;
    const std::shared_ptr<UuidGenerator> uuids_;
    const AttemptHandler onAttempt_;
    const OutcomeHandler onOutcome_;
    StateLocked<State> state_{State{}, "window-candidate-scheduler"};
};

}  // namespace corvane
