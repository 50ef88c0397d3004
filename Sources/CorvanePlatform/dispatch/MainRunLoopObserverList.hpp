#pragma once

// The observers of a main run loop. The loop calls wakeUp() when a turn
// begins and prepareToSleep() when it ends, on the main thread; the
// production main loop does so itself, and tests play the loop by calling
// them with virtual time passing in between for the turn's length.

#include "CorvanePlatform/MainRunLoopObservers.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <memory>
#include <vector>

namespace corvane {

class MainRunLoopObserverList final : public MainRunLoopObservers {
public:
    RunLoopObserverToken addObserver(RunLoopActivity activity, std::int64_t order, std::function<void()> handler) override;
    void removeObserver(RunLoopObserverToken token) override;

    // Runs the observers of the activity in their order on the calling thread.
    void wakeUp() { notify(RunLoopActivity::afterWaiting); }
    void prepareToSleep() { notify(RunLoopActivity::beforeWaiting); }
    void notify(RunLoopActivity activity);

    std::size_t observerCount() const;
    std::size_t observerCount(RunLoopActivity activity) const;

private:
    struct Observer {
        RunLoopObserverToken token;
        RunLoopActivity activity;
        std::int64_t order;
        std::shared_ptr<const std::function<void()>> handler;
    };
    struct State {
        std::uint64_t nextToken = 1;
        std::vector<Observer> observers;
    };

    StateLocked<State> state_{{}, "main-run-loop-observers"};
};

}  // namespace corvane
