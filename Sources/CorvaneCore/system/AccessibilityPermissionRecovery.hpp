#pragma once

// A process that started without the Accessibility permission cannot make
// full use of it once granted, so on the grant it starts a fresh instance of
// itself and quits. The fresh instance is started by a small shell helper
// that waits for this process to exit first (checking every 0.1 s, at most
// 300 times) and then runs our executable with "--resume-accessibility-setup",
// which shows the setup window again. A process that started trusted never
// relaunches, not even after a revoke and a new grant.
//
// Lives on the main thread.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityHealthMonitor.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class AccessibilityPermissionRecovery {
public:
    // Starts the relaunch; answers whether it was started.
    using RelaunchRequest = std::function<bool()>;

    static constexpr const char* kShellPath = "/bin/sh";
    static constexpr const char* kScriptName = "corvane-permission-recovery";
    static constexpr const char* kResumeArgument = "--resume-accessibility-setup";
    static constexpr int kMaximumExitChecks = 300;
    static constexpr std::string_view kExitCheckInterval = "0.1";
    static constexpr const char* kRestartingMessage = "Restarting Corvane to finish Accessibility setup.";
    static constexpr const char* kRestartFailedMessage = "Could not restart Corvane after permission grant: ";

    // What the relaunch uses of the process and the application.
    struct RelaunchServices {
        ProcessServices& processes;
        Runtime& runtime;
        const AppLog& log;
        // Asks the application to quit; called on the main queue.
        std::function<void()> terminateApplication;
    };

    AccessibilityPermissionRecovery(AccessibilityHealth initialHealth, RelaunchRequest requestRelaunch);

    bool needsFreshProcess() const { return needsFreshProcess_; }

    // The reaction to a new health: relaunches once, for the first grant to
    // a process that started without the permission. Answers whether the
    // relaunch was started (the process is then about to quit).
    bool relaunchIfNeeded(AccessibilityHealth health);

    // Starts the helper for this process's executable and asks the
    // application to quit. Refuses a process that does not run from an
    // application bundle; a helper that cannot be started is logged and the
    // process carries on.
    static bool relaunchCurrentApp(const RelaunchServices& services);

    // The helper's script. The pid to wait for and the executable are its
    // positional parameters $1 and $2, never part of the text.
    static std::string relaunchScript(int maximumExitChecks = kMaximumExitChecks, std::string_view exitCheckInterval = kExitCheckInterval);
    // The shell's arguments after its path: the script, its name, the pid
    // in decimal and the executable.
    static std::vector<std::string> relaunchArguments(ProcessID pid, const std::string& executablePath,
                                                      const std::string& script = relaunchScript());

private:
    bool needsFreshProcess_;
    RelaunchRequest requestRelaunch_;
};

}  // namespace corvane
