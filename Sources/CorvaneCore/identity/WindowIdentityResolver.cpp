/*
 * Pairs window-server rows with candidate windows of the same process. A candidate's state is read
 * once into facts; each row then takes the one candidate that claims its number, or failing that
 * the clear winner of a score built from frame, title and being the sole window. The batch form
 * repeats this in passes, removing accepted pairs so that the remaining rows face fewer rivals,
 * and returns what stayed open on both sides. A separate check tells whether equally many rows and
 * candidates all lie near each other by frame.
 */
#include "CorvaneCore/identity/WindowIdentityResolver.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "CorvaneCore/identity/WindowIdentityFrames.hpp"

namespace corvane::WindowIdentityResolver {
namespace {

using Confidence = WindowIdentityConfidence;

// A frame match scores 100 plus a closeness bonus of up to 40, so even a bare 100 leads a title
// alone at 70 by 30, more than kMinimumLead. Between two windows equally close to the row, a
// matching title adds 70 and decides.
constexpr int kFrameScore = 100;
constexpr int kMaximumFrameBonus = 40;
constexpr int kTitleScore = 70;
constexpr int kSoleWindowScore = 25;
// The best score must lead the runner-up by this much to be trusted.
constexpr int kMinimumLead = 20;

// The score a pick of this confidence needs; none when it can never pass.
std::optional<int> threshold(Confidence confidence) {
    switch (confidence) {
        case Confidence::none: return std::nullopt;
        case Confidence::weak: return 25;
        case Confidence::medium: return 70;
        case Confidence::strong: return 90;
        // Scores cannot reach this, as their sum ends at 100 + 40 + 70 + 25 = 235. Exact
        // confidence comes from the number match in matchRow, which asks for no threshold.
        case Confidence::exact: return 1000;
    }
    return std::nullopt;
}

int frameBonus(const Rect& frame, const DebugWindowSnapshot& row) {
    const long distance = identity_frames::roundedDistance(frame, row.bounds.rect());
    // One point is lost per unit of distance: 0 gives 40, 15 gives 25, and 41 gives 0. Comparing
    // as long before the cast keeps a huge distance from being cut down to a small int.
    return distance <= kMaximumFrameBonus ? kMaximumFrameBonus - static_cast<int>(distance) : 0;
}

// What the matcher reads of one candidate's wrapper, read once per matching
// instead of once per row: every row of a matching is scored against the
// same state, and each read takes the wrapper's lock.
struct CandidateFacts {
    const WindowIdentityCandidate* candidate = nullptr;
    std::int32_t pid = 0;
    bool contradictory = false;
    // The wrapper's stored binding and the number the candidate claims.
    std::optional<CGWindowBinding> stored;
    std::optional<CGWindowBinding> construction;
    std::string title;
};

CandidateFacts factsOf(const WindowIdentityCandidate& candidate) {
    auto stored = candidate.window->cgBinding();
    // The claim and the stored binding come from the same single read, so a rebinding in between
    // cannot set them at odds. It must be worked out before the binding is moved away below.
    const auto construction = candidate.numberClaim(stored).claimed();
    return {&candidate, candidate.window->pid(), candidate.hasContradictoryNumbers(), std::move(stored), construction, candidate.window->title()};
}

std::vector<CandidateFacts> factsOf(const std::vector<WindowIdentityCandidate>& candidates) {
    std::vector<CandidateFacts> facts;
    facts.reserve(candidates.size());
    for (const auto& candidate : candidates) facts.push_back(factsOf(candidate));
    return facts;
}

// The facts as the open candidates of a matching, which drops them as it pairs them.
std::vector<const CandidateFacts*> openCandidatesOf(const std::vector<CandidateFacts>& facts) {
    // The pointers lead into the facts, so that vector must outlive the open list and must not
    // grow while it is in use.
    std::vector<const CandidateFacts*> open;
    open.reserve(facts.size());
    for (const auto& entry : facts) open.push_back(&entry);
    return open;
}

// A candidate that names another window than the row, by its own witnesses
// or by a strongly evidenced stored binding; a binding that rests on a
// frame match alone does not count against it.
bool claimsAnotherWindow(const CandidateFacts& facts, std::int64_t windowID) {
    const auto& candidate = *facts.candidate;
    const bool hasConstructionNumber =
        (candidate.publicWindowID && *candidate.publicWindowID >= 1) || (candidate.privateWindowID && *candidate.privateWindowID >= 1);
    // A number given with the candidate decides alone, and one whose numbers yield no claim is
    // barred from scoring for any row. Without such a number, a strong stored 42 bars the
    // candidate from row 57, while a frame-matched 42 does not.
    if (hasConstructionNumber) return !facts.construction || facts.construction->windowID != windowID;
    return facts.stored && isStrong(facts.stored->evidence) && facts.stored->windowID != windowID;
}

struct ScoredCandidate {
    const CandidateFacts* facts = nullptr;
    int score = 0;
    Confidence confidence = Confidence::none;
};

// A frame 5 units away gives 100 + 35 = 135 with strong confidence, and a matching title lifts
// that to 205. A title alone gives 70 and medium, a sole window alone 25 and weak. No evidence at
// all gives no entry, so the candidate does not count as a rival.
std::optional<ScoredCandidate> score(const CandidateFacts& facts, const DebugWindowSnapshot& row, bool isSoleWindow) {
    if (claimsAnotherWindow(facts, row.windowID)) return std::nullopt;
    const auto& candidate = *facts.candidate;
    int total = 0;
    Confidence titleConfidence = Confidence::medium;
    Confidence plainConfidence = Confidence::none;
    if (identity_frames::agree(candidate.frame, row, identity_frames::kIdentityFrameTolerance)) {
        total = kFrameScore + frameBonus(*candidate.frame, row);
        titleConfidence = Confidence::strong;
        plainConfidence = Confidence::strong;
    }
    Confidence confidence = plainConfidence;
    if (!facts.title.empty() && facts.title == row.name) {
        total += kTitleScore;
        confidence = titleConfidence;
    }
    if (isSoleWindow) {
        total += kSoleWindowScore;
        confidence = std::max(confidence, Confidence::weak);
    }
    if (total <= 0) return std::nullopt;
    return ScoredCandidate{&facts, total, confidence};
}

// The best of the scored candidates, kept as they come: the first at the
// highest score, how many share it, and the highest score below it.
class BestScore {
public:
    void offer(const ScoredCandidate& scored) {
        // Scores 70, 135, 120 leave 135 as best and 120 as runner-up: 70 moves down when 135
        // arrives, then 120 replaces it. The lead of 15 is under 20, so pick answers ambiguous.
        if (!best_ || scored.score > best_->score) {
            if (best_) runnerUp_ = std::max(runnerUp_, best_->score);
            best_ = scored;
            atBest_ = 1;
        } else if (scored.score == best_->score) {
            ++atBest_;
        } else {
            runnerUp_ = std::max(runnerUp_, scored.score);
        }
    }

    WindowIdentityMatch pick() const {
        if (!best_) return {WindowIdentityMatch::NoPairing::noCandidate};
        if (atBest_ > 1) return {WindowIdentityMatch::NoPairing::ambiguous};
        // With the present constants every confidence meets its threshold: sole window 25, title
        // 70, frame at least 100. Lowering a score or raising a threshold turns such picks into
        // belowThreshold.
        const auto needed = threshold(best_->confidence);
        if (!needed || best_->score < *needed) return {WindowIdentityMatch::NoPairing::belowThreshold};
        if (runnerUp_ > 0 && best_->score - runnerUp_ < kMinimumLead) return {WindowIdentityMatch::NoPairing::ambiguous};
        return {WindowIdentityMatch::Paired{best_->facts->candidate->index, best_->confidence}};
    }

private:
    std::optional<ScoredCandidate> best_;
    int atBest_ = 0;
    int runnerUp_ = 0;
};

// Called for every open row in every pass of a matching: it walks the
// candidates without collecting them.
WindowIdentityMatch matchRow(const DebugWindowSnapshot& snapshot, const std::vector<const CandidateFacts*>& candidates,
                             int samePIDVisibleSnapshotCount) {
    const auto isSameProcess = [&](const CandidateFacts& facts) { return facts.pid == snapshot.ownerPID && !facts.contradictory; };
    int sameProcessCount = 0;
    int exactCount = 0;
    const CandidateFacts* exact = nullptr;
    for (const auto* facts : candidates) {
        if (!isSameProcess(*facts)) continue;
        ++sameProcessCount;
        if (facts->construction && facts->construction->windowID == snapshot.windowID) {
            if (++exactCount == 1) exact = facts;
        }
    }
    if (exactCount == 1) {
        const auto confidence = isStrong(exact->construction->evidence) ? Confidence::exact : Confidence::strong;
        return {WindowIdentityMatch::Paired{exact->candidate->index, confidence}};
    }
    // Two claims to one number are not settled by frame or title; the row stays unpaired.
    if (exactCount > 1) return {WindowIdentityMatch::NoPairing::ambiguous};

    // Contradictory candidates are not counted, so they do not keep another from being the sole
    // one. In a batch both counts cover what is still open, so this can become true in a later
    // pass.
    const bool isSoleWindow = samePIDVisibleSnapshotCount == 1 && sameProcessCount == 1;
    BestScore best;
    for (const auto* facts : candidates) {
        if (!isSameProcess(*facts)) continue;
        if (auto scored = score(*facts, snapshot, isSoleWindow)) best.offer(*scored);
    }
    return best.pick();
}

}  // namespace

WindowIdentityMatch matchSnapshot(const DebugWindowSnapshot& snapshot, const std::vector<WindowIdentityCandidate>& candidates,
                                  int samePIDVisibleSnapshotCount) {
    const auto facts = factsOf(candidates);
    return matchRow(snapshot, openCandidatesOf(facts), samePIDVisibleSnapshotCount);
}

// Say a process has two rows and candidates A and B, where A matches row 1 by frame and B matches
// nothing. The first pass pairs row 1 with A and leaves row 2 open. In the second pass row 2 and B
// are alone, so B scores 25 and is paired with weak confidence. Candidate indices must be unique,
// as pairs are counted and removed by them.
WindowIdentityBatchMatch matchSnapshots(const std::vector<DebugWindowSnapshot>& snapshots,
                                        const std::vector<WindowIdentityCandidate>& candidates) {
    std::vector<int> openRows;
    for (int position = 0; position < static_cast<int>(snapshots.size()); ++position) openRows.push_back(position);
    const auto facts = factsOf(candidates);
    auto openCandidates = openCandidatesOf(facts);
    std::vector<WindowIdentityAssociation> accepted;

    while (!openCandidates.empty() && !openRows.empty()) {
        std::vector<WindowIdentityAssociation> pass;
        for (const int row : openRows) {
            const auto ownerPID = snapshots[static_cast<std::size_t>(row)].ownerPID;
            const auto samePID = std::count_if(openRows.begin(), openRows.end(), [&](int other) {
                return snapshots[static_cast<std::size_t>(other)].ownerPID == ownerPID;
            });
            const auto match = matchRow(snapshots[static_cast<std::size_t>(row)], openCandidates, static_cast<int>(samePID));
            if (const auto* paired = match.paired()) {
                pass.push_back(WindowIdentityAssociation{.snapshotIndex = row, .candidateIndex = paired->candidateIndex,
                                                         .confidence = paired->confidence});
            }
        }
        // A candidate chosen by several rows goes to none of them in this pass. Counting over the
        // whole pass before removing anything keeps the outcome independent of row order.
        std::map<int, int> choosersByCandidate;
        for (const auto& association : pass) ++choosersByCandidate[association.candidateIndex];
        std::vector<WindowIdentityAssociation> acceptedInPass;
        for (const auto& association : pass) {
            if (choosersByCandidate[association.candidateIndex] == 1) acceptedInPass.push_back(association);
        }
        // With nothing accepted the open sets are unchanged, and another pass would repeat this
        // one forever.
        if (acceptedInPass.empty()) break;
        for (const auto& association : acceptedInPass) {
            accepted.push_back(association);
            std::erase(openRows, association.snapshotIndex);
            std::erase_if(openCandidates, [&](const CandidateFacts* c) { return c->candidate->index == association.candidateIndex; });
        }
    }

    const auto windowID = [&](int row) { return snapshots[static_cast<std::size_t>(row)].windowID; };
    // Results are ordered by window number rather than by the pass that found them. A candidate is
    // accepted once at most, so its index settles ties between equal numbers.
    std::sort(accepted.begin(), accepted.end(), [&](const WindowIdentityAssociation& a, const WindowIdentityAssociation& b) {
        if (windowID(a.snapshotIndex) != windowID(b.snapshotIndex)) return windowID(a.snapshotIndex) < windowID(b.snapshotIndex);
        return a.candidateIndex < b.candidateIndex;
    });
    std::stable_sort(openRows.begin(), openRows.end(), [&](int a, int b) { return windowID(a) < windowID(b); });
    std::vector<int> openIndices;
    for (const auto* candidate : openCandidates) openIndices.push_back(candidate->candidate->index);
    std::sort(openIndices.begin(), openIndices.end());
    return {std::move(accepted), std::move(openRows), std::move(openIndices)};
}

bool isCompleteAmbiguousFrameCohort(const std::vector<DebugWindowSnapshot>& snapshots,
                                    const std::vector<WindowIdentityCandidate>& candidates) {
    // Empty lists are refused here because the all_of checks below would hold for them. Process
    // ids are not compared, so the caller must pass rows and candidates that belong together.
    if (snapshots.empty() || snapshots.size() != candidates.size()) return false;
    for (const auto& candidate : candidates) {
        if (candidate.hasContradictoryNumbers() || !candidate.frame) return false;
    }
    const auto close = [](const WindowIdentityCandidate& candidate, const DebugWindowSnapshot& row) {
        return identity_frames::agree(candidate.frame, row, identity_frames::kIdentityFrameTolerance);
    };
    const bool everyCandidateSeated = std::all_of(candidates.begin(), candidates.end(), [&](const WindowIdentityCandidate& candidate) {
        return std::any_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) { return close(candidate, row); });
    });
    // The check is needed in both directions: two candidates that both lie near row 1 pass the
    // first one even when row 2 has no candidate near it.
    const bool everyRowSeated = std::all_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
        return std::any_of(candidates.begin(), candidates.end(), [&](const WindowIdentityCandidate& candidate) { return close(candidate, row); });
    });
    return everyCandidateSeated && everyRowSeated;
}

}  // namespace corvane::WindowIdentityResolver
