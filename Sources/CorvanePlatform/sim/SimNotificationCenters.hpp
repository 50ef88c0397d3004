#pragma once

// The four notification centres of one simulated (or Linux) platform.

#include "CorvanePlatform/sim/SimNotificationCenter.hpp"

#include <memory>

namespace corvane {

inline constexpr std::string_view kDistributedNotificationQueueLabel = "corvane.distributed-notifications";

struct SimNotificationCenters {
    // Main queue.
    std::shared_ptr<SimNotificationCenter> workspace;
    std::shared_ptr<SimNotificationCenter> defaultCenter;
    // Its own serial queue, as distributed notifications arrive on the
    // centre's thread rather than the main one.
    std::shared_ptr<SimNamedNotificationCenter> distributed;
    // Main queue, delivered at once.
    std::shared_ptr<SimNamedNotificationCenter> darwin;

    // Each centre keeps the latest posted notifications only where
    // `keepsPostedNotifications` (for tests to read back).
    static SimNotificationCenters make(Runtime& runtime, bool keepsPostedNotifications = true) {
        auto main = runtime.mainQueue();
        const std::size_t history = keepsPostedNotifications ? SimNotificationCenter::kPostedHistoryLimit : 0;
        return SimNotificationCenters{
            std::make_shared<SimNotificationCenter>(main, history),
            std::make_shared<SimNotificationCenter>(main, history),
            std::make_shared<SimNamedNotificationCenter>(
                runtime.makeSerialQueue(std::string(kDistributedNotificationQueueLabel), QualityOfService::utility), history),
            std::make_shared<SimNamedNotificationCenter>(main, history),
        };
    }
};

}  // namespace corvane
