#include "CorvaneCore/shell/ApplicationInstanceLock.hpp"

#include "CorvaneCore/shell/PrivateFolder.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvane {

namespace {

constexpr std::size_t kOwnerBytesRead = 32;

[[noreturn]] void throwLockError(int code, const char* call) { throw std::system_error(code, std::generic_category(), call); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int openLockFile(const std::filesystem::path& path) {
    // No-follow and non-blocking: a link or a pipe planted at the path is
    // refused instead of being locked, chmod-ed or written through.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        if (errno == ELOOP || errno == EISDIR) throw ApplicationInstanceLockError(path);
        throwLockError(errno, "open");
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int code = errno;
        ::close(descriptor);
        throwLockError(code, "fstat");
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw ApplicationInstanceLockError(path);
    }
    return descriptor;
}

// The process id a lock file's text names: optional blanks and line feeds
// around one decimal number that fits 32 bits and is above 0.
std::optional<ProcessID> parseOwnerPID(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    ProcessID value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

ApplicationInstanceLock::~ApplicationInstanceLock() {
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

std::filesystem::path ApplicationInstanceLock::lockFileURL(const std::filesystem::path& applicationSupportDirectory) {
    return settingsFolder(applicationSupportDirectory) / "instance.lock";
}

ApplicationInstanceLock::Acquisition ApplicationInstanceLock::acquire(const std::filesystem::path& lockFileURL) {
    createPrivateFolder(lockFileURL.parent_path());
    const int descriptor = openLockFile(lockFileURL);
    if (::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) {
        const int code = errno;
        ::close(descriptor);
        throwLockError(code, "fchmod");
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        const std::optional<ProcessID> owner = readOwnerPID(descriptor);
        ::close(descriptor);
        if (code == EWOULDBLOCK) return HeldByAnotherInstance{owner};
        throwLockError(code, "flock");
    }
    try {
        writeOwnerPID(::getpid(), descriptor);
    } catch (...) {
        ::flock(descriptor, LOCK_UN);
        ::close(descriptor);
        throw;
    }
    return Acquired{std::unique_ptr<ApplicationInstanceLock>(new ApplicationInstanceLock(descriptor))};
}

void ApplicationInstanceLock::writeOwnerPID(ProcessID pid, int descriptor) {
    // Truncate first: a longer id left by an earlier owner must not survive.
    if (::ftruncate(descriptor, 0) != 0) throwLockError(errno, "ftruncate");
    if (::lseek(descriptor, 0, SEEK_SET) < 0) throwLockError(errno, "lseek");
    const std::string text = std::to_string(pid) + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            throwLockError(count == 0 ? EIO : errno, "write");
        }
    }
}

std::optional<ProcessID> ApplicationInstanceLock::readOwnerPID(int descriptor) {
    char buffer[kOwnerBytesRead];
    const ssize_t count = ::pread(descriptor, buffer, sizeof buffer, 0);
    if (count <= 0) return std::nullopt;
    return parseOwnerPID(std::string_view(buffer, static_cast<std::size_t>(count)));
}

}  // namespace corvane
