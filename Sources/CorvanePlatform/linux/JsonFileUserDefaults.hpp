#pragma once

// User defaults kept in one JSON file, written through on every change.
//
// A file that cannot be decoded is never lost and never overwritten: it is
// moved aside next to itself as "<stem>.corrupt-<sha-256 of its bytes>.json",
// the problem is logged and reported by loadProblem(), and the defaults start
// empty. A file that exists but cannot be read (no permission, not a regular
// file), or a corrupt one that cannot be moved aside, is left alone: the
// defaults then live in memory only and synchronize() answers false.

#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace corvane {

struct UserDefaultsFileProblem {
    enum class Kind { unreadable, corrupt };
    Kind kind = Kind::corrupt;
    // Where a corrupt file was moved; absent when it could not be moved.
    std::optional<std::filesystem::path> keptAsideAt;
    std::string detail;
    friend bool operator==(const UserDefaultsFileProblem&, const UserDefaultsFileProblem&) = default;
};

class JsonFileUserDefaults final : public UserDefaults {
public:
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
