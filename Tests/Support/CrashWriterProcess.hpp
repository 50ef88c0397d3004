#pragma once

// Runs one of the crash-writer programs built beside the test program and
// kills it (SIGKILL) once it has reported `lines` finished writes on its
// standard output, one line each: whatever it was writing at that moment is
// cut short. The number of lines read is returned, fewer when the writer
// ended or could not start.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {

int killCrashWriterAfter(const std::string& programName, const std::filesystem::path& argument, int lines);

// How a run of killAfterFileChanges ended.
enum class FileChangeKill {
    // Killed once that many changes had been seen.
    killed,
    // Ended on its own with no more changes than asked for: nothing it did
    // to the files was cut short.
    ended,
    // Ended on its own after more changes than asked for: it ran ahead of
    // the watcher, which a busy machine may hold back, and the kill came too
    // late. The run shows nothing and has to be made again.
    outran,
};

// Runs a program built beside the test program and kills it (SIGKILL) once
// `changes` changes (a file created, written, renamed in, removed or given
// new permissions) have been seen in the watched folders, which must exist.
FileChangeKill killAfterFileChanges(const std::string& programName, const std::filesystem::path& argument,
                                    const std::vector<std::filesystem::path>& watchedFolders, int changes);

// Runs a program built beside the test program to its end and, after each
// of its system calls that changed the watched folders (which must exist),
// calls `whileStopped` with the changes it has made so far (a file created,
// written, renamed in, removed or given new permissions) while it stands
// still: its files are then what a kill (SIGKILL) right after that call
// would leave. Its threads make such calls one at a time, so one run shows
// every point a kill can fall on. A program that cannot start throws, as one
// whose `whileStopped` throws is killed.
struct SteppedFileChanges {
    // The changes it made in all.
    int changes = 0;
    // Its exit code, or 128 and the signal that ended it.
    int exitStatus = 0;
};
SteppedFileChanges stopAfterEachFileChange(const std::string& programName, const std::filesystem::path& argument,
                                           const std::vector<std::filesystem::path>& watchedFolders,
                                           const std::function<void(int changes)>& whileStopped);

}  // namespace corvane::testing
