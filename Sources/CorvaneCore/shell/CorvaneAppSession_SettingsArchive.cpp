// The settings archive in the start-up. Step 4.2: the settings work queue
// and the settings import journal, whose recovery puts back the settings of
// an import that a previous run left unfinished, right after the pauses exist
// and before any settings store reads its file. With the layout manager: the
// layout settings as one unit.

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/archive/SettingsArchiveWork.hpp"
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
    c.layoutSettings = std::make_shared<LayoutManagerSettingsArchiveModelAdapter>(LayoutManagerSettingsArchiveModelAdapter::Services{
        c.modelRuntime->queue(), *c.layoutStore, *c.spaceLayoutStore, *c.managementState, log_});
}

}  // namespace corvane
