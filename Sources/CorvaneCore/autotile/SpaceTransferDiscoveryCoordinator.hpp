#pragma once

// Paces the short discovery session that follows an active-Space change: a
// window carried to another Desktop often shows its new Space membership in
// the window server only a little after the change, so a few attempts run at
// fixed delays within a fixed lifetime, the session bound to the Space
// ownership and operation generations it was armed at. The coordinator never
// looks at windows; each attempt goes to `onAttempt`, whose owner reports
// how it ended through complete().
//
// Timers are never relied on to be cancelled: the stopped flag, the session
// id, the timer token and the in-flight attempt make a stale one harmless.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class SpaceTransferDiscoveryCoordinator : public std::enable_shared_from_this<SpaceTransferDiscoveryCoordinator> {
public:
    struct Configuration {
        // Delay of the first attempt after arming, and the longest wait after
        // a deferred attempt.
        double releaseBackstopDelay = 0.5;
        // Entry n is the delay after the n-th completed capture; its length
        // is the number of follow-up attempts.
        std::vector<double> retryDelays{0.05, 0.15, 0.3, 0.5};
        // Lifetime of a session, counted from arming.
        double maximumLifetime = 3.0;

        // Negative or not-a-number delays become 0; a lifetime below the
        // backstop (or not a number) becomes the backstop.
        static Configuration normalized(double releaseBackstopDelay, std::vector<double> retryDelays, double maximumLifetime);

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    struct Session {
        Uuid id{};
        std::uint64_t spaceGeneration = 0;
        std::uint64_t operationGeneration = 0;
        double armedAtUptime = 0;
        double deadlineUptime = 0;

        friend bool operator==(const Session&, const Session&) = default;
    };

    struct Attempt {
        // The session as it stood when the attempt started.
        Session session{};
        // Completed captures of the session before this attempt, plus 1.
        std::int64_t attemptNumber = 1;
        // Strictly later than the session's previous attempt.
        double scheduledAtUptime = 0;

        friend bool operator==(const Attempt&, const Attempt&) = default;
    };

    struct Captured {
        std::int64_t candidateCount = 0;
    };
    struct Retry {
        std::string reason;
    };
    struct Deferred {};
    struct Abandoned {};
    using AttemptDisposition = std::variant<Captured, Retry, Deferred, Abandoned>;

    using AttemptHandler = std::function<void(const Attempt&)>;

    static std::shared_ptr<SpaceTransferDiscoveryCoordinator> make(std::shared_ptr<const AutomaticMonotonicClock> clock, CandidateRetryScheduler scheduler,
                                                                   Configuration configuration, std::shared_ptr<UuidGenerator> uuids,
                                                                   AttemptHandler onAttempt);

    void start();
    void stop();
    // Replaces any session; none when stopped.
    std::optional<Session> arm(std::uint64_t spaceGeneration, std::uint64_t operationGeneration);
    // The pending session, moved to the given generations; none without one
    // or once its deadline passed.
    std::optional<Session> rebase(std::uint64_t spaceGeneration, std::uint64_t operationGeneration);
    // Drops the session when a given generation differs from its own; an
    // absent generation matches any.
    void invalidate(std::optional<std::uint64_t> spaceGeneration, std::optional<std::uint64_t> operationGeneration);
    void complete(const Attempt& attempt, const AttemptDisposition& disposition);
    void noteFocusTransitionsBecameIdle();
    std::optional<Session> currentSession() const;

    const Configuration& configuration() const { return configuration_; }

private:
    struct Pending {
        Session session;
        std::int64_t completedCaptureCount = 0;
        std::optional<Attempt> inFlightAttempt{};
        bool idleWakePending = false;
        std::optional<double> lastAttemptUptime{};
        std::optional<Uuid> scheduledToken{};
        std::optional<CandidateRetryHandle> scheduledHandle{};
    };
    struct State {
        bool stopped = true;
        std::optional<Pending> pending{};
    };

    SpaceTransferDiscoveryCoordinator(std::shared_ptr<const AutomaticMonotonicClock> clock, CandidateRetryScheduler scheduler, Configuration configuration,
                                      std::shared_ptr<UuidGenerator> uuids, AttemptHandler onAttempt);

    void schedule(const Uuid& sessionID, double delay);
    void fire(const Uuid& sessionID, const Uuid& token);
    // The next attempt's delay after a completion, or none when the session ends.
    std::optional<double> delayAfterCompletion(Pending& pending, const AttemptDisposition& disposition, double now) const;
    static void cancelWaitingTimer(Pending& pending);

    const std::shared_ptr<const AutomaticMonotonicClock> clock_;
    const CandidateRetryScheduler scheduler_;
    const Configuration configuration_;
    const std::shared_ptr<UuidGenerator> uuids_;
    const AttemptHandler onAttempt_;
    StateLocked<State> state_{State{}, "space-transfer-discovery"};
    // Identifiers are made outside the state lock, under their own.
    StateLocked<int> uuidLock_{0, "space-transfer-discovery-uuids"};
};

}  // namespace corvane
