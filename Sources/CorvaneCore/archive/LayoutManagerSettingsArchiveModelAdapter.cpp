/*
 * Reads and replaces the settings of both layout stores through one snapshot type. The public
 * plain forms hop onto the model queue and run the unlocked forms there, which do the work. A
 * replacement first takes a snapshot of the current settings, then writes custom layouts, Desktop
 * layouts and the default layout in that order; a failure writes the earlier snapshot back in the
 * same order. Two static helpers compare profile revisions, so that work based on an outdated
 * profile can be recognised.
 */
#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"

#include "CorvaneCore/model/DesktopProfileStore.hpp"

#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/layout/SpaceLayoutStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

WorkspaceLayoutSettingsSnapshot LayoutManagerSettingsArchiveModelAdapter::workspaceLayoutSettingsSnapshot() const {
    return services_.modelQueue->syncResult([&] { return workspaceLayoutSettingsSnapshotUnlocked(); });
}

// Reading the old settings, writing the new ones and any rollback happen in a single queue task,
// and an exception is thrown only after the rollback has been tried.
void LayoutManagerSettingsArchiveModelAdapter::replaceWorkspaceLayoutSettings(const WorkspaceLayoutSettingsSnapshot& snapshot) {
    services_.modelQueue->syncResult([&] { replaceWorkspaceLayoutSettingsUnlocked(snapshot); });
}

WorkspaceLayoutSettingsSnapshot LayoutManagerSettingsArchiveModelAdapter::workspaceLayoutSettingsSnapshotUnlocked() const {
    // The store keys its layouts by id, so they come out in id order.
    std::vector<LayoutDefinition> customLayouts;
    for (const auto& [id, layout] : services_.layoutStore.customLayouts()) customLayouts.push_back(layout);
    return WorkspaceLayoutSettingsSnapshot::fromLayers(std::move(customLayouts), services_.spaceLayoutStore.layersByNativeSpaceID(),
                                                       services_.layoutStore.storedDefaultLayoutID());
}

void LayoutManagerSettingsArchiveModelAdapter::replaceDesktopLayouts(const WorkspaceLayoutSettingsSnapshot& snapshot) {
    // Layers take precedence when the snapshot has them; the configurations are used only in their
    // absence, so the two are never combined.
    if (snapshot.desktopLayers) {
        services_.spaceLayoutStore.replaceLayers(*snapshot.desktopLayers);
    } else {
        services_.spaceLayoutStore.replaceConfigurations(snapshot.desktopConfigurations);
    }
}

void LayoutManagerSettingsArchiveModelAdapter::replaceWorkspaceLayoutSettingsUnlocked(const WorkspaceLayoutSettingsSnapshot& snapshot) {
    // Must be read before the first write: after a partial replacement the stores no longer hold
    // the values the rollback needs.
    const WorkspaceLayoutSettingsSnapshot previous = workspaceLayoutSettingsSnapshotUnlocked();
    try {
        services_.layoutStore.replaceCustomLayouts(snapshot.customLayouts);
        replaceDesktopLayouts(snapshot);
        services_.layoutStore.setDefaultLayoutID(snapshot.defaultLayoutID);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Stands ahead of the rollback, so an error rethrown here leaves at once and nothing is
        // written back.
        rethrowIfRuntimeInterruption(error);
        // Every step is written back, whichever failed: a step that never
        // ran rewrites its unchanged value, which costs a write and keeps
        // the order fixed.
        SettingsRollback rollback;
        rollback.attempt("custom layouts", [&] { services_.layoutStore.replaceCustomLayouts(previous.customLayouts); });
        // Goes through the same choice between layers and configurations as the forward write.
        rollback.attempt("desktop configurations", [&] { replaceDesktopLayouts(previous); });
        rollback.attempt("default layout", [&] { services_.layoutStore.setDefaultLayoutID(previous.defaultLayoutID); });
        // The rollback's outcome decides what the caller sees: the store's own error, or a
        // rollback error if the previous settings could not be restored.
        std::rethrow_exception(rollback.finish(error, services_.managementState, services_.log));
    }
}

bool LayoutManagerSettingsArchiveModelAdapter::sourceRevisionsAreCurrent(const DesktopProfileStore& store,
                                                                         const std::map<std::string, WorkspaceProfileRevision>& sourceRevisions) {
    // One missing or changed profile is enough to fail the whole set, while an empty map counts as
    // current. Profiles loaded in the store but not named in the map are not looked at.
    for (const auto& [key, revision] : sourceRevisions) {
        const auto found = store.profilesBySpaceID().find(key);
        if (found == store.profilesBySpaceID().end() || found->second->revision() != revision) return false;
    }
    return true;
}

void LayoutManagerSettingsArchiveModelAdapter::publishRestructuredProfiles(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                                           const std::map<std::string, WorkspaceProfileRevision>& sourceRevisions) {
    for (const auto& profile : profiles) {
        const auto source = sourceRevisions.find(profile->nativeSpaceID());
        // Each profile is judged by itself: if two were rebuilt and one has since moved to another
        // revision, the other is still published.
        if (source != sourceRevisions.end() && source->second == profile->revision()) profile->publishSuccessfulMutation();
    }
}

}  // namespace corvane
