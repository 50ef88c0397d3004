#pragma once

// The visible-window capture's identity matching as identity/ does it: the
// identity engine with its standard geometry, and the scoring matcher.
// Keeps nothing between calls.

#include <vector>

#include "CorvaneCore/identity/WindowIdentityEngine.hpp"
#include "CorvaneCore/system/WindowIdentityMatching.hpp"

namespace corvane {

class IdentityEngineWindowMatching final : public WindowIdentityMatching {
public:
    WindowIdentityResolution resolve(const WindowIdentityCohortInput& input) const override;
    WindowIdentityBatchMatch matchSnapshots(const std::vector<DebugWindowSnapshot>& snapshots,
                                            const std::vector<WindowIdentityCandidate>& candidates) const override;
    bool isCompleteAmbiguousFrameCohort(const std::vector<DebugWindowSnapshot>& snapshots,
                                        const std::vector<WindowIdentityCandidate>& candidates) const override;

private:
    WindowIdentityEngine engine_{};
};

}  // namespace corvane
