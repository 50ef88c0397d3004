#include "CorvaneCore/system/AccessibilityPermissionRecovery.hpp"

#include <system_error>

namespace corvane {

namespace {

bool runsFromApplicationBundle(const MainBundle& bundle) {
    return bundle.path.ends_with(".app") && !bundle.executablePath.empty();
}

}  // namespace

AccessibilityPermissionRecovery::AccessibilityPermissionRecovery(AccessibilityHealth initialHealth, RelaunchRequest requestRelaunch)
    : needsFreshProcess_(initialHealth == AccessibilityHealth::unavailable), requestRelaunch_(std::move(requestRelaunch)) {}

bool AccessibilityPermissionRecovery::relaunchIfNeeded(AccessibilityHealth health) {
    if (health != AccessibilityHealth::trusted || !needsFreshProcess_) return false;
    if (!requestRelaunch_()) return false;
    needsFreshProcess_ = false;
    return true;
}

bool AccessibilityPermissionRecovery::relaunchCurrentApp(const RelaunchServices& services) {
    const MainBundle bundle = services.processes.mainBundle();
    if (!runsFromApplicationBundle(bundle)) return false;
    const ProcessID pid = services.processes.currentProcessID();
    const auto spawned = services.processes.spawnDetached(kShellPath, relaunchArguments(pid, bundle.executablePath));
    if (!spawned) {
        services.log.app().error(kRestartFailedMessage + std::generic_category().message(spawned.error()));
        return false;
    }
    services.log.app().info(kRestartingMessage);
    services.runtime.mainQueue()->async([terminate = services.terminateApplication] {
        if (terminate) terminate();
    });
    return true;
}

std::string AccessibilityPermissionRecovery::relaunchScript(int maximumExitChecks, std::string_view exitCheckInterval) {
    // Signal 0 only asks whether the process still exists. The wait is
    // bounded, so a process that never exits leaves no helper behind and
    // opens no second instance.
    return "attempt=0\n"
           "while kill -0 \"$1\" 2>/dev/null; do\n"
           "    attempt=$((attempt + 1))\n"
           "    [ \"$attempt\" -le " +
           std::to_string(maximumExitChecks) +
           " ] || exit 1\n"
           "    /bin/sleep " +
           std::string(exitCheckInterval) +
           "\n"
           "done\n"
           "exec \"$2\" " +
           kResumeArgument;
}

std::vector<std::string> AccessibilityPermissionRecovery::relaunchArguments(ProcessID pid, const std::string& executablePath,
                                                                            const std::string& script) {
    return {"-c", script, kScriptName, std::to_string(pid), executablePath};
}

}  // namespace corvane
