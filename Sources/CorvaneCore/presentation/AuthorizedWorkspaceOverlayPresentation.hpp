#pragma once

// A workspace overlay ready to draw, with its right to be drawn: the
// Desktop authorization and the focus baseline the redraw is checked
// against.

#include "CorvaneCore/closure/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/presentation/DesktopPresentationAuthorization.hpp"

namespace corvane {

struct AuthorizedWorkspaceOverlayPresentation {
    WorkspaceOverlayContent content;
    DesktopPresentationAuthorization authorization;
    FocusStructuralPresentationAuthorization structuralAuthorization;
};

}  // namespace corvane
