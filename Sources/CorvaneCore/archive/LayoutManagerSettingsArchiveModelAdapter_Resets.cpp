// The two layout recovery actions: drop every custom layout, or give every
// layer of every Desktop the default layout's WorkAreas. Each is one
// explicit operation: memento, new settings, loaded Desktops reconciled,
// and on failure the memento restored before the failure is thrown. Called
// from the settings work queue; the caller's thread waits until it ends.

#include <algorithm>

#include "CorvaneCore/archive/LayoutManagerSettingsArchiveModelAdapter.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

bool resetSeesImportRunning(const ManagementStateController& state) {
    const auto pauses = state.safetyPauses();
    return std::any_of(pauses.begin(), pauses.end(), [](const SafetyPauseSnapshot& pause) { return pause.source == safety_pause_source::kSettingsImport; });
}

// The built-in full layout as a configuration.
DesktopWorkAreaConfiguration resetFullScreenConfiguration() {
    return {.primaryWorkAreaID = 1,
            .workAreas = {WorkAreaDefinition{.id = 1, .xRatio = 0, .yRatio = 0, .widthRatio = 1, .heightRatio = 1}},
            .sourcePresetID = std::string(LayoutStore::kDefaultLayoutID)};
}

}  // namespace

void LayoutManagerSettingsArchiveModelAdapter::resetCustomLayoutSettings() {
    resetLayoutSettings(
        [](const WorkspaceLayoutSettingsSnapshot& current) {
            return WorkspaceLayoutSettingsSnapshot::fromLayers({}, current.desktopLayers.value_or(std::map<std::string, DesktopLayerSet>{}),
                                                               LayoutStore::kDefaultLayoutID);
        },
        std::string(safety_pause_source::kLayouts));
}

void LayoutManagerSettingsArchiveModelAdapter::resetSpaceLayoutMappings() {
    resetLayoutSettings([this](const WorkspaceLayoutSettingsSnapshot& current) { return defaultLayoutForEveryLayer(current); },
                        std::string(safety_pause_source::kSpaceLayouts));
}

WorkspaceLayoutSettingsSnapshot LayoutManagerSettingsArchiveModelAdapter::defaultLayoutForEveryLayer(const WorkspaceLayoutSettingsSnapshot& current) const {
    DesktopWorkAreaConfiguration configuration;
    try {
        const LayoutDefinition layout = services_.layoutStore.definition(services_.layoutStore.storedDefaultLayoutID());
        configuration = {.primaryWorkAreaID = layout.resolvedPrimaryWorkAreaID(), .workAreas = layout.workAreas, .sourcePresetID = layout.id};
    } catch (const std::exception&) {
        rethrowIfRuntimeInterruption(std::current_exception());
        configuration = resetFullScreenConfiguration();
    }
    std::map<std::string, DesktopLayerSet> layers = current.desktopLayers.value_or(std::map<std::string, DesktopLayerSet>{});
    for (auto& [key, set] : layers)
        for (auto& layer : set.layers) layer.configuration = configuration;
    return WorkspaceLayoutSettingsSnapshot::fromLayers(current.customLayouts, std::move(layers), current.defaultLayoutID);
}

void LayoutManagerSettingsArchiveModelAdapter::resetLayoutSettings(
    const std::function<WorkspaceLayoutSettingsSnapshot(const WorkspaceLayoutSettingsSnapshot&)>& makeSettings, const std::string& ignoredPauseSource) {
    gate().perform([&](const ExplicitWorkspaceOperationCapability& capability) {
        // An import runs its steps one by one on the same queue; a reset
        // between two of them would change settings under the import.
        if (resetSeesImportRunning(services_.managementState)) throw SettingsArchiveError::busy();
        const SettingsImportWorkspaceMemento memento = captureSettingsImportWorkspaceMemento();
        const WorkspaceLayoutSettingsSnapshot current = workspaceLayoutSettingsSnapshot();
        const WorkspaceLayoutSettingsSnapshot replacement = services_.modelQueue->syncResult([&] { return makeSettings(current); });
        try {
            replaceWorkspaceLayoutSettings(replacement);
            reconcileLoadedProfilesWithWorkspaceLayoutSettings(capability, ignoredPauseSource, /*reapplyVisibleProfiles=*/false);
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            try {
                restoreSettingsImportWorkspaceMemento(memento, capability);
            } catch (...) {
                // The reset's own failure is what the user is told.
                rethrowIfRuntimeInterruption(std::current_exception());
            }
            throw;
        }
        manager().invalidateUndoOperation();
    });
}

}  // namespace corvane
