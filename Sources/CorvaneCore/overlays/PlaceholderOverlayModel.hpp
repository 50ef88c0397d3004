#pragma once

// What the per-display overlay view shows of one render snapshot: the
// active WorkArea's light bar (hidden 0.15 s after its WorkArea vanished
// once it has been shown, the very first appearance never animated), the
// fill, label and layer caption of every empty WorkArea (recomputed only
// when what they depend on changed), the cut-outs over excluded windows,
// and the stack bar, whose hosting it hands the snapshot's state. It says
// how the light bar gets to its new state (at once, or animated along which
// curve); with the system's reduce-motion setting on, always at once. One class
// serves the decorated overlay (light bar, stack bar) and the background
// overlay (empty WorkAreas); both cut out the excluded windows. Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/overlays/OverlayAnimation.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/overlays/StackBarHosting.hpp"

namespace corvane {

class AccessibilityDisplayPreferences;
class DispatchQueue;
class WorkHandle;

// Dark text on a light fill (luminance above 0.62), else light text.
OverlayColor contrastingTextColor(const OverlayColor& fill);
// The layer caption as shown: whole below 33 characters, else the first 31
// and an ellipsis; characters as a reader counts them.
std::string layerCaptionDisplayText(const std::string& text);
// The excluded windows' frames made local, those that reach into the bounds, in order.
std::vector<Rect> visibleCutouts(const std::vector<Rect>& globalFrames, const Rect& screenFrame, const Rect& bounds);

struct EmptyWorkAreaLabel {
    std::int64_t workAreaID = 0;
    // View-local.
    Rect frame;
    // "WorkArea 3 · empty".
    std::string text;
    OverlayColor fill;
    OverlayColor textColor;
    // The active layer's name under the label, shortened; none without one.
    std::optional<std::string> caption;
    // The full caption, however long.
    std::optional<std::string> captionName;
    friend bool operator==(const EmptyWorkAreaLabel&, const EmptyWorkAreaLabel&) = default;
};

// What the empty-WorkArea pass depends on; an equal set repaints nothing.
struct EmptyWorkAreaDrawInputs {
    std::optional<OverlayRenderSnapshot> snapshot;
    Rect screenFrame;
    Rect bounds;
    OverlayColor activeLabelColor;
    double contentsScale = 2.0;
    friend bool operator==(const EmptyWorkAreaDrawInputs&, const EmptyWorkAreaDrawInputs&) = default;
};

class PlaceholderOverlayModel {
public:
    static constexpr double kIndicatorHideDelay = 0.15;
    static constexpr double kIndicatorAnimationDuration = overlay_animation::kIndicatorMove.duration;

    enum class Role { decorated, background };

    struct LightBar {
        Rect frame;
        OverlayColor color;
        bool visible = false;
        bool vertical = false;
        friend bool operator==(const LightBar&, const LightBar&) = default;
    };

    // Without display preferences, motion is never reduced.
    PlaceholderOverlayModel(Role role, std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<StackBarHosting> stackBar,
                            std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences = nullptr);
    ~PlaceholderOverlayModel();

    // Set by the overlay controller and the window host before a pass.
    Rect screenFrame{};
    std::optional<OverlayRenderSnapshot> snapshot;
    std::vector<Rect> cutoutFrames;
    AppearanceSettings appearance = AppearanceSettings::defaults();
    // Read by the view.
    OverlayColor accentColor = OverlayColor::defaultAccent();
    double contentsScale = 2.0;
    // Set by the view: called after every pass and when the light bar
    // changes between passes (its delayed hide).
    std::function<void()> onChange;

    // The presentation pass; `animated` when the overlay window is visible.
    void updatePresentation(bool animated, bool revealsStackBar);

    bool drawsDecorations() const { return role_ == Role::decorated; }
    bool drawsEmptyWorkAreas() const { return role_ == Role::background; }
    const LightBar& lightBar() const { return lightBar_; }
    // How the light bar reaches its latest state: none at once.
    const std::optional<OverlayAnimation>& lightBarAnimation() const { return lightBarAnimation_; }
    bool hasPresentedIndicator() const { return hasPresentedIndicator_; }
    const std::vector<Rect>& cutouts() const { return cutouts_; }
    const std::vector<EmptyWorkAreaLabel>& emptyWorkAreas() const { return emptyWorkAreas_; }
    // Counts the empty-WorkArea passes that recomputed something.
    int emptyWorkAreaPasses() const { return emptyWorkAreaPasses_; }
    const std::shared_ptr<StackBarHosting>& stackBar() const { return stackBar_; }

private:
    Rect bounds() const { return Rect(0, 0, screenFrame.width(), screenFrame.height()); }
    void presentationPass(bool animated, bool revealsStackBar);
    void updateCutouts();
    void updateEmptyWorkAreasIfInputsChanged();
    void updateLightBar();
    void scheduleIndicatorHide();
    void cancelIndicatorHide();

    Role role_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<StackBarHosting> stackBar_;
    // Lets a hide that fires after this model is gone do nothing.
    std::shared_ptr<PlaceholderOverlayModel*> self_;
    LightBar lightBar_;
    std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences_;
    std::optional<OverlayAnimation> lightBarAnimation_;
    bool hasPresentedIndicator_ = false;
    std::shared_ptr<WorkHandle> indicatorHide_;
    std::uint64_t indicatorHideGeneration_ = 0;
    std::vector<Rect> cutouts_;
    std::optional<EmptyWorkAreaDrawInputs> lastDrawnInputs_;
    std::vector<EmptyWorkAreaLabel> emptyWorkAreas_;
    int emptyWorkAreaPasses_ = 0;
};

}  // namespace corvane
