#pragma once

// A WorkArea whose only, focused window just closed, shown as holding
// keyboard focus before the model has retired the window: the closure
// coordinator's empty-focus lease it rests on, the logical focus it stands
// for, where the panel goes (screen coordinates with the origin at the
// bottom left) and the number users see on it, the system's focused window it was read with, and two
// checks: whether it still holds, and whether its Desktop is still shown.

#include <functional>

#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/layout/WindowClosureEmptyFocusLease.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchSourceEvidence.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct ProvisionalEmptyWorkAreaFocusTarget {
    WindowClosureEmptyFocusLease lease;
    LogicalWorkAreaFocus focus;
    Rect frame;
    int displayNumber = 0;
    WorkAreaLaunchSourceEvidence sourceEvidence;
    std::function<bool()> isCurrent;
    std::function<bool()> isVisible;
};

}  // namespace corvane
