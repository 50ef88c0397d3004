#pragma once

// What is known about one failed attempt to move or resize a window: enough
// to tell the user what happened and to decide whether the application
// itself refused the frame.

#include <optional>
#include <string>

#include "CorvanePlatform/AXError.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct WindowMoveDiagnostics {
    std::string windowName{};
    std::string role{};
    std::string subrole{};
    Rect targetFrame{};
    bool positionSettable = false;
    bool sizeSettable = false;
    std::optional<AXError> positionError{};  // none when the write was not attempted
    std::optional<AXError> sizeError{};
    std::optional<Rect> originalFrame{};
    std::optional<Rect> failedObservedFrame{};
    std::optional<Rect> rollbackObservedFrame{};
    bool presentationGeometryDiverged = false;

    friend bool operator==(const WindowMoveDiagnostics&, const WindowMoveDiagnostics&) = default;

    // The lines of what is known, joined with " | ".
    std::string description() const;

    // The application refused the frame while the window provably still obeys
    // writes: both writes reported success, the window ended elsewhere than
    // asked, and writing the original frame back put it back.
    bool isVerifiedFrameConstraint() const;
};

// "x=10, y=20, w=300, h=200": each value as a whole number truncated toward zero.
std::string frameText(const Rect& frame);

// Frames whose minimum x, minimum y, width and height each differ by at most
// 2 points.
bool areApproximatelyEqualFrames(const Rect& a, const Rect& b);

}  // namespace corvane
