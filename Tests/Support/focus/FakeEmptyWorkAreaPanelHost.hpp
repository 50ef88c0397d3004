#pragma once

// An application without a display for the empty-WorkArea panel: panels are
// records, another own window can be made key, and activation makes this
// application frontmost and active. Every call lands in `calls`, in order.
// With `showsLate`, the window server shows the panel only when the test
// says so (`windowServerShowsPanel`), and the panel's key request and the
// activation take effect then, if their check still holds.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"

namespace corvane {

class FakeEmptyWorkAreaPanel final : public EmptyWorkAreaPanel {
public:
    FakeEmptyWorkAreaPanel(WindowNumber number, Rect frame, std::function<void()> onResignKey, std::vector<std::string>& calls, bool showsLate)
        : number_(number), frame_(frame), onResignKey_(std::move(onResignKey)), calls_(calls), showsLate_(showsLate) {}

    std::optional<WindowNumber> windowNumber() const override { return number_; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        calls_.push_back("setFrame");
    }
    void setTitle(const std::string& title) override { title_ = title; }
    bool isVisible() const override { return visible_; }
    bool isKeyWindow() const override { return key_; }
    void orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent& isCurrent) override {
        visible_ = true;
        calls_.push_back("orderFront");
        if (showsLate_) {
            pendingKey_ = isCurrent;
        } else {
            key_ = true;
        }
    }
    void orderOut() override {
        visible_ = key_ = false;
        pendingKey_ = {};
        calls_.push_back("orderOut");
    }
    // The window server shows the panel now.
    void windowServerShowsIt() {
        const auto isCurrent = std::exchange(pendingKey_, {});
        if (isCurrent && isCurrent()) key_ = true;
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
    bool showsLate_;
    std::string title_;
    bool visible_ = false;
    bool key_ = false;
    EmptyWorkAreaActivationIsCurrent pendingKey_;
};

class FakeEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) override {
        calls.push_back("makePanel");
        panel = std::make_shared<FakeEmptyWorkAreaPanel>(nextWindowNumber++, frame, std::move(onResignKey), calls, showsLate);
        return panel;
    }
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel*) const override { return otherWindowIsKey; }
    bool isFrontmostApplication() const override { return frontmost; }
    bool isActive() const override { return active; }
    void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) override {
        calls.push_back("activate");
        if (showsLate) {
            pendingActivation = isCurrent;
        } else {
            frontmost = active = true;
        }
    }
    std::int32_t processIdentifier() const override { return 4242; }

    void windowServerShowsPanel() {
        if (panel) panel->windowServerShowsIt();
        const auto isCurrent = std::exchange(pendingActivation, {});
        if (isCurrent && isCurrent()) frontmost = active = true;
    }

    std::vector<std::string> calls;
    std::shared_ptr<FakeEmptyWorkAreaPanel> panel;
    WindowNumber nextWindowNumber = 900;
    bool otherWindowIsKey = false;
    bool frontmost = false;
    bool active = false;
    bool showsLate = false;
    EmptyWorkAreaActivationIsCurrent pendingActivation;
};

}  // namespace corvane
