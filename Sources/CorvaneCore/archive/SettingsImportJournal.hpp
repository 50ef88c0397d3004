#pragma once

// Makes a settings import crash-safe. Before an import replaces anything,
// the settings files and the three preferences an import can change are
// captured byte for byte into one recovery record in the settings folder; a
// successful import removes it. When a process ends with the record still
// there, the next start-up puts the captured settings back before any store
// opens its file, and management stays safety-paused while that runs or when
// it cannot finish.
//
// Every public operation holds `accessLock()` from start to end and runs on
// the caller's thread: the main thread at start-up, the settings work queue
// during an import. The lock is recursive so that an import can hold it
// around its own check of a transaction and the commit that follows.

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class AppLog;
class ManagementStateController;
class Mutex;
class Runtime;
class UserDefaults;

class SettingsImportJournal {
public:
    static constexpr std::string_view kRecordFileName = "settings-import.pending.json";
    static constexpr std::string_view kDamagedRecordPrefix = "settings-import.damaged-";
    static constexpr std::size_t kMaximumBytes = 33'554'432;
    static constexpr const char* kAppearanceKey = "windowAppearanceSettings";
    static constexpr const char* kHotKeysDesiredEnabledKey = "hotkeysDesiredEnabled";
    static constexpr const char* kRecoveryReasonKey = "settingsImportRecoveryReason";
    static constexpr const char* kReplacementImportRequired = "Settings recovery requires a successful replacement import";
    static constexpr const char* kAccessLockName = "corvane.settings-import-journal";

    // Every settings file an import can replace, each followed by its backup.
    static const std::array<std::string, 16>& snapshotFileNames();

    class JournalError : public std::runtime_error {
    public:
        enum class Code { changed, pending, invalid, unsupportedFile, preferences };
        explicit JournalError(Code code);
        Code code() const { return code_; }

    private:
        Code code_;
    };

    struct FileSnapshot {
        std::string name;
        // None: the file did not exist when the record was made.
        std::optional<Bytes> contents;
        friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
    };

    struct Snapshot {
        Uuid id;
        std::vector<FileSnapshot> files;
        std::optional<Bytes> appearance;
        std::optional<bool> hotkeysEnabled;
        std::optional<std::string> previousRecoveryReason;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    struct Transaction {
        Uuid id;
        // False when an earlier, unfinished import's record was left pending.
        bool created = false;
        // Where a damaged record was moved aside by this begin.
        std::optional<std::filesystem::path> preservedRecord;
    };

    // The record file's bytes for a snapshot, and back. Decoding checks the
    // envelope, the digest and the set of file names before anything else
    // uses them, and throws JournalError(invalid) for anything else.
    static Bytes encodeRecord(const Snapshot& snapshot);
    static Snapshot decodeRecord(const Bytes& bytes);

    SettingsImportJournal(Runtime& runtime, std::filesystem::path directory, std::shared_ptr<UserDefaults> defaults, UuidGenerator& uuids,
                          const AppLog& log);

    // Establishes the record for an import: leaves a pending valid record as
    // it is, or captures a new one. With `replacingDamagedRecord`, a damaged
    // record is moved aside instead of stopping the import.
    Transaction begin(bool replacingDamagedRecord);
    // Removes the record of a successful import.
    void commit(const Transaction& transaction);
    // Restores an interrupted import's settings; reports only through the
    // safety pause and the log.
    void recoverAtStartup(ManagementStateController& managementState);

    Mutex& accessLock() const { return *accessLock_; }
    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path recordURL() const { return directory_ / kRecordFileName; }

private:
    std::optional<Snapshot> read() const;
    static std::optional<Bytes> readRegularFile(const std::filesystem::path& path);
    Snapshot capture();
    void restorePreferences(const Snapshot& snapshot);

    std::filesystem::path directory_;
    std::shared_ptr<UserDefaults> defaults_;
    UuidGenerator& uuids_;
    const AppLog& log_;
    std::shared_ptr<Mutex> accessLock_;
};

}  // namespace corvane
