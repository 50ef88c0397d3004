#pragma once

// Keeps the run marker honest around a system power-off: the marker goes at
// once, so a shutdown does not count as an unclean exit at the next launch,
// and comes back if the process is still running after the re-arm delay
// (the user cancelled the power-off). Main thread only.

#include "CorvaneCore/shell/AppReleaseMetadata.hpp"
#include "CorvaneCore/shell/AppRunStateStore.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <memory>

namespace corvane {

class AppRunStatePowerOffScheduledTask {
public:
    virtual ~AppRunStatePowerOffScheduledTask() = default;
    virtual void cancel() = 0;
};

class AppRunStatePowerOffScheduling {
public:
    virtual ~AppRunStatePowerOffScheduling() = default;
    // Runs `action` on the main thread after `delay` seconds.
    virtual std::shared_ptr<AppRunStatePowerOffScheduledTask> schedule(double delay, std::function<void()> action) = 0;
};

// One delayed main-queue block; cancelling it before it starts means it never runs.
class AppRunStatePowerOffTask final : public AppRunStatePowerOffScheduledTask {
public:
    explicit AppRunStatePowerOffTask(std::shared_ptr<WorkHandle> task) : task_(std::move(task)) {}
    void cancel() override;

private:
    std::shared_ptr<WorkHandle> task_;
};

// The production scheduler: delayed work on the main queue, timed by uptime.
class AppRunStatePowerOffTaskScheduler final : public AppRunStatePowerOffScheduling {
public:
    explicit AppRunStatePowerOffTaskScheduler(std::shared_ptr<DispatchQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}
    std::shared_ptr<AppRunStatePowerOffScheduledTask> schedule(double delay, std::function<void()> action) override;

private:
    std::shared_ptr<DispatchQueue> mainQueue_;
};

class AppRunStatePowerOffCoordinator : public std::enable_shared_from_this<AppRunStatePowerOffCoordinator> {
public:
    static constexpr double kRearmDelay = 90.0;

    AppRunStatePowerOffCoordinator(std::shared_ptr<AppRunStateStore> appRunStateStore, AppReleaseMetadata releaseMetadata, double rearmDelay,
                                   std::shared_ptr<AppRunStatePowerOffScheduling> scheduler);

    void workspaceWillPowerOff();
    // Cancels a pending re-arm and removes the marker; harmless to call twice.
    void applicationWillTerminate();

    // Runs on the main thread after the marker was written again.
    void setOnPowerOffCancelled(std::function<void()> callback) { onPowerOffCancelled_ = std::move(callback); }
    bool hasPendingRearm() const { return rearmTask_ != nullptr; }

private:
    void rearm();

    std::shared_ptr<AppRunStateStore> appRunStateStore_;
    AppReleaseMetadata releaseMetadata_;
    double rearmDelay_;
    std::shared_ptr<AppRunStatePowerOffScheduling> scheduler_;
    std::shared_ptr<AppRunStatePowerOffScheduledTask> rearmTask_;
    std::function<void()> onPowerOffCancelled_;
};

}  // namespace corvane
