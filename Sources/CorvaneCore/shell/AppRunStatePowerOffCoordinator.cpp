/*
 * Clears the run marker when a power-off is announced and schedules one delayed task that writes
 * it again if the process lives on. Termination cancels that task before clearing the marker, so a
 * late re-arm cannot leave one behind.
 */
#include "CorvaneCore/shell/AppRunStatePowerOffCoordinator.hpp"

#include <algorithm>

namespace corvane {

void AppRunStatePowerOffTask::cancel() {
    if (task_) task_->cancel();
    task_.reset();
}

std::shared_ptr<AppRunStatePowerOffScheduledTask> AppRunStatePowerOffTaskScheduler::schedule(double delay, std::function<void()> action) {
    // A negative delay is raised to zero, so -5 is scheduled like 0.
    return std::make_shared<AppRunStatePowerOffTask>(mainQueue_->asyncAfter(std::max(0.0, delay), std::move(action)));
}

AppRunStatePowerOffCoordinator::AppRunStatePowerOffCoordinator(std::shared_ptr<AppRunStateStore> appRunStateStore,
                                                               AppReleaseMetadata releaseMetadata, double rearmDelay,
                                                               std::shared_ptr<AppRunStatePowerOffScheduling> scheduler)
    : appRunStateStore_(std::move(appRunStateStore)),
      releaseMetadata_(std::move(releaseMetadata)),
      rearmDelay_(rearmDelay),
      scheduler_(std::move(scheduler)) {}

void AppRunStatePowerOffCoordinator::workspaceWillPowerOff() {
    appRunStateStore_->complete();
    // A repeated announcement replaces the pending task, so the delay counts from the latest one.
    if (rearmTask_) rearmTask_->cancel();
    // The stored task may hold this closure, so a strong pointer could form a cycle. The
    // coordinator must be owned by a shared_ptr, or the lock fails and the re-arm does nothing.
    const std::weak_ptr<AppRunStatePowerOffCoordinator> weakSelf = weak_from_this();
    rearmTask_ = scheduler_->schedule(rearmDelay_, [weakSelf] {
        if (auto self = weakSelf.lock()) self->rearm();
    });
}

void AppRunStatePowerOffCoordinator::rearm() {
    // Cleared first, so the callback already sees no pending re-arm.
    rearmTask_.reset();
    appRunStateStore_->begin(releaseMetadata_);
    if (onPowerOffCancelled_) onPowerOffCancelled_();
}

void AppRunStatePowerOffCoordinator::applicationWillTerminate() {
    if (rearmTask_) rearmTask_->cancel();
    rearmTask_.reset();
    appRunStateStore_->complete();
}

}  // namespace corvane
