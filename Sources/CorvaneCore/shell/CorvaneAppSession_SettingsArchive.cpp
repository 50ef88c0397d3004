// The settings archive in the start-up. Step 4.2: the settings work queue
// and the settings import journal, whose recovery puts back the settings of
// an import that a previous run left unfinished, right after the pauses exist
// and before any settings store reads its file. With the layout manager: the
// layout settings as one unit, the workspace memento, the reconciliation of
// loaded Desktops and the layout resets. Step 14.9: the export and import
// the menu bar and the Settings window call.

#include "CorvaneCore/archive/ArchiveFilePanels.hpp"
#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/archive/WorkspaceSettingsArchiveController.hpp"
#include "CorvaneCore/commands/LayoutManagerExplicitModel.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/launch/LauncherEligibility.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/presentation/WorkspaceFeedbackPresenter.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

void CorvaneAppSession::recoverInterruptedSettingsImport() {
    PlatformServices& platform = services_.platform;
    components_.settingsWork = std::make_shared<SettingsArchiveWork>(runtime_);
    if (!platform.userDefaults) return;
    components_.settingsImportJournal = std::make_shared<SettingsImportJournal>(
        runtime_, settingsFolder(platform.applicationSupportDirectory), platform.userDefaults, uuids_, log_);
    components_.settingsImportJournal->recoverAtStartup(*components_.managementState);
}

// After the layout manager: the stores it answers for live on its model queue.
void CorvaneAppSession::buildLayoutSettingsAdapter() {
    Components& c = components_;
    c.layoutSettings = std::make_shared<LayoutManagerSettingsArchiveModelAdapter>(
        LayoutManagerSettingsArchiveModelAdapter::Services{.modelQueue = c.modelRuntime->queue(),
                                                           .layoutStore = *c.layoutStore,
                                                           .spaceLayoutStore = *c.spaceLayoutStore,
                                                           .managementState = *c.managementState,
                                                           .log = log_,
                                                           .layoutManager = c.layoutManager,
                                                           .navigationAnchor = c.workAreaNavigationAnchor,
                                                           .logicalFocus = c.logicalWorkAreaFocus,
                                                           .explicitGate = c.explicitGate,
                                                           .desktopShortcutAuthority = c.desktopShortcuts,
                                                           .geometryGate = c.geometryGate});
}

// Step 14.9: every store, the hot keys and the journal exist by now.
std::shared_ptr<SettingsArchiveController> CorvaneAppSession::makeSettingsArchiveController() {
    Components& c = components_;
    PlatformServices& platform = services_.platform;
    if (!c.settingsImportJournal || !c.hotKeyManager || !c.userAppExclusions || !c.windowRules || !c.launchers) return nullptr;
    std::shared_ptr<ApplicationWorkspace> applications = platform.applications;
    std::shared_ptr<ApplicationBundles> bundles = platform.applicationBundles;
    std::weak_ptr<WorkAreaOverlayController> overlays = c.overlayController;
    return std::make_shared<WorkspaceSettingsArchiveController>(SettingsArchiveCollaborators{
        .work = c.settingsWork,
        .layoutManager = c.layoutManager,
        .layoutSettings = c.layoutSettings,
        .explicitGate = c.explicitGate,
        .explicitModel = c.explicitModel,
        .desktopManagement = c.desktopManagementStore,
        .exclusions = c.userAppExclusions,
        .windowRules = c.windowRules,
        .launchers = c.launchers,
        .appearance = c.appearanceSettings,
        .hotKeys = c.hotKeyManager,
        .managementState = c.managementState,
        .journal = c.settingsImportJournal,
        .defaults = platform.userDefaults,
        .feedback = c.feedbackPresenter,
        .hideOverlays =
            [overlays] {
                if (const auto overlay = overlays.lock()) overlay->hide();
            },
        .importableLaunchers =
            [applications, bundles](const std::vector<UserLauncher>& launchers) {
                if (!applications || !bundles) return LauncherEligibility::ImportSplit{launchers, {}};
                return LauncherEligibility::importable(launchers, *applications, *bundles);
            },
        .panels = services_.archiveFilePanels,
        .alerts = alertPresenter(),
        .log = log_,
        .thisComputer = platform.desktopSystemNames.thisComputer,
        .ordinaryApplicationTrait = platform.desktopSystemNames.launchers.ordinaryApplicationTrait,
    });
}

}  // namespace corvane
