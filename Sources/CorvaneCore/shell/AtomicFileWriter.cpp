#include "CorvaneCore/shell/AtomicFileWriter.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace corvane {

namespace {

[[noreturn]] void throwWriteError(int code, const char* call) { throw std::system_error(code, std::generic_category(), call); }

void writeAll(int descriptor, const Bytes& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throwWriteError(errno, "write");
        if (count == 0) throwWriteError(EIO, "write");
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace

void AtomicFileWriter::write(const Bytes& bytes, const std::filesystem::path& path) {
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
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

}  // namespace corvane
