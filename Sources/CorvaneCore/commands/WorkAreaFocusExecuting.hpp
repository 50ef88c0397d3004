#pragma once

// What the explicit commands and the stack bar ask of the focus executor:
// focusing a WorkArea's front window, and cycling the focus through a
// WorkArea's stack. On the model queue, inside a transition the caller
// began and finishes.

#include <cstdint>
#include <memory>
#include <optional>

#include "CorvaneCore/commands/WorkspaceFocusExecutionResult.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
enum class StackCycleDirection;
struct FocusTransitionOwnerMode;

class WorkAreaFocusExecuting {
public:
    virtual ~WorkAreaFocusExecuting() = default;

    // On the model queue: the WorkArea's front window, or only the
    // WorkArea's selection when it shows no window.
    virtual WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                      WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) = 0;
    // On the model queue. Next after the focused window wraps to the
    // first, previous to the last; with a target that window is focused
    // instead. The stack's order never changes.
    virtual WorkspaceFocusExecutionResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& targetTrackingID,
                                                     const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                     const FocusTransitionOwnerMode& owner, LayoutModelAccess& model) = 0;
};

}  // namespace corvane
