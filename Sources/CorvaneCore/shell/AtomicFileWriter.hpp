#pragma once

// Replaces a file in one step: the bytes go to a temporary file beside it,
// reach the disk, and are renamed over the old file, so a reader (or the next
// launch after a crash) sees either the old or the new complete contents.

#include "CorvaneCore/shell/Bytes.hpp"

#include <filesystem>

namespace corvane {

class AtomicFileWriter {
public:
    // Throws std::system_error with the POSIX error of the failed call; the
    // file at `path` is then left as it was. A symbolic link at `path` is
    // replaced, never written through.
    static void write(const Bytes& bytes, const std::filesystem::path& path);
};

}  // namespace corvane
