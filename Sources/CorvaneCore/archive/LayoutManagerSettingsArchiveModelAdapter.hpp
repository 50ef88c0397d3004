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
//
// With the layout manager it also captures the live workspace before such a
// change and puts it back after a failure, brings the loaded Desktops in
// line with replaced settings, and resets the layout settings; each of these
// runs inside the caller's explicit operation and is authorised by its
// capability.

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/archive/SettingsImportWorkspaceMemento.hpp"
#include "CorvaneCore/archive/WorkspaceLayoutSettingsSnapshot.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

class AppLog;
class CapturedWindowFrames;
struct WindowClosureExplicitCompensationLease;
class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopProfile;
class DesktopProfileStore;
class DispatchQueue;
class ExplicitLayoutController;
class LayoutModelAccess;
class LayoutStore;
class LogicalWorkAreaFocusStore;
class ManagementStateController;
class SpaceLayoutStore;
class WorkAreaNavigationAnchorStore;

class LayoutManagerSettingsArchiveModelAdapter {
public:
    struct Services {
        // The model queue "corvane.layout", on which both stores live.
        std::shared_ptr<DispatchQueue> modelQueue;
        LayoutStore& layoutStore;
        SpaceLayoutStore& spaceLayoutStore;
        ManagementStateController& managementState;
        const AppLog& log;
        // The live workspace; without it only the settings themselves can
        // be read and replaced.
        std::weak_ptr<LayoutModelAccess> layoutManager{};
        std::shared_ptr<WorkAreaNavigationAnchorStore> navigationAnchor{};
        std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus{};
        // Holds the single undo step; the resets run inside its operations.
        std::shared_ptr<ExplicitLayoutController> explicitGate{};
        // The Space and geometry generations a memento compares.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority{};
        std::shared_ptr<const AutomaticGeometryAuthorityGate> geometryGate{};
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
    // Whether every profile named is still loaded at the revision it had.
    static bool sourceRevisionsAreCurrent(const DesktopProfileStore& store, const std::map<std::string, WorkspaceProfileRevision>& sourceRevisions);

    // The workspace memento. Capture throws incompleteFrameSnapshot when a
    // shown window's frame cannot be read, and changes nothing; restore
    // runs inside the explicit operation of `capability`.
    SettingsImportWorkspaceMemento captureSettingsImportWorkspaceMemento();
    void restoreSettingsImportWorkspaceMemento(const SettingsImportWorkspaceMemento& memento, const ExplicitWorkspaceOperationCapability& capability);
    // Gives every loaded Desktop its stored layers, re-plans those whose
    // active layer no longer matches its configuration and moves the windows
    // of the shown ones; all of it undone on failure.
    WorkspaceLayoutSettingsReconciliation reconcileLoadedProfilesWithWorkspaceLayoutSettings(
        const ExplicitWorkspaceOperationCapability& capability, const std::optional<std::string>& ignoringSafetyPauseSource,
        bool reapplyVisibleProfiles);
    // Each one explicit operation: no custom layouts and "full" as default;
    // or every layer of every Desktop given the default layout's WorkAreas.
    // The loaded Desktops follow; on failure the previous settings and
    // workspace come back and the failure is thrown. Refused with
    // SettingsArchiveError::busy while a settings import runs.
    void resetCustomLayoutSettings();
    void resetSpaceLayoutMappings();

    // On the model queue.
    SettingsImportWorkspaceMemento captureSettingsImportWorkspaceMementoUnlocked();
    void restoreSettingsImportWorkspaceMementoUnlocked(const SettingsImportWorkspaceMemento& memento,
                                                       const ExplicitWorkspaceOperationCapability& capability);
    WorkspaceLayoutSettingsReconciliation reconcileLoadedProfilesWithWorkspaceLayoutSettingsUnlocked(
        const ExplicitWorkspaceOperationCapability& capability, const std::optional<std::string>& ignoringSafetyPauseSource,
        bool reapplyVisibleProfiles);
    WorkspaceLayoutSettingsReconciliation reconcileLoadedProfileLayoutsUnlocked(
        const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const std::vector<std::shared_ptr<DesktopProfile>>& restructuredProfiles,
        const std::vector<std::shared_ptr<DesktopProfile>>& mergedProfiles, const ExplicitWorkspaceOperationCapability& capability,
        const std::optional<std::string>& ignoringSafetyPauseSource, bool reapplyVisibleProfiles);

private:
    LayoutModelAccess& manager() const;
    ExplicitLayoutController& gate() const;
    // The reset's guarded sequence around new settings built on the model queue.
    void resetLayoutSettings(const std::function<WorkspaceLayoutSettingsSnapshot(const WorkspaceLayoutSettingsSnapshot&)>& makeSettings,
                             const std::string& ignoredPauseSource);
    WorkspaceLayoutSettingsSnapshot defaultLayoutForEveryLayer(const WorkspaceLayoutSettingsSnapshot& current) const;
    // After a failed commit: the frames written meanwhile put back under the
    // compensation lease, or, without one or when it is refused, an
    // automatic update asked for instead. On the model queue.
    static void compensateFramesOrRequestUpdate(LayoutModelAccess& layout, const std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                                const CapturedWindowFrames& frames, const std::string& reason);

    Services services_;
};

}  // namespace corvane
