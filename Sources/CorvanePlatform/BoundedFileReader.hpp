#pragma once

// Reads a whole file without trusting what is at the path: it never follows a
// symbolic link, never blocks on a pipe or device, and never holds more than
// the limit in memory, even when the file grows while it is read.

#include "CorvanePlatform/Bytes.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace corvane {

class BoundedFileReader {
public:
    enum class ReadError { unsupportedFile, tooLarge };

    static std::string_view description(ReadError error);

    // Throws BoundedFileReadError, or std::system_error with the POSIX error
    // of the failed call (ELOOP for a symbolic link, ENOENT for a missing file).
    static Bytes read(const std::filesystem::path& path, std::size_t maximumBytes);

    // The same, except that a missing file (ENOENT) is no error but none:
    // most settings files do not exist until the user changes something,
    // and a start should not pay for an exception per file it looks for.
    static std::optional<Bytes> readIfPresent(const std::filesystem::path& path, std::size_t maximumBytes);
};

class BoundedFileReadError : public std::runtime_error {
public:
    explicit BoundedFileReadError(BoundedFileReader::ReadError error)
        : std::runtime_error(std::string(BoundedFileReader::description(error))), error_(error) {}
    BoundedFileReader::ReadError error() const { return error_; }

private:
    BoundedFileReader::ReadError error_;
};

}  // namespace corvane
