#pragma once

// Runs one action at a fixed series of delays after a request, so that a
// reconciliation is retried while the system settles. A new request
// supersedes the running series completely; cancel ends it. Every scheduled
// block checks the burst's generation when it fires (the scheduler's
// handles may cancel nothing) and holds the burst only weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutomaticReconciliationBurst : public std::enable_shared_from_this<AutomaticReconciliationBurst> {
public:
    // Negative delays count as 0; the order stays.
    static std::shared_ptr<AutomaticReconciliationBurst> make(std::vector<double> retryDelays, CandidateRetryScheduler retryScheduler,
                                                              std::function<void()> action);

    void request();
    void cancel();

    const std::vector<double>& retryDelays() const { return retryDelays_; }

private:
    struct State {
        std::uint64_t generation = 0;
        std::vector<CandidateRetryHandle> handles;
    };

    AutomaticReconciliationBurst(std::vector<double> retryDelays, CandidateRetryScheduler retryScheduler, std::function<void()> action);
    void fire(std::uint64_t generation);

    StateLocked<State> state_{State{}, "automatic-reconciliation-burst"};
    const std::vector<double> retryDelays_;
    const CandidateRetryScheduler retryScheduler_;
    const std::function<void()> action_;
};

}  // namespace corvane
