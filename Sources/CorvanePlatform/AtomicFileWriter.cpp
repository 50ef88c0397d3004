/*
 * Writes a file by filling a temporary sibling and renaming it over the target, and later sweeps
 * up siblings that an interrupted run left behind. In write the order matters: all bytes, then
 * fsync, then close, then rename, and a failure at any of these steps unlinks the temporary file
 * before throwing. The sweep recognises candidates by the same marker and suffix length that write
 * puts in the name.
 */
#include "CorvanePlatform/AtomicFileWriter.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvane {

namespace {

constexpr std::string_view kTemporaryMarker = ".tmp-";
constexpr std::size_t kUniqueSuffixLength = 6;

[[noreturn]] void throwWriteError(int code, const char* call) { throw std::system_error(code, std::generic_category(), call); }

void writeAll(int descriptor, const Bytes& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwWriteError(errno, "write");
        // A zero count sets no errno, so EIO stands in for it; looping again could spin forever
        // without progress.
        if (count == 0) throwWriteError(EIO, "write");
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

void AtomicFileWriter::write(const Bytes& bytes, const std::filesystem::path& path) {
    // For "dir/a.json" the template is "dir/.a.json.tmp-XXXXXX", and mkostemp overwrites the six
    // X's in place. Staying in the target's folder keeps the rename within one directory.
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + std::string(kTemporaryMarker) + "XXXXXX")).string();
    // Created exclusively with mode 0600 (mkostemp adds O_CREAT|O_EXCL).
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) throwWriteError(errno, "mkstemp");
    try {
        writeAll(descriptor, bytes);
        // Without this a crash right after the rename can leave an empty file
        // where the settings used to be.
        if (::fsync(descriptor) != 0) throwWriteError(errno, "fsync");
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(descriptor) != 0) {
        // Saved first because unlink may overwrite errno.
        const int code = errno;
        ::unlink(temporary.c_str());
        throwWriteError(code, "close");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        throwWriteError(code, "rename");
    }
}

bool AtomicFileWriter::isTemporaryName(const std::string& name) {
    // The shortest match has a dot, one character, the marker and the suffix: 1 + 1 + 5 + 6 = 13.
    // For ".a.tmp-Ab12Cd" the marker is then looked for at 13 - 6 - 5 = 2. The check also keeps
    // this subtraction from wrapping below zero.
    if (name.size() < 1 + 1 + kTemporaryMarker.size() + kUniqueSuffixLength || name.front() != '.') return false;
    const std::size_t marker = name.size() - kUniqueSuffixLength - kTemporaryMarker.size();
    return std::string_view(name).substr(marker, kTemporaryMarker.size()) == kTemporaryMarker;
}

std::vector<std::filesystem::path> AtomicFileWriter::removeLeftovers(const std::filesystem::path& folder, double secondsSince1970) {
    std::vector<std::filesystem::path> removed;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!isTemporaryName(entry.path().filename().string())) continue;
        struct stat status {};
        // lstat describes a link itself, so a link with a matching name fails the regular-file
        // test and stays.
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const double changed = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
        if (changed >= secondsSince1970) continue;
        if (::unlink(entry.path().c_str()) == 0) removed.push_back(entry.path());
    }
    return removed;
}

}  // namespace corvane
