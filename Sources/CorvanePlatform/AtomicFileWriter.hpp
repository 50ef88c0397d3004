#pragma once

// Replaces a file in one step: the bytes go to a temporary file beside it,
// reach the disk, and are renamed over the old file, so a reader (or the next
// launch after a crash) sees either the old or the new complete contents.
// The temporary file gets a name nobody can guess and is created anew, never
// opened through whatever was at that name: a link planted beside the file
// is neither followed nor written through.

#include "CorvanePlatform/Bytes.hpp"

#include <filesystem>
#include <vector>

namespace corvane {

class AtomicFileWriter {
public:
    // Throws std::system_error with the POSIX error of the failed call; the
    // file at `path` is then left as it was. A symbolic link at `path` is
    // replaced, never written through.
    static void write(const Bytes& bytes, const std::filesystem::path& path);

    // Removes the temporary files that writes into `folder` left behind when
    // the process died between writing and renaming them: regular files of
    // this writer's naming, last changed before `secondsSince1970` (the start
    // of the running process, so that no write of its own is cut short).
    // Answers the files removed.
    static std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& folder, double secondsSince1970);

    // Whether `name` has the form of this writer's temporary files.
    static bool isTemporaryName(const std::string& name);
};

}  // namespace corvane
