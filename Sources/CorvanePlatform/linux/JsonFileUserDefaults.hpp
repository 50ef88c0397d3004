#pragma once

// User defaults kept in one JSON file, written through on every change.
//
// A file that cannot be decoded is never lost and never overwritten: it is
// moved aside next to itself as "<stem>.corrupt-<sha-256 of its bytes>.json",
// the problem is logged and reported by loadProblem(), and the defaults start
// empty; so is a file over the size limit, which is not read at all. A file
// that exists but cannot be read (no permission, not a regular file, a
// symbolic link), a corrupt one that cannot be moved aside, and a folder that
// is not the user's own and private (see PrivateFolderCheck) are left alone:
// the defaults then live in memory only and synchronize() answers false.

#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

struct UserDefaultsFileProblem {
    enum class Kind { unreadable, corrupt, tooLarge, unsafeFolder };
    Kind kind = Kind::corrupt;
    // Where a corrupt file was moved; absent when it could not be moved.
    std::optional<std::filesystem::path> keptAsideAt;
    std::string detail;
    friend bool operator==(const UserDefaultsFileProblem&, const UserDefaultsFileProblem&) = default;
};

class JsonFileUserDefaults final : public UserDefaults {
public:
    // The same limit as every settings file: a bigger one is damage, and
    // reading it would hold the start-up and the memory for nothing.
    static constexpr std::size_t kMaximumBytes = 8 * 1024 * 1024;

    JsonFileUserDefaults(std::filesystem::path file, Logger logger);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, DefaultsValue value) override;
    void removeValue(std::string_view key) override;
    bool synchronize() override;

    const std::filesystem::path& file() const { return file_; }
    std::optional<UserDefaultsFileProblem> loadProblem() const { return loadProblem_; }
    // False when the file is left alone (see above) and changes stay in memory.
    bool isPersisting() const { return persisting_; }

private:
    struct State {
        DefaultsDictionary values;
        // Changes that have not reached the file yet.
        bool hasUnwrittenChanges = false;
    };

    void load();
    // Moves the undecodable or oversized file aside under a name made from
    // `contentName`, or leaves it and stops persisting when that fails.
    void keepAside(std::string_view contentName);
    // Makes the file's folder private; answers why it cannot be used, if so.
    std::optional<std::string> prepareFolder() const;
    // Writes the state to the file; answers the error text when that failed.
    std::optional<std::string> write(const State& state) const;
    // Called with the lock held after a change; answers what to log, if anything.
    std::optional<std::string> persistAfterChange(State& state);

    std::filesystem::path file_;
    Logger logger_;
    std::optional<UserDefaultsFileProblem> loadProblem_;
    bool persisting_ = true;
    StateLocked<State> state_{State{}, "user-defaults-file"};
};

}  // namespace corvane
