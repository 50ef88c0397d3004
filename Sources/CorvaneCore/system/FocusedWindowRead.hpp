#pragma once

#include <exception>
#include <memory>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// The system's focused window; none when there is none or it cannot be
// read, which callers checking the system's focus treat alike. Only an
// interruption of the runtime goes on up.
inline std::shared_ptr<ManagedWindow> focusedWindowOrNoneWhenUnreadable(AccessibilityWindowController& accessibility) {
    try {
        return accessibility.focusedWindow();
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return nullptr;
    }
}

}  // namespace corvane
