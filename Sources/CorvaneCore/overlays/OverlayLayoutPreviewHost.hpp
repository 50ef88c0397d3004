/*
 * Declares the host that draws the layout preview through transient windows, with a queue for the
 * timed hide and the last cut-out frames as its only other state.
 */
#pragma once

// The layout preview's windows, one per display, reused. Main thread only.

#include <memory>

#include "CorvaneCore/overlays/OverlayLayoutPreviewHosting.hpp"
#include "CorvaneCore/overlays/OverlayTransientWindows.hpp"

namespace corvane {

// Has to be owned by a shared_ptr: the timed hide finds the host through weak_from_this, which
// stays empty otherwise, and the preview would then never hide by itself.
class OverlayLayoutPreviewHost final : public OverlayLayoutPreviewHosting, public std::enable_shared_from_this<OverlayLayoutPreviewHost> {
public:
    OverlayLayoutPreviewHost(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<OverlayWindowFactory> windows);

    void show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID, const OverlayScreenResolution& resolution,
              const AppearanceSettings& appearance, double duration) override;
    void hideLayoutPreview() override;
    void updateCutoutFrames(const std::vector<Rect>& frames) override;

    const OverlayTransientWindows<OverlayLayoutPreviewViewState>& windows() const { return windows_; }

private:
    std::shared_ptr<DispatchQueue> mainQueue_;
    OverlayTransientWindows<OverlayLayoutPreviewViewState> windows_;
    std::vector<Rect> cutoutFrames_;
};

}  // namespace corvane
