/*
 * Gives curtain code a panel whose drawing calls do nothing and whose state queries answer as if
 * it were hidden. The fade still reports its end through the queue given at construction, so steps
 * that wait for a completion go on.
 */
#pragma once

// A curtain or cover panel for a start-up without a display: the curtain's
// timing, generations and traces run as usual, nothing is drawn.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CorvaneCore/layers/LayerCurtainPanel.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane::testing {

class DrawNothingLayerCurtainPanel final : public LayerCurtainPanel {
public:
    explicit DrawNothingLayerCurtainPanel(std::shared_ptr<DispatchQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

    void show() override {}
    void fadeOut(double, std::function<void()> completion) override {
        // The duration is ignored, and the completion is queued rather than called inline. An
        // empty function is skipped, since calling one would throw.
        if (completion) mainQueue_->async(std::move(completion));
    }
    void close() override {}
    bool isVisible() const override { return false; }
    bool isOnActiveSpace() const override { return false; }
    std::optional<std::string> screenName() const override { return std::nullopt; }
    std::int64_t windowNumber() const override { return 0; }

    static LayerCurtainPanelFactory factory(std::shared_ptr<DispatchQueue> mainQueue) {
        // The closure owns a reference to the queue and copies it into each panel, so one factory
        // can make several.
        return [mainQueue = std::move(mainQueue)](const LayerCurtainPanelContent&) -> std::shared_ptr<LayerCurtainPanel> {
            return std::make_shared<DrawNothingLayerCurtainPanel>(mainQueue);
        };
    }

private:
    std::shared_ptr<DispatchQueue> mainQueue_;
};

}  // namespace corvane::testing
