#pragma once

// Runs one of the crash-writer programs built beside the test program and
// kills it (SIGKILL) once it has reported `lines` finished writes on its
// standard output, one line each: whatever it was writing at that moment is
// cut short. The number of lines read is returned, fewer when the writer
// ended or could not start.

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::testing {

int killCrashWriterAfter(const std::string& programName, const std::filesystem::path& argument, int lines);

// Runs a program built beside the test program and kills it (SIGKILL) once
// `changes` changes (a file created, written, renamed in, removed or given
// new permissions) have been seen in the watched folders, which must exist.
// True when it was killed; false when it ended before that many.
bool killAfterFileChanges(const std::string& programName, const std::filesystem::path& argument,
                          const std::vector<std::filesystem::path>& watchedFolders, int changes);

}  // namespace corvane::testing
