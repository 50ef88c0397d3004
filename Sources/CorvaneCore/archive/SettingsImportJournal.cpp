/*
 * Guards an import with a record of the settings as they were before it. begin() captures the
 * settings files and three stored preferences and writes them as one record; commit() removes that
 * record once the preferences are saved. A record on disk therefore means an import that has not
 * been committed, and begin() returns its id instead of capturing again. Both methods hold
 * accessLock_ throughout, and commit() needs the Transaction that begin() returned.
 */
#include "CorvaneCore/archive/SettingsImportJournal.hpp"

#include <cerrno>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvanePlatform/BoundedFileReader.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

const char* journalErrorDescription(SettingsImportJournal::JournalError::Code code) {
    using Code = SettingsImportJournal::JournalError::Code;
    switch (code) {
        case Code::changed: return "The settings recovery record changed unexpectedly. Management remains paused.";
        case Code::pending:
            return "An earlier import still needs recovery. Resolve the storage problem and restart, or import a known-good archive.";
        case Code::invalid: return "The settings recovery record is unreadable or damaged; it has been preserved.";
        case Code::unsupportedFile: return "A settings path is not a regular file. Its contents have been preserved.";
        case Code::preferences: return "Imported preferences could not be saved; the settings recovery record has been retained.";
    }
    return "The settings recovery record could not be used.";
}

// "hotkeysDesiredEnabled" counts as set whenever anything is stored under it,
// read the lenient way a Boolean preference is read.
std::optional<bool> storedHotKeysEnabled(const UserDefaults& defaults) {
    // No value and a stored "off" stay distinct: the first gives nullopt, the second false. Text
    // is judged by its first character alone, so "YES" and "1" are true, while "0", "no" and empty
    // text are false. A value of another type counts as false.
    const auto value = defaults.value(SettingsImportJournal::kHotKeysDesiredEnabledKey);
    if (!value) return std::nullopt;
    if (const bool* flag = value->as<bool>()) return *flag;
    if (const std::int64_t* number = value->as<std::int64_t>()) return *number != 0;
    if (const double* number = value->as<double>()) return *number != 0;
    if (const std::string* text = value->as<std::string>()) {
        const char first = text->empty() ? '\0' : (*text)[0];
        return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
    }
    return false;
}

}  // namespace

SettingsImportJournal::JournalError::JournalError(Code code) : std::runtime_error(journalErrorDescription(code)), code_(code) {}

// Names are relative to the journal's directory, and capture() stores the files in this order. The
// array size must match the list: a slot left over would hold an empty name, which resolves to the
// directory itself.
const std::array<std::string, 16>& SettingsImportJournal::snapshotFileNames() {
    static const std::array<std::string, 16> names{
        "layouts.json",        "layouts.json.backup",        "space-layouts.json", "space-layouts.json.backup",
        "desktop-management.json", "desktop-management.json.backup", "excluded-apps.json", "excluded-apps.json.backup",
        "hotkeys.json",        "hotkeys.json.backup",        "layout-hotkeys.json", "layout-hotkeys.json.backup",
        "window-rules.json",   "window-rules.json.backup",   "launchers.json",     "launchers.json.backup",
    };
    return names;
}

SettingsImportJournal::SettingsImportJournal(Runtime& runtime, std::filesystem::path directory, std::shared_ptr<UserDefaults> defaults,
                                             UuidGenerator& uuids, const AppLog& log)
    : directory_(std::move(directory)),
      defaults_(std::move(defaults)),
      uuids_(uuids),
      log_(log),
      accessLock_(runtime.makeRecursiveMutex(kAccessLockName)) {
    // Tests the member, since the parameter has been moved from. The other methods use defaults_
    // without a check and rely on this one.
    if (!defaults_) throw std::invalid_argument("The settings import journal needs the user defaults");
}

// An absent file gives nullopt, not an error. A file over the limit is reported as invalid: for
// the record, that lets begin() set it aside as damaged; for a settings file, it ends capture()
// and so the import.
std::optional<Bytes> SettingsImportJournal::readRegularFile(const std::filesystem::path& path) {
    try {
        return BoundedFileReader::readIfPresent(path, kMaximumBytes);
    } catch (const BoundedFileReadError& error) {
        switch (error.error()) {
            case BoundedFileReader::ReadError::unsupportedFile: throw JournalError(JournalError::Code::unsupportedFile);
            case BoundedFileReader::ReadError::tooLarge: throw JournalError(JournalError::Code::invalid);
        }
        throw;
    } catch (const std::system_error& error) {
        // A symbolic link at a settings path is never followed.
        if (error.code() == std::errc::too_many_symbolic_link_levels) throw JournalError(JournalError::Code::unsupportedFile);
        throw;
    }
}

// Takes no lock itself; begin() and commit() call it while holding accessLock_. No value means
// that no import is pending.
std::optional<SettingsImportJournal::Snapshot> SettingsImportJournal::read() const {
    const auto bytes = readRegularFile(recordURL());
    if (!bytes) return std::nullopt;
    return decodeRecord(*bytes);
}

SettingsImportJournal::Snapshot SettingsImportJournal::capture() {
    Snapshot snapshot;
    snapshot.id = uuids_.makeUuid();
    // An absent file is kept as a name without contents, so the record can tell it from an empty
    // one.
    for (const std::string& name : snapshotFileNames()) snapshot.files.push_back({name, readRegularFile(directory_ / name)});
    snapshot.appearance = defaults_->dataValue(kAppearanceKey);
    snapshot.hotkeysEnabled = storedHotKeysEnabled(*defaults_);
    snapshot.previousRecoveryReason = defaults_->stringValue(kRecoveryReasonKey);
    return snapshot;
}

SettingsImportJournal::Transaction SettingsImportJournal::begin(bool replacingDamagedRecord) {
    std::lock_guard<Mutex> hold(*accessLock_);
    std::optional<std::filesystem::path> preservedRecord;
    std::optional<Snapshot> pending;
    try {
        pending = read();
    } catch (const JournalError& error) {
        // Only a record reported as invalid may be replaced, and only when the caller asked for
        // it. A record path that is not a regular file is refused either way.
        if (error.code() != JournalError::Code::invalid || !replacingDamagedRecord) throw;
        // The reason goes first, so that the new record captures it and a
        // crash before the import ends keeps management paused.
        defaults_->setValue(kRecoveryReasonKey, kReplacementImportRequired);
        // If the save fails, the damaged record is still in place under its own name.
        if (!defaults_->synchronize()) throw JournalError(JournalError::Code::preferences);
        // A new UUID in the name keeps the rename from overwriting a damaged record preserved
        // earlier.
        const std::filesystem::path damaged = directory_ / (std::string(kDamagedRecordPrefix) + uuids_.makeUuid().uuidString() + ".json");
        std::filesystem::rename(recordURL(), damaged);
        preservedRecord = damaged;
    }
    // The earlier record wins, because it holds the settings from before the unfinished import; a
    // new capture could take half-imported files for the originals. The false marks a transaction
    // that joined an existing record.
    if (pending) return Transaction{pending->id, false, std::nullopt};

    // Captured and encoded before anything is written, so a settings file that cannot be read
    // leaves no new record behind.
    const Snapshot snapshot = capture();
    const Bytes record = encodeRecord(snapshot);
    createPrivateFolder(directory_);
    AtomicFileWriter::write(record, recordURL());
    // Owner read and write only, as the record holds copies of the user's settings. If this fails,
    // the record is already in place and the next begin() finds it pending.
    if (::chmod(recordURL().c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), "chmod");
    return Transaction{snapshot.id, true, preservedRecord};
}

void SettingsImportJournal::commit(const Transaction& transaction) {
    std::lock_guard<Mutex> hold(*accessLock_);
    const auto pending = read();
    // A missing record counts as changed too: without the one this transaction began with, the
    // import cannot be closed.
    if (!pending || pending->id != transaction.id) throw JournalError(JournalError::Code::changed);
    // The preferences must be saved before the record goes. In the other order, a failed save
    // would leave neither the imported values nor the means to go back.
    if (!defaults_->synchronize()) throw JournalError(JournalError::Code::preferences);
    std::filesystem::remove(recordURL());
}

}  // namespace corvane
