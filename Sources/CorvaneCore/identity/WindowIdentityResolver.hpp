#pragma once

// The scoring matcher: pairs window-server rows with live Accessibility
// windows of the same process by window number, else by how well frame and
// title agree, and refuses to pick when two candidates are too close to
// call. Pure functions; the only shared state they read is each wrapper's
// title, binding and mismatch record, under the wrapper's own lock.

#include <cstdint>
#include <variant>
#include <vector>

#include "CorvaneCore/model/WindowIdentityConfidence.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowIdentityBatchMatch.hpp"
#include "CorvaneCore/system/WindowIdentityCandidate.hpp"

namespace corvane {

// The outcome of scoring one row.
struct WindowIdentityMatch {
    struct Paired {
        int candidateIndex = 0;
        WindowIdentityConfidence confidence = WindowIdentityConfidence::none;
        friend bool operator==(const Paired&, const Paired&) = default;
    };
    enum class NoPairing { noCandidate, ambiguous, belowThreshold };

    std::variant<Paired, NoPairing> value;

    const Paired* paired() const { return std::get_if<Paired>(&value); }
    friend bool operator==(const WindowIdentityMatch&, const WindowIdentityMatch&) = default;
};

namespace WindowIdentityResolver {

// Matches the rows in passes until no pass accepts a pairing; a candidate
// chosen by two rows in one pass is given to neither.
WindowIdentityBatchMatch matchSnapshots(const std::vector<DebugWindowSnapshot>& snapshots,
                                        const std::vector<WindowIdentityCandidate>& candidates);

// Scores one row against the candidates still open. `samePIDVisibleSnapshotCount`
// counts the open rows of the row's process, the row itself included.
WindowIdentityMatch matchSnapshot(const DebugWindowSnapshot& snapshot, const std::vector<WindowIdentityCandidate>& candidates,
                                  int samePIDVisibleSnapshotCount);

// Whether one process's windows and rows correspond one to one by frame
// alone, so that no frame can tell them apart.
bool isCompleteAmbiguousFrameCohort(const std::vector<DebugWindowSnapshot>& snapshots,
                                    const std::vector<WindowIdentityCandidate>& candidates);

}  // namespace WindowIdentityResolver
}  // namespace corvane
