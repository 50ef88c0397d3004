/*
 * Builds each kind of overlay window by pairing a view with a QtOverlayWindow. The make methods
 * create the view around shared state and go through makeWindow(), which adds the screen height
 * reader and compositing state common to them. The window then owns its view, while the state
 * stays shared with the caller. makeQtOverlayHostFactories() puts such a factory into the
 * environment from which the hosts are made.
 */
#include "CorvaneCore/overlays/ui/QtOverlayWindowFactory.hpp"

#include "CorvaneCore/overlays/OverlayWindowHostFactories.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/StackHUDInteractionView.hpp"
#include "CorvaneCore/overlays/ui/StackHUDTooltipView.hpp"
#include "CorvaneCore/overlays/ui/WorkAreaOverlayView.hpp"
#include "CorvaneCore/overlays/ui/WorkspaceNoticeOverlayView.hpp"

namespace corvane {

// The reader is a function because windows call it at each placement, so a changed screen height
// counts from the next one. With a maxY of 1080, a frame at y 100 and 200 high has maxY 300 and
// lands at Qt y 780. An empty function makes a window use its own frame's maxY.
QtOverlayWindowFactory::QtOverlayWindowFactory(std::function<double()> firstScreenMaxY, std::shared_ptr<QtCompositingState> compositing)
    : firstScreenMaxY_(std::move(firstScreenMaxY)), compositing_(std::move(compositing)) {}

// Each window gets its own copy of the reader and a share of the compositing state, so it doesn't
// depend on the factory's lifetime.
std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makeWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                  std::unique_ptr<QWidget> widget, std::function<void(const Rect&)> onFrameChanged,
                                                                  QtOverlayWindowExtent extent) const {
    return std::make_shared<QtOverlayWindow>(configuration, frame, std::move(widget), firstScreenMaxY_, std::move(onFrameChanged), compositing_, extent);
}

std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makePlaceholderWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                             std::shared_ptr<PlaceholderOverlayModel> view) {
    // The move empties `view`, so the model is reached through the widget from here on.
    auto widget = std::make_unique<PlaceholderOverlayView>(std::move(view));
    widget->model().contentsScale = widget->devicePixelRatioF();
    // It shows for as long as Corvane runs, most of it clear.
    return makeWindow(configuration, frame, std::move(widget), {}, QtOverlayWindowExtent::fitsContent);
}

std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makeInteractionPanel(const OverlayWindowConfiguration& configuration,
                                                                            std::shared_ptr<StackHUDInteraction> interaction,
                                                                            std::shared_ptr<const StackBarHosting> stackBar) {
    auto widget = std::make_unique<StackHUDInteractionView>(std::move(interaction), Rect(), std::move(stackBar));
    // Taken before the move empties `widget`. The pointer stays good for the callback because the
    // window holds both the view and the callback, and calls it only from setFrame().
    auto* view = widget.get();
    // The panel starts with an empty frame, and construction doesn't run the callback; the view
    // learns its frame from the first setFrame(), in screen coordinates with the origin at the
    // bottom left.
    return makeWindow(configuration, Rect(), std::move(widget), [view](const Rect& frame) { view->setFrame(frame); });
}

std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makeLayoutPreviewWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                               std::shared_ptr<const OverlayLayoutPreviewViewState> view) {
    return makeWindow(configuration, frame, std::make_unique<WorkAreaOverlayView>(std::move(view)));
}

std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makeNoticeWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                        std::shared_ptr<const OverlayNoticeViewState> view) {
    return makeWindow(configuration, frame, std::make_unique<WorkspaceNoticeOverlayView>(std::move(view)));
}

// `interactionPanel` has to be a QtOverlayWindow, since the reference cast throws std::bad_cast
// for any other kind. Its widget() is the view itself, which is the object compared as a drag's
// source, whatever top-level window shows it.
std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makeDropTargetWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                                            std::shared_ptr<StackHUDInteraction> interaction, std::size_t target,
                                                                            OverlayWindow& interactionPanel) {
    // Only drags that the panel's own view started are taken.
    const QObject* dragSource = &dynamic_cast<QtOverlayWindow&>(interactionPanel).widget();
    return makeWindow(configuration, frame, std::make_unique<StackHUDDropTargetView>(std::move(interaction), target, dragSource));
}

std::shared_ptr<OverlayWindow> QtOverlayWindowFactory::makeTooltipWindow(const OverlayWindowConfiguration& configuration,
                                                                         std::shared_ptr<const OverlayTooltipViewState> view) {
    // Starts empty as well; the tooltip has no size until setFrame() gives it one.
    return makeWindow(configuration, Rect(), std::make_unique<StackHUDTooltipView>(std::move(view)));
}

// Measured without a view, so a width can be had before any tooltip window exists.
double QtOverlayWindowFactory::tooltipTextWidth(const std::string& text) const { return StackHUDTooltipView::textWidth(text); }

OverlayHostFactories makeQtOverlayHostFactories(OverlayHostEnvironment environment, std::function<double()> firstScreenMaxY,
                                                std::shared_ptr<QtCompositingState> compositing) {
    // Replaces whatever `windows` the caller had set, but only in this by-value copy of the
    // environment.
    environment.windows = std::make_shared<QtOverlayWindowFactory>(std::move(firstScreenMaxY), std::move(compositing));
    return makeOverlayWindowHostFactories(std::move(environment));
}

}  // namespace corvane
