#pragma once

// The focused window and the live visible windows as automatic and focus
// work see them at one moment.

#include <memory>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

struct AutomaticWindowObservation {
    std::shared_ptr<ManagedWindow> focusedWindow{};
    std::vector<std::shared_ptr<ManagedWindow>> visibleWindows{};
};

}  // namespace corvane
