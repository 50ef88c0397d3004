#pragma once

// Where resize mode draws: the outline around the edited WorkArea, its edge
// handles and divider strips, the edit guide, and one tile per WorkArea of
// the edited configuration. All frames are screen coordinates with the
// origin at the bottom left and y growing upward. Pure.

#include <optional>
#include <string>

#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct ResizeModeGeometry {
    // The outline panel reaches this far past the WorkArea on every side.
    static constexpr double kOutlineMargin = 44;
    static constexpr Size kGuideSize{320, 264};
    static constexpr Size kHandleSize{58, 34};
    // A handle sits this far inside the WorkArea's edge.
    static constexpr double kHandleInset = 10;
    static constexpr double kDividerThickness = 12;
    // A divider strip leaves this much free at each end of its edge.
    static constexpr double kDividerEndInset = 12;
    // Drags shorter than this do not move an edge.
    static constexpr double kMinimumDragDistance = 0.5;

    static Rect outlinePanelFrame(const Rect& workAreaFrame);
    // Centred on the WorkArea, pushed inside the display's visible frame;
    // the right and top limits win when the display is smaller than it.
    static Point guideOrigin(const Rect& workAreaFrame, const Rect& referenceFrame);
    static Rect handleFrame(WorkAreaFocusDirection direction, const Rect& workAreaFrame);
    static Rect dividerStrip(WorkAreaFocusDirection direction, const Rect& workAreaFrame);
    // A WorkArea's tile: where its windows would go, with a full window gap
    // at the display's edges and half gaps between WorkAreas.
    static Rect tileFrame(const WorkAreaDefinition& workArea, const Rect& referenceFrame, int windowGap);
    // The drawn frame after a step toward `moving`: only that edge is taken
    // from the new frame; without a drawn frame the new one whole.
    static Rect movedOutline(const std::optional<Rect>& drawn, const Rect& updated, WorkAreaFocusDirection moving);

    // An edge drag's step: positive outward, as a fraction of the display's
    // width (left, right) or height (up, down); none for a drag too short
    // to count or a display without extent.
    struct DragStep {
        WorkAreaResizeAdjustment adjustment = WorkAreaResizeAdjustment::expand;
        double step = 0;
        friend bool operator==(const DragStep&, const DragStep&) = default;
    };
    static std::optional<DragStep> dragStep(WorkAreaFocusDirection direction, const Point& point, const Rect& workAreaFrame,
                                            const Rect& referenceFrame);

    // The key that moves an edge in the current mode, and the way it moves.
    static std::string handleKeyLetter(WorkAreaFocusDirection direction, bool isContracting);
    static std::string handleArrow(WorkAreaFocusDirection direction, bool isContracting);
};

}  // namespace corvane
