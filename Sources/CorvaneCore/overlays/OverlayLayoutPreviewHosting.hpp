#pragma once

// The short-lived WorkArea layout preview, one window per display, reused.
// Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"

namespace corvane {

struct WorkAreaGeometry;

class OverlayLayoutPreviewHosting {
public:
    virtual ~OverlayLayoutPreviewHosting() = default;

    // Shows the preview on the resolution's display and orders out every
    // other display's; a duration above 0 hides it that many seconds later.
    virtual void show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID,
                      const OverlayScreenResolution& resolution, const AppearanceSettings& appearance,
                      double duration) = 0;
    virtual void hideLayoutPreview() = 0;
    virtual void updateCutoutFrames(const std::vector<Rect>& frames) = 0;
};

}  // namespace corvane
