#pragma once

// Runs a program built beside the test program under ptrace so that its
// threads make the system calls that may change a file one at a time, and
// calls back after each such call while the thread that made it stands
// still and every other thread is held back before its own: the files are
// then exactly what a kill (SIGKILL) right after that call would leave.
// Threads go on with any other system call meanwhile.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::testing {

// Runs the program to its end and returns its wait status; throws if it
// cannot start. A program still running when `afterFileChangingCall`
// throws is killed.
int runStepThroughFileChanges(const std::string& programName, const std::filesystem::path& argument,
                              const std::function<void()>& afterFileChangingCall);

}  // namespace corvane::testing
