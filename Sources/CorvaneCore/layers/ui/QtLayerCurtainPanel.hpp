#pragma once

// A layer curtain or window cover as a top-level Qt window: frameless, above
// every other window, on every Desktop, passing the pointer through and
// never taking focus nor managed by a window manager; opaque for a curtain,
// translucent for a cover (kept to what it draws while the display does
// not composite). Frames
// arrive in screen coordinates (origin bottom-left) and are turned into
// Qt's top-left ones against the first screen's maxY. Fades animate the
// window's opacity; their completions are posted to the main queue.

#include <functional>
#include <memory>

#include "CorvaneCore/layers/LayerCurtainPanel.hpp"
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"

class QPropertyAnimation;

namespace corvane {

class DispatchQueue;
class LayerCurtainView;

class QtLayerCurtainPanel final : public LayerCurtainPanel {
public:
    QtLayerCurtainPanel(const LayerCurtainPanelContent& content, std::shared_ptr<DispatchQueue> mainQueue, double firstScreenMaxY,
                        std::shared_ptr<QtCompositingState> compositing = nullptr);
    ~QtLayerCurtainPanel() override;
    QtLayerCurtainPanel(const QtLayerCurtainPanel&) = delete;
    QtLayerCurtainPanel& operator=(const QtLayerCurtainPanel&) = delete;

    void show() override;
    void fadeOut(double seconds, std::function<void()> completion) override;
    void close() override;
    bool isVisible() const override;
    bool isOnActiveSpace() const override;
    std::optional<std::string> screenName() const override;
    std::int64_t windowNumber() const override;

    LayerCurtainView& view() { return *view_; }

private:
    std::unique_ptr<LayerCurtainView> view_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    QPropertyAnimation* fade_ = nullptr;
};

LayerCurtainPanelFactory makeQtLayerCurtainPanelFactory(std::shared_ptr<DispatchQueue> mainQueue, std::function<double()> firstScreenMaxY,
                                                        std::shared_ptr<QtCompositingState> compositing = nullptr);

}  // namespace corvane
