/*
 * Reads and writes settings files with their backups, and handles contents that failed to decode.
 * For those, preserveInvalid runs first and its answer goes to moveAsideDamaged and recoveryText,
 * which both take a path equal to the original as "no copy was made". recoveryText looks at the
 * disk when called, so its wording depends on whether the file and its backup exist at that
 * moment.
 */
#include "CorvaneCore/shell/SettingsFile.hpp"

#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/Sha256.hpp"

#include <cerrno>
#include <system_error>

namespace corvane {

namespace {

bool isPosixError(const std::exception& error, int code) {
    const auto* systemError = dynamic_cast<const std::system_error*>(&error);
    // Error code equality includes the category, so the same number under another category does
    // not match.
    return systemError != nullptr && systemError->code() == std::error_code(code, std::generic_category());
}

// Only a backup that is missing too makes the file one never written; a
// backup in any other state sends the caller to its backup recovery.
SettingsFile::ReadResult afterMissingFile(const std::filesystem::path& path) {
    try {
        // The bytes are read only to learn whether a backup exists, then discarded.
        if (!BoundedFileReader::readIfPresent(SettingsFile::backupPath(path), SettingsFile::kMaximumBytes)) return SettingsFile::Missing{};
    } catch (const std::exception&) {
        // A backup that is there but cannot be read still calls for recovery.
    }
    return SettingsFile::Unreadable{};
}

}  // namespace

SettingsFile::ReadResult SettingsFile::read(const std::filesystem::path& path) {
    try {
        if (auto bytes = BoundedFileReader::readIfPresent(path, kMaximumBytes)) return Contents{std::move(*bytes)};
    } catch (const BoundedFileReadError&) {
        return Rejected{};
    } catch (const std::exception& error) {
        // ELOOP is what a POSIX open reports for a symbolic link it was told not to follow, so it
        // counts as a refusal, not as a failed read.
        if (isPosixError(error, ELOOP)) return Rejected{};
        return Unreadable{};
    }
    return afterMissingFile(path);
}

void SettingsFile::write(const Bytes& bytes, const std::filesystem::path& path) const {
    // The same limit applies on reading, so nothing is saved that the next start would reject for
    // its size.
    if (bytes.size() > kMaximumBytes) throw BoundedFileReadError(BoundedFileReader::ReadError::tooLarge);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // The file goes first: if this throws, the backup still holds the previous contents.
    AtomicFileWriter::write(bytes, path);
    try {
        AtomicFileWriter::write(bytes, backupPath(path));
    } catch (const std::exception& error) {
        log_.error("[settings] Saved " + path.filename().string() + ", but could not refresh its backup: " + error.what());
    }
}

std::filesystem::path SettingsFile::preserveInvalid(const Bytes& bytes, const std::filesystem::path& path) const {
    const std::filesystem::path copy = quarantinePath(bytes, path);
    std::error_code statusError;
    // The name carries the hash of the contents, so an existing entry is taken as the same copy.
    // symlink_status does not follow links, so even a dangling one counts as existing and is not
    // replaced.
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, statusError))) return copy;
    try {
        AtomicFileWriter::write(bytes, copy);
        return copy;
    } catch (const std::exception& error) {
        log_.error("[settings] Could not preserve invalid " + path.filename().string() + ": " + error.what());
        return path;
    }
}

bool SettingsFile::moveAsideDamaged(const std::filesystem::path& keptAs, const std::filesystem::path& path) const {
    // Without a copy, removing the file would destroy the only contents.
    if (keptAs == path) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(keptAs, error))) return false;
    // remove() answers false without an error when the file is already gone, which counts as moved
    // aside too.
    if (std::filesystem::remove(path, error) || !error) return true;
    log_.error("[settings] Kept damaged " + path.filename().string() + " as " + keptAs.string() + ", but could not remove it: " + error.message());
    return false;
}

bool SettingsFile::isMissing(const std::exception& error) {
    if (isPosixError(error, ENOENT)) return true;
    const auto* filesystemError = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    // Comparing with std::errc goes through error conditions, so a system-category code for a
    // missing file matches here although isPosixError turns it down.
    return filesystemError != nullptr && filesystemError->code() == std::errc::no_such_file_or_directory;
}

namespace {

// What became of the file itself; only undecodable contents are ever copied.
std::string unusableFileFate(const SettingsFile::ReadResult& result, const std::filesystem::path& path, const std::filesystem::path& keptAs) {
    std::error_code statusError;
    // Decides the wording: a file that is present, whether untouched or already restored, was
    // "kept as" its copy, and an absent one was "moved to" it. Defaults written before this call
    // would therefore change the sentence.
    const bool isStillThere = std::filesystem::exists(std::filesystem::symlink_status(path, statusError));
    if (std::holds_alternative<SettingsFile::Contents>(result)) {
        if (keptAs != path) return path.string() + " could not be decoded and was " + (isStillThere ? "kept as " : "moved to ") + keptAs.string();
        return path.string() + " could not be decoded and was left as it is";
    }
    if (std::holds_alternative<SettingsFile::Rejected>(result)) {
        return path.string() + " is a link, not a regular file, or too large, and was left as it is";
    }
    if (!isStillThere) return path.string() + " is missing";
    return path.string() + " could not be read and was left as it is";
}

// Whether the backup was there to try: one that is not is never said to
// have failed.
std::string backupFate(const std::filesystem::path& backup) {
    std::error_code statusError;
    if (!std::filesystem::exists(std::filesystem::symlink_status(backup, statusError))) return "it had no backup";
    return "its backup " + backup.string() + " could not be used either";
}

}  // namespace

std::string SettingsFile::recoveryText(std::string_view subject, const ReadResult& result, const std::filesystem::path& path,
                                       const std::filesystem::path& keptAs, Replacement replacement) {
    const std::filesystem::path backup = backupPath(path);
    const std::string fate = std::string(subject) + ": " + unusableFileFate(result, path, keptAs) + "; ";
    switch (replacement) {
        case Replacement::backup: return fate + "its backup " + backup.string() + " was restored.";
        case Replacement::defaults: return fate + backupFate(backup) + ", so the defaults were written in its place.";
        case Replacement::nothing: break;
    }
    return fate + backupFate(backup) + ", and nothing was restored.";
}

std::filesystem::path SettingsFile::backupPath(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    // Appended to the whole name, so settings.json becomes settings.json.backup.
    backup += ".backup";
    return backup;
}

std::filesystem::path SettingsFile::quarantinePath(const Bytes& bytes, const std::filesystem::path& path) {
    // settings.json becomes settings.corrupt-<hash>.json in the same directory. Equal bytes give
    // an equal name, so loading the same damage repeatedly does not pile up copies.
    return path.parent_path() / (path.stem().string() + ".corrupt-" + sha256Hex(bytes) + ".json");
}

}  // namespace corvane
