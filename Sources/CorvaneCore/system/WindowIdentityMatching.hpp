#pragma once

// How the visible-window capture tells which window-server row each
// Accessibility window of a process is: the identity engine's resolution,
// and the scoring matcher it is compared with and that decides without
// canonical identity. Pure computations over the values handed in. The
// production form is IdentityEngineWindowMatching, built by the start-up
// routine.

#include <vector>

#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityBatchMatch.hpp"
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"
#include "CorvaneCore/system/WindowIdentityCohortInput.hpp"
#include "CorvaneCore/system/WindowIdentityResolution.hpp"

namespace corvane {

class WindowIdentityMatching {
public:
    virtual ~WindowIdentityMatching() = default;

    // The identity engine's resolution of one process's windows.
    virtual WindowIdentityResolution resolve(const WindowIdentityCohortInput& input) const = 0;
    // Matches the rows in passes until no pass accepts a pairing; a candidate
    // chosen by two rows in one pass is given to neither.
    virtual WindowIdentityBatchMatch matchSnapshots(const std::vector<DebugWindowSnapshot>& snapshots,
                                                    const std::vector<WindowIdentityCandidate>& candidates) const = 0;
    // Whether one process's windows and rows correspond one to one by frame
    // alone, so that no frame can tell them apart.
    virtual bool isCompleteAmbiguousFrameCohort(const std::vector<DebugWindowSnapshot>& snapshots,
                                                const std::vector<WindowIdentityCandidate>& candidates) const = 0;
};

}  // namespace corvane
