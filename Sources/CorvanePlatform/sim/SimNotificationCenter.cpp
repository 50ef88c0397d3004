/*
 * Delivers posted notifications to observers matched by name and, optionally, by sender. A post
 * records the notification and picks its recipients in one locked step, then runs their blocks at
 * once on the delivery queue or queues them there. Blocks run outside the lock, so they may post,
 * add or remove observers themselves. The named centre wraps this one and passes on names alone.
 */
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"

#include <algorithm>

namespace corvane {

SimNotificationCenter::SimNotificationCenter(std::shared_ptr<DispatchQueue> deliveryQueue, std::size_t postedHistoryLimit)
    : deliveryQueue_(std::move(deliveryQueue)), postedHistoryLimit_(postedHistoryLimit), state_(std::make_shared<StateLocked<State>>(State{}, "sim.notification-center")) {}

NotificationObserverToken SimNotificationCenter::addObserver(std::string name, NotificationBlock block) {
    return add(std::move(name), std::nullopt, std::move(block));
}

NotificationObserverToken SimNotificationCenter::addObserver(std::string name, NotificationSender sender, NotificationBlock block) {
    return add(std::move(name), sender, std::move(block));
}

NotificationObserverToken SimNotificationCenter::add(std::string name, std::optional<NotificationSender> sender, NotificationBlock block) {
    auto shared = std::make_shared<const NotificationBlock>(std::move(block));
    // Tokens count upwards and are not reused after a removal, so a stale token held by a queued
    // delivery cannot match a newer observer.
    return state_->withLock([&](State& state) {
        NotificationObserverToken token{state.nextToken++};
        state.observers.push_back(Observer{token, std::move(name), sender, std::move(shared)});
        return token;
    });
}

void SimNotificationCenter::removeObserver(NotificationObserverToken token) {
    // The block is released outside the lock: its captures may run code.
    std::shared_ptr<const NotificationBlock> released;
    state_->withLock([&](State& state) {
        auto found = std::find_if(state.observers.begin(), state.observers.end(), [&](const Observer& observer) { return observer.token == token; });
        // An unknown or already removed token changes nothing.
        if (found == state.observers.end()) return;
        released = std::move(found->block);
        state.observers.erase(found);
    });
}

void SimNotificationCenter::post(Notification notification) {
    // Recipients are fixed here as tokens in the order they were added. An observer added after
    // the post does not receive it, even if delivery is still queued.
    auto recipients = state_->withLock([&](State& state) {
        if (postedHistoryLimit_ > 0) {
            // The oldest entry makes room first: with a limit of 2, posting A, B and C leaves B
            // and C. A limit of 0 keeps no history, and the outer check then also avoids popping
            // an empty one.
            if (state.posted.size() == postedHistoryLimit_) state.posted.pop_front();
            state.posted.push_back(notification);
        }
        std::vector<NotificationObserverToken> tokens;
        for (const auto& observer : state.observers) {
            if (observer.name != notification.name) continue;
            // An observer without a sender accepts every sender; one with a sender needs an equal
            // one.
            if (observer.sender && *observer.sender != notification.sender) continue;
            tokens.push_back(observer.token);
        }
        return tokens;
    });
    if (recipients.empty()) return;
    // Posted on the delivery queue itself: the observers run now, so that
    // whatever the poster does next comes after their reaction.
    if (deliveryQueue_->isCurrent()) {
        // This runs ahead of notifications still waiting on the queue, so a nested post is
        // delivered before the outer one has reached its remaining observers.
        deliver(state_, notification, recipients);
        return;
    }
    // The closure holds the shared state rather than the centre, so a queued delivery stays valid
    // after the centre is destroyed.
    deliveryQueue_->async([state = state_, notification = std::move(notification), recipients = std::move(recipients)] {
        deliver(state, notification, recipients);
    });
}

void SimNotificationCenter::deliver(const std::shared_ptr<StateLocked<State>>& state, const Notification& notification,
                                    const std::vector<NotificationObserverToken>& recipients) {
    for (const auto& token : recipients) {
        // Looked up one at a time: an earlier observer may remove a later one.
        auto block = state->withLock([&](const State& current) -> std::shared_ptr<const NotificationBlock> {
            for (const auto& observer : current.observers) {
                if (observer.token == token) return observer.block;
            }
            return nullptr;
        });
        // The shared pointer keeps the block alive while it runs, even if it removes its own
        // observer. A null one means the observer was removed after the post, and it is skipped.
        if (block) (*block)(notification);
    }
}

std::vector<Notification> SimNotificationCenter::postedNotifications() const {
    return state_->withLock([](const State& state) { return std::vector<Notification>(state.posted.begin(), state.posted.end()); });
}

void SimNotificationCenter::clearPostedNotifications() {
    state_->withLock([](State& state) { state.posted.clear(); });
}

std::size_t SimNotificationCenter::observerCount() const {
    return state_->withLock([](const State& state) { return state.observers.size(); });
}

std::size_t SimNotificationCenter::observerCount(std::string_view name) const {
    return state_->withLock([&](const State& state) {
        return static_cast<std::size_t>(std::count_if(state.observers.begin(), state.observers.end(),
                                                       [&](const Observer& observer) { return observer.name == name; }));
    });
}

SimNamedNotificationCenter::SimNamedNotificationCenter(std::shared_ptr<DispatchQueue> deliveryQueue, std::size_t postedHistoryLimit)
    : center_(std::move(deliveryQueue), postedHistoryLimit) {}

NotificationObserverToken SimNamedNotificationCenter::addObserver(std::string name, NamedNotificationBlock block) {
    // Adapts the block to the wrapped centre's form, dropping everything in the notification but
    // its name.
    return center_.addObserver(std::move(name), [block = std::move(block)](const Notification& notification) { block(notification.name); });
}

void SimNamedNotificationCenter::removeObserver(NotificationObserverToken token) { center_.removeObserver(token); }

void SimNamedNotificationCenter::post(std::string name) { center_.post(std::move(name)); }

std::vector<std::string> SimNamedNotificationCenter::postedNames() const {
    std::vector<std::string> names;
    // The names are moved out of a returned copy, so the recorded history stays intact.
    for (auto& notification : center_.postedNotifications()) names.push_back(std::move(notification.name));
    return names;
}

}  // namespace corvane
