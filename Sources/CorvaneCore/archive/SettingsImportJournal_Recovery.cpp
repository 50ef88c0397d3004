// Start-up recovery: puts an interrupted import's captured files and
// preferences back before any settings store opens its file.

#include "CorvaneCore/archive/SettingsImportJournal.hpp"

#include <mutex>

#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

void SettingsImportJournal::restorePreferences(const Snapshot& snapshot) {
    if (snapshot.appearance) {
        defaults_->setValue(kAppearanceKey, DefaultsData(*snapshot.appearance));
    } else {
        defaults_->removeValue(kAppearanceKey);
    }
    // Never-set stays never-set: false would override the configuration's
    // own default for whether hot keys are wanted.
    if (snapshot.hotkeysEnabled) {
        defaults_->setBool(kHotKeysDesiredEnabledKey, *snapshot.hotkeysEnabled);
    } else {
        defaults_->removeValue(kHotKeysDesiredEnabledKey);
    }
}

void SettingsImportJournal::recoverAtStartup(ManagementStateController& managementState) {
    std::lock_guard<Mutex> hold(*accessLock_);
    std::optional<Snapshot> record;
    try {
        record = read();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        rethrowIfRuntimeInterruption(error);
        // The record stays for a recovering import to replace; the user is
        // told which file it is and what waits for them.
        const std::string description = SettingsRollback::describe(error) + " It stays at " + recordURL().string() +
                                        ", and management stays paused until settings are restored from a backup.";
        managementState.setSafetyPause(safety_pause_source::kSettingsImportRollback, "An interrupted settings import could not be recovered. " + description);
        log_.app().error("[settings] Interrupted import recovery failed: " + description);
        return;
    }
    if (!record) return;

    managementState.setSafetyPause(safety_pause_source::kSettingsImportRollback, "Recovering an interrupted settings import");
    SettingsRollback rollback;
    for (const FileSnapshot& file : record->files) {
        const std::filesystem::path path = directory_ / file.name;
        rollback.attempt(file.name, [&] {
            // Whatever now sits at the path is checked first: a link, a
            // folder or a device is reported and never written through.
            const auto current = readRegularFile(path);
            if (file.contents) {
                AtomicFileWriter::write(*file.contents, path);
            } else if (current) {
                std::filesystem::remove(path);
            }
        });
    }
    restorePreferences(*record);

    if (rollback.failures().empty()) {
        // The captured pause goes back before the record is removed: a crash
        // in between then recovers once more instead of leaving the
        // "recovering" pause behind with no record to end it.
        managementState.setSafetyPause(safety_pause_source::kSettingsImportRollback, record->previousRecoveryReason);
        rollback.attempt("recovery record cleanup", [&] { commit(Transaction{record->id, true, std::nullopt}); });
    }
    if (!rollback.failures().empty()) {
        rollback.finish(std::make_exception_ptr(JournalError(JournalError::Code::pending)), managementState, log_);
        return;
    }
    log_.app().info("Recovered the original settings after an interrupted import.");
}

}  // namespace corvane
