#include "CorvaneCore/system/AccessibilityPermissionChangeHandler.hpp"

namespace corvane {

namespace {

void callIfSet(const std::function<void()>& reaction) {
    if (reaction) reaction();
}

}  // namespace

AccessibilityPermissionChangeHandler::AccessibilityPermissionChangeHandler(AccessibilityPermissionRecovery& recovery, Reactions reactions)
    : recovery_(recovery), reactions_(std::move(reactions)) {}

void AccessibilityPermissionChangeHandler::handle(AccessibilityHealth health) {
    // The process is about to quit; the fresh instance does the rest.
    if (recovery_.relaunchIfNeeded(health)) return;
    callIfSet(reactions_.restartSelectionMonitorIfRunning);
    callIfSet(reactions_.accessibilityPermissionDidChange);
    callIfSet(reactions_.reconcileManagementRuntime);
    callIfSet(reactions_.refreshStatus);
}

void AccessibilityPermissionChangeHandler::install(AccessibilityHealthMonitor& monitor) {
    monitor.changeHandler().set([this](AccessibilityHealth health) { handle(health); });
}

}  // namespace corvane
