/*
 * Declares the host that shows notices through transient windows and hides them with a timer on
 * the main queue.
 */
#pragma once

// The notice's windows, one per display, reused. Main thread only.

#include <memory>

#include "CorvaneCore/overlays/OverlayNoticeHosting.hpp"
#include "CorvaneCore/overlays/OverlayTransientWindows.hpp"

namespace corvane {

// Needs shared_ptr ownership, because the hide timer reaches the host through weak_from_this and
// would find nothing without it.
class OverlayNoticeHost final : public OverlayNoticeHosting, public std::enable_shared_from_this<OverlayNoticeHost> {
public:
    OverlayNoticeHost(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<OverlayWindowFactory> windows);

    void show(const WorkspaceNoticeState& notice, const OverlayScreenResolution& resolution, double duration) override;
    void hideNotice() override;

    const OverlayTransientWindows<OverlayNoticeViewState>& windows() const { return windows_; }

private:
    std::shared_ptr<DispatchQueue> mainQueue_;
    OverlayTransientWindows<OverlayNoticeViewState> windows_;
};

}  // namespace corvane
