#pragma once

// Runs one of the crash-writer programs built beside the test program and
// kills it (SIGKILL) once it has reported `lines` finished writes on its
// standard output, one line each: whatever it was writing at that moment is
// cut short. The number of lines read is returned, fewer when the writer
// ended or could not start.

#include <filesystem>
#include <string>

namespace corvane::testing {

int killCrashWriterAfter(const std::string& programName, const std::filesystem::path& argument, int lines);

}  // namespace corvane::testing
