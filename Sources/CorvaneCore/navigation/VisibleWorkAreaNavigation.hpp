#pragma once

// The WorkAreas on screen across every display, as seen from one of them,
// and the choice of the nearest one in a direction. Frames are in
// Accessibility coordinates (origin top left of the main display, y down),
// so "up" is the smaller y. Pure: callers gather the candidates afresh for
// every command.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct VisibleWorkAreaNavigationCandidate {
    NativeSpaceInfo space;
    std::int64_t workAreaID = 0;
    Rect frame{};

    // The Space's key and the WorkArea id: what identifies a candidate,
    // breaks ties and excludes the source.
    std::string navigationKey() const;
    friend bool operator==(const VisibleWorkAreaNavigationCandidate&, const VisibleWorkAreaNavigationCandidate&) = default;
};

struct VisibleWorkAreaNavigationSnapshot {
    VisibleWorkAreaNavigationCandidate source;
    std::vector<VisibleWorkAreaNavigationCandidate> candidates;

    // None when two candidates share a key, or the source is not among them
    // or has no area.
    static std::optional<VisibleWorkAreaNavigationSnapshot> make(const std::string& sourceSpaceID, std::int64_t sourceWorkAreaID,
                                                                 std::vector<VisibleWorkAreaNavigationCandidate> candidates);
};

class VisibleWorkAreaNavigator {
public:
    VisibleWorkAreaNavigator() = delete;

    // The nearest candidate wholly beyond the source in the direction (edges
    // may touch); equal scores go to the smaller key, so the list's order
    // does not matter. None when nothing lies that way.
    static std::optional<VisibleWorkAreaNavigationCandidate> nearestCandidate(const VisibleWorkAreaNavigationCandidate& source,
                                                                              WorkAreaFocusDirection direction,
                                                                              const std::vector<VisibleWorkAreaNavigationCandidate>& candidates);

private:
    // Lower is nearer: 1000 per point of gap, 10000 without shared
    // cross-axis extent, -100 per point of it, plus the centre offset.
    static double directionalScore(const Rect& from, const Rect& to, WorkAreaFocusDirection direction);
};

}  // namespace corvane
