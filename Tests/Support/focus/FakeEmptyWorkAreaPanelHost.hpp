#pragma once

// An application without a display for the empty-WorkArea panel: panels are
// records, another own window can be made key, and activation makes this
// application frontmost and active. Every call lands in `calls`, in order.

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"

namespace corvane {

class FakeEmptyWorkAreaPanel final : public EmptyWorkAreaPanel {
public:
    FakeEmptyWorkAreaPanel(WindowNumber number, Rect frame, std::function<void()> onResignKey, std::vector<std::string>& calls)
        : number_(number), frame_(frame), onResignKey_(std::move(onResignKey)), calls_(calls) {}

    std::optional<WindowNumber> windowNumber() const override { return number_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        calls_.push_back("setFrame");
    }
    void setTitle(const std::string& title) override { title_ = title; }
    bool isVisible() const override { return visible_; }
    bool isKeyWindow() const override { return key_; }
    void orderFrontAndMakeKey() override {
        visible_ = key_ = true;
        calls_.push_back("orderFront");
    }
    void orderOut() override {
        visible_ = key_ = false;
        calls_.push_back("orderOut");
    }

    // The user clicked another application.
    void resignKey() {
        key_ = false;
        onResignKey_();
    }
    const std::string& title() const { return title_; }

private:
    WindowNumber number_;
    Rect frame_;
    std::function<void()> onResignKey_;
    std::vector<std::string>& calls_;
    std::string title_;
    bool visible_ = false;
    bool key_ = false;
};

class FakeEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) override {
        calls.push_back("makePanel");
        panel = std::make_shared<FakeEmptyWorkAreaPanel>(nextWindowNumber++, frame, std::move(onResignKey), calls);
        return panel;
    }
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel*) const override { return otherWindowIsKey; }
    bool isFrontmostApplication() const override { return frontmost; }
    bool isActive() const override { return active; }
    void activateIgnoringOtherApplications() override {
        calls.push_back("activate");
        frontmost = active = true;
    }
    std::int32_t processIdentifier() const override { return 4242; }

    std::vector<std::string> calls;
    std::shared_ptr<FakeEmptyWorkAreaPanel> panel;
    WindowNumber nextWindowNumber = 900;
    bool otherWindowIsKey = false;
    bool frontmost = false;
    bool active = false;
};

}  // namespace corvane
