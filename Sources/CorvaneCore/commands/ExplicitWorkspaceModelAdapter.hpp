#pragma once

// The model operations that user commands run. Each takes the running
// explicit operation's capability as its last argument, checks it before it
// commits, moves frames or publishes focus, and does its model work on the
// model queue, entered synchronously. Messages are short sentences for a
// notice or a log line.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkAreaResizeMemento.hpp"
#include "CorvaneCore/events/ExternalActivationIntent.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"
#include "CorvaneCore/layout/WorkAreaResizePlanner.hpp"
#include "CorvaneCore/layout/WorkAreaResizePreview.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

enum class StackCycleDirection { next, previous };

// The visit's message, and whether the outside activation was adopted.
struct DesktopVisitResult {
    std::string message;
    bool externalIntentAdopted = false;
};

class ExplicitWorkspaceModelAdapter {
public:
    using Capability = ExplicitWorkspaceOperationCapability;

    virtual ~ExplicitWorkspaceModelAdapter() = default;

    virtual std::string explicitFocusNext(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID, const Capability& capability) = 0;
    virtual std::string explicitFocusPrevious(std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID,
                                              const Capability& capability) = 0;
    virtual std::string explicitCycleFocusInActiveWorkArea(StackCycleDirection direction, const Capability& capability) = 0;
    virtual std::string explicitFocusActive(std::int64_t workAreaID, const Capability& capability) = 0;
    virtual std::string explicitFocusWorkArea(WorkAreaFocusDirection direction, const Capability& capability) = 0;
    // Before the operation begins, changing nothing: the answer of focusing
    // the WorkArea in that direction when none lies that way; none when the
    // command may act. An unmanaged Desktop fails as the command does.
    virtual std::optional<std::string> focusWorkAreaTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) = 0;
    virtual std::string explicitAssignFocusedWindow(WorkAreaFocusDirection direction, const Capability& capability) = 0;
    // The same for moving the focused window that way.
    virtual std::optional<std::string> assignFocusedWindowTowardNoWorkAreaAnswer(WorkAreaFocusDirection direction) = 0;
    virtual std::string explicitApplyLayout(const Capability& capability) = 0;
    virtual std::string explicitUndoLastWindowOperation(const Capability& capability) = 0;
    // The number of windows detached.
    virtual int explicitApplyUserAppExclusions(const std::set<std::string>& bundleIdentifiers, const Capability& capability) = 0;
    virtual DesktopVisitResult explicitVisitActiveDesktopProfile(const std::optional<ExternalActivationIntent>& externalIntent,
                                                                 FocusTransitionID transactionID, const Capability& capability) = 0;
    virtual std::string explicitSetLayout(const std::string& layoutID, const std::optional<std::string>& nativeSpaceID,
                                          const Capability& capability) = 0;
    virtual std::string explicitDeleteLayout(const std::string& layoutID, const Capability& capability) = 0;
    virtual std::string explicitResizeWorkArea(WorkAreaFocusDirection direction, WorkAreaResizeAdjustment adjustment,
                                               const Capability& capability) = 0;

    // A WorkArea resize session: what the Desktop looks like when it opens,
    // one edit or resize step of its preview (nothing on screen moves), and
    // its end, committing the preview as one undoable step or cancelling it.
    virtual ExplicitWorkAreaResizeMemento explicitBeginWorkAreaResize(const std::string& nativeSpaceID, std::int64_t activeWorkAreaID,
                                                                      const Capability& capability) = 0;
    virtual WorkAreaResizePreview explicitEditWorkArea(const WorkAreaEditAction& action, const DesktopWorkAreaConfiguration& configuration,
                                                       const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) = 0;
    virtual WorkAreaResizePreview explicitUpdateWorkAreaResize(WorkAreaFocusDirection direction, double step, WorkAreaResizeAdjustment adjustment,
                                                               const DesktopWorkAreaConfiguration& previewConfiguration,
                                                               const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) = 0;
    virtual std::string explicitFinishWorkAreaResize(bool commit, const DesktopWorkAreaConfiguration& previewConfiguration,
                                                     const ExplicitWorkAreaResizeMemento& memento, const Capability& capability) = 0;
};

}  // namespace corvane
