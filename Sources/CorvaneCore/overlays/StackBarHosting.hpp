#pragma once

// The stack bar as the per-display overlay hosts it: which state it shows
// and how it fades, when it is compact and when expanded (hover, a delayed
// expansion, collapse and idle timers, reveals, layout edit mode, drags),
// the interaction region it publishes (withdrawn while excluded windows
// cover most of it), and the hit tests through which pointer input becomes
// a selection, a reorder or a move. The view draws what `layout()` says
// and animates what the fader and the tray slider are asked for; with the
// system's reduce-motion setting on, nothing is animated and every change
// applies at once. Main thread only: the timers
// are cancellable main-queue blocks that hold the host weakly and re-check
// their generation or the current flags when they fire.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/overlays/OverlayAnimation.hpp"
#include "CorvaneCore/overlays/StackHUDLayout.hpp"
#include "CorvaneCore/overlays/StackHUDReorderRequest.hpp"

namespace corvane {

class AccessibilityDisplayPreferences;
class DispatchQueue;
class WorkHandle;

// The share of R that the frames cover, each intersection counted (so
// overlapping frames count twice); 0 for an empty R.
double coveredFraction(const Rect& rect, const std::vector<Rect>& frames);
// An expanded bar covered by more than half; a compact bar never is.
bool stackBarRegionIsSubstantiallyCovered(const Rect& rect, const std::vector<Rect>& frames, bool compact);

// The expanded bar sliding along its axis out of its edge (opening: from
// there into place, drawn as it is; closing: a picture of it from its place
// out, fading) while the bar changes form.
struct StackHUDTraySlide {
    enum class Kind { opening, closing };
    Kind kind = Kind::opening;
    // The expanded bar that slides.
    StackHUDLayout layout;
    // The way out of the edge, the size of the bar's region (origin bottom-left).
    Point offset;
    OverlayAnimation animation;
};

// The slide's offset for a bar at `position` whose region is `interactionRect`.
Point stackHUDTraySlideOffset(StackBarPosition position, const Rect& interactionRect);

class StackBarHosting : public std::enable_shared_from_this<StackBarHosting> {
public:
    static constexpr double kRevealCollapseDelay = 0.8;
    static constexpr double kIntegratedLeaveCollapseDelay = 0.3;
    static constexpr double kFloatingLeaveCollapseDelay = 0.8;
    static constexpr double kIntegratedExpansionDelay = 0.12;
    static constexpr double kFadeInDuration = overlay_animation::kStackBarFadeIn.duration;
    static constexpr double kFadeOutDuration = overlay_animation::kStackBarFadeOut.duration;
    // The curve of both fades.
    static constexpr CubicBezierEasing kFadeEasing = overlay_animation::kStackBarFadeIn.easing;

    struct Callbacks {
        // The published region, global; none withdraws it.
        std::function<void(std::optional<Rect>)> onRegionChanged;
        std::function<void(std::int64_t workAreaID, const StackHUDItem&)> onSelection;
        std::function<void(const StackHUDReorderRequest&)> onReorder;
        std::function<void(const StackHUDMoveRequest&)> onMove;
        std::function<void()> onResizeControl;
    };
    // Animates the bar's opacity to `alpha` over `duration` seconds along
    // `kFadeEasing` (0: at once) and calls `completion` when the animation
    // ends; a fade that a newer one interrupts need not complete.
    using Fader = std::function<void(double alpha, double duration, std::function<void()> completion)>;
    using TraySlider = std::function<void(const StackHUDTraySlide&)>;

    // `fader` serves until a view takes the fades over; without display
    // preferences, motion is never reduced.
    StackBarHosting(std::shared_ptr<DispatchQueue> mainQueue, Fader fader,
                    std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences = nullptr);

    Callbacks callbacks;
    double hoverIdleTimeout = 5.0;

    // The view that draws the bar animates it; an empty fader gives the
    // fades back to the constructor's. Without a slider nothing slides.
    void setFader(Fader fader);
    void setTraySlider(TraySlider slider) { traySlider_ = std::move(slider); }

    // What the placeholder's presentation pass hands over.
    void setScreenFrame(const Rect& screenFrame);
    void setSnapshot(std::optional<OverlayRenderSnapshot> snapshot) { snapshot_ = std::move(snapshot); }
    // Republishes the region when the cut-outs changed since the last publication.
    void setCutoutFrames(std::vector<Rect> cutoutFrames);
    void setAppearance(const AppearanceSettings& appearance);
    void setResizing(bool resizing);
    void updateStackBar(const std::optional<StackHUDState>& state, bool animated, bool reveals);

    // Pointer input, from the interaction view.
    void setHovered(bool hovered);
    void notePointerActivity();
    void setDragging(bool dragging);
    bool hoverContains(Point global) const;
    void selectItem(Point global);
    std::optional<StackHUDDragContext> dragContext(Point global) const;
    std::optional<StackHUDReorderRequest> previewReorder(std::optional<Point> global, const std::optional<StackHUDDragContext>& context);
    bool acceptMove(const StackHUDMoveRequest& request);
    struct Tooltip {
        Rect frame;
        std::string text;
        friend bool operator==(const Tooltip&, const Tooltip&) = default;
    };
    std::optional<Tooltip> resizeTooltip() const;

    // What the bar view draws.
    const StackHUDLayout& layout() const { return layout_; }
    const std::optional<Rect>& insertionMarker() const { return insertionMarker_; }
    bool isPresent() const { return desired_.has_value(); }
    bool isCompact() const { return isCompact_; }
    bool isHovered() const { return isHovering_; }
    bool isIdleCollapsed() const { return isIdleCollapsed_; }
    bool isResizing() const { return isResizing_; }
    const std::optional<StackHUDState>& desiredState() const { return desired_; }
    const AppearanceSettings& appearance() const { return appearance_; }
    const Rect& screenFrame() const { return screenFrame_; }
    const std::vector<Rect>& cutoutFrames() const { return cutoutFrames_; }

private:
    struct Timer {
        std::shared_ptr<WorkHandle> handle;
        std::uint64_t generation = 0;
    };

    void setCompact(bool compact);
    void slideTray(StackHUDTraySlide::Kind kind, const StackHUDLayout& expanded);
    bool reducesMotion() const;
    void expand() { setCompact(false); }
    void relayout();
    void publishRegion(std::optional<Rect> local);
    void setState(const std::optional<StackHUDState>& state, bool animated);
    void cancel(Timer& timer);
    void cancelHoverIdle();
    void scheduleCollapse(double delay);
    void scheduleExpansion();
    void scheduleHoverIdle();
    std::shared_ptr<WorkHandle> after(double delay, std::function<void(StackBarHosting&)> work);
    bool integrated() const { return appearance_.stackBarStyle == StackBarStyle::integrated; }

    std::shared_ptr<DispatchQueue> mainQueue_;
    Fader defaultFader_;
    Fader fader_;
    TraySlider traySlider_;
    std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences_;
    Rect screenFrame_{};
    std::optional<OverlayRenderSnapshot> snapshot_;
    std::vector<Rect> cutoutFrames_;
    std::optional<std::vector<Rect>> lastPublishedRegionCutoutFrames_;
    AppearanceSettings appearance_ = AppearanceSettings::defaults();
    std::optional<StackHUDState> desired_;
    // What the bar view holds: the old state stays while it fades out.
    std::optional<StackHUDState> shown_;
    std::int64_t animationGeneration_ = 0;
    bool isCompact_ = true;
    bool isHovering_ = false;
    bool isDragging_ = false;
    bool isResizing_ = false;
    bool isIdleCollapsed_ = false;
    Timer expansion_;
    Timer collapse_;
    std::shared_ptr<WorkHandle> hoverIdle_;
    std::optional<Rect> insertionMarker_;
    StackHUDLayout layout_;
};

}  // namespace corvane
