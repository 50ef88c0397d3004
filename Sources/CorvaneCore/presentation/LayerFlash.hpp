#pragma once

// A layer notice ready to show: the message and frame on the active
// Desktop's active layer, with the authorization it may be shown under.

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/WorkspaceNoticeState.hpp"

namespace corvane {

struct LayerFlash {
    WorkspaceNoticeState notice;
    DesktopPresentationAuthorization authorization;
};

}  // namespace corvane
