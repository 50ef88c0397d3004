/*
 * Makes sure a folder exists and grants nothing to group or others, or tells why it cannot be
 * used. Missing levels are made first, then the folder is opened once and its owner and mode are
 * read through that descriptor. From the open onwards, a failed step returns a refused outcome
 * with its reason.
 */
#include "CorvanePlatform/PrivateFolderCheck.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

PrivateFolderOutcome refused(const std::filesystem::path& folder, const std::string& reason) {
    return {PrivateFolderOutcome::Kind::refused, "Corvane does not use its folder " + folder.string() + " because " + reason + "."};
}

// The mask drops the file type bits, so 040755 gives "0755".
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Closes the descriptor on every return path; a copy would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }

private:
    int value_;
};

// Creates the folder and whichever of its parents are missing, each private
// from the start; answers whether the folder itself was made.
bool createMissingFolder(const std::filesystem::path& folder) {
    // Deepest first: for /a/b/c with only /a present it holds /a/b/c, then /a/b, and the reverse
    // walk makes /a/b first.
    std::vector<std::filesystem::path> missing;
    for (auto path = folder; !path.empty(); path = path.parent_path()) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) break;
        missing.push_back(path);
        // The root is its own parent, so without this the walk would not end.
        if (path == path.parent_path()) break;
    }
    bool created = false;
    // A failure is left for the later open to meet. The last pass is the folder itself, so its
    // result is the one kept.
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) created = ::mkdir(path->c_str(), 0700) == 0;
    return created && !missing.empty();
}

}  // namespace

PrivateFolderOutcome preparePrivateFolder(const std::filesystem::path& folder) {
    const bool created = createMissingFolder(folder);
    // Opened without following a link, and checked and changed through the
    // descriptor, so that nothing can be swapped in between the check and
    // the change.
    Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (descriptor.get() < 0) {
        // Kept at once, since the lstat below may overwrite errno.
        const int error = errno;
        struct stat status {};
        if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return refused(folder, "it is a symbolic link");
        if (error == ENOTDIR) return refused(folder, "it is not a folder");
        return refused(folder, std::string("it cannot be opened (") + std::strerror(error) + ")");
    }
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return refused(folder, std::string("it cannot be examined (") + std::strerror(errno) + ")");
    // Settled before fchmod, which would succeed on another user's folder when run as root.
    if (status.st_uid != ::geteuid()) return refused(folder, "it belongs to another user");
    if (created) return {PrivateFolderOutcome::Kind::created, {}};
    // Only group and other bits count: 0755 leaves 055 and is tightened, 0700 leaves 0.
    if ((status.st_mode & 077) == 0) return {PrivateFolderOutcome::Kind::ready, {}};
    if (::fchmod(descriptor.get(), 0700) != 0) {
        return refused(folder, "others may write into it and its access cannot be limited (" + std::string(std::strerror(errno)) + ")");
    }
    return {PrivateFolderOutcome::Kind::tightened,
            "Corvane's folder " + folder.string() + " was open to others (mode " + octal(status.st_mode) + "); it is now private (0700)."};
}

}  // namespace corvane
