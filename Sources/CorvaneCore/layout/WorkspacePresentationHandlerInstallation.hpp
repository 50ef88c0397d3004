#pragma once

// Installing the presentation handlers the window model calls when it
// publishes focus, focus intents and notices. Each setter enters the model
// queue and stores the handler under the presentation controller's lock;
// never call them from the model queue. The presentation handlers' facet
// implements it.

#include "CorvaneCore/layout/WorkspacePresentationHandlers.hpp"

namespace corvane {

class WorkspacePresentationHandlerInstallation {
public:
    virtual ~WorkspacePresentationHandlerInstallation() = default;

    // Installing the focus handler wakes the launch presentations waiting for it.
    virtual void setFocusPresentationHandler(FocusPresentationHandler handler) = 0;
    virtual void setFocusVisualIntentHandler(FocusVisualIntentHandler handler) = 0;
    virtual void setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler) = 0;
    virtual void setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler) = 0;
};

}  // namespace corvane
