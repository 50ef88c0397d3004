/*
 * Compares the wanted window positions with one reading of the window list and returns the windows
 * still out of place. The reading is indexed by window number first, and both wanted lists are
 * then looked up in that index. Nothing is kept between calls.
 */
#include "CorvaneCore/workspace/LayerCurtainSettle.hpp"

#include <cmath>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

namespace {

bool curtainSettleWithinTolerance(const Rect& bounds, const Rect& expected) {
    const double tolerance = LayerCurtainSettle::kSettledTolerance;
    // Origin and size are compared, limits included: x at 104 against 100 passes, 104.5 does not.
    return std::abs(bounds.minX() - expected.minX()) <= tolerance && std::abs(bounds.minY() - expected.minY()) <= tolerance &&
           std::abs(bounds.width() - expected.width()) <= tolerance && std::abs(bounds.height() - expected.height()) <= tolerance;
}

}  // namespace

std::vector<LayerCurtainSettle::UnsettledWindow> LayerCurtainSettle::unsettled(const std::vector<DebugWindowSnapshot>& snapshots) const {
    std::map<std::int64_t, Rect> listed;
    for (const auto& row : snapshots) {
        // If a window number is listed twice, emplace keeps the first row's bounds.
        if (row.layer == 0) listed.emplace(row.windowID, row.bounds.rect());
    }
    std::vector<UnsettledWindow> result;
    for (const auto windowID : disappearingWindowIDs) {
        if (const auto found = listed.find(windowID); found != listed.end()) result.push_back({windowID, found->second});
    }
    for (const auto& [windowID, frame] : appearingFrames) {
        const auto found = listed.find(windowID);
        if (found == listed.end()) {
            // A missing window has no bounds to report, which tells it apart from one that is
            // listed off its frame.
            result.push_back({windowID, std::nullopt});
        } else if (!curtainSettleWithinTolerance(found->second, frame)) {
            result.push_back({windowID, found->second});
        }
    }
    return result;
}

}  // namespace corvane
