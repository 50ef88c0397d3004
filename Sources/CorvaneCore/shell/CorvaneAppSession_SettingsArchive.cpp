// Step 4.2 of the start-up: the settings work queue and the settings import
// journal, whose recovery puts back the settings of an import that a previous
// run left unfinished, right after the pauses exist and before any settings
// store reads its file.

#include "CorvaneCore/archive/SettingsArchiveWork.hpp"
#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/PrivateFolder.hpp"

namespace corvane {

void CorvaneAppSession::recoverInterruptedSettingsImport() {
    PlatformServices& platform = services_.platform;
    components_.settingsWork = std::make_shared<SettingsArchiveWork>(runtime_);
    if (!platform.userDefaults) return;
    components_.settingsImportJournal = std::make_shared<SettingsImportJournal>(
        runtime_, settingsFolder(platform.applicationSupportDirectory), platform.userDefaults, uuids_, log_);
    components_.settingsImportJournal->recoverAtStartup(*components_.managementState);
}

}  // namespace corvane
