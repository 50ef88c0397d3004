// Resize mode's windows: the outline, the edit guide, the edge handles and
// dividers, the backdrop and one tile per WorkArea, placed from each
// preview. A step moves only the outline's edge on the side that moved, so
// the opposite edge never wobbles with rounding in the new preview.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include "CorvaneCore/layout/CurrentAppearanceSettings.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/palette/ResizeModeGeometry.hpp"

namespace corvane {

namespace {

// Windows are made on first need through the factory, kept by edge or by WorkArea, and moved as
// previews arrive. showResizeOverlay sets the reference frame, drawn frame and available
// adjustments that the other methods and the drag code read, so it has to come first. Later
// previews pass through updateResizeOverlayFrame for the outline, guide position and edges, and
// through configureEditGuide for the guide's content and the tiles.
constexpr double kResizeFadeInSeconds = 0.12;
constexpr std::array<WorkAreaFocusDirection, 4> kEdgeOrder{WorkAreaFocusDirection::left, WorkAreaFocusDirection::right, WorkAreaFocusDirection::up,
                                                           WorkAreaFocusDirection::down};

}  // namespace

ResizeModeHandleWindow* CommandPaletteWindowController::resizeHandlePanel(WorkAreaFocusDirection direction) const {
    const auto found = resizeHandlePanels_.find(direction);
    return found == resizeHandlePanels_.end() ? nullptr : found->second.get();
}

ResizeModeWindow* CommandPaletteWindowController::resizeDividerPanel(WorkAreaFocusDirection direction) const {
    const auto found = resizeDividerPanels_.find(direction);
    return found == resizeDividerPanels_.end() ? nullptr : found->second.get();
}

// The pointer lasts as long as the tile: configureEditTiles erases tiles of WorkAreas that left
// the configuration, and the end of the mode clears them all.
ResizeModeTileWindow* CommandPaletteWindowController::editSelectionPanel(std::int64_t workAreaID) const {
    const auto found = editSelectionPanels_.find(workAreaID);
    return found == editSelectionPanels_.end() ? nullptr : found->second.get();
}

// Read when a window is made: windows are reused, so a later change shows
// only in windows made after it.
OverlayColor CommandPaletteWindowController::resizeAccentColor() const {
    const AppearanceSettings settings = collaborators_.appearance ? collaborators_.appearance->settings() : AppearanceSettings::defaults();
    const OverlayColor systemAccent = collaborators_.systemAccentColor ? collaborators_.systemAccentColor() : OverlayColor::defaultAccent();
    return borderColor(settings, systemAccent);
}

// Read again at each tile layout, so unlike the accent colour a changed gap reaches existing tiles
// with the next edit or step.
int CommandPaletteWindowController::resizeWindowGap() const {
    return (collaborators_.appearance ? collaborators_.appearance->settings() : AppearanceSettings::defaults()).windowGap;
}

double CommandPaletteWindowController::resizeFadeSeconds() const { return fadeSeconds(kResizeFadeInSeconds); }

// Expects beginResize to have stored the preview, the selected ID and the numbering, which
// configureEditGuide reads below. Outline, guide and handles are placed while transparent and fade
// in together at the end.
void CommandPaletteWindowController::showResizeOverlay(std::int64_t, const WorkAreaResizePreview& preview) {
    const ResizeModeWindowFactory& windows = resize_.windows;
    resizeReferenceFrame_ = preview.referenceFrame;
    if (!resizePanel_ && windows.makeOutline) resizePanel_ = windows.makeOutline(resizeAccentColor());
    if (resizePanel_) resizePanel_->setAlpha(0);
    const Rect frame = preview.activeWorkAreaFrame;
    // Set before the modifier update below, which lays out handles only when a drawn frame exists;
    // drags are ignored without it too.
    resizeWorkAreaFrame_ = frame;
    resizeAvailableAdjustments_ = preview.availableAdjustments;
    if (resizePanel_) {
        resizePanel_->setFrame(ResizeModeGeometry::outlinePanelFrame(frame), false);
        resizePanel_->orderFront();
    }

    if (!resizeGuidePanel_ && windows.makeGuide) {
        resizeGuidePanel_ = windows.makeGuide(resizeAccentColor());
        const std::weak_ptr<CommandPaletteWindowController> weak = weak_from_this();
        if (resizeGuidePanel_) {
            // The controller owns the guide, so a strong capture in these callbacks would make an
            // ownership cycle and keep both alive.
            resizeGuidePanel_->setCallbacks({
                .onEdit =
                    [weak](const WorkAreaEditAction& action) {
                        if (const auto controller = weak.lock()) controller->editLayout(action);
                    },
                .onConfirm =
                    [weak] {
                        if (const auto controller = weak.lock()) controller->commitResize();
                    },
                .onCancel =
                    [weak] {
                        if (const auto controller = weak.lock()) controller->cancelActiveResizeSession();
                    },
            });
        }
    }
    if (resizeGuidePanel_) {
        resizeGuidePanel_->setAlpha(0);
        setGuideFrames(frame);
        placeResizeGuide(frame, false);
        resizeGuidePanel_->orderFront();
        resizeGuidePanel_->makeKey();
    }
    configureEditGuide();
    updateResizeHandlePanels(frame, preview.availableAdjustments, false);
    // A Shift already held starts the mode contracting.
    updateResizeModifierState(collaborators_.input ? collaborators_.input->modifierFlags() : 0);
    // Comes after the modifier update, which can make or bring back handles for a held Shift;
    // hiding them earlier would miss those.
    for (const auto& [direction, handle] : resizeHandlePanels_) handle->setAlpha(0);

    const double seconds = resizeFadeSeconds();
    if (resizePanel_) resizePanel_->animateAlpha(1, seconds);
    if (resizeGuidePanel_) resizeGuidePanel_->animateAlpha(1, seconds);
    for (const auto& [direction, handle] : resizeHandlePanels_) handle->animateAlpha(1, seconds);
}

void CommandPaletteWindowController::updateResizeOverlayFrame(const Rect& frame, WorkAreaFocusDirection moving,
                                                              const WorkAreaAdjustmentMap& availableAdjustments) {
    // Without an outline window nothing is updated, the stored frame and adjustments included.
    if (!resizePanel_) return;
    // Takes just the moved side from the preview: an outline from 0 to 600 and a preview from 1 to
    // 650, moving right, are drawn from 0 to 650.
    const Rect drawn = ResizeModeGeometry::movedOutline(resizeWorkAreaFrame_, frame, moving);
    // The drawn frame, not the preview's, becomes the base for the next step's outline and for
    // measuring drags.
    resizeWorkAreaFrame_ = drawn;
    resizeAvailableAdjustments_ = availableAdjustments;
    if (resizeGuidePanel_) {
        placeResizeGuide(drawn, true);
        resizeGuidePanel_->orderFront();
        setGuideFrames(drawn);
    }
    updateResizeHandlePanels(drawn, availableAdjustments, true);
    resizePanel_->setFrame(ResizeModeGeometry::outlinePanelFrame(drawn), true);
}

void CommandPaletteWindowController::placeResizeGuide(const Rect& workAreaFrame, bool animated) {
    if (!resizeGuidePanel_) return;
    resizeGuidePanel_->setFrame(Rect(ResizeModeGeometry::guideOrigin(workAreaFrame, resizeReferenceFrame_), ResizeModeGeometry::kGuideSize), animated);
}

// The size is of the frame the WorkArea's windows cover, after the gaps.
void CommandPaletteWindowController::setGuideFrames(const Rect& workAreaFrame) {
    if (!resizeGuidePanel_) return;
    // With no text for these frames the previous dimensions stay on the guide.
    if (const auto text = ResizeModeGuideContent::dimensionsText(workAreaFrame, resizeReferenceFrame_)) resizeGuidePanel_->setDimensionsText(*text);
}

// Dividers are laid out first and ignore the current mode; handles follow it. This runs for a new
// preview frame and again when the modifier state is updated.
void CommandPaletteWindowController::updateResizeHandlePanels(const Rect& frame, const WorkAreaAdjustmentMap& availableAdjustments, bool animated) {
    updateResizeDividers(frame, availableAdjustments);
    const bool contracting = resizeAdjustment_ == WorkAreaResizeAdjustment::contract;
    for (const WorkAreaFocusDirection direction : kEdgeOrder) {
        const auto available = availableAdjustments.find(direction);
        // With left offering expand alone and right offering both, contracting shows the right
        // handle and orders the left one out.
        const bool shows = available != availableAdjustments.end() && available->second.contains(resizeAdjustment_);
        auto existing = resizeHandlePanels_.find(direction);
        if (!shows) {
            // Ordered out but kept in the map, so the same window returns when the edge can move
            // again.
            if (existing != resizeHandlePanels_.end()) existing->second->orderOut();
            continue;
        }
        if (existing == resizeHandlePanels_.end()) {
            if (!resize_.windows.makeHandle) continue;
            auto made = resize_.windows.makeHandle(direction, resizeAccentColor());
            if (!made) continue;
            existing = resizeHandlePanels_.emplace(direction, std::move(made)).first;
        }
        ResizeModeHandleWindow& handle = *existing->second;
        const bool wasContracting = handle.isContracting();
        handle.setContracting(contracting, wasContracting != contracting);
        handle.setFrame(ResizeModeGeometry::handleFrame(direction, frame), animated);
        handle.orderFront();
    }
}

void CommandPaletteWindowController::updateResizeDividers(const Rect& frame, const WorkAreaAdjustmentMap& availableAdjustments) {
    for (const WorkAreaFocusDirection direction : kEdgeOrder) {
        const auto available = availableAdjustments.find(direction);
        auto existing = resizeDividerPanels_.find(direction);
        // An edge gets a divider if it can move either way, so a Shift press that hides its handle
        // leaves the edge draggable.
        if (available == availableAdjustments.end() || available->second.empty()) {
            if (existing != resizeDividerPanels_.end()) existing->second->orderOut();
            continue;
        }
        if (existing == resizeDividerPanels_.end()) {
            if (!resize_.windows.makeDivider) continue;
            // The direction is captured by value because the callback outlives this loop.
            auto made = resize_.windows.makeDivider(direction, [weak = weak_from_this(), direction](Point point) {
                if (const auto controller = weak.lock()) controller->dragResizeEdge(direction, point);
            });
            if (!made) continue;
            existing = resizeDividerPanels_.emplace(direction, std::move(made)).first;
        }
        // Moved without animation, so the strip to grab is at the drawn edge at once, even when
        // the handle is animated there.
        existing->second->setFrame(ResizeModeGeometry::dividerStrip(direction, frame), false);
        existing->second->orderFront();
    }
}

void CommandPaletteWindowController::configureEditGuide() {
    // Callers store the new preview first, since the content is taken from editPreview_ and not
    // from an argument.
    if (!editPreview_ || !resizeGuidePanel_) return;
    const DesktopWorkAreaConfiguration& configuration = editPreview_->configuration;
    WorkAreaNumbers numbers;
    if (editDisplayNumbering_) {
        // Survivors keep their numbers across edits; new WorkAreas get new ones.
        editDisplayNumbering_->update(configuration);
        numbers = editDisplayNumbering_->numbers;
    } else {
        // Numbers by position alone, so a WorkArea's number can shift when others are added or
        // removed.
        numbers = WorkAreaDisplayNumbering::spatialNumbers(configuration.workAreas);
    }
    resizeGuidePanel_->configure(ResizeModeGuideContent::make(configuration, editWorkAreaID_, numbers));
    configureEditTiles(configuration, numbers);
}

// Brings the tiles in line with the configuration: with tiles 1, 2, 3 and WorkAreas 1, 3, 4, tile
// 2 is removed, 1 and 3 are reused and 4 is made.
void CommandPaletteWindowController::configureEditTiles(const DesktopWorkAreaConfiguration& configuration, const WorkAreaNumbers& numbers) {
    const ResizeModeWindowFactory& windows = resize_.windows;
    // finishResizePresentation drops the backdrop, so each session starts with a new one and the
    // previews within it reuse that.
    if (!editBackdropPanel_ && windows.makeBackdrop) editBackdropPanel_ = windows.makeBackdrop();
    if (editBackdropPanel_) {
        editBackdropPanel_->setFrame(resizeReferenceFrame_, false);
        editBackdropPanel_->orderFront();
    }
    for (auto tile = editSelectionPanels_.begin(); tile != editSelectionPanels_.end();) {
        const bool remains = std::any_of(configuration.workAreas.begin(), configuration.workAreas.end(),
                                         [&](const WorkAreaDefinition& workArea) { return workArea.id == tile->first; });
        if (remains) {
            ++tile;
            continue;
        }
        tile->second->orderOut();
        // erase invalidates the iterator it is given and returns the next one, so this branch must
        // not increment.
        tile = editSelectionPanels_.erase(tile);
    }

    const int gap = resizeWindowGap();
    for (const WorkAreaDefinition& workArea : configuration.workAreas) {
        auto existing = editSelectionPanels_.find(workArea.id);
        if (existing == editSelectionPanels_.end()) {
            if (!windows.makeTile) continue;
            // Selecting goes through editLayout, so a click during a running step waits for that
            // step's result.
            auto made = windows.makeTile(workArea.id, [weak = weak_from_this(), id = workArea.id] {
                if (const auto controller = weak.lock()) controller->editLayout(WorkAreaEditAction::select(id));
            });
            if (!made) continue;
            existing = editSelectionPanels_.emplace(workArea.id, std::move(made)).first;
        }
        std::optional<std::int64_t> number;
        if (const auto found = numbers.find(workArea.id); found != numbers.end()) number = found->second;
        // The title uses the display number and falls back to the ID: WorkArea 7 numbered 2 gives
        // "Edit WorkArea 2", and without a number "Edit WorkArea 7".
        existing->second->setTile(workArea.id == editWorkAreaID_, number, "Edit WorkArea " + std::to_string(number.value_or(workArea.id)));
        existing->second->setFrame(ResizeModeGeometry::tileFrame(workArea, resizeReferenceFrame_, gap), false);
        existing->second->orderFront();
    }
}

}  // namespace corvane
