#pragma once

// Focus execution as the explicit focus commands use it: focusing the next
// or previous window of a WorkArea's stack (or a given window of it), and
// focusing a WorkArea of a Desktop. Each raises and verifies the window
// and reports what it did.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;

// The executor's message and the window it verified as focused, if any.
struct WorkspaceFocusExecutionResult {
    std::string message;
    std::shared_ptr<ManagedWindow> verifiedFocusedWindow;
};

class WorkspaceFocusExecutor {
public:
    virtual ~WorkspaceFocusExecutor() = default;

    // On the model queue. Next after the current window wraps to the first,
    // previous to the last; with a target that window is focused instead.
    virtual WorkspaceFocusExecutionResult cycleFocus(std::int64_t workAreaID, StackCycleDirection direction, const std::optional<Uuid>& targetTrackingID,
                                                     const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                     const FocusTransitionOwnerMode& owner) = 0;
    // On the model queue: the WorkArea's front window, or only the
    // WorkArea's selection when it shows no window.
    virtual WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                      WindowFocusRestoration restoration, const FocusTransitionOwnerMode& owner) = 0;
};

}  // namespace corvane
