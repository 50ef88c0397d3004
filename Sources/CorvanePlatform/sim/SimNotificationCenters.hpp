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

    static SimNotificationCenters make(Runtime& runtime) {
        auto main = runtime.mainQueue();
        return SimNotificationCenters{
            std::make_shared<SimNotificationCenter>(main),
            std::make_shared<SimNotificationCenter>(main),
            std::make_shared<SimNamedNotificationCenter>(
                runtime.makeSerialQueue(std::string(kDistributedNotificationQueueLabel), QualityOfService::utility)),
            std::make_shared<SimNamedNotificationCenter>(main),
        };
    }
};

}  // namespace corvane
