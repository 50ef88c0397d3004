#pragma once

// In-process notification centres, the same in the simulated desktop and in
// the Linux composition: observers run on their centre's delivery queue (the
// main queue for the workspace and default centres), in posting order:
// at once when the notification is posted on that queue, asynchronously
// otherwise. Which observers receive a notification is decided when it is
// posted; an observer removed before its turn is skipped.
//
// The centre can also keep the latest posted notifications (at most
// kPostedHistoryLimit, so a long-running process does not grow), so tests can
// assert on what the system announced.

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class SimNotificationCenter final : public NotificationCenter {
public:
    static constexpr std::size_t kPostedHistoryLimit = 1024;

    // Keeps at most `postedHistoryLimit` of the posted notifications.
    explicit SimNotificationCenter(std::shared_ptr<DispatchQueue> deliveryQueue, std::size_t postedHistoryLimit = kPostedHistoryLimit);

    using NotificationCenter::post;

    NotificationObserverToken addObserver(std::string name, NotificationBlock block) override;
    NotificationObserverToken addObserver(std::string name, NotificationSender sender, NotificationBlock block) override;
    void removeObserver(NotificationObserverToken token) override;
    void post(Notification notification) override;

    // Oldest first.
    std::vector<Notification> postedNotifications() const;
    void clearPostedNotifications();
    std::size_t observerCount() const;
    std::size_t observerCount(std::string_view name) const;

private:
    struct Observer {
        NotificationObserverToken token;
        std::string name;
        std::optional<NotificationSender> sender;
        std::shared_ptr<const NotificationBlock> block;
    };
    struct State {
        std::uint64_t nextToken = 1;
        std::vector<Observer> observers;
        std::deque<Notification> posted;
    };

    NotificationObserverToken add(std::string name, std::optional<NotificationSender> sender, NotificationBlock block);
    // Runs on the delivery queue.
    static void deliver(const std::shared_ptr<StateLocked<State>>& state, const Notification& notification,
                        const std::vector<NotificationObserverToken>& recipients);

    std::shared_ptr<DispatchQueue> deliveryQueue_;
    std::size_t postedHistoryLimit_;
    // Shared with pending deliveries, which may outlive the centre.
    std::shared_ptr<StateLocked<State>> state_;
};

// Name-only centre: distributed notifications (delivered on the centre's own
// queue) and Darwin notifications (delivered on the main queue).
class SimNamedNotificationCenter final : public NamedNotificationCenter {
public:
    explicit SimNamedNotificationCenter(std::shared_ptr<DispatchQueue> deliveryQueue,
                                        std::size_t postedHistoryLimit = SimNotificationCenter::kPostedHistoryLimit);

    NotificationObserverToken addObserver(std::string name, NamedNotificationBlock block) override;
    void removeObserver(NotificationObserverToken token) override;
    void post(std::string name) override;

    std::vector<std::string> postedNames() const;
    std::size_t observerCount() const { return center_.observerCount(); }

private:
    SimNotificationCenter center_;
};

}  // namespace corvane
