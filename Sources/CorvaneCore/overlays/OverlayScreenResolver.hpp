#pragma once

// Which display a set of frames belongs to: the displays as the overlays see
// them, and the one that overlaps the frames most. Frames are in the window
// system's screen coordinates (origin bottom-left).

#include <optional>
#include <vector>

#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane::OverlayScreenResolver {

// The screens that have a display number and a usable frame, in their order.
std::vector<OverlayScreenDescriptor> descriptors(const std::vector<ScreenDescription>& screens);
// The display overlapping the frames by the largest area; ties go to the
// smaller display number, then to the frame that sorts first by minimum x,
// minimum y, width and height. Nothing when there are no frames, a frame is
// not valid geometry, or no display overlaps them.
std::optional<OverlayScreenResolution> resolve(const std::vector<Rect>& frames, const std::vector<OverlayScreenDescriptor>& screens);
// Finite origin and size, positive width and height.
bool isValidGeometry(const Rect& rect);
// True when b sorts before a by (minimum x, minimum y, width, height).
bool frameSortKeyIsOrderedAfter(const Rect& a, const Rect& b);

// The frames of a list of WorkAreas (or geometries), in order.
template <class WorkAreas>
std::vector<Rect> framesOf(const WorkAreas& workAreas) {
    std::vector<Rect> frames;
    frames.reserve(workAreas.size());
    for (const auto& workArea : workAreas) frames.push_back(workArea.frame);
    return frames;
}

}  // namespace corvane::OverlayScreenResolver
