#pragma once

// Reads and replaces the layout settings of the two layout stores as one
// unit, for the settings export and import, the import's workspace memento
// and the layout resets. A replacement changes only the stores; bringing
// the loaded Desktops in line is a separate step. A replacement that fails
// part-way writes the previous settings back before it reports.
//
// The plain forms enter the model queue synchronously and must not be called
// from it; code already running there calls the `...Unlocked` forms, so that
// nothing else on the model queue sees a half-replaced state.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/archive/WorkspaceLayoutSettingsSnapshot.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

class AppLog;
class DesktopProfile;
class DispatchQueue;
class LayoutStore;
class ManagementStateController;
class SpaceLayoutStore;

class LayoutManagerSettingsArchiveModelAdapter {
public:
    struct Services {
        // The model queue "corvane.layout", on which both stores live.
        std::shared_ptr<DispatchQueue> modelQueue;
        LayoutStore& layoutStore;
        SpaceLayoutStore& spaceLayoutStore;
        ManagementStateController& managementState;
        const AppLog& log;
    };

    explicit LayoutManagerSettingsArchiveModelAdapter(Services services) : services_(std::move(services)) {}

    WorkspaceLayoutSettingsSnapshot workspaceLayoutSettingsSnapshot() const;
    // Throws the store's error when the previous settings could be written
    // back, else a SettingsRollbackError with management safety-paused.
    void replaceWorkspaceLayoutSettings(const WorkspaceLayoutSettingsSnapshot& snapshot);

    // On the model queue.
    WorkspaceLayoutSettingsSnapshot workspaceLayoutSettingsSnapshotUnlocked() const;
    void replaceWorkspaceLayoutSettingsUnlocked(const WorkspaceLayoutSettingsSnapshot& snapshot);
    void replaceDesktopLayouts(const WorkspaceLayoutSettingsSnapshot& snapshot);
    // Publishes each profile whose revision is still the one its layer
    // structure was rebuilt from; a profile another commit already
    // published, or one without a source revision, is left alone.
    static void publishRestructuredProfiles(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                            const std::map<std::string, WorkspaceProfileRevision>& sourceRevisions);

private:
    Services services_;
};

}  // namespace corvane
