#pragma once

// How focusing a WorkArea ended: a window of it was focused and committed,
// or it showed no window and was only selected; with the user's message.

#include <memory>
#include <string>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

enum class WorkAreaFocusOutcome { windowFocused, emptyWorkAreaSelected };

struct WorkAreaFocusResult {
    WorkAreaFocusOutcome outcome = WorkAreaFocusOutcome::windowFocused;
    std::string message;
    // The committed window; none when only the WorkArea was selected.
    std::shared_ptr<ManagedWindow> focusedWindow;
};

}  // namespace corvane
