/*
 * Reads a regular file into memory under a byte limit, checking the opened descriptor rather than
 * the path, so the checks and the reads concern the same file. The size from fstat gives an early
 * refusal and a reservation, while the read loop enforces the limit on the bytes that really
 * arrive. The throwing read is a thin layer over readIfPresent.
 */
#include "CorvanePlatform/BoundedFileReader.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace {

constexpr std::size_t kChunkBytes = 65'536;

// Takes errno as it stands, so call it directly after the failed call.
[[noreturn]] void throwReadError(const char* call) { throw std::system_error(errno, std::generic_category(), call); }

// Closes the descriptor on every way out of the read, exceptions included. Copying is deleted
// because two owners would close the same number twice.
class DescriptorCloser {
public:
    explicit DescriptorCloser(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorCloser() { ::close(descriptor_); }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;

private:
    int descriptor_;
};

}  // namespace

std::string_view BoundedFileReader::description(ReadError error) {
    switch (error) {
        case ReadError::unsupportedFile: return "The settings path is not a regular file. Its contents have been preserved.";
        case ReadError::tooLarge: return "The settings file exceeds the allowed size. Its contents have been preserved.";
    }
    return "";
}

Bytes BoundedFileReader::read(const std::filesystem::path& path, std::size_t maximumBytes) {
    std::optional<Bytes> bytes = readIfPresent(path, maximumBytes);
    // The empty result carries no error code, so the ENOENT that readIfPresent absorbed is built
    // anew here.
    if (!bytes) throw std::system_error(ENOENT, std::generic_category(), "open");
    return std::move(*bytes);
}

std::optional<Bytes> BoundedFileReader::readIfPresent(const std::filesystem::path& path, std::size_t maximumBytes) {
    // O_NONBLOCK matters at the open itself: opening a pipe without a writer would otherwise wait,
    // before fstat could refuse it.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwReadError("open");
    }
    DescriptorCloser closer(descriptor);

    struct stat status {};
    if (::fstat(descriptor, &status) != 0) throwReadError("fstat");
    if (!S_ISREG(status.st_mode)) throw BoundedFileReadError(ReadError::unsupportedFile);
    // The sign is tested first, since a negative size would turn into a huge number in the cast.
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > maximumBytes) {
        throw BoundedFileReadError(ReadError::tooLarge);
    }

    // Asking for one byte past the limit is what tells a file that grew
    // after fstat from one that ends exactly at the limit.
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[kChunkBytes];
    for (;;) {
        // With a limit of 10 and 10 bytes held, wanted is 1: a count of 0 ends the loop normally,
        // a count of 1 makes 11 and throws tooLarge.
        const std::size_t wanted = std::min(kChunkBytes, maximumBytes + 1 - bytes.size());
        const ssize_t count = ::read(descriptor, chunk, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            throwReadError("read");
        }
        if (count == 0) break;
        if (bytes.size() + static_cast<std::size_t>(count) > maximumBytes) throw BoundedFileReadError(ReadError::tooLarge);
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return bytes;
}

}  // namespace corvane
