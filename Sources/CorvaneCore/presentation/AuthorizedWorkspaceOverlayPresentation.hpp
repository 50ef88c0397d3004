#pragma once

// A workspace overlay ready to draw, with its right to be drawn: the
// Desktop authorization and the focus baseline the redraw is checked
// against.

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"

namespace corvane {

struct AuthorizedWorkspaceOverlayPresentation {
    WorkspaceOverlayContent content;
    DesktopPresentationAuthorization authorization;
    FocusStructuralPresentationAuthorization structuralAuthorization;
};

}  // namespace corvane
