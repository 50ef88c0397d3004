#pragma once

// Refused moves as the frame mover reports them: a verified frame
// constraint (the application put the window at a frame of its own and the
// rollback brought it back), or a plain refusal.

#include <exception>

#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/model/WindowMoveDiagnostics.hpp"

namespace corvane::testing {

inline const Rect kOriginalFrame{100, 100, 400, 300};

inline WindowMoveDiagnostics constraintDiagnostics(const Rect& target, const Rect& constrained) {
    return {.windowName = "Notes - Draft",
            .role = "AXWindow",
            .subrole = "AXStandardWindow",
            .targetFrame = target,
            .positionSettable = true,
            .sizeSettable = true,
            .positionError = AXError::success,
            .sizeError = AXError::success,
            .originalFrame = kOriginalFrame,
            .failedObservedFrame = constrained,
            .rollbackObservedFrame = kOriginalFrame,
            .presentationGeometryDiverged = false};
}

inline std::exception_ptr constraintRefusal(const Rect& target, const Rect& constrained) {
    return std::make_exception_ptr(WindowError::cannotMoveWindow(constraintDiagnostics(target, constrained)));
}

// The size attribute cannot be written: a refusal, never a constraint.
inline std::exception_ptr plainRefusal(const Rect& target) {
    auto diagnostics = constraintDiagnostics(target, target);
    diagnostics.sizeSettable = false;
    diagnostics.sizeError = AXError::attributeUnsupported;
    diagnostics.failedObservedFrame = kOriginalFrame;
    return std::make_exception_ptr(WindowError::cannotMoveWindow(diagnostics));
}

}  // namespace corvane::testing
