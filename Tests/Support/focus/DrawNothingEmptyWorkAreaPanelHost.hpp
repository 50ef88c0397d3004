#pragma once

// The empty-WorkArea panel host of a start-up without a display: the panel
// is kept in this process (it has no window of the window server, so the
// excluded-window observer has nothing to leave out), and this
// application's frontmost state and activation come from the application
// workspace.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvanePlatform/Applications.hpp"

namespace corvane::testing {

// Key while shown, at once, so there is no late activation to check.
class DrawNothingEmptyWorkAreaPanel final : public EmptyWorkAreaPanel {
public:
    explicit DrawNothingEmptyWorkAreaPanel(const Rect& frame) : frame_(frame) {}

    std::optional<WindowNumber> windowNumber() const override { return std::nullopt; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    void setTitle(const std::string& title) override { title_ = title; }
    bool isVisible() const override { return shown_; }
    bool isKeyWindow() const override { return shown_; }
    void orderFrontAndMakeKey(const EmptyWorkAreaActivationIsCurrent&) override { shown_ = true; }
    void orderOut() override { shown_ = false; }

private:
    Rect frame_;
    std::string title_;
    bool shown_ = false;
};

class DrawNothingEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    DrawNothingEmptyWorkAreaPanelHost(std::shared_ptr<ApplicationWorkspace> applications, ProcessID processIdentifier)
        : applications_(std::move(applications)), processIdentifier_(processIdentifier) {}

    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()>) override {
        return std::make_shared<DrawNothingEmptyWorkAreaPanel>(frame);
    }
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel*) const override { return false; }
    bool isFrontmostApplication() const override {
        const auto frontmost = applications_->frontmostApplication();
        return frontmost && frontmost->processIdentifier() == processIdentifier_;
    }
    bool isActive() const override { return isFrontmostApplication(); }
    // The application workspace activates at once.
    void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent&) override {
        if (auto own = applications_->application(processIdentifier_)) own->activate();
    }
    std::int32_t processIdentifier() const override { return processIdentifier_; }

private:
    std::shared_ptr<ApplicationWorkspace> applications_;
    ProcessID processIdentifier_;
};

}  // namespace corvane::testing
