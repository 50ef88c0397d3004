#pragma once

// What the model's commands and focus moves ask of the visit of the active
// Desktop, on the model queue: the frames re-applied while a visit is the
// current focus transition, a write that runs only while it is, putting the
// frames back when it failed, the automatic update after a change and the
// notices shown for its WorkAreas. The Space changes implement it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/LayoutApplicationReport.hpp"

namespace corvane {

class CapturedWindowFrames;
class DesktopProfile;
class WorkArea;
struct ExplicitWorkspaceOperationCapability;
struct FocusTransitionID;
struct WindowClosureExplicitCompensationLease;
struct WindowClosureExplicitEffectLease;

class DesktopVisitOperations {
public:
    virtual ~DesktopVisitOperations() = default;

    // Re-applies every WorkArea frame of the visited Desktop while the
    // visit's focus transition is the current one; on failure the stacks
    // come back, and the frames too unless a newer transition or Space
    // change now owns the windows.
    virtual LayoutApplicationReport refreshVisibleLayoutOnVisitTransactionally(const std::shared_ptr<DesktopProfile>& profile,
                                                                               FocusTransitionID transactionID,
                                                                               const ExplicitWorkspaceOperationCapability& capability) = 0;
    // Asks for an automatic update when the Desktop is the selected Space.
    virtual void scheduleLayoutStabilization(const DesktopProfile& profile) = 0;
    // Shown only for a WorkArea of the active Desktop.
    virtual void publishWorkspaceNotice(const std::string& message, const WorkArea& workArea, const DesktopProfile& profile) = 0;
    // For the focused-window moves too.
    virtual void compensateVisitRefresh(const WindowClosureExplicitCompensationLease& compensation, const CapturedWindowFrames& frames,
                                        FocusTransitionID transactionID, const std::string& rollbackContext = "Space visit rollback") = 0;
    virtual void writeWhileVisitIsCurrent(FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                          const WindowClosureExplicitEffectLease& effectLease,
                                          std::optional<WindowClosureExplicitCompensationLease>& compensation, const std::function<void()>& write) = 0;
};

}  // namespace corvane
