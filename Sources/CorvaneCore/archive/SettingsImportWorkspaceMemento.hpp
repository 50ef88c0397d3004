#pragma once

// The live workspace as it stood before a settings import or a layout
// reset changed anything: the stored layout settings, every loaded
// Desktop's layers and active layout, the frames of the windows on the
// Desktops being shown, the directional focus records and the single undo
// step, with the generations that say whether the world is still the one
// captured. Held in memory for one operation only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "CorvaneCore/archive/WorkspaceLayoutSettingsSnapshot.hpp"
#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/layout/WorkAreaNavigationAnchor.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"

namespace corvane {

struct SettingsImportWorkspaceMemento {
    WorkspaceLayoutSettingsSnapshot settings;
    // By Desktop key: the active layer's layout with the focused window.
    std::map<std::string, DesktopProfileLayoutState> profileStates;
    std::map<std::string, DesktopProfileLayersState> profileLayers;
    // Every window of every layer of each shown Desktop, by tracking id.
    CapturedWindowFrames visibleFrames;
    std::optional<WorkAreaNavigationAnchor> navigationAnchor;
    std::optional<LogicalWorkAreaFocus> logicalFocus;
    std::optional<ExplicitUndoOperation> undoOperation;
    std::uint64_t geometryGeneration = 0;
    std::uint64_t spaceGeneration = 0;
};

// What bringing the loaded Desktops in line with new layout settings did:
// how many had their active layer re-planned, and the sum of the frame
// applications of the Desktops whose windows moved.
struct WorkspaceLayoutSettingsReconciliation {
    int changedProfileCount = 0;
    LayoutApplicationReport report;
};

}  // namespace corvane
