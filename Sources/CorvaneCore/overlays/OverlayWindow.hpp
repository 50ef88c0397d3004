#pragma once

// The windows the overlay hosts put on the displays, as the hosts see them:
// a frame in screen coordinates (origin bottom-left of the first display),
// a level and collection behaviour, ordering in and out without ever
// taking focus, child attachment for the stack bar's interaction panel. The
// views inside are plain models the hosts set before asking for a redraw.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"

namespace corvane {

class PlaceholderOverlayModel;
class StackBarHosting;
class StackHUDInteraction;

enum class OverlayWindowKind { persistent, background, interactionPanel, layoutPreview, notice, dropTarget, tooltip };

// Window levels: floating above normal windows, and one below them.
inline constexpr int kOverlayFloatingWindowLevel = 3;
inline constexpr int kOverlayBelowNormalWindowLevel = -1;
// A drag session's drop targets: above the stack bar's panel, at least this.
inline constexpr int kOverlayDropTargetWindowLevel = 4;
// The resize control's tooltip, above every other overlay.
inline constexpr int kOverlayTooltipWindowLevel = 101;

struct OverlayWindowConfiguration {
    OverlayWindowKind kind = OverlayWindowKind::persistent;
    int level = kOverlayFloatingWindowLevel;
    OverlayWindowCollectionBehavior collectionBehavior = overlay_collection_behavior::kActiveDesktop;
    // Pointer events pass through to the windows below.
    bool ignoresMouseEvents = true;
    friend bool operator==(const OverlayWindowConfiguration&, const OverlayWindowConfiguration&) = default;
};

// How each kind of window is made. The interaction panel takes its level
// and behaviour from the persistent window it serves.
OverlayWindowConfiguration overlayWindowConfiguration(OverlayWindowKind kind);

// What the layout preview view draws.
struct OverlayLayoutPreviewViewState {
    Rect screenFrame{};
    std::vector<OverlayWorkAreaFrame> geometries;
    std::optional<std::int64_t> selectedWorkAreaID;
    std::vector<Rect> cutoutFrames;
    AppearanceSettings appearance = AppearanceSettings::defaults();
};

// What the notice view draws; nothing without a notice.
struct OverlayNoticeViewState {
    Rect screenFrame{};
    std::optional<WorkspaceNoticeState> state;
};

class OverlayWindow {
public:
    virtual ~OverlayWindow() = default;

    virtual const OverlayWindowConfiguration& configuration() const = 0;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual OverlayWindowCollectionBehavior collectionBehavior() const = 0;
    virtual void setCollectionBehavior(OverlayWindowCollectionBehavior behavior) = 0;
    virtual bool isOnScreen() const = 0;
    // In front of its level, whichever application is active; never focused.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // The view's model changed: repaint when the window next draws.
    virtual void setNeedsDisplay() = 0;
    // Child windows move and order with their parent, above it.
    virtual bool hasParentWindow() const = 0;
    virtual void attachAsChild(OverlayWindow& parent) = 0;
    virtual void detachFromParent() = 0;
    // Ends the window for good.
    virtual void close() = 0;
};

// What the resize control's tooltip shows.
struct OverlayTooltipViewState {
    std::string text;
};

// Makes the windows with their views. Main thread only.
class OverlayWindowFactory {
public:
    virtual ~OverlayWindowFactory() = default;
    // The persistent or background window, drawing the model.
    virtual std::shared_ptr<OverlayWindow> makePlaceholderWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                 std::shared_ptr<PlaceholderOverlayModel> view) = 0;
    // The stack bar's interaction panel, zero-sized until a region is given;
    // `stackBar` is the bar it lies over, which it draws itself where the
    // display cannot show it clear.
    virtual std::shared_ptr<OverlayWindow> makeInteractionPanel(const OverlayWindowConfiguration& configuration,
                                                                std::shared_ptr<StackHUDInteraction> interaction,
                                                                std::shared_ptr<const StackBarHosting> stackBar) = 0;
    virtual std::shared_ptr<OverlayWindow> makeLayoutPreviewWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                   std::shared_ptr<const OverlayLayoutPreviewViewState> view) = 0;
    virtual std::shared_ptr<OverlayWindow> makeNoticeWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                            std::shared_ptr<const OverlayNoticeViewState> view) = 0;
    // The drop target `target` (an index into the interaction's targets) of a
    // drag session that `interactionPanel` started; it takes only that drag.
    virtual std::shared_ptr<OverlayWindow> makeDropTargetWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                std::shared_ptr<StackHUDInteraction> interaction, std::size_t target,
                                                                OverlayWindow& interactionPanel) = 0;
    // The resize control's tooltip, sized and placed by its host.
    virtual std::shared_ptr<OverlayWindow> makeTooltipWindow(const OverlayWindowConfiguration& configuration,
                                                             std::shared_ptr<const OverlayTooltipViewState> view) = 0;
    // The width the tooltip's text takes, in points.
    virtual double tooltipTextWidth(const std::string& text) const = 0;
};

}  // namespace corvane
