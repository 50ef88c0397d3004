#pragma once

// The persistent overlay windows of every display, as the overlay
// controller drives them: the presented Desktop's outlines, focus indicator
// and stack bar, the empty-WorkArea backgrounds of the other visible
// Desktops, and the cut-outs over excluded windows. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvaneCore/commands/StackHUDMoveRequest.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"
#include "CorvaneCore/overlays/StackHUDReorderRequest.hpp"
#include "CorvaneCore/presentation/VisibleEmptyWorkAreaPresentation.hpp"

namespace corvane {

// An empty-WorkArea background for one display.
struct OverlayPersistentHostBackground {
    VisibleEmptyWorkAreaPresentation presentation;
    OverlayScreenResolution resolution{};
    OverlayWindowCollectionBehavior collectionBehavior = overlay_collection_behavior::kAllDesktops;
};

class OverlayPersistentHosting {
public:
    using ResizeControlHandler = std::function<void()>;
    using StackBarSelectionHandler = std::function<void(std::int64_t workAreaID, const StackHUDItem& item)>;
    using StackBarReorderHandler = std::function<void(const StackHUDReorderRequest&)>;
    using StackBarMoveHandler = std::function<void(const StackHUDMoveRequest&)>;
    // Answers the WorkAreas a dragged chip may be dropped on, through the
    // completion, on the main thread.
    using DragDestinationsLoader = std::function<void(std::function<void(std::vector<OverlayRenderWorkArea>)> completion)>;

    virtual ~OverlayPersistentHosting() = default;

    // Draws one Desktop's render on one display; a duration above 0 hides
    // the persistent overlay that many seconds later unless another
    // presentation comes first.
    virtual void apply(const OverlayRenderSnapshot& renderSnapshot, const OverlayScreenResolution& resolution,
                       OverlayWindowCollectionBehavior collectionBehavior, const AppearanceSettings& appearance,
                       bool revealsStackBar, double duration) = 0;
    // Removes every persistent window; the next presentation makes new ones.
    virtual void hidePersistent() = 0;
    // Replaces the backgrounds (each display at most once), drops those no
    // longer current and draws the rest.
    virtual void replaceBackgrounds(const std::vector<OverlayPersistentHostBackground>& backgrounds,
                                    const AppearanceSettings& appearance) = 0;
    // Drops the backgrounds whose presentation stopped being current.
    virtual void validateBackgrounds() = 0;
    // Frames of excluded windows, cut out of the drawing.
    virtual void updateCutoutFrames(const std::vector<Rect>& frames) = 0;

    // The visible display and its window's frame, only while it is on screen.
    virtual std::optional<OverlayScreenResolution> currentResolution() const = 0;
    virtual std::optional<OverlayWindowCollectionBehavior> currentCollectionBehavior() const = 0;
    virtual bool hasVisiblePresentation() const = 0;

    // Whether the keyboard resize mode is active.
    virtual void setResizing(bool isResizing) = 0;
    virtual void setOnResizeControl(ResizeControlHandler handler) = 0;
    virtual void setOnStackBarSelection(StackBarSelectionHandler handler) = 0;
    virtual void setOnStackBarReorder(StackBarReorderHandler handler) = 0;
    virtual void setOnStackBarMove(StackBarMoveHandler handler) = 0;
    virtual void setLoadDragDestinations(DragDestinationsLoader loader) = 0;
};

}  // namespace corvane
