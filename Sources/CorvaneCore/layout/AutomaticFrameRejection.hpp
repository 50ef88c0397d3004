#pragma once

// One remembered refusal of an automatic frame: which window refused which
// frame, how often, when an automatic write may be tried again, and whether
// the application is confirmed to keep the window at a frame of its own.

#include <memory>
#include <optional>

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct AutomaticFrameRejection {
    // The window of the latest failure.
    std::shared_ptr<ManagedWindow> window;
    // The frame that was requested, in Accessibility coordinates.
    Rect targetFrame{};
    // Refusals of this frame by this window since the record was created.
    int failureCount = 1;
    // Verified constraint observations in a row that matched each other.
    int matchingConstraintObservationCount = 0;
    // Where the application put the window in the latest verified
    // constraint observation.
    std::optional<Rect> candidateConstraintFrame{};
    // Uptime before which automatic writes of this frame are held back;
    // infinity for a confirmed constraint.
    double retryAfterUptime = 0;
    bool isConfirmedConstraint = false;
};

}  // namespace corvane
