#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"

#include "CorvanePlatform/Digests.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

std::filesystem::path keptAsidePath(const std::filesystem::path& file, const std::string& bytes) {
    auto name = file.stem().string() + ".corrupt-" + sha256HexDigest(bytes) + ".json";
    return file.parent_path() / name;
}

// Creates the missing folders of `directory` readable by the user only.
std::optional<std::string> createPrivateDirectories(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> missing;
    for (auto path = directory; !path.empty() && !std::filesystem::exists(path); path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.parent_path()) break;
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
        if (::mkdir(path->c_str(), 0700) != 0 && errno != EEXIST) {
            return "could not create " + path->string() + ": " + errnoText(errno);
        }
    }
    return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& file, const std::string& contents) {
    if (auto error = createPrivateDirectories(file.parent_path())) return error;
    const auto temporary = std::filesystem::path(file.string() + ".tmp");
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) return "could not create " + temporary.string() + ": " + errnoText(errno);
    std::size_t written = 0;
    while (written < contents.size()) {
        const auto result = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return "could not write " + temporary.string() + ": " + errnoText(error);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "could not store " + temporary.string() + ": " + errnoText(error);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "could not replace " + file.string() + ": " + errnoText(error);
    }
    return std::nullopt;
}

std::optional<std::string> readFile(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return "could not open " + file.string() + ": " + errnoText(errno);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    if (stream.bad()) return "could not read " + file.string();
    bytes = std::move(buffer).str();
    return std::nullopt;
}

}  // namespace

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path file, Logger logger) : file_(std::move(file)), logger_(std::move(logger)) {
    load();
}

void JsonFileUserDefaults::load() {
    std::error_code statusError;
    const auto status = std::filesystem::status(file_, statusError);
    if (status.type() == std::filesystem::file_type::not_found) return;

    auto leaveAlone = [&](std::string detail) {
        persisting_ = false;
        loadProblem_ = UserDefaultsFileProblem{UserDefaultsFileProblem::Kind::unreadable, std::nullopt, detail};
        logger_.error("User defaults file " + file_.string() + " could not be read (" + detail +
                      "); it is left as it is and preferences are kept in memory only.");
    };
    if (statusError) return leaveAlone(statusError.message());
    if (status.type() != std::filesystem::file_type::regular) return leaveAlone("not a regular file");

    std::string bytes;
    if (auto error = readFile(file_, bytes)) return leaveAlone(*error);

    try {
        auto values = decodeUserDefaults(nlohmann::json::parse(bytes));
        state_.withLock([&](State& state) { state.values = std::move(values); });
        return;
    } catch (const nlohmann::json::exception& error) {
        loadProblem_ = UserDefaultsFileProblem{UserDefaultsFileProblem::Kind::corrupt, std::nullopt, error.what()};
    } catch (const UserDefaultsDecodingError& error) {
        loadProblem_ = UserDefaultsFileProblem{UserDefaultsFileProblem::Kind::corrupt, std::nullopt, error.what()};
    }

    const auto aside = keptAsidePath(file_, bytes);
    std::error_code renameError;
    std::filesystem::rename(file_, aside, renameError);
    if (renameError) {
        persisting_ = false;
        logger_.error("User defaults file " + file_.string() + " could not be decoded (" + loadProblem_->detail +
                      ") nor moved aside (" + renameError.message() + "); it is left as it is and preferences are kept in memory only.");
        return;
    }
    loadProblem_->keptAsideAt = aside;
    logger_.error("User defaults file " + file_.string() + " could not be decoded (" + loadProblem_->detail + "); it was kept as " +
                  aside.string() + " and preferences start empty.");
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
        contents = encodeUserDefaults(state.values).dump(2) + "\n";
    } catch (const nlohmann::json::exception& error) {
        return error.what();
    }
    return writeFileAtomically(file_, contents);
}

}  // namespace corvane
