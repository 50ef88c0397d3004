/*
 * Turns the command line into one of four outcomes: help or version text on standard output with
 * status 0, a rejected line reported on standard error with status 2, or the program itself, whose
 * result becomes the exit status.
 */
#include "Corvane/AllocatorCaches.hpp"
#include "Corvane/AppMain.hpp"
#include "Corvane/CommandLine.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    corvane::limitAllocatorCaches();
    const corvane::CommandLine commandLine = corvane::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.action) {
        case corvane::CommandLine::Action::showHelp: std::fputs(corvane::usageText().c_str(), stdout); return 0;
        case corvane::CommandLine::Action::showVersion: std::fputs(corvane::versionText().c_str(), stdout); return 0;
        case corvane::CommandLine::Action::reject:
            std::fprintf(stderr, "corvane: %s\nTry 'corvane --help'.\n", commandLine.problem.c_str());
            return 2;
        case corvane::CommandLine::Action::run: break;
    }
    return corvane::runCorvane(commandLine);
}
