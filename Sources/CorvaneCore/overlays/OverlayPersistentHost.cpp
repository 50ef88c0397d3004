/*
 * Keeps a set of windows per display and pushes render snapshots into their view models, which the
 * windows then repaint. A call to apply picks the presented display; other displays with a
 * background entry are filled through the same records, and the rest are ordered out. Gestures
 * travel from the panel's interaction to the record's stack bar and on to the handlers set on the
 * host, while the bar reports its region back so that the panel can follow it. Callbacks hold the
 * host and the records weakly, so they do nothing once hidePersistent has dropped the records.
 */
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"

#include <algorithm>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/StackBarHosting.hpp"
#include "CorvaneCore/overlays/StackHUDInteraction.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace geo = overlay_geometry;

namespace {

// Without a snapshot the answer is false, so a display that has nothing to draw gets no background
// window.
bool persistentHostHasEmptyWorkArea(const std::optional<OverlayRenderSnapshot>& snapshot) {
    return snapshot && std::ranges::any_of(snapshot->workAreas, &OverlayRenderWorkArea::isModelEmpty);
}

// Until a view animates the fades (windows that draw nothing do not): a
// fade ends when its time has passed, and the view repaints without the bar.
StackBarHosting::Fader persistentHostFader(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<std::weak_ptr<OverlayWindow>> window) {
    // The window arrives through a shared slot because the fader is needed before the window
    // exists; makeRecord fills the slot afterwards. The slot is weak, so a pending fade does not
    // keep a closed window alive. The completion runs before the repaint, which therefore draws
    // the state after the fade.
    return [mainQueue = std::move(mainQueue), window = std::move(window)](double, double duration, std::function<void()> completion) {
        mainQueue->asyncAfter(std::max(duration, 0.0), [completion = std::move(completion), window] {
            completion();
            if (const auto shown = window->lock()) shown->setNeedsDisplay();
        });
    };
}

}  // namespace

// Copies from the overlay's window and view, so callers must have written the new behavior, frame
// and snapshot there first. Called too early, it would mirror the previous presentation.
void OverlayPersistentHost::Record::updateBackground() {
    backgroundWindow->setCollectionBehavior(window->collectionBehavior());
    if (backgroundWindow->frame() != window->frame()) backgroundWindow->setFrame(window->frame());
    backgroundView->screenFrame = view->screenFrame;
    backgroundView->snapshot = view->snapshot;
    backgroundView->appearance = view->appearance;
    // Below application windows, nothing needs cutting out.
    backgroundView->cutoutFrames.clear();
    backgroundView->updatePresentation(false, false);
    if (persistentHostHasEmptyWorkArea(view->snapshot)) {
        if (!backgroundWindow->isOnScreen()) backgroundWindow->orderFront();
        backgroundWindow->setNeedsDisplay();
    } else {
        backgroundWindow->orderOut();
    }
}

OverlayPersistentHost::OverlayPersistentHost(OverlayHostEnvironment environment) : environment_(std::move(environment)) {}

// Queued work and monitor events hold the host weakly and could no longer reach it, but the
// monitors would stay installed in the input services if they were not removed here.
OverlayPersistentHost::~OverlayPersistentHost() {
    updateHoverMonitors(false);
    cancelHideWorkItem();
}

void OverlayPersistentHost::cancelHideWorkItem() {
    if (hideWorkItem_) hideWorkItem_->cancel();
    hideWorkItem_.reset();
}

// The order matters. The old timer is cancelled first, so that it cannot hide the new
// presentation. Then the presented display is settled, the backgrounds of the others are redone,
// and last the view is filled and its window ordered front.
void OverlayPersistentHost::apply(const OverlayRenderSnapshot& renderSnapshot, const OverlayScreenResolution& resolution,
                                  OverlayWindowCollectionBehavior collectionBehavior, const AppearanceSettings& appearance, bool revealsStackBar,
                                  double duration) {
    cancelHideWorkItem();
    const bool startsWatchingPointer = updateHoverMonitors(appearance.stackBarStyle == StackBarStyle::integrated);
    const auto shown = record(resolution);
    // Read before anything orders the window front, since afterwards the answer would always be
    // no.
    const bool appears = !shown->window->isOnScreen();
    // Set before the backgrounds are applied, which skip this display. Going from display 1 to
    // display 2, display 1 now counts as not presented: it is ordered out, or redrawn from its own
    // background entry if it has one.
    visibleDisplayID_ = resolution.displayID;
    applyBackgrounds(appearance);

    shown->window->setCollectionBehavior(collectionBehavior);
    if (shown->window->frame() != resolution.frame) shown->window->setFrame(resolution.frame);
    auto& view = *shown->view;
    view.screenFrame = resolution.frame;
    view.snapshot = renderSnapshot;
    view.appearance = appearance;
    view.cutoutFrames = cutoutFrames_;
    // The view is told whether the window was already on screen, so this must come before the
    // window is ordered front.
    view.updatePresentation(shown->window->isOnScreen(), revealsStackBar);
    shown->updateBackground();
    if (!shown->window->isOnScreen()) shown->window->orderFront();
    shown->window->setNeedsDisplay();
    visibleDisplayID_ = resolution.displayID;
    // Hover follows pointer motion; a pointer that already rests where the
    // bar appears has not moved, and the bar would collapse under it.
    if (startsWatchingPointer || appears) updatePointerHover();

    // A duration of 0 or less arms no timer, and the overlay stays until it is hidden or replaced.
    // With 5, hidePersistent runs five seconds later unless another apply cancels it.
    if (duration > 0) {
        hideWorkItem_ = environment_.mainQueue->asyncAfter(duration, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->hidePersistent();
        });
    }
}

// Closes the windows instead of just ordering them out and forgets the backgrounds too, so the
// next apply builds new records. Drag targets are cancelled while the record and its panel are
// still there, because the drop target callback locks the record and uses the panel.
void OverlayPersistentHost::hidePersistent() {
    updateHoverMonitors(false);
    cancelHideWorkItem();
    for (const auto& [displayID, shown] : records_) {
        shown->window->orderOut();
        shown->backgroundWindow->orderOut();
        shown->backgroundWindow->close();
        shown->interaction->cancelDragTargets();
        if (shown->tooltipWindow) shown->tooltipWindow->close();
        shown->interactionPanel->detachFromParent();
        shown->interactionPanel->close();
        shown->window->close();
    }
    records_.clear();
    backgrounds_.clear();
    visibleDisplayID_.reset();
}

// Finds the display's record or makes it. An existing record keeps its old window frame here, so
// callers compare the frame with the resolution and set it themselves.
std::shared_ptr<OverlayPersistentHost::Record> OverlayPersistentHost::record(const OverlayScreenResolution& resolution) {
    if (const auto existing = records_.find(resolution.displayID); existing != records_.end()) return existing->second;
    auto made = makeRecord(resolution);
    records_.emplace(resolution.displayID, made);
    return made;
}

// Builds from the inside out: the stack bar goes into the view, the view into the window, and only
// then can the fader's slot be filled. The panel comes after the window because it copies the
// window's level and needs the view's stack bar. The callbacks are connected last, when every part
// they use exists.
std::shared_ptr<OverlayPersistentHost::Record> OverlayPersistentHost::makeRecord(const OverlayScreenResolution& resolution) {
    auto& windows = *environment_.windows;
    auto made = std::make_shared<Record>();

    auto windowSlot = std::make_shared<std::weak_ptr<OverlayWindow>>();
    auto stackBar = std::make_shared<StackBarHosting>(environment_.mainQueue, persistentHostFader(environment_.mainQueue, windowSlot),
                                                      environment_.displayPreferences);
    // setResizing reaches only records that exist at that moment, so a bar made during a resize
    // has to be given the current state.
    stackBar->setResizing(isResizing_);
    // The host owns the records, which own the bar and its callbacks; a strong pointer back would
    // form a cycle. The handlers are looked up when a callback runs, so one that is set after the
    // record was made still takes effect.
    const auto weakHost = weak_from_this();
    stackBar->callbacks.onResizeControl = [weakHost] {
        if (const auto self = weakHost.lock(); self && self->onResizeControl_) self->onResizeControl_();
    };
    stackBar->callbacks.onSelection = [weakHost](std::int64_t workAreaID, const StackHUDItem& item) {
        if (const auto self = weakHost.lock(); self && self->onStackBarSelection_) self->onStackBarSelection_(workAreaID, item);
    };
    stackBar->callbacks.onReorder = [weakHost](const StackHUDReorderRequest& request) {
        if (const auto self = weakHost.lock(); self && self->onStackBarReorder_) self->onStackBarReorder_(request);
    };
    stackBar->callbacks.onMove = [weakHost](const StackHUDMoveRequest& request) {
        if (const auto self = weakHost.lock(); self && self->onStackBarMove_) self->onStackBarMove_(request);
    };
    made->view = std::make_shared<PlaceholderOverlayModel>(PlaceholderOverlayModel::Role::decorated, environment_.mainQueue, std::move(stackBar),
                                                           environment_.displayPreferences);
    made->window = windows.makePlaceholderWindow(overlayWindowConfiguration(OverlayWindowKind::persistent), resolution.frame, made->view);
    *windowSlot = made->window;

    // The background's own stack bar is never shown.
    auto backgroundStackBar = std::make_shared<StackBarHosting>(environment_.mainQueue, [](double, double, std::function<void()>) {});
    made->backgroundView =
        std::make_shared<PlaceholderOverlayModel>(PlaceholderOverlayModel::Role::background, environment_.mainQueue, std::move(backgroundStackBar));
    made->backgroundWindow =
        windows.makePlaceholderWindow(overlayWindowConfiguration(OverlayWindowKind::background), resolution.frame, made->backgroundView);

    made->interaction = std::make_shared<StackHUDInteraction>(*environment_.log, environment_.mainQueue, environment_.makeDragToken);
    auto panelConfiguration = overlayWindowConfiguration(OverlayWindowKind::interactionPanel);
    // The panel takes its level and collection behavior from the window it lies over, replacing
    // those of its own window kind.
    panelConfiguration.level = made->window->configuration().level;
    panelConfiguration.collectionBehavior = made->window->collectionBehavior();
    made->interactionPanel = windows.makeInteractionPanel(panelConfiguration, made->interaction, made->view->stackBar());
    connectInteraction(made);
    connectStackBarRegion(made);
    return made;
}

// Wires the interaction's callbacks to the record's view. The record owns the interaction, which
// owns these callbacks, so they hold the record weakly to avoid a cycle.
void OverlayPersistentHost::connectInteraction(const std::shared_ptr<Record>& made) {
    const std::weak_ptr<Record> weakRecord = made;
    const auto weakHost = weak_from_this();
    // Each callback acts on the record's overlay view, and does nothing once it is gone.
    const auto withView = [weakRecord](auto&& body) {
        // The lock keeps the record alive through the body and the repaint, even if a handler
        // called from the body hides the overlay and so clears the record map.
        if (const auto shown = weakRecord.lock()) {
            body(*shown, *shown->view->stackBar());
            shown->window->setNeedsDisplay();
        }
    };
    auto& callbacks = made->interaction->callbacks;
    callbacks.onHover = [withView, weakHost, weakRecord](bool inside) {
        const auto self = weakHost.lock();
        withView([&](Record&, StackBarHosting& stackBar) {
            // An integrated bar ignores what the panel reports and tests the pointer's position
            // against the bar's hover area. If the host is gone or the position is unknown, the
            // bar counts as not hovered. Other styles take the panel's report as it is.
            if (stackBar.appearance().stackBarStyle == StackBarStyle::integrated) {
                const auto pointer = self && self->environment_.pointerLocation ? self->environment_.pointerLocation() : std::nullopt;
                stackBar.setHovered(pointer && stackBar.hoverContains(*pointer));
            } else {
                stackBar.setHovered(inside);
            }
        });
        // Destinations are requested as soon as the pointer enters, so that they can be there
        // before a drag starts. This happens for both kinds of hover test.
        if (const auto shown = weakRecord.lock(); self && shown && inside) self->loadDestinations(shown);
    };
    callbacks.onPointerActivity = [withView] { withView([](Record&, StackBarHosting& stackBar) { stackBar.notePointerActivity(); }); };
    callbacks.onClick = [withView](Point point) { withView([&](Record&, StackBarHosting& stackBar) { stackBar.selectItem(point); }); };
    callbacks.dragContext = [weakRecord](Point point) -> std::optional<StackHUDDragContext> {
        const auto shown = weakRecord.lock();
        return shown ? shown->view->stackBar()->dragContext(point) : std::nullopt;
    };
    callbacks.onDragStateChanged = [withView](bool dragging) { withView([&](Record&, StackBarHosting& stackBar) { stackBar.setDragging(dragging); }); };
    callbacks.onReorderPreview = [weakRecord](std::optional<Point> point,
                                              const std::optional<StackHUDDragContext>& context) -> std::optional<StackHUDReorderRequest> {
        const auto shown = weakRecord.lock();
        if (!shown) return std::nullopt;
        auto request = shown->view->stackBar()->previewReorder(point, context);
        shown->window->setNeedsDisplay();
        return request;
    };
    // Goes through the bar's own callback, which makeRecord points at the host's reorder handler.
    callbacks.onReorder = [weakRecord](const StackHUDReorderRequest& request) {
        const auto shown = weakRecord.lock();
        if (shown && shown->view->stackBar()->callbacks.onReorder) shown->view->stackBar()->callbacks.onReorder(request);
    };
    // Unlike a reorder, a move is answered: the bar decides whether it accepts the request, and a
    // record that is gone refuses it.
    callbacks.onMove = [weakRecord](const StackHUDMoveRequest& request) {
        const auto shown = weakRecord.lock();
        return shown && shown->view->stackBar()->acceptMove(request);
    };
    callbacks.onDropTargetsChanged = [weakHost, weakRecord] {
        const auto self = weakHost.lock();
        if (const auto shown = weakRecord.lock(); self && shown) self->updateDropTargetWindows(*shown);
    };
    callbacks.onTooltipShownChanged = [weakHost, weakRecord](bool tooltipShown) {
        const auto self = weakHost.lock();
        if (const auto shown = weakRecord.lock(); self && shown) self->updateTooltipWindow(*shown, tooltipShown);
    };
}

// Matches windows to targets by index, since each window is made for one index. Going from three
// targets to two, with the first frame unchanged and the second different, window 0 is kept,
// window 1 is closed and made anew, and window 2 is closed.
void OverlayPersistentHost::updateDropTargetWindows(Record& shown) {
    const auto& targets = shown.interaction->dropTargets();
    // A target whose frame is unchanged keeps its window; others are replaced.
    std::vector<std::shared_ptr<OverlayWindow>> windows(targets.size());
    for (std::size_t index = 0; index < shown.dropTargetWindows.size(); ++index) {
        auto& window = shown.dropTargetWindows[index];
        if (index < targets.size() && window->frame() == targets[index].workArea.frame) {
            windows[index] = std::move(window);
            windows[index]->setNeedsDisplay();
        } else {
            window->orderOut();
            window->close();
        }
    }
    auto configuration = overlayWindowConfiguration(OverlayWindowKind::dropTarget);
    // Places the targets at least one level above the panel: with the panel at 25 they get 26, or
    // the constant if that is higher.
    configuration.level = std::max(shown.interactionPanel->configuration().level + 1, kOverlayDropTargetWindowLevel);
    for (std::size_t index = 0; index < targets.size(); ++index) {
        if (windows[index]) continue;
        windows[index] =
            environment_.windows->makeDropTargetWindow(configuration, targets[index].workArea.frame, shown.interaction, index, *shown.interactionPanel);
        windows[index]->orderFront();
    }
    shown.dropTargetWindows = std::move(windows);
}

// Shows the tooltip only when it is asked for and the interaction has a control to place it at.
// Hiding keeps the window, so the next tooltip changes just its text and frame.
void OverlayPersistentHost::updateTooltipWindow(Record& shown, bool tooltipShown) {
    const auto control = shown.interaction->tooltipControl();
    if (!tooltipShown || !control) {
        if (!shown.tooltipWindow) return;
        // Detached first: a child would come back with its parent.
        shown.tooltipWindow->detachFromParent();
        shown.tooltipWindow->orderOut();
        return;
    }
    if (!shown.tooltipWindow) {
        shown.tooltipView = std::make_shared<OverlayTooltipViewState>();
        shown.tooltipWindow = environment_.windows->makeTooltipWindow(overlayWindowConfiguration(OverlayWindowKind::tooltip), shown.tooltipView);
    }
    shown.tooltipView->text = shown.interaction->tooltipText();
    // The text has to be set before this point, because the width is measured from it: a text 84
    // wide gives a tooltip 100 wide.
    const double width = environment_.windows->tooltipTextWidth(shown.tooltipView->text) + 16;
    // Looks up the visible frame at the middle of the control. When that is unknown, the tooltip
    // is placed within the overlay window's frame instead.
    const auto visibleFrame = environment_.visibleFrameAt ? environment_.visibleFrameAt(geo::midPoint(*control)) : std::nullopt;
    const Rect frame = stackHUDTooltipFrame(*control, width, shown.interaction->tooltipPosition(), visibleFrame.value_or(shown.window->frame()));
    if (shown.tooltipWindow->frame() != frame) shown.tooltipWindow->setFrame(frame);
    if (!shown.tooltipWindow->hasParentWindow()) shown.tooltipWindow->attachAsChild(*shown.interactionPanel);
    shown.tooltipWindow->orderFront();
    shown.tooltipWindow->setNeedsDisplay();
}

// Keeps the panel exactly over the bar. The bar reports its region whenever it changes, and that
// region becomes the panel's frame.
void OverlayPersistentHost::connectStackBarRegion(const std::shared_ptr<Record>& made) {
    const std::weak_ptr<Record> weakRecord = made;
    made->view->stackBar()->callbacks.onRegionChanged = [weakRecord](std::optional<Rect> region) {
        const auto shown = weakRecord.lock();
        if (!shown) return;
        auto& stackBar = *shown->view->stackBar();
        auto& panel = *shown->interactionPanel;
        const StackBarPosition position = shown->view->appearance.stackBarPosition;
        // No region means there is no bar to click. The panel is detached before it is ordered
        // out, or it would return with its parent, and hover is cleared because the panel can no
        // longer report the pointer leaving.
        if (!region) {
            shown->interaction->configureResizeTooltip(std::nullopt, {}, position);
            panel.detachFromParent();
            panel.orderOut();
            stackBar.setHovered(false);
            shown->window->setNeedsDisplay();
            return;
        }
        panel.setCollectionBehavior(shown->window->collectionBehavior());
        if (panel.frame() != *region) panel.setFrame(*region);
        if (const auto tooltip = stackBar.resizeTooltip()) {
            shown->interaction->configureResizeTooltip(tooltip->frame, tooltip->text, position);
        } else {
            shown->interaction->configureResizeTooltip(std::nullopt, {}, position);
        }
        if (!panel.hasParentWindow()) panel.attachAsChild(*shown->window);
        // During a first apply the region can arrive while the window is still off screen. The
        // panel is then only attached, and comes up with its parent when that is ordered front.
        if (shown->window->isOnScreen() && !panel.isOnScreen()) panel.orderFront();
        shown->window->setNeedsDisplay();
    };
}

// The loader may answer later, so the result holds the interaction weakly and is dropped if that
// is gone. Without a loader, the work areas of the record's own snapshot are delivered at once, or
// an empty list if it has no snapshot.
void OverlayPersistentHost::loadDestinations(const std::shared_ptr<Record>& shown) {
    const std::weak_ptr<StackHUDInteraction> interaction = shown->interaction;
    auto deliver = [interaction](std::vector<OverlayRenderWorkArea> destinations) {
        if (const auto alive = interaction.lock()) alive->setDestinations(std::move(destinations));
    };
    if (loadDragDestinations_) {
        loadDragDestinations_(std::move(deliver));
        return;
    }
    const auto& snapshot = shown->view->snapshot;
    deliver(snapshot ? snapshot->workAreas : std::vector<OverlayRenderWorkArea>{});
}

// The record stays in the map, so the display's windows can be reused; a display without a record
// is ignored.
void OverlayPersistentHost::orderOutWindows(std::uint32_t displayID) {
    const auto shown = records_.find(displayID);
    if (shown == records_.end()) return;
    shown->second->window->orderOut();
    shown->second->backgroundWindow->orderOut();
}

void OverlayPersistentHost::replaceBackgrounds(const std::vector<OverlayPersistentHostBackground>& backgrounds, const AppearanceSettings& appearance) {
    backgrounds_.clear();
    // Callers give each display at most once; should one come twice, the first stays.
    for (const auto& background : backgrounds) backgrounds_.emplace(background.resolution.displayID, background);
    // Entries that are no longer current are dropped before anything is drawn from them.
    validateBackgrounds();
    applyBackgrounds(appearance);
}

// An entry without an isCurrent check counts as stale. Stale displays are collected first and
// erased afterwards, because erasing inside the loop would invalidate the map iterator it stands
// on.
void OverlayPersistentHost::validateBackgrounds() {
    std::vector<std::uint32_t> stale;
    for (const auto& [displayID, background] : backgrounds_) {
        if (!background.presentation.isCurrent || !background.presentation.isCurrent()) stale.push_back(displayID);
    }
    for (const std::uint32_t displayID : stale) {
        backgrounds_.erase(displayID);
        // The persistent presentation keeps its display's windows.
        if (displayID != visibleDisplayID_) orderOutWindows(displayID);
    }
}

// Compares what applyBackgrounds would write, so that an unchanged display is left alone. A single
// difference, such as one new cut-out frame, is enough to have it redone.
bool OverlayPersistentHost::backgroundIsShownAsIs(const Record& shown, const OverlayPersistentHostBackground& background,
                                                  const AppearanceSettings& appearance) const {
    return shown.window->isOnScreen() && shown.window->frame() == background.resolution.frame &&
           shown.window->collectionBehavior() == background.collectionBehavior && shown.view->snapshot == background.presentation.render &&
           shown.view->appearance == appearance && shown.view->cutoutFrames == cutoutFrames_;
}

void OverlayPersistentHost::applyBackgrounds(const AppearanceSettings& appearance) {
    for (const auto& [displayID, shown] : records_) {
        // An empty visibleDisplayID_ equals no display, so with nothing presented this orders out
        // each display that has no background entry.
        if (displayID != visibleDisplayID_ && !backgrounds_.contains(displayID)) orderOutWindows(displayID);
    }
    for (const auto& [displayID, background] : backgrounds_) {
        // The presented display belongs to apply; drawing its background entry here would
        // overwrite that snapshot.
        if (displayID == visibleDisplayID_) continue;
        const auto shown = record(background.resolution);
        if (backgroundIsShownAsIs(*shown, background, appearance)) continue;
        shown->window->setCollectionBehavior(background.collectionBehavior);
        if (shown->window->frame() != background.resolution.frame) shown->window->setFrame(background.resolution.frame);
        auto& view = *shown->view;
        view.screenFrame = background.resolution.frame;
        view.snapshot = background.presentation.render;
        view.appearance = appearance;
        view.cutoutFrames = cutoutFrames_;
        view.updatePresentation(false, false);
        shown->updateBackground();
        if (!shown->window->isOnScreen()) shown->window->orderFront();
        shown->window->setNeedsDisplay();
    }
}

void OverlayPersistentHost::updateCutoutFrames(const std::vector<Rect>& frames) {
    if (frames == cutoutFrames_) return;
    // Stored as well as passed on, because records made or shown later read the frames from here.
    cutoutFrames_ = frames;
    for (const auto& [displayID, shown] : records_) {
        shown->view->cutoutFrames = frames;
        shown->view->updatePresentation(false, false);
        shown->window->setNeedsDisplay();
        // The panel over the stack bar leaves the new cut-outs undrawn too.
        if (shown->interactionPanel && shown->interactionPanel->isOnScreen()) shown->interactionPanel->setNeedsDisplay();
        // Limited to overlays on screen: updateBackground can order the background window front,
        // which would bring it back on a display that was ordered out.
        if (shown->window->isOnScreen()) shown->updateBackground();
    }
}

// The frame is the one the window has now. The visibility check comes first because it guarantees
// that the display is set and has a record, without which the lookup would throw.
std::optional<OverlayScreenResolution> OverlayPersistentHost::currentResolution() const {
    if (!hasVisiblePresentation()) return std::nullopt;
    return OverlayScreenResolution{*visibleDisplayID_, records_.at(*visibleDisplayID_)->window->frame()};
}

std::optional<OverlayWindowCollectionBehavior> OverlayPersistentHost::currentCollectionBehavior() const {
    if (!hasVisiblePresentation()) return std::nullopt;
    return records_.at(*visibleDisplayID_)->window->collectionBehavior();
}

// A display ID alone is not enough, since it stays set when the window leaves the screen; the
// record must exist and its window must be showing.
bool OverlayPersistentHost::hasVisiblePresentation() const {
    if (!visibleDisplayID_) return false;
    const auto shown = records_.find(*visibleDisplayID_);
    return shown != records_.end() && shown->second->window->isOnScreen();
}

void OverlayPersistentHost::setResizing(bool isResizing) {
    if (isResizing == isResizing_) return;
    isResizing_ = isResizing;
    for (const auto& [displayID, shown] : records_) {
        shown->view->stackBar()->setResizing(isResizing);
        shown->window->setNeedsDisplay();
    }
}

// Answers true only for the call that installs the monitors. Of two applies in a row with an
// integrated bar, the first gets true and checks the resting pointer, the second gets false.
// Without input services nothing is installed and the answer is false.
bool OverlayPersistentHost::updateHoverMonitors(bool enabled) {
    auto* input = environment_.input.get();
    if (!input) return false;
    if (!enabled) {
        if (globalHoverMonitor_) input->removeMonitor(*globalHoverMonitor_);
        if (localHoverMonitor_) input->removeMonitor(*localHoverMonitor_);
        globalHoverMonitor_.reset();
        localHoverMonitor_.reset();
        return false;
    }
    // One monitor is enough to count as installed; adding them again would overwrite a token that
    // is needed for removal.
    if (globalHoverMonitor_ || localHoverMonitor_) return false;
    const auto onPointerMoved = [weak = weak_from_this()](const InputEvent&) {
        if (const auto self = weak.lock()) self->updatePointerHover();
    };
    const std::uint64_t mask = eventMaskBit(InputEventType::mouseMoved);
    globalHoverMonitor_ = input->addGlobalMonitor(mask, onPointerMoved);
    localHoverMonitor_ = input->addLocalMonitor(mask, onPointerMoved);
    return true;
}

// Visits the records of all displays, not just the one under the pointer, so that a bar the
// pointer has left loses its hover. An unknown pointer or a window off screen also counts as not
// hovered.
void OverlayPersistentHost::updatePointerHover() {
    const auto pointer = environment_.pointerLocation ? environment_.pointerLocation() : std::nullopt;
    for (const auto& [displayID, shown] : records_) {
        auto& stackBar = *shown->view->stackBar();
        if (shown->view->appearance.stackBarStyle != StackBarStyle::integrated) continue;
        stackBar.setHovered(shown->window->isOnScreen() && pointer && stackBar.hoverContains(*pointer));
        // Checked after setHovered, so that activity is noted only for a bar that is present and
        // still under the pointer.
        if (stackBar.isHovered() && stackBar.isPresent()) stackBar.notePointerActivity();
        shown->window->setNeedsDisplay();
    }
}

}  // namespace corvane
