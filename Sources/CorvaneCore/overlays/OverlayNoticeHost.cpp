/*
 * Shows a notice by filling the prepared window's view, bringing the window up and arming a hide
 * that runs on the main queue.
 */
#include "CorvaneCore/overlays/OverlayNoticeHost.hpp"

#include <algorithm>

namespace corvane {

OverlayNoticeHost::OverlayNoticeHost(std::shared_ptr<DispatchQueue> mainQueue, std::shared_ptr<OverlayWindowFactory> windows)
    : mainQueue_(std::move(mainQueue)),
      windows_([windows = std::move(windows)](const Rect& frame, std::shared_ptr<const OverlayNoticeViewState> view) {
          return windows->makeNoticeWindow(overlayWindowConfiguration(OverlayWindowKind::notice), frame, std::move(view));
      }) {}

// A negative duration is raised to 0 for the timer, so -2 behaves like 0, while 3 hides after
// three seconds. The timer holds the host weakly and does nothing once the host is gone.
void OverlayNoticeHost::show(const WorkspaceNoticeState& notice, const OverlayScreenResolution& resolution, double duration) {
    auto& view = *windows_.prepare(resolution).view;
    view.screenFrame = resolution.frame;
    view.state = notice;
    windows_.show(resolution.displayID);
    // Unlike the preview, a notice always goes: with duration 0 on the next turn.
    windows_.scheduleHide(*mainQueue_, std::max(duration, 0.0), [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->hideNotice();
    });
}

void OverlayNoticeHost::hideNotice() { windows_.hideAll(); }

}  // namespace corvane
