/*
 * Turns each request into view state for one display's window and leaves the window bookkeeping to
 * the shared transient window set. A show prepares the window, fills its view, brings it up and
 * then arms the timed hide. The cut-out frames are kept here between shows, so a window prepared
 * later starts with the current ones.
 */
#include "CorvaneCore/overlays/OverlayLayoutPreviewHost.hpp"

#include "CorvaneCore/layout/WorkAreaGeometry.hpp"

namespace corvane {

OverlayLayoutPreviewHost::OverlayLayoutPreviewHost(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<OverlayWindowFactory> windows)
    : mainQueue_(std::move(mainQueue)),
      windows_([windows = std::move(windows)](const Rect& frame, std::shared_ptr<const OverlayLayoutPreviewViewState> view) {
          return windows->makeLayoutPreviewWindow(overlayWindowConfiguration(OverlayWindowKind::layoutPreview), frame, std::move(view));
      }) {}

void OverlayLayoutPreviewHost::show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID,
                                    const OverlayScreenResolution& resolution, const AppearanceSettings& appearance, double duration) {
    auto& view = *windows_.prepare(resolution).view;
    view.screenFrame = resolution.frame;
    // The view is reused, so the areas of the previous preview have to go before the new ones are
    // added.
    view.geometries.clear();
    for (const auto& geometry : geometries) view.geometries.emplace_back(geometry.id, geometry.frame);
    view.selectedWorkAreaID = selectedWorkAreaID;
    view.appearance = appearance;
    view.cutoutFrames = cutoutFrames_;
    windows_.show(resolution.displayID);
    // A preview of duration 0 stays until hidden.
    if (duration > 0) {
        windows_.scheduleHide(*mainQueue_, duration, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->hideLayoutPreview();
        });
    }
}

void OverlayLayoutPreviewHost::hideLayoutPreview() { windows_.hideAll(); }

void OverlayLayoutPreviewHost::updateCutoutFrames(const std::vector<Rect>& frames) {
    if (frames == cutoutFrames_) return;
    cutoutFrames_ = frames;
    // Views that already exist get the frames here; a later show copies them from the member.
    windows_.forEachView([&](OverlayLayoutPreviewViewState& view) { view.cutoutFrames = frames; });
}

}  // namespace corvane
