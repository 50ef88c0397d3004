#pragma once

// Recognises the end of a user's manual move or resize: every windowMoved
// or windowResized event restarts a quiet period for its window (its scope),
// and a scope is reported once, when the quiet period passes without a
// further event for it. Stopping forgets every waiting scope, and a delivery
// scheduled before a stop stays stale after the next start.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "CorvaneCore/events/CandidateRetryScheduler.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/identity/WindowCandidateScopeKey.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class SettledManualFrameScheduler : public std::enable_shared_from_this<SettledManualFrameScheduler> {
public:
    using SettledHandler = std::function<void(const WindowCandidateScopeKey&)>;

    static std::shared_ptr<SettledManualFrameScheduler> make(CandidateRetryScheduler retryScheduler, double delay, SettledHandler onSettled);

    // Whether a quiet period was started: only for moves and resizes of a
    // real process while running.
    bool submit(const ManagedWindowEvent& event);
    void start();
    void stop();

    // The scope a manual-frame event belongs to: its routing hint's, else its process id's.
    static WindowCandidateScopeKey scopeOf(const ManagedWindowEvent& event);

private:
    struct State {
        bool isRunning = false;
        std::uint64_t nextGeneration = 0;
        std::unordered_map<WindowCandidateScopeKey, std::uint64_t> generationByScope;
    };

    SettledManualFrameScheduler(CandidateRetryScheduler retryScheduler, double delay, SettledHandler onSettled);
    void deliverIfCurrent(const WindowCandidateScopeKey& scope, std::uint64_t generation);

    StateLocked<State> state_{State{}, "settled-manual-frame-scheduler"};
    const CandidateRetryScheduler retryScheduler_;
    const double delay_;
    const SettledHandler onSettled_;
};

}  // namespace corvane
