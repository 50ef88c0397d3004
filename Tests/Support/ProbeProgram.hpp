#pragma once

// Runs a program built beside the test program and returns what it printed
// on its standard output: for what a process can only show once, such as
// Qt's interface scale or its offscreen displays, which Qt reads when its
// application starts.

#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// `programName` with `arguments`, in this process's environment without the
// variables named in `unset` and with each "NAME=value" of `set`. Nothing
// when it could not start or did not end with status 0.
std::optional<std::string> probeProgramOutput(const std::string& programName, const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& unset, const std::vector<std::string>& set);

}  // namespace corvane::testing
