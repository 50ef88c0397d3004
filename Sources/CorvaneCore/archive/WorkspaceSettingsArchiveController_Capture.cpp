// The export's archive: every store read in a fixed order on the settings
// work queue, the layout settings from the model queue, and the hot keys
// the main thread took before.

#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/archive/WorkspaceSettingsArchiveController.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/launch/LauncherFileStore.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"

namespace corvane {

// Static and given everything it reads, so that the export's job can run it without a living
// controller. The hot keys come as an argument because they are not read on this queue.
Bytes WorkspaceSettingsArchiveController::captureArchiveData(const SettingsArchiveCollaborators& services, const HotKeySettingsArchive& hotKeys) {
    // One snapshot supplies all four layout fields, so that they describe the same moment; the
    // other stores are read one after another below.
    const WorkspaceLayoutSettingsSnapshot layout = services.layoutSettings->workspaceLayoutSettingsSnapshot();
    CorvaneSettingsArchive archive;
    archive.schemaVersion = CorvaneSettingsArchive::kCurrentSchemaVersion;
    archive.customLayouts = layout.customLayouts;
    archive.desktopLayers = layout.desktopLayers;
    archive.defaultLayoutID = layout.defaultLayoutID;
    archive.desktopConfigurations = layout.desktopConfigurations;
    // Layer sets, when there are any, decide the configurations: with sets for A and B but
    // snapshot configurations for A, B and C, the archive carries A and B. With absent or empty
    // sets the snapshot's own configurations stay. front() needs each set to hold at least one
    // layer.
    if (layout.desktopLayers && !layout.desktopLayers->empty()) {
        archive.desktopConfigurations.clear();
        for (const auto& [key, set] : *layout.desktopLayers) archive.desktopConfigurations[key] = set.layers.front().configuration;
    }
    archive.desktopManagementMappings = services.desktopManagement->snapshot().mappings;
    archive.excludedApps = services.exclusions->all();
    archive.windowRules = services.windowRules->state().rules;
    archive.launchers = services.launchers->userLaunchers();
    archive.hotkeys = hotKeys;
    archive.appearance = services.appearance->settings();
    return archive.encode();
}

}  // namespace corvane
