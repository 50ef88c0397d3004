#pragma once

// The overlay windows over Qt widgets, and the overlay hosts that the
// running program draws with: the overlay controller is handed
// `makeQtOverlayHostFactories` at start-up. Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/overlays/OverlayHostFactories.hpp"
#include "CorvaneCore/overlays/OverlayPersistentHost.hpp"
#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindowExtent.hpp"

class QWidget;

namespace corvane {

class QtOverlayWindowFactory final : public OverlayWindowFactory {
public:
    // Qt's y = the first screen's maxY − a frame's maxY. The windows keep to
    // what they draw while `compositing` says the display does not composite.
    explicit QtOverlayWindowFactory(std::function<double()> firstScreenMaxY, std::shared_ptr<QtCompositingState> compositing = nullptr);

    std::shared_ptr<OverlayWindow> makePlaceholderWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                         std::shared_ptr<PlaceholderOverlayModel> view) override;
    std::shared_ptr<OverlayWindow> makeInteractionPanel(const OverlayWindowConfiguration& configuration, std::shared_ptr<StackHUDInteraction> interaction,
                                                        std::shared_ptr<const StackBarHosting> stackBar) override;
    std::shared_ptr<OverlayWindow> makeLayoutPreviewWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                           std::shared_ptr<const OverlayLayoutPreviewViewState> view) override;
    std::shared_ptr<OverlayWindow> makeNoticeWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                    std::shared_ptr<const OverlayNoticeViewState> view) override;
    std::shared_ptr<OverlayWindow> makeDropTargetWindow(const OverlayWindowConfiguration& configuration, const Rect& frame,
                                                        std::shared_ptr<StackHUDInteraction> interaction, std::size_t target,
                                                        OverlayWindow& interactionPanel) override;
    std::shared_ptr<OverlayWindow> makeTooltipWindow(const OverlayWindowConfiguration& configuration,
                                                     std::shared_ptr<const OverlayTooltipViewState> view) override;
    double tooltipTextWidth(const std::string& text) const override;

private:
    std::shared_ptr<OverlayWindow> makeWindow(const OverlayWindowConfiguration& configuration, const Rect& frame, std::unique_ptr<QWidget> widget,
                                              std::function<void(const Rect&)> onFrameChanged = {},
                                              QtOverlayWindowExtent extent = QtOverlayWindowExtent::wholeFrame) const;

    std::function<double()> firstScreenMaxY_;
    std::shared_ptr<QtCompositingState> compositing_;
};

// Hosts over Qt windows; `environment.windows` is filled in here. Qt's y is
// `firstScreenMaxY()` minus a frame's maxY (see OverlayScreenReaders).
OverlayHostFactories makeQtOverlayHostFactories(OverlayHostEnvironment environment, std::function<double()> firstScreenMaxY,
                                                std::shared_ptr<QtCompositingState> compositing = nullptr);

}  // namespace corvane
