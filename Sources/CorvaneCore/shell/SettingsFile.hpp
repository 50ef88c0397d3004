#pragma once

// The rules every JSON settings file shares: a size limit, reads that refuse
// anything but a regular file, an atomic write that refreshes a ".backup"
// copy, and a named copy of contents that failed to decode. What a file holds
// and how its store recovers is the store's own business.

#include "CorvanePlatform/Bytes.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

class SettingsFile {
public:
    static constexpr std::size_t kMaximumBytes = 8 * 1024 * 1024;

    struct Contents {
        Bytes bytes;
        bool operator==(const Contents&) const = default;
    };
    // Neither the file nor its backup exists.
    struct Missing {
        bool operator==(const Missing&) const = default;
    };
    // A symbolic link, something other than a regular file, or over the limit.
    struct Rejected {
        bool operator==(const Rejected&) const = default;
    };
    // Any other failure, and a missing file whose backup exists, so that the
    // caller goes on to its backup recovery.
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };
    using ReadResult = std::variant<Contents, Missing, Rejected, Unreadable>;

    // `log` is the handle that write and quarantine failures are reported on.
    explicit SettingsFile(Logger log) : log_(std::move(log)) {}

    static ReadResult read(const std::filesystem::path& path);

    const Logger& log() const { return log_; }

    // Throws BoundedFileReadError(tooLarge) without touching the disk, or the
    // file system's error when the file itself could not be replaced. A
    // backup that could not be refreshed is logged, not thrown.
    void write(const Bytes& bytes, const std::filesystem::path& path) const;

    // Keeps bytes that failed to decode beside the file, once per distinct
    // content. Returns the copy's path, or the file's own path when the copy
    // could not be written.
    std::filesystem::path preserveInvalid(const Bytes& bytes, const std::filesystem::path& path) const;
    // Once its contents are kept as `keptAs` (what preserveInvalid answered),
    // a damaged file with nothing to restore goes, so that the defaults the
    // store writes next are what every later start reads. False when there
    // is no copy or the file could not be removed: it then stays.
    bool moveAsideDamaged(const std::filesystem::path& keptAs, const std::filesystem::path& path) const;

    static bool isMissing(const std::exception& error);

    // What a store put in place of a file it could not use.
    enum class Replacement { backup, defaults, nothing };
    static Replacement replacement(bool backupRestored, bool movedAside) {
        return backupRestored ? Replacement::backup : (movedAside ? Replacement::defaults : Replacement::nothing);
    }
    // What a store did with a file it could not use and with that file's
    // backup, for its log: "<subject>: <file> could not be decoded and was
    // kept as <copy>; its backup <backup> was restored." or "...was moved to
    // <copy>; it had no backup, so the defaults were written in its place."
    // `keptAs` is what preserveInvalid answered for undecodable contents.
    static std::string recoveryText(std::string_view subject, const ReadResult& result, const std::filesystem::path& path,
                                    const std::filesystem::path& keptAs, Replacement replacement);

    static std::filesystem::path backupPath(const std::filesystem::path& path);
    static std::filesystem::path quarantinePath(const Bytes& bytes, const std::filesystem::path& path);

private:
    Logger log_;
};

}  // namespace corvane
