/*
 * Runs settings export and import as chains of callbacks guarded by two flags. A request from the
 * interface opens a panel under panelIsOpen_, lowers that flag when the panel answers, then enters
 * exportArchive or importArchive, where beginOperation raises isBusy_ until endOperation.
 * Callbacks that touch the controller hold it weakly, so a pending panel or job does not keep it
 * alive; this requires a controller owned by a shared_ptr. Errors, thrown or passed to a
 * completion, end in presentError for requests that came through a panel.
 */
#include "CorvaneCore/archive/WorkspaceSettingsArchiveController.hpp"

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"
#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/archive/SettingsArchiveFile.hpp"
#include "CorvaneCore/archive/SettingsImportTransaction.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvanePlatform/AtomicFileWriter.hpp"

namespace corvane {

WorkspaceSettingsArchiveController::WorkspaceSettingsArchiveController(SettingsArchiveCollaborators collaborators)
    : services_(std::move(collaborators)) {}

// No flag is kept here: the answer is read from the safety pauses on each call, so it follows them
// as soon as a pause with this source is added or lifted.
bool WorkspaceSettingsArchiveController::recoveryRequired() const {
    for (const auto& pause : services_.managementState->safetyPauses())
        if (pause.source == safety_pause_source::kSettingsImportRollback) return true;
    return false;
}

// Throws before changing anything, so a refused call leaves the running operation and its
// preserved record as they were. An accepted one drops the record path of an earlier import, which
// presentImported would otherwise mention again.
void WorkspaceSettingsArchiveController::beginOperation() {
    if (isBusy_ || panelIsOpen_) throw SettingsArchiveError::busy();
    isBusy_ = true;
    if (onChange) onChange();
    preservedRecoveryRecord_.reset();
}

// Both operations call this before their completion, so that a completion may start the next
// operation without getting a busy error.
void WorkspaceSettingsArchiveController::endOperation() {
    isBusy_ = false;
    if (onChange) onChange();
}

void WorkspaceSettingsArchiveController::exportSettings() {
    // A second request is dropped silently, whereas exportArchive throws in the same state.
    if (isBusy_ || panelIsOpen_) return;
    panelIsOpen_ = true;
    std::weak_ptr<WorkspaceSettingsArchiveController> weak = weak_from_this();
    services_.panels->showSavePanel({kExportPanelTitle, CorvaneSettingsArchive::kDefaultFileName, nullptr},
                                    [weak](std::optional<std::filesystem::path> chosen) {
                                        const auto self = weak.lock();
                                        if (!self) return;
                                        // The flag must fall before exportArchive, whose
                                        // beginOperation would otherwise refuse the export as
                                        // busy. It falls on cancel as well, or no later panel
                                        // could open.
                                        self->panelIsOpen_ = false;
                                        if (!chosen) return;
                                        // exportArchive can fail by throwing before its job is
                                        // queued or later through its completion; both routes lead
                                        // to the same alert.
                                        try {
                                            self->exportArchive(*chosen, [weak](std::exception_ptr error) {
                                                // A successful export shows nothing.
                                                if (const auto live = weak.lock(); live && error) live->presentError(error);
                                            });
                                        } catch (...) {
                                            self->presentError(std::current_exception());
                                        }
                                    });
}

void WorkspaceSettingsArchiveController::exportArchive(const std::filesystem::path& path, Completion completion) {
    beginOperation();
    // Taken here on the calling thread, since the job below runs on the work queue. The job
    // carries its own copies of the hot keys, the collaborators and the path, so it can finish
    // even if the controller is gone by then.
    const HotKeySettingsArchive hotKeys = services_.hotKeys->settingsArchive();
    const SettingsArchiveCollaborators services = services_;
    std::weak_ptr<WorkspaceSettingsArchiveController> weak = weak_from_this();
    services_.work->run<std::monostate>(
        [services, hotKeys, path] {
            // Written whole or not at all; a link at the path is replaced,
            // never followed.
            AtomicFileWriter::write(captureArchiveData(services, hotKeys), path);
            return std::monostate{};
        },
        [weak, completion = std::move(completion)](SettingsWorkResult<std::monostate> result) {
            // Only the busy flag needs the controller; the completion runs even when the
            // controller no longer exists.
            if (const auto self = weak.lock()) self->endOperation();
            completion(result ? nullptr : result.error());
        });
}

void WorkspaceSettingsArchiveController::importSettings(bool recovering) {
    if (isBusy_ || panelIsOpen_) return;
    panelIsOpen_ = true;
    std::weak_ptr<WorkspaceSettingsArchiveController> weak = weak_from_this();
    services_.panels->showOpenPanel({recovering ? kRestorePanelTitle : kImportPanelTitle, nullptr},
                                    [weak, recovering](std::optional<std::filesystem::path> chosen) {
                                        const auto self = weak.lock();
                                        if (!self) return;
                                        self->panelIsOpen_ = false;
                                        if (!chosen) return;
                                        // A restore asks for confirmation first, while a plain
                                        // import starts as soon as a file is chosen.
                                        if (recovering) {
                                            self->confirmRestore(*chosen);
                                        } else {
                                            self->importSelectedFile(*chosen, false);
                                        }
                                    });
}

void WorkspaceSettingsArchiveController::confirmRestore(const std::filesystem::path& path) {
    // The open panel's callback has just lowered this flag. Raising it again keeps other exports
    // and imports out while the question is on screen.
    panelIsOpen_ = true;
    const Alert confirmation{.style = Alert::Style::warning,
                             .messageText = "Restore settings from this backup?",
                             .informativeText = "This replaces your layouts, Desktop settings, appearance, exclusions, and hotkeys. Any damaged "
                                                "recovery record will be preserved. Window management resumes only after restoration succeeds.",
                             .buttonTitles = {"Restore Backup", "Cancel"}};
    std::weak_ptr<WorkspaceSettingsArchiveController> weak = weak_from_this();
    services_.alerts->present(confirmation, nullptr, [weak, path](int response) {
        const auto self = weak.lock();
        if (!self) return;
        self->panelIsOpen_ = false;
        // Any response but that of the first button, "Restore Backup", ends here with no import
        // started. The flag is already down by now, as beginOperation demands.
        if (response == AlertPresenter::firstButtonResponse) self->importSelectedFile(path, true);
    });
}

void WorkspaceSettingsArchiveController::importSelectedFile(const std::filesystem::path& path, bool recovering) {
    std::weak_ptr<WorkspaceSettingsArchiveController> weak = weak_from_this();
    try {
        importArchive(path, recovering, [weak](std::exception_ptr error) {
            const auto self = weak.lock();
            if (!self) return;
            if (error) {
                self->presentError(error);
            } else {
                self->presentImported();
            }
        });
    } catch (...) {
        presentError(std::current_exception());
    }
}

// Two stages share one busy period: the file is read on the work queue, then a transaction applies
// the archive. isBusy_ stays set between them, so no export can capture the stores halfway through
// an import.
void WorkspaceSettingsArchiveController::importArchive(const std::filesystem::path& path, bool recovering, Completion completion) {
    beginOperation();
    std::weak_ptr<WorkspaceSettingsArchiveController> weak = weak_from_this();
    services_.work->run<CorvaneSettingsArchive>(
        [path, thisComputer = services_.thisComputer] { return readSettingsArchiveFile(path, thisComputer); },
        [weak, recovering, completion = std::move(completion)](SettingsWorkResult<CorvaneSettingsArchive> archive) {
            // Unlike the export, an import whose controller is gone by now stops here: no
            // transaction starts and the completion is not called.
            const auto self = weak.lock();
            if (!self) return;
            // A file that cannot be read ends the operation before a transaction exists, so there
            // are no import steps to undo.
            if (!archive) {
                self->endOperation();
                completion(archive.error());
                return;
            }
            // The callback passed here stores where a damaged recovery record was kept, so that
            // presentImported can name the path once the import has succeeded.
            auto transaction = std::make_shared<SettingsImportTransaction>(
                self->services_, std::move(*archive), recovering, [weak](const std::optional<std::filesystem::path>& preserved) {
                    if (const auto live = weak.lock()) live->preservedRecoveryRecord_ = preserved;
                });
            // From here the completion no longer depends on the controller: it runs with the
            // transaction's outcome even if the controller has gone.
            transaction->start([weak, completion](std::exception_ptr error) {
                if (const auto live = weak.lock()) live->endOperation();
                completion(error);
            });
        });
}

void WorkspaceSettingsArchiveController::presentError(std::exception_ptr error) {
    services_.alerts->present(
        {.style = Alert::Style::warning, .messageText = SettingsRollback::describe(error), .informativeText = {}, .buttonTitles = {"OK"}}, nullptr,
        [](int) {});
}

void WorkspaceSettingsArchiveController::presentImported() {
    std::string informative = "Layouts, Desktop settings, appearance, exclusions, and hotkeys were updated.";
    // The path is present only if this import's transaction reported one, since beginOperation
    // cleared any earlier value.
    if (preservedRecoveryRecord_) informative += "\n\nThe damaged recovery record was preserved at " + preservedRecoveryRecord_->string() + ".";
    services_.alerts->present({.style = Alert::Style::informational, .messageText = "Settings Imported", .informativeText = informative, .buttonTitles = {}},
                              nullptr, [](int) {});
}

}  // namespace corvane
