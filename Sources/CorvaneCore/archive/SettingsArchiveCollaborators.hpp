#pragma once

// What the settings export and import work with: every settings store, the
// live workspace's layout settings, the explicit gate, the hot keys, the
// pauses, the recovery journal, and the panels and alerts the user sees.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/launch/LauncherEligibility.hpp"
#include "CorvaneCore/launch/UserLauncher.hpp"

namespace corvane {

class AlertPresenter;
class AppLog;
class AppearanceSettingsStore;
class ArchiveFilePanels;
class DesktopManagementStore;
class ExplicitLayoutController;
class ExplicitWorkspaceModelAdapter;
class FeedbackPresenter;
class GlobalHotKeyManager;
class LauncherFileStore;
class LayoutModelAccess;
class LayoutManagerSettingsArchiveModelAdapter;
class ManagementStateController;
class SettingsArchiveWork;
class SettingsImportJournal;
class UserAppExclusionFileStore;
class UserDefaults;
class WindowRuleFileStore;

struct SettingsArchiveCollaborators {
    std::shared_ptr<SettingsArchiveWork> work;
    std::shared_ptr<LayoutModelAccess> layoutManager;
    std::shared_ptr<LayoutManagerSettingsArchiveModelAdapter> layoutSettings;
    std::shared_ptr<ExplicitLayoutController> explicitGate;
    // Detaches the windows of excluded apps after an import.
    std::shared_ptr<ExplicitWorkspaceModelAdapter> explicitModel;
    std::shared_ptr<DesktopManagementStore> desktopManagement;
    std::shared_ptr<UserAppExclusionFileStore> exclusions;
    std::shared_ptr<WindowRuleFileStore> windowRules;
    std::shared_ptr<LauncherFileStore> launchers;
    std::shared_ptr<AppearanceSettingsStore> appearance;
    std::shared_ptr<GlobalHotKeyManager> hotKeys;
    std::shared_ptr<ManagementStateController> managementState;
    std::shared_ptr<SettingsImportJournal> journal;
    // Where the journal keeps the recovery reason of a paused import.
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<FeedbackPresenter> feedback;
    // Hides the WorkArea overlays (main thread).
    std::function<void()> hideOverlays;
    // Splits imported launchers into those kept and the ordinary applications.
    std::function<LauncherEligibility::ImportSplit(const std::vector<UserLauncher>&)> importableLaunchers;
    std::shared_ptr<ArchiveFilePanels> panels;
    std::shared_ptr<AlertPresenter> alerts;
    const AppLog& log;
    // Where the user's files are, as the import's errors name it.
    std::string thisComputer = "this Mac";
    // What makes a launcher an ordinary application, as the import's log
    // line names it: the platform's words (DesktopSystemNames).
    std::string ordinaryApplicationTrait;
};

}  // namespace corvane
