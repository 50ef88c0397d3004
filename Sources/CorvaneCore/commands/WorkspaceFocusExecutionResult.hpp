#pragma once

// What the focus executor answers for a WorkArea focus or a stack cycle.

#include <memory>
#include <string>

namespace corvane {

class ManagedWindow;

// The executor's message and the window it verified as focused, if any.
struct WorkspaceFocusExecutionResult {
    std::string message;
    std::shared_ptr<ManagedWindow> verifiedFocusedWindow;
    // Only the WorkArea was selected: it shows no window.
    bool emptyWorkAreaSelected = false;
};

}  // namespace corvane
