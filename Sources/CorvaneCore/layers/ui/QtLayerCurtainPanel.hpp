#pragma once

// A layer curtain or window cover as a top-level Qt window: frameless, above
// every other window, on every Desktop, passing the pointer through and
// never taking focus; opaque for a curtain, translucent for a cover. Frames
// arrive in screen coordinates (origin bottom-left) and are turned into
// Qt's top-left ones against the first screen's maxY. Fades animate the
// window's opacity; their completions are posted to the main queue.

#include <functional>
#include <memory>

#include "CorvaneCore/layers/LayerCurtainPanel.hpp"

class QPropertyAnimation;

namespace corvane {

class DispatchQueue;
class LayerCurtainView;

class QtLayerCurtainPanel final : public LayerCurtainPanel {
public:
    QtLayerCurtainPanel(const LayerCurtainPanelContent& content, std::shared_ptr<DispatchQueue> mainQueue, double firstScreenMaxY);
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

LayerCurtainPanelFactory makeQtLayerCurtainPanelFactory(std::shared_ptr<DispatchQueue> mainQueue, std::function<double()> firstScreenMaxY);

}  // namespace corvane
