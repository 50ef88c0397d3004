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
    return systemError != nullptr && systemError->code() == std::error_code(code, std::generic_category());
}

// Only a backup that is missing too makes the file one never written; a
// backup in any other state sends the caller to its backup recovery.
SettingsFile::ReadResult afterMissingFile(const std::filesystem::path& path) {
    try {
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
        if (isPosixError(error, ELOOP)) return Rejected{};
        return Unreadable{};
    }
    return afterMissingFile(path);
}

void SettingsFile::write(const Bytes& bytes, const std::filesystem::path& path) const {
    if (bytes.size() > kMaximumBytes) throw BoundedFileReadError(BoundedFileReader::ReadError::tooLarge);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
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
    if (std::filesystem::exists(std::filesystem::symlink_status(copy, statusError))) return copy;
    try {
        AtomicFileWriter::write(bytes, copy);
        return copy;
    } catch (const std::exception& error) {
        log_.error("[settings] Could not preserve invalid " + path.filename().string() + ": " + error.what());
        return path;
    }
}

bool SettingsFile::isMissing(const std::exception& error) {
    if (isPosixError(error, ENOENT)) return true;
    const auto* filesystemError = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    return filesystemError != nullptr && filesystemError->code() == std::errc::no_such_file_or_directory;
}

namespace {

// What became of the file itself; only undecodable contents are ever copied.
std::string unusableFileFate(const SettingsFile::ReadResult& result, const std::filesystem::path& path, const std::filesystem::path& keptAs) {
    if (std::holds_alternative<SettingsFile::Contents>(result)) {
        if (keptAs != path) return path.string() + " could not be decoded and was kept as " + keptAs.string();
        return path.string() + " could not be decoded and was left as it is";
    }
    if (std::holds_alternative<SettingsFile::Rejected>(result)) {
        return path.string() + " is a link, not a regular file, or too large, and was left as it is";
    }
    std::error_code statusError;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, statusError))) return path.string() + " is missing";
    return path.string() + " could not be read and was left as it is";
}

}  // namespace

std::string SettingsFile::recoveryText(std::string_view subject, const ReadResult& result, const std::filesystem::path& path,
                                       const std::filesystem::path& keptAs, bool backupRestored) {
    const std::string backup = backupPath(path).string();
    return std::string(subject) + ": " + unusableFileFate(result, path, keptAs) + "; its backup " + backup +
           (backupRestored ? " was restored." : " could not be used either, and nothing was restored.");
}

std::filesystem::path SettingsFile::backupPath(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    backup += ".backup";
    return backup;
}

std::filesystem::path SettingsFile::quarantinePath(const Bytes& bytes, const std::filesystem::path& path) {
    return path.parent_path() / (path.stem().string() + ".corrupt-" + sha256Hex(bytes) + ".json");
}

}  // namespace corvane
