#pragma once

// How a stack cycle ended: the user's message and the window that now has
// verified focus, none when the WorkArea showed nothing to cycle.

#include <memory>
#include <string>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

struct StackCycleFocusResult {
    std::string message;
    std::shared_ptr<ManagedWindow> focusedWindow;
};

}  // namespace corvane
