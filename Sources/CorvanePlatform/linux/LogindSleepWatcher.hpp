#pragma once

// Sleep, wake and power-off as logind announces them on the system bus: its
// PrepareForSleep signal (true before sleeping, false after waking) becomes
// the workspace's will-sleep and did-wake notifications, and its
// PrepareForShutdown signal with true (a power-off or reboot about to
// happen) the will-power-off notification. Without a system bus there is
// nothing to hear, and none are posted.

#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <memory>
#include <optional>
#include <string>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace corvane {

class LogindSleepWatcher {
public:
    // Listens on the system bus (or the bus at `busAddress`) on a thread of
    // its own; nullptr when the bus cannot be reached.
    static std::unique_ptr<LogindSleepWatcher> start(Runtime& runtime, std::shared_ptr<NotificationCenter> workspaceCenter,
                                                     std::optional<std::string> busAddress = std::nullopt);
    ~LogindSleepWatcher();
    LogindSleepWatcher(const LogindSleepWatcher&) = delete;
    LogindSleepWatcher& operator=(const LogindSleepWatcher&) = delete;

private:
    LogindSleepWatcher(std::shared_ptr<NotificationCenter> workspaceCenter, sd_bus* bus, int stopFD);
    static int handleSignal(sd_bus_message* message, void* userData);
    static int handleShutdownSignal(sd_bus_message* message, void* userData);
    void run();
    // Only logind itself may say the system sleeps: any client can send a
    // signal with logind's path and interface.
    bool isFromLogind(sd_bus_message* message);

    std::shared_ptr<NotificationCenter> workspaceCenter_;
    sd_bus* bus_;
    sd_bus_slot* slot_ = nullptr;
    sd_bus_slot* shutdownSlot_ = nullptr;
    int stopFD_;
    std::shared_ptr<Thread> thread_;
};

}  // namespace corvane
