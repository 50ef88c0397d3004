#pragma once

// Turns a Desktop's presentation snapshot into the content the overlays
// draw. Holds no data.

#include <optional>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"

namespace corvane {

struct PresentationStateBuilder {
    // WorkAreas by ascending id; none when the snapshot has no WorkArea.
    std::optional<WorkspaceOverlayContent> workspaceContent(const WorkspacePresentationSnapshot& snapshot) const;
    // The same from a snapshot handed over: its windows and managed ids,
    // one for every window of the Desktop, are moved rather than copied.
    std::optional<WorkspaceOverlayContent> workspaceContent(WorkspacePresentationSnapshot&& snapshot) const;
};

}  // namespace corvane
