#include "Corvane/CommandLine.hpp"

#include "Corvane/ProgramVersion.hpp"

namespace corvane {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::showHelp;
            return result;
        }
        if (argument == "--version") {
            result.action = CommandLine::Action::showVersion;
        } else if (argument == "--simulate") {
            result.simulate = true;
        } else if (argument == kResumeAccessibilitySetupArgument) {
            // Given by the restart after the Accessibility permission was
            // granted; the start-up reads it from the process arguments.
        } else {
            result.action = CommandLine::Action::reject;
            result.problem = "unknown option '" + argument + "'";
            return result;
        }
    }
    return result;
}

std::string usageText() {
    return "Usage: corvane [--help | --version | --simulate]\n"
           "\n"
           "Corvane is a keyboard-first window manager: it divides each display into\n"
           "WorkAreas, keeps a stack of windows in each and moves focus and windows\n"
           "between them from the keyboard.\n"
           "\n"
           "Started without options, corvane runs until it receives SIGINT or SIGTERM\n"
           "and then exits with status 0. It logs to standard error.\n"
           "\n"
           "Options:\n"
           "  -h, --help   Show this help and exit.\n"
           "  --version    Show the version and exit.\n"
           "  --simulate   Run on the simulated desktop even when the X11 display\n"
           "               named by DISPLAY answers.\n"
           "  --resume-accessibility-setup\n"
           "               Passed by Corvane's own restart after the Accessibility\n"
           "               permission was granted.\n"
           "\n"
           "With DISPLAY naming a reachable X11 server (with an EWMH window manager),\n"
           "corvane works on that display's windows; otherwise on the simulated desktop.\n";
}

std::string versionText() { return "corvane " + programVersionText() + "\n"; }

}  // namespace corvane
