#pragma once

// One settings import: a validated archive replaces every settings store and
// the live workspace layout as one crash-safe transaction. Before it changes
// anything it pauses management, captures the workspace memento and writes
// the recovery record; after the last change it commits the record. A
// failure in between puts everything back, or, when that fails too, leaves
// management paused with the failed restoring steps and keeps the record
// for the next start-up.
//
// The steps alternate between the main thread and the settings work queue,
// each started by the completion of the one before, so neither ever waits
// for the other. Explicit steps run on the work queue as one operation of
// the explicit gate. Made and started on the main thread.

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/archive/SettingsArchiveCollaborators.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/archive/SettingsImportWorkspaceMemento.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {

struct ExplicitWorkspaceOperationCapability;

class SettingsImportTransaction : public std::enable_shared_from_this<SettingsImportTransaction> {
public:
    using Completion = std::function<void(std::exception_ptr)>;
    // Told where a damaged recovery record was moved aside, if anywhere.
    using PreservedRecordHandler = std::function<void(const std::optional<std::filesystem::path>&)>;

    static constexpr const char* kImportInProgressReason = "Settings import is in progress";
    static constexpr const char* kRestoringBackupReason = "Restoring settings from a backup; management remains paused until restoration succeeds";
    // How often the workspace reconciliation is run before a focus change
    // that superseded it ends the import.
    static constexpr int kReconciliationAttempts = 3;

    SettingsImportTransaction(const SettingsArchiveCollaborators& collaborators, CorvaneSettingsArchive archive, bool recovering,
                              PreservedRecordHandler onPreservedRecord);

    // Runs every step; `completion` gets, on the main thread, no error on
    // success or the error the user is shown.
    void start(Completion completion);

private:
    using Capability = ExplicitWorkspaceOperationCapability;
    using Step = std::function<void()>;
    using Failure = std::function<void(std::exception_ptr)>;

    // The hops. Each calls `next` or `failed` on the main thread.
    void onQueue(std::function<void()> work, Step next, Failure failed);
    void explicitly(std::function<void(const Capability&)> body, Step next, Failure failed);

    void captureMemento();
    void prepare();
    void beginRecoveryRecord();
    void replaceStores();
    void importHotKeys();
    void liftStorePauses();
    void applyActiveDesktopMode();
    void reconcileWorkspace(int attempt = 1);
    void reconcileRegistration(Step next, Failure failed);
    void commitRecoveryRecord();
    void finishSuccessfully();

    // Steps 3 and 6: nothing was replaced.
    void failBeforeReplacing(std::exception_ptr error);
    // Steps 16 and 18: the imported settings stay.
    void failAfterCommit(const std::string& reasonPrefix, std::exception_ptr error);
    void end(std::exception_ptr error);

    // The rollback, its steps in order, each whatever the one before did.
    void rollBack(std::exception_ptr error);
    void restoreStores();
    void restoreHotKeys();
    void restoreActiveDesktopMode();
    void restoreWorkspace();
    void restoreRecordedPauses();
    void finishRollback();

    bool activeDesktopModeChanges() const;

    SettingsArchiveCollaborators services_;
    const CorvaneSettingsArchive archive_;
    const bool recovering_;
    PreservedRecordHandler onPreservedRecord_;
    Completion completion_;

    std::optional<SettingsImportWorkspaceMemento> memento_;
    std::optional<std::string> activeKey_;
    DesktopManagementMode previousMode_ = DesktopManagementMode::managed;
    DesktopManagementMode newMode_ = DesktopManagementMode::managed;
    bool modeChangeStarted_ = false;
    std::map<std::string, DesktopManagementMode> previousMappings_;
    std::vector<UserAppExclusion> previousExclusions_;
    std::vector<WindowRule> previousRules_;
    std::vector<UserLauncher> previousLaunchers_;
    HotKeySettingsArchive previousHotKeys_;
    AppearanceSettings previousAppearance_;
    std::vector<UserLauncher> keptLaunchers_;
    std::optional<WorkspaceLayoutSettingsSnapshot> newLayoutSettings_;
    std::vector<SafetyPauseSnapshot> recordedPauses_;
    std::optional<SettingsImportJournal::Transaction> record_;
    std::exception_ptr failingError_;
    SettingsRollback rollback_;
};

}  // namespace corvane
