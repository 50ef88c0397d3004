#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"

#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvanePlatform/BoundedJSON.hpp"
#include "CorvanePlatform/Digests.hpp"
#include "CorvanePlatform/PrivateFolderCheck.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

std::filesystem::path keptAsidePath(const std::filesystem::path& file, std::string_view contentName) {
    auto name = file.stem().string() + ".corrupt-" + sha256HexDigest(contentName) + ".json";
    return file.parent_path() / name;
}

// An oversized file is never read, so its copy is named after what says
// which file it was: its size, change time and inode.
std::string oversizedFileName(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) return file.string();
    return "oversized " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " + std::to_string(status.st_ino);
}

bool isPosixError(const std::system_error& error, int code) { return error.code() == std::error_code(code, std::generic_category()); }

}  // namespace

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path file, Logger logger) : file_(std::move(file)), logger_(std::move(logger)) {
    load();
}

void JsonFileUserDefaults::load() {
    auto leaveAlone = [&](UserDefaultsFileProblem::Kind kind, std::string detail) {
        persisting_ = false;
        loadProblem_ = UserDefaultsFileProblem{kind, std::nullopt, detail};
        logger_.error("User defaults file " + file_.string() + " could not be read (" + detail +
                      "); it is left as it is and preferences are kept in memory only.");
    };
    // A folder that leads elsewhere or is another user's is never used; one
    // that is missing or blocked by a file is only a write that fails for now.
    std::error_code statusError;
    const auto folderType = std::filesystem::symlink_status(file_.parent_path(), statusError).type();
    if (folderType == std::filesystem::file_type::directory || folderType == std::filesystem::file_type::symlink) {
        if (auto refusal = prepareFolder()) return leaveAlone(UserDefaultsFileProblem::Kind::unsafeFolder, *refusal);
    }

    Bytes contents;
    try {
        std::optional<Bytes> read = BoundedFileReader::readIfPresent(file_, kMaximumBytes);
        // Missing: nothing to read yet, and writing reports its own failure.
        if (!read) return;
        contents = std::move(*read);
    } catch (const BoundedFileReadError& error) {
        if (error.error() != BoundedFileReader::ReadError::tooLarge) return leaveAlone(UserDefaultsFileProblem::Kind::unreadable, "not a regular file");
        loadProblem_ = UserDefaultsFileProblem{UserDefaultsFileProblem::Kind::tooLarge, std::nullopt,
                                               "larger than " + std::to_string(kMaximumBytes) + " bytes"};
        return keepAside(oversizedFileName(file_));
    } catch (const std::system_error& error) {
        // A file where its folder should be: nothing to read either.
        if (isPosixError(error, ENOTDIR)) return;
        if (isPosixError(error, ELOOP)) return leaveAlone(UserDefaultsFileProblem::Kind::unreadable, "a symbolic link");
        return leaveAlone(UserDefaultsFileProblem::Kind::unreadable, error.code().message());
    }

    try {
        // The decoder walks the document a level at a time: nesting no
        // preference needs is damage, refused before it is walked.
        auto values = decodeUserDefaults(parseBoundedJSON(contents));
        state_.withLock([&](State& state) { state.values = std::move(values); });
        return;
    } catch (const nlohmann::json::exception& error) {
        loadProblem_ = UserDefaultsFileProblem{UserDefaultsFileProblem::Kind::corrupt, std::nullopt, error.what()};
    } catch (const UserDefaultsDecodingError& error) {
        loadProblem_ = UserDefaultsFileProblem{UserDefaultsFileProblem::Kind::corrupt, std::nullopt, error.what()};
    }
    keepAside(textOf(contents));
}

void JsonFileUserDefaults::keepAside(std::string_view contentName) {
    const auto aside = keptAsidePath(file_, contentName);
    std::error_code renameError;
    std::filesystem::rename(file_, aside, renameError);
    const std::string refused = loadProblem_->kind == UserDefaultsFileProblem::Kind::tooLarge ? " is too large to read (" : " could not be decoded (";
    if (renameError) {
        persisting_ = false;
        logger_.error("User defaults file " + file_.string() + refused + loadProblem_->detail + ") nor moved aside (" + renameError.message() +
                      "); it is left as it is and preferences are kept in memory only.");
        return;
    }
    loadProblem_->keptAsideAt = aside;
    logger_.error("User defaults file " + file_.string() + refused + loadProblem_->detail + "); it was kept as " + aside.string() +
                  " and preferences start empty.");
}

std::optional<std::string> JsonFileUserDefaults::prepareFolder() const {
    const PrivateFolderOutcome outcome = preparePrivateFolder(file_.parent_path());
    if (outcome.kind == PrivateFolderOutcome::Kind::tightened) logger_.notice(outcome.message);
    if (outcome.kind == PrivateFolderOutcome::Kind::refused) return outcome.message;
    return std::nullopt;
}

std::optional<DefaultsValue> JsonFileUserDefaults::value(std::string_view key) const {
    return state_.withLock([&](const State& state) -> std::optional<DefaultsValue> {
        auto found = state.values.find(key);
        if (found == state.values.end()) return std::nullopt;
        return found->second;
    });
}

void JsonFileUserDefaults::setValue(std::string_view key, DefaultsValue value) {
    requireStorable(key, value);
    auto failure = state_.withLock([&](State& state) {
        state.values.insert_or_assign(std::string(key), std::move(value));
        return persistAfterChange(state);
    });
    if (failure) logger_.error(*failure);
}

void JsonFileUserDefaults::removeValue(std::string_view key) {
    auto failure = state_.withLock([&](State& state) -> std::optional<std::string> {
        auto found = state.values.find(key);
        if (found == state.values.end()) return std::nullopt;
        state.values.erase(found);
        return persistAfterChange(state);
    });
    if (failure) logger_.error(*failure);
}

bool JsonFileUserDefaults::synchronize() {
    if (!persisting_) return false;
    auto failure = state_.withLock([&](State& state) -> std::optional<std::string> {
        if (!state.hasUnwrittenChanges) return std::nullopt;
        auto error = write(state);
        if (!error) state.hasUnwrittenChanges = false;
        return error;
    });
    if (failure) logger_.error("User defaults could not be stored: " + *failure);
    return !failure;
}

// The file is written while the state lock is held so that two writers
// cannot store their snapshots in the opposite order of their changes.
std::optional<std::string> JsonFileUserDefaults::persistAfterChange(State& state) {
    if (!persisting_) return std::nullopt;
    const bool wasFailing = state.hasUnwrittenChanges;
    auto error = write(state);
    state.hasUnwrittenChanges = error.has_value();
    // Log a failing file once, not at every change while it keeps failing.
    if (error && !wasFailing) return "User defaults could not be stored: " + *error;
    return std::nullopt;
}

std::optional<std::string> JsonFileUserDefaults::write(const State& state) const {
    std::string contents;
    try {
        // Compact: indenting would make the file grow with the square of
        // its depth.
        contents = encodeUserDefaults(state.values).dump() + "\n";
    } catch (const nlohmann::json::exception& error) {
        return error.what();
    }
    if (auto refusal = prepareFolder()) return refusal;
    try {
        AtomicFileWriter::write(bytesOf(contents), file_);
    } catch (const std::system_error& error) {
        return "could not replace " + file_.string() + ": " + error.code().message();
    }
    return std::nullopt;
}

}  // namespace corvane
