/*
 * Compares rectangles by position and size after standardising both, either as a yes or no within
 * a tolerance or as one rounded distance.
 */
#include "CorvaneCore/identity/WindowIdentityFrames.hpp"

#include <cmath>

namespace corvane::identity_frames {

// Each difference is judged alone: at tolerance 12, differences of 12, 0, 0 and 5 agree, while a
// single 13 fails.
bool agree(const Rect& first, const Rect& second, double tolerance) {
    const Rect a = first.standardized();
    const Rect b = second.standardized();
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

bool agree(const std::optional<Rect>& frame, const DebugWindowSnapshot& row, double tolerance) {
    return frame && agree(*frame, row.bounds.rect(), tolerance);
}

// Differences of 3, 0, 2.5 and 0 sum to 5.5 and give 6.
long roundedDistance(const Rect& first, const Rect& second) {
    const Rect a = first.standardized();
    const Rect b = second.standardized();
    const double sum = std::abs(a.minX() - b.minX()) + std::abs(a.minY() - b.minY()) + std::abs(a.width() - b.width()) +
                       std::abs(a.height() - b.height());
    return std::lround(sum);
}

}  // namespace corvane::identity_frames
