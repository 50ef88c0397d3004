/*
 * Turns the inputs set on the model into the state a view draws. Each pass refreshes the cut-outs
 * and the empty WorkArea labels, hands its inputs to the stack bar, then settles the light bar and
 * notifies the view through onChange. The one change outside a pass is the light bar's delayed
 * hide, which comes back through the main queue and is guarded by a weak pointer and a generation
 * count.
 */
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"

#include <algorithm>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace geo = overlay_geometry;

namespace {

// Captions of at least this many characters are shortened.
constexpr std::size_t kCaptionShortenedFrom = 33;

}  // namespace

// Weighs the channels by how bright they look and ignores the fill's alpha. Pure green gives
// 0.7152 and gets dark text; pure red gives 0.2126 and gets light text.
OverlayColor contrastingTextColor(const OverlayColor& fill) {
    const double luminance = 0.2126 * fill.red + 0.7152 * fill.green + 0.0722 * fill.blue;
    return luminance > 0.62 ? OverlayColor::black(0.82) : OverlayColor::white(0.96);
}

std::string layerCaptionDisplayText(const std::string& text) {
    const std::vector<std::string> characters = userPerceivedCharacters(text);
    if (characters.size() < kCaptionShortenedFrom) return text;
    std::string shortened;
    // Copies whole perceived characters, so a multi-byte one is never split. A caption of 33
    // becomes 31 plus the ellipsis, 32 in all, while one of 32 is returned untouched.
    for (std::size_t index = 0; index < kCaptionShortenedFrom - 2; ++index) shortened += characters[index];
    return shortened + "\u2026";
}

std::vector<Rect> visibleCutouts(const std::vector<Rect>& globalFrames, const Rect& screenFrame, const Rect& bounds) {
    std::vector<Rect> kept;
    for (const Rect& frame : globalFrames) {
        // Converted before the test because the bounds passed in start at 0,0 and not at the
        // display's place in global coordinates.
        const Rect local = geo::local(frame, screenFrame);
        if (geo::intersects(local, bounds)) kept.push_back(local);
    }
    return kept;
}

PlaceholderOverlayModel::PlaceholderOverlayModel(Role role, std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<StackBarHosting> stackBar,
                                                 std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences)
    : role_(role),
      mainQueue_(std::move(mainQueue)),
      stackBar_(std::move(stackBar)),
      self_(std::make_shared<PlaceholderOverlayModel*>(this)),
      displayPreferences_(std::move(displayPreferences)) {}

PlaceholderOverlayModel::~PlaceholderOverlayModel() {
    if (indicatorHide_) indicatorHide_->cancel();
}

void PlaceholderOverlayModel::updatePresentation(bool animated, bool revealsStackBar) {
    presentationPass(animated && !overlayReducesMotion(displayPreferences_), revealsStackBar);
    // Runs after the whole pass, including its early return, so the view never reads a
    // half-updated state.
    if (onChange) onChange();
}

void PlaceholderOverlayModel::presentationPass(bool animated, bool revealsStackBar) {
    updateCutouts();
    updateEmptyWorkAreasIfInputsChanged();
    // The stack bar gets its frame, appearance, snapshot and cut-outs before either updateStackBar
    // call below, even when there is nothing to decorate.
    stackBar_->setScreenFrame(screenFrame);
    stackBar_->setAppearance(appearance);
    stackBar_->setSnapshot(snapshot);
    stackBar_->setCutoutFrames(cutoutFrames);
    if (!drawsDecorations() || !snapshot) {
        // A hide left pending would later fire onChange for a bar that is already hidden here.
        cancelIndicatorHide();
        lightBarAnimation_ = animated ? std::optional(overlay_animation::kIndicatorFadeOut) : std::nullopt;
        lightBar_.visible = false;
        stackBar_->updateStackBar(std::nullopt, false, false);
        return;
    }
    // The very first light bar of a view is never animated.
    const bool animate = animated && hasPresentedIndicator_;
    // The flag has to be read before updateLightBar, which sets it when it shows the bar. The same
    // value keeps the stack bar still on that first pass.
    lightBarAnimation_ = animate ? std::optional(overlay_animation::kIndicatorMove) : std::nullopt;
    updateLightBar();
    stackBar_->updateStackBar(snapshot->stackBar, animate, revealsStackBar);
}

void PlaceholderOverlayModel::updateLightBar() {
    const auto& workAreas = snapshot->workAreas;
    const auto indicator = snapshot->indicatorWorkAreaID;
    // No indicator and an indicator whose WorkArea is not in the snapshot both end up as end(), so
    // both count as vanished.
    const auto workArea = indicator ? std::ranges::find(workAreas, *indicator, &OverlayRenderWorkArea::id) : workAreas.end();
    if (appearance.showWorkAreaBorders && workArea != workAreas.end()) {
        cancelIndicatorHide();
        lightBar_ = {.frame = indicatorFrame(appearance.stackBarPosition, geo::local(workArea->frame, screenFrame), appearance.windowGap),
                     .color = borderColor(appearance, accentColor),
                     .visible = true,
                     .vertical = isVertical(appearance.stackBarPosition)};
        // Nothing resets this, so a bar that returns after being hidden may animate.
        hasPresentedIndicator_ = true;
    } else if (appearance.showWorkAreaBorders && hasPresentedIndicator_) {
        // The bar keeps its last frame and colour while the hide is pending; if a WorkArea takes
        // the indicator within that time, the hide is cancelled and the bar moves there.
        scheduleIndicatorHide();
    } else {
        cancelIndicatorHide();
        lightBar_.visible = false;
    }
}

void PlaceholderOverlayModel::scheduleIndicatorHide() {
    // Further passes keep the first deadline: with the WorkArea gone at 0 s and another pass at
    // 0.10 s, the bar still hides at 0.15 s.
    if (indicatorHide_) return;
    const std::uint64_t generation = indicatorHideGeneration_;
    indicatorHide_ = mainQueue_->asyncAfter(kIndicatorHideDelay, [weak = std::weak_ptr(self_), generation] {
        const auto self = weak.lock();
        // A callback that still runs after a cancel finds a newer generation, such as 5 against
        // its captured 4, and leaves the bar alone.
        if (!self || (*self)->indicatorHideGeneration_ != generation) return;
        PlaceholderOverlayModel& model = **self;
        // Without this the finished handle would block scheduleIndicatorHide the next time the
        // WorkArea vanishes.
        model.indicatorHide_.reset();
        // Hidden at once, without a fade.
        model.lightBarAnimation_.reset();
        model.lightBar_.visible = false;
        if (model.onChange) model.onChange();
    });
}

void PlaceholderOverlayModel::cancelIndicatorHide() {
    if (indicatorHide_) indicatorHide_->cancel();
    indicatorHide_.reset();
    ++indicatorHideGeneration_;
}

void PlaceholderOverlayModel::updateCutouts() { cutouts_ = visibleCutouts(cutoutFrames, screenFrame, bounds()); }

void PlaceholderOverlayModel::updateEmptyWorkAreasIfInputsChanged() {
    EmptyWorkAreaDrawInputs inputs{snapshot, screenFrame, bounds(), borderColor(appearance, accentColor), contentsScale};
    // Nothing is stored before the first pass, and an empty optional never equals a value, so that
    // pass always recomputes.
    if (lastDrawnInputs_ == inputs) return;
    // The local inputs are moved from here; the loop below reads the label colour from the stored
    // copy.
    lastDrawnInputs_ = std::move(inputs);
    ++emptyWorkAreaPasses_;
    emptyWorkAreas_.clear();
    if (!drawsEmptyWorkAreas() || !snapshot) return;
    std::vector<std::pair<std::int64_t, Rect>> frames;
    for (const auto& workArea : snapshot->workAreas) frames.emplace_back(workArea.id, workArea.frame);
    // Numbered over all WorkAreas, not just the empty ones, so a label's number does not depend on
    // which others hold windows. One without a number falls back to its id.
    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(frames);
    const auto caption = snapshot->layerLabel();
    for (const auto& workArea : snapshot->workAreas) {
        if (!workArea.isModelEmpty) continue;
        const auto number = numbers.find(workArea.id);
        const bool active = snapshot->indicatorWorkAreaID == workArea.id;
        const OverlayColor fill = active ? lastDrawnInputs_->activeLabelColor : OverlayColor::black(0.58);
        emptyWorkAreas_.push_back({.workAreaID = workArea.id,
                                   .frame = geo::local(workArea.frame, screenFrame),
                                   .text = "WorkArea " + std::to_string(number == numbers.end() ? workArea.id : number->second) + " \u00b7 empty",
                                   .fill = fill,
                                   .textColor = active ? contrastingTextColor(fill) : OverlayColor::white(0.88),
                                   .caption = caption ? std::optional(layerCaptionDisplayText(*caption)) : std::nullopt,
                                   .captionName = caption});
    }
}

}  // namespace corvane
