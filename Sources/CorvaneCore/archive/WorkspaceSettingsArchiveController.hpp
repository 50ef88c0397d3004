#pragma once

// The settings export and import the menu bar and the Settings window's
// backup section call: panels, confirmations and alerts on the main thread,
// store reads, file access and the import's steps through the settings work
// queue. One export or import at a time; a panel or the restore
// confirmation counts as one too. Main thread.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/archive/SettingsArchiveCollaborators.hpp"
#include "CorvaneCore/archive/SettingsArchiveController.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct CorvaneSettingsArchive;
struct HotKeySettingsArchive;

class WorkspaceSettingsArchiveController final : public SettingsArchiveController,
                                                 public std::enable_shared_from_this<WorkspaceSettingsArchiveController> {
public:
    using Completion = std::function<void(std::exception_ptr)>;

    static constexpr const char* kExportPanelTitle = "Export Corvane Settings";
    static constexpr const char* kImportPanelTitle = "Import Corvane Settings";
    static constexpr const char* kRestorePanelTitle = "Choose a Settings Backup to Restore";

    explicit WorkspaceSettingsArchiveController(SettingsArchiveCollaborators collaborators);

    bool isBusy() const override { return isBusy_; }
    bool recoveryRequired() const override;
    void exportSettings() override;
    void importSettings(bool recovering) override;

    // The export and import themselves. Both throw SettingsArchiveError::busy
    // at once while another operation or a panel is under way; otherwise
    // `completion` gets the outcome on the main thread.
    void exportArchive(const std::filesystem::path& path, Completion completion);
    void importArchive(const std::filesystem::path& path, bool recovering, Completion completion);

    bool panelIsOpen() const { return panelIsOpen_; }
    const SettingsArchiveCollaborators& collaborators() const { return services_; }
    const std::optional<std::filesystem::path>& preservedRecoveryRecord() const { return preservedRecoveryRecord_; }

    // The archive of the stores' current settings. Blocking: on the work queue.
    static Bytes captureArchiveData(const SettingsArchiveCollaborators& services, const HotKeySettingsArchive& hotKeys);

private:
    void beginOperation();
    void endOperation();
    void importSelectedFile(const std::filesystem::path& path, bool recovering);
    void confirmRestore(const std::filesystem::path& path);
    void presentError(std::exception_ptr error);
    void presentImported();

    SettingsArchiveCollaborators services_;
    bool isBusy_ = false;
    bool panelIsOpen_ = false;
    std::optional<std::filesystem::path> preservedRecoveryRecord_;
};

}  // namespace corvane
