#pragma once

// Turns a Desktop's presentation snapshot into the content the overlays
// draw. Holds no data.

#include <optional>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"

namespace corvane {

struct PresentationStateBuilder {
    // WorkAreas by ascending id; none when the snapshot has no WorkArea.
    std::optional<WorkspaceOverlayContent> workspaceContent(const WorkspacePresentationSnapshot& snapshot) const;
};

}  // namespace corvane
