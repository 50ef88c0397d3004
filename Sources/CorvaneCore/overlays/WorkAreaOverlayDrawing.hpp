#pragma once

// What the small overlay views draw, as plain values: the layout preview's
// dimmed WorkArea tiles with their labels and the selected WorkArea's light
// bar, the notice panel, the resize mode's edit tile and its dividers. The
// views only paint these; frames are view-local with the origin at the
// bottom left unless a name says otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// A WorkArea by id, its frame in screen coordinates (origin bottom-left).
using OverlayWorkAreaFrame = std::pair<std::int64_t, Rect>;

struct WorkAreaPreviewTile {
    std::int64_t workAreaID = 0;
    Rect frame;
    // "WorkArea 2  50% x 100%".
    std::string label;
    friend bool operator==(const WorkAreaPreviewTile&, const WorkAreaPreviewTile&) = default;
};

// The tiles in the given order, numbered in reading order (the id when a
// WorkArea has no number), sized in whole percent of the display, truncated.
std::vector<WorkAreaPreviewTile> workAreaPreviewTiles(const std::vector<OverlayWorkAreaFrame>& workAreas, const Rect& screenFrame);

// The preview's light bar under the selected WorkArea: none with borders
// off or without such a WorkArea.
std::optional<Rect> previewLightBar(const std::vector<OverlayWorkAreaFrame>& workAreas, std::optional<std::int64_t> selectedWorkAreaID,
                                    const Rect& screenFrame, const AppearanceSettings& appearance);

// A light bar's gradient: clear at both ends, the colour over the middle.
struct GradientStop {
    double location = 0;
    OverlayColor color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};
std::vector<GradientStop> lightBarGradient(const OverlayColor& color);

// The notice panel around text of `textSize` (whole points), centred on the
// notice's local frame and kept 16 points inside the bounds (the far limit
// wins when the bounds are too small).
Rect noticePanelFrame(Size textSize, const Rect& noticeFrame, const Rect& bounds);
// Notice text wraps at this width.
inline constexpr double kNoticeTextWidth = 420;

// The edit tile's badge and the texts in it.
Rect editTileBadge(Size bounds);
std::string editTileNumberText(std::optional<std::int64_t> displayNumber, std::int64_t workAreaID);
std::string editTileTitle(bool selected);

// A resize divider: the press's distance from its centre line, and the
// screen point its centre line is to move to while dragged.
double dividerPressOffset(bool vertical, Point localPress, const Rect& bounds);
Point dividerDragTarget(bool vertical, double offset, Point screenPoint);
inline constexpr const char* kDividerToolTip = "Drag to resize workarea";

}  // namespace corvane
