#pragma once

// The windows that must end up directly behind a focused window, in the
// order they are raised before it: one list for a target whose application
// is already frontmost, one for a target whose application must be
// activated first (activation brings the application's own front windows
// along, so the two can differ). The window-search path passes both empty.

#include "CorvaneCore/model/ManagedWindow.hpp"

#include <memory>
#include <vector>

namespace corvane {

struct WindowFocusPreservationPlan {
    std::vector<std::shared_ptr<ManagedWindow>> immediateFrontWindows{};
    std::vector<std::shared_ptr<ManagedWindow>> activationFrontWindows{};
};

}  // namespace corvane
