#pragma once

// The options of the corvane command.

#include <string>
#include <vector>

namespace corvane {

inline constexpr const char* kResumeAccessibilitySetupArgument = "--resume-accessibility-setup";

struct CommandLine {
    enum class Action { run, showHelp, showVersion, reject };
    Action action = Action::run;
    // Run on the simulated desktop even when a display is reachable.
    bool simulate = false;
    // For `reject`: what was wrong, for standard error.
    std::string problem;
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();

}  // namespace corvane
