#pragma once

// Exactly one instance per user: an exclusive advisory lock on
// "instance.lock" in the settings folder, held for the life of the process.
// The file holds the owner's process id as a hint for handing over to it;
// the lock itself, not the file's contents, decides who owns it.

#include "CorvanePlatform/AXElement.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace corvane {

class ApplicationInstanceLock {
public:
    ~ApplicationInstanceLock();
    ApplicationInstanceLock(const ApplicationInstanceLock&) = delete;
    ApplicationInstanceLock& operator=(const ApplicationInstanceLock&) = delete;

    static std::filesystem::path lockFileURL(const std::filesystem::path& applicationSupportDirectory);

    struct Acquired {
        std::unique_ptr<ApplicationInstanceLock> lock;
    };
    struct HeldByAnotherInstance {
        // Absent when the file did not hold a positive process id.
        std::optional<ProcessID> ownerPID;
        bool operator==(const HeldByAnotherInstance&) const = default;
    };
    using Acquisition = std::variant<Acquired, HeldByAnotherInstance>;

    // Never blocks. Throws ApplicationInstanceLockError for a lock path that
    // is not a regular file, std::system_error with the POSIX error of a
    // failed call, or the file system's error for the folder.
    static Acquisition acquire(const std::filesystem::path& lockFileURL);

    int descriptor() const { return descriptor_; }

private:
    explicit ApplicationInstanceLock(int descriptor) : descriptor_(descriptor) {}

    static void writeOwnerPID(ProcessID pid, int descriptor);
    static std::optional<ProcessID> readOwnerPID(int descriptor);

    int descriptor_;
};

using ApplicationInstanceLockAcquisition = ApplicationInstanceLock::Acquisition;

// A link, folder, pipe or device at the lock path: refused rather than
// locked or rewritten through.
class ApplicationInstanceLockError : public std::runtime_error {
public:
    explicit ApplicationInstanceLockError(const std::filesystem::path& path)
        : std::runtime_error("The application lock file " + path.string() + " is not a regular file; Corvane left it unchanged.") {}
};

}  // namespace corvane
