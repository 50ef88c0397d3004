/*
 * Turns the command's arguments into a CommandLine value and supplies the texts its actions call
 * for. Parsing only records a decision: nothing here prints or exits, so the caller has to look at
 * the action before it runs anything. With no arguments the result keeps its defaults, which is a
 * plain run.
 */
#include "Corvane/CommandLine.hpp"

#include "Corvane/ProgramVersion.hpp"

namespace corvane {

// The list must leave out the program's own name, which would be rejected as an unknown option.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    for (const std::string& argument : arguments) {
        // Help ends the scan at once, so what follows it goes unchecked: "--help --bogus" shows
        // the help, while "--bogus --help" is rejected.
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::showHelp;
            return result;
        }
        if (argument == "--version") {
            // The scan goes on, so a later argument can still replace this action: "--version
            // --help" ends as showHelp, "--version --bogus" as reject.
            result.action = CommandLine::Action::showVersion;
        } else if (argument == "--simulate") {
            result.simulate = true;
        } else if (argument == kResumeAccessibilitySetupArgument) {
            // Given by the simulated desktop's restart after its permission
            // was granted; the start-up reads it from the process arguments.
            // Nothing on X11 passes it, so the help does not offer it.
        } else {
            // An empty argument ends up here too, since it equals none of the options.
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
           "Corvane is a keyboard-first tiling layer for X11. It runs beside an EWMH\n"
           "window manager (openbox, say), divides each display of each workspace into\n"
           "WorkAreas, keeps a stack of windows in each and moves focus and windows\n"
           "between them from the keyboard.\n"
           "\n"
           "With DISPLAY naming an X11 server, corvane works on that display's windows,\n"
           "beside its window manager; when that display does not answer, corvane says\n"
           "so and exits with status 1. Only without DISPLAY, or with --simulate, it\n"
           "runs the simulated desktop: a demonstration and test world of its own, which\n"
           "manages no window you can see.\n"
           "\n"
           "Options:\n"
           "  -h, --help   Show this help and exit.\n"
           "  --version    Show the version and exit.\n"
           "  --simulate   Run the simulated desktop, whatever DISPLAY names.\n"
           "\n"
           "It logs to standard error and runs until it receives SIGHUP, SIGINT, SIGQUIT\n"
           "or SIGTERM.\n"
           "Exit status:\n"
           "  0  it quit in order after one of those signals\n"
           "  1  it lost the X11 display (after quitting in order), the display named by\n"
           "     DISPLAY does not answer, it could not start, or another Corvane runs\n"
           "     already (its process is named)\n"
           "  2  an unknown option\n";
}

std::string versionText() { return "corvane " + programVersionText() + "\n"; }

}  // namespace corvane
