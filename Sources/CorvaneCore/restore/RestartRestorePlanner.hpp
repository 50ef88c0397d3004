#pragma once

// Decides, for one pass of a restore run, which live window continues which
// saved slot. Relaunched windows carry new window numbers, so only the
// application, the Desktop and the frame tie them to their slots; the
// evidence is tried strongest first (in place, then frame, then the sole
// window), and nothing weaker than "in place" is used before the
// application has settled. A pure calculation.

#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/restore/RestartRestoreCensus.hpp"
#include "CorvaneCore/restore/RestartRestoreContent.hpp"

namespace corvane {

class RestartRestorePlanner {
public:
    // Frames differing by at most this much in origin and size are the same frame.
    static constexpr double kFrameTolerance = 2.0;

    static RestartRestoreOutcomes plan(const std::vector<RestartRestoreSlot>& slots, const std::vector<RestartRestoreSavedSpace>& savedSpaces,
                                       const std::vector<RestartRestoreCensusWindow>& census, const std::vector<RestartRestoreLiveSpace>& liveSpaces,
                                       const std::set<std::string>& settledBundles, const RestartRestoreMatches& previousMatches);

    static bool framesMatch(const Rect& a, const Rect& b);
};

}  // namespace corvane
