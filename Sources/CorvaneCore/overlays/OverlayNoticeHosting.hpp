#pragma once

// The notice, one window per display, reused. Main thread only.

#include "CorvaneCore/overlays/OverlayScreenResolution.hpp"

namespace corvane {

struct WorkspaceNoticeState;

class OverlayNoticeHosting {
public:
    virtual ~OverlayNoticeHosting() = default;

    // Shows the notice on the resolution's display and hides it after
    // `duration` seconds; 0 hides it on the next turn of the main queue.
    virtual void show(const WorkspaceNoticeState& notice, const OverlayScreenResolution& resolution,
                      double duration) = 0;
    virtual void hideNotice() = 0;
};

}  // namespace corvane
