#pragma once

// Whether the active Desktop's resume, left pending while management was
// paused or the Desktop was not shown, is finished now: asked by the
// automatic ticks and the start-up, which sit below Desktop management
// mode (desktops/LayoutManagerDesktopManagement.hpp implements it).

namespace corvane {

class DesktopResumeReconciliation {
public:
    virtual ~DesktopResumeReconciliation() = default;

    // Finishes the active Desktop's pending resume; true when it did.
    virtual bool reconcilePendingActiveDesktopResumeIfNeeded() = 0;
};

}  // namespace corvane
