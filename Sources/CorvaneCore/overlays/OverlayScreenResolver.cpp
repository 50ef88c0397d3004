/*
 * Picks the display for a set of frames by adding up their overlap with each screen and keeping
 * the largest sum. Ties are settled by display number and then by frame, so the order of the
 * screen list does not change the result.
 */
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"

#include <cmath>
#include <tuple>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"

namespace corvane {

namespace {

// Areas are summed per frame, so a region covered by two frames counts twice.
double screenResolverOverlap(const std::vector<Rect>& frames, const Rect& screen) {
    double overlap = 0;
    for (const Rect& frame : frames) {
        const Rect shared = overlay_geometry::intersection(frame, screen);
        // Both sides are tested because two negative extents would multiply to a positive area.
        if (shared.width() > 0 && shared.height() > 0) overlap += shared.width() * shared.height();
    }
    return overlap;
}

}  // namespace

bool OverlayScreenResolver::isValidGeometry(const Rect& rect) {
    // Finite values with a positive size also rule out the null and the
    // infinite rectangle.
    return std::isfinite(rect.minX()) && std::isfinite(rect.minY()) && std::isfinite(rect.width()) && std::isfinite(rect.height()) &&
           rect.width() > 0 && rect.height() > 0;
}

// Equal frames give false, which lets resolve keep the candidate it already has.
bool OverlayScreenResolver::frameSortKeyIsOrderedAfter(const Rect& a, const Rect& b) {
    return std::make_tuple(b.minX(), b.minY(), b.width(), b.height()) < std::make_tuple(a.minX(), a.minY(), a.width(), a.height());
}

std::vector<OverlayScreenDescriptor> OverlayScreenResolver::descriptors(const std::vector<ScreenDescription>& screens) {
    std::vector<OverlayScreenDescriptor> result;
    for (const ScreenDescription& screen : screens) {
        if (!screen.displayNumber || !isValidGeometry(screen.frame)) continue;
        result.push_back({*screen.displayNumber, screen.frame, screen.visibleFrame});
    }
    return result;
}

std::optional<OverlayScreenResolution> OverlayScreenResolver::resolve(const std::vector<Rect>& frames,
                                                                      const std::vector<OverlayScreenDescriptor>& screens) {
    if (frames.empty()) return std::nullopt;
    // One invalid frame rejects the whole set rather than being skipped.
    for (const Rect& frame : frames) {
        if (!isValidGeometry(frame)) return std::nullopt;
    }
    // Points into screens, which stays unchanged during the loop.
    const OverlayScreenDescriptor* best = nullptr;
    double bestOverlap = 0;
    for (const OverlayScreenDescriptor& screen : screens) {
        if (!isValidGeometry(screen.frame)) continue;
        const double overlap = screenResolverOverlap(frames, screen.frame);
        if (overlap <= 0) continue;
        // Example: overlaps of 5000 on display 2 and 5000 on display 1 choose display 1, whichever
        // is listed first; 5001 on display 2 would choose display 2.
        const bool better = !best || overlap > bestOverlap ||
                            (overlap == bestOverlap && screen.displayID < best->displayID) ||
                            (overlap == bestOverlap && screen.displayID == best->displayID && frameSortKeyIsOrderedAfter(best->frame, screen.frame));
        if (better) {
            best = &screen;
            bestOverlap = overlap;
        }
    }
    if (!best) return std::nullopt;
    return OverlayScreenResolution{best->displayID, best->frame};
}

}  // namespace corvane
