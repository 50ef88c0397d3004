#pragma once

// The empty-WorkArea panel host of a program without a window toolkit: the
// panel is kept in this process (it has no window of the window server, so
// the excluded-window observer has nothing to leave out), and this
// application's frontmost state and activation come from the application
// workspace. The Qt host (focus/ui) replaces it where windows can be shown.

#include <memory>

#include "CorvaneCore/focus/EmptyWorkAreaPanel.hpp"
#include "CorvanePlatform/Applications.hpp"

namespace corvane {

class PlatformEmptyWorkAreaPanelHost final : public EmptyWorkAreaPanelHost {
public:
    PlatformEmptyWorkAreaPanelHost(std::shared_ptr<ApplicationWorkspace> applications, ProcessID processIdentifier)
        : applications_(std::move(applications)), processIdentifier_(processIdentifier) {}

    std::shared_ptr<EmptyWorkAreaPanel> makePanel(const Rect& frame, std::function<void()> onResignKey) override;
    bool hasKeyWindowOtherThan(const EmptyWorkAreaPanel*) const override { return false; }
    bool isFrontmostApplication() const override;
    bool isActive() const override { return isFrontmostApplication(); }
    // The application workspace activates at once.
    void activateIgnoringOtherApplications(const EmptyWorkAreaActivationIsCurrent& isCurrent) override;
    std::int32_t processIdentifier() const override { return processIdentifier_; }

private:
    std::shared_ptr<ApplicationWorkspace> applications_;
    ProcessID processIdentifier_;
};

}  // namespace corvane
