#pragma once

// The presentation handlers installed through the window model. Each setter
// enters the model queue and stores the handler under the presentation
// controller's lock; never call them from the model queue. Installing the
// focus handler wakes the launch presentations waiting for it.

#include "CorvaneCore/layout/WorkspacePresentationHandlerInstallation.hpp"

namespace corvane {

class LayoutModelAccess;
struct LayoutModelCollaborators;

class LayoutManagerPresentationHandlers final : public WorkspacePresentationHandlerInstallation {
public:
    explicit LayoutManagerPresentationHandlers(LayoutModelAccess& model);

    void setFocusPresentationHandler(FocusPresentationHandler handler) override;
    void setFocusVisualIntentHandler(FocusVisualIntentHandler handler) override;
    void setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler) override;
    void setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler) override;

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
