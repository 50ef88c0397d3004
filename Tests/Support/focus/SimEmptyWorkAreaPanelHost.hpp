#pragma once

// The empty-WorkArea panel on the simulated desktop: the panel is a window
// of this process (which the desktop then lists as an application of its
// own), hidden while ordered out, and activating this application makes it
// the frontmost one, as the system does for a key panel. Main thread only.
//
// A window server that shows the panel late is a delay: the activation then
// takes effect that much later on the main queue, if its check still holds.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

class SimEmptyWorkAreaPanel final : public EmptyWorkAreaPanel {
public:
    SimEmptyWorkAreaPanel(std::shared_ptr<SimDesktop> world, ProcessID ownProcess, WindowNumber number, Rect frame,
                          std::function<double()> firstScreenMaxY)
        : world_(std::move(world)), ownProcess_(ownProcess), number_(number), frame_(frame), firstScreenMaxY_(std::move(firstScreenMaxY)) {}

    std::optional<WindowNumber> windowNumber() const override { return number_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        world_->moveWindow(number_, serverBounds(frame, firstScreenMaxY_()));
    }
    void setTitle(const std::string& title) override { world_->setWindowTitle(number_, title); }
    bool isVisible() const override { return visible_; }
    bool isKeyWindow() const override { return visible_ && world_->frontmostPID() == ownProcess_ && world_->focusedWindow(ownProcess_) == number_; }
    // Within this application, at once: the keyboard comes with the activation.
    void orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent&) override {
        visible_ = true;
        world_->mutate([this](SimDesktopState& state, SimPendingEffects& effects, double) {
            auto& window = sim::requireWindow(state, number_);
            sim::setMinimized(state, effects, window, false);
            if (auto* app = sim::liveApplication(state, ownProcess_)) sim::setFocusedWindow(state, effects, *app, number_);
            sim::bringToFront(state, number_);
        });
    }
    void orderOut() override {
        visible_ = false;
        world_->setWindowMinimized(number_, true);
    }

    // Window-server bounds (origin top-left) of a frame given from the
    // bottom left of the first screen.
    static Rect serverBounds(const Rect& frame, double firstScreenMaxY) {
        return Rect(frame.minX(), firstScreenMaxY - frame.maxY(), frame.width(), frame.height());
    }

private:
    std::shared_ptr<SimDesktop> world_;
    ProcessID ownProcess_;
    WindowNumber number_;
    Rect frame_;
    std::function<double()> firstScreenMaxY_;
    bool visible_ = false;
};

class SimEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    SimEmptyWorkAreaPanelHost(std::shared_ptr<SimDesktop> world, ProcessID ownProcess, std::function<double()> firstScreenMaxY,
                              double activationDelay = 0)
        : world_(std::move(world)), ownProcess_(ownProcess), firstScreenMaxY_(std::move(firstScreenMaxY)), activationDelay_(activationDelay) {}

    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) override {
        onResignKey_ = std::move(onResignKey);
        if (!world_->runningApplication(ownProcess_)) {
            world_->launchApplication({.pid = ownProcess_, .bundleIdentifier = "com.halvorne.corvane", .name = "Corvane",
                                       .activationPolicy = ActivationPolicy::accessory});
        }
        const WindowNumber number = world_->openWindow({.pid = ownProcess_,
                                                        .frame = SimEmptyWorkAreaPanel::serverBounds(frame, firstScreenMaxY_()),
                                                        .subrole = "AXSystemDialog",
                                                        .minimized = true,
                                                        .focused = false});
        return std::make_shared<SimEmptyWorkAreaPanel>(world_, ownProcess_, number, frame, firstScreenMaxY_);
    }
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel*) const override { return false; }
    bool isFrontmostApplication() const override { return world_->frontmostPID() == ownProcess_; }
    bool isActive() const override { return isFrontmostApplication(); }
    void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) override {
        if (activationDelay_ <= 0) {
            world_->activateApplication(ownProcess_);
            return;
        }
        world_->runtime().mainQueue()->asyncAfter(activationDelay_, [world = world_, ownProcess = ownProcess_, isCurrent] {
            if (isCurrent()) world->activateApplication(ownProcess);
        });
    }
    std::int32_t processIdentifier() const override { return ownProcess_; }

    // The window server tells the panel it is no longer the key window (the
    // simulated desktop does not tell it on its own). Main thread.
    void tellPanelItResignedKey() const {
        if (onResignKey_) onResignKey_();
    }

private:
    std::shared_ptr<SimDesktop> world_;
    ProcessID ownProcess_;
    std::function<double()> firstScreenMaxY_;
    double activationDelay_;
    std::function<void()> onResignKey_;
};

}  // namespace corvane
