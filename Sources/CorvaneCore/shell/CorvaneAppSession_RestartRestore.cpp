// Restart restore in the start-up: the journal beside the placement store
// (step 9), its model side handed to the layout manager with the enrollment
// services, the power-off cancellation and the placement saves (step 10),
// and, once layers have adopted their hidden windows, the Space mover and
// the start of this launch's restore (step 12.3).

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/restore/SkyLightBridgedWindowMover.hpp"
#include "CorvaneCore/shell/AppRunStatePowerOffCoordinator.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/EnvironmentSwitches.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "CorvanePlatform/ProcessServices.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

void CorvaneAppSession::buildRestartRestoreJournal() {
    PlatformServices& platform = services_.platform;
    if (!EnvironmentSwitches::isRestartRestoreEnabled(platform.processServices->environment())) return;
    const bool enabled = !platform.userDefaults || RestartRestorePreference::isEnabled(*platform.userDefaults);
    components_.restartRestoreJournal = std::make_shared<RestartRestoreJournal>(
        runtime_, log_, RestartRestoreJournal::defaultDirectoryURL(platform.applicationSupportDirectory),
        RestartRestoreJournal::currentBootSessionUUID(*platform.processServices), enabled, RestartRestoreJournal::wallClock(runtime_.clock()));
}

void CorvaneAppSession::installRestartRestore() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    c.restartRestore = std::make_shared<LayoutManagerRestartRestore>(LayoutManagerRestartRestore::Services{
        .manager = c.layoutManager,
        .runtime = runtime_,
        .log = log_,
        .journal = c.restartRestoreJournal,
        .journalDirectory = RestartRestoreJournal::defaultDirectoryURL(platform.applicationSupportDirectory),
        .windowServer = platform.windowServer,
        .applications = platform.applications,
    });
    // A power-off the user cancelled: saves go on, unsealed.
    powerOffCoordinator_->setOnPowerOffCancelled([journal = std::weak_ptr(c.restartRestoreJournal)] {
        if (const auto live = journal.lock()) live->unseal();
    });
    // The journal is saved right after every placement save, from the same model.
    c.layoutManager->placementMemory().setWindowPlacementSaveFollower([restore = std::weak_ptr(c.restartRestore)](bool forTermination) {
        const auto live = restore.lock();
        if (!live) return;
        if (forTermination) {
            live->saveJournalForTerminationOnModelQueue();
        } else {
            live->saveJournalOnModelQueue();
        }
    });
}

void CorvaneAppSession::startRestartRestore() {
    PlatformServices& platform = services_.platform;
    Components& c = components_;
    if (EnvironmentSwitches::isRestartSpaceMoveEnabled(platform.processServices->environment()) && c.skyLight) {
        c.restartRestore->setSpaceMover(std::make_shared<SkyLightBridgedWindowMover>(
            runtime_, *platform.spaceFramework, [probe = c.skyLight](std::int64_t windowID) { return probe->spaceIDs(windowID); },
            LayoutManagerRestartRestore::kSpaceMoveTimeout));
    }
    c.restartRestore->startRestartRestore();
}

}  // namespace corvane
