#pragma once

// What one focus request did synchronously: whether the target's application
// is (or was asked to become) active, the outcome of making the target its
// application's focused window, and the combined result of the raises. The
// verdict on the request comes later, through the focus transition's
// completion.

#include "CorvanePlatform/AXError.hpp"

#include <optional>

namespace corvane {

struct WindowFocusAttempt {
    bool applicationActivated = false;
    // Absent when no focus write was made (already focused, or not settable).
    std::optional<AXError> focusedWindowError{};
    // Success when nothing was raised.
    AXError raiseError = AXError::success;

    friend bool operator==(const WindowFocusAttempt&, const WindowFocusAttempt&) = default;
};

}  // namespace corvane
