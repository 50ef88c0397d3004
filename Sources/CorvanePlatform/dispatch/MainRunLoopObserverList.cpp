/*
 * Keeps run loop observers in one locked list and calls those of a given activity in ascending
 * order. Adding, removing and counting work under the lock, while notify copies the matching
 * entries out, sorts the copy and calls the handlers from it.
 */
#include "CorvanePlatform/dispatch/MainRunLoopObserverList.hpp"

#include <algorithm>

namespace corvane {

RunLoopObserverToken MainRunLoopObserverList::addObserver(RunLoopActivity activity, std::int64_t order, std::function<void()> handler) {
    // Shared so that notify's copies keep a handler alive even when it removes itself while
    // running.
    auto shared = std::make_shared<const std::function<void()>>(std::move(handler));
    return state_.withLock([&](State& state) {
        const RunLoopObserverToken token{state.nextToken++};
        state.observers.push_back(Observer{token, activity, order, std::move(shared)});
        return token;
    });
}

void MainRunLoopObserverList::removeObserver(RunLoopObserverToken token) {
    state_.withLock([&](State& state) { std::erase_if(state.observers, [&](const Observer& observer) { return observer.token == token; }); });
}

void MainRunLoopObserverList::notify(RunLoopActivity activity) {
    // Handlers run outside the lock, so one may add or remove observers.
    std::vector<Observer> due = state_.withLock([&](const State& state) {
        std::vector<Observer> matching;
        for (const Observer& observer : state.observers) {
            if (observer.activity == activity) matching.push_back(observer);
        }
        return matching;
    });
    // Stable, so equal orders run as added: orders 5, 0, 5 run second, first, third.
    std::ranges::stable_sort(due, {}, &Observer::order);
    for (const Observer& observer : due) {
        // An earlier handler of this pass may have removed this one; one added during the pass
        // waits for the next notify.
        const bool stillAdded = state_.withLock([&](const State& state) {
            return std::ranges::any_of(state.observers, [&](const Observer& current) { return current.token == observer.token; });
        });
        if (stillAdded) (*observer.handler)();
    }
}

std::size_t MainRunLoopObserverList::observerCount() const {
    return state_.withLock([](const State& state) { return state.observers.size(); });
}

std::size_t MainRunLoopObserverList::observerCount(RunLoopActivity activity) const {
    return state_.withLock([&](const State& state) {
        return static_cast<std::size_t>(std::ranges::count(state.observers, activity, &Observer::activity));
    });
}

}  // namespace corvane
