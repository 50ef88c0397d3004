#pragma once

// A WorkArea of the visible Desktop that holds keyboard focus while it has no
// window: the logical focus that names it, the profile revision it was read
// at, where the panel goes (screen coordinates with the origin at the bottom
// left), the number users see on that WorkArea (reading order, as the
// placeholder and the palette number it) and the presentation authorization
// that must stay current while it is shown.

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct EmptyWorkAreaFocusTarget {
    LogicalWorkAreaFocus focus;
    WorkspaceProfileRevision profileRevision;
    Rect frame;
    int displayNumber = 0;
    DesktopPresentationAuthorization authorization;
};

}  // namespace corvane
