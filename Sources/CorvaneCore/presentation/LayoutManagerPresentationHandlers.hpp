#pragma once

// The presentation handlers installed through the window model. Each setter
// enters the model queue and stores the handler under the presentation
// controller's lock; never call them from the model queue. Installing the
// focus handler wakes the launch presentations waiting for it.

#include "CorvaneCore/layout/WorkspacePresentationHandlers.hpp"

namespace corvane {

class LayoutModelAccess;
struct LayoutModelCollaborators;

class LayoutManagerPresentationHandlers {
public:
    explicit LayoutManagerPresentationHandlers(LayoutModelAccess& model);

    void setFocusPresentationHandler(FocusPresentationHandler handler);
    void setFocusVisualIntentHandler(FocusVisualIntentHandler handler);
    void setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler);
    void setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler);

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
