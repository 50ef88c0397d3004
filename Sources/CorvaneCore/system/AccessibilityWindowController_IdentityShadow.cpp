// Diagnostics of the visible-window capture: where the identity engine and
// the scoring matcher disagree, and windows the matcher could not place.
// Tracing only; nothing here changes a window.

#include <algorithm>
#include <vector>
#include <string>
#include <string_view>
#include <tuple>

#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {
namespace {

// The comparable form of one association. The names are case names with
// static storage, so a capture builds no strings just to compare the two.
struct AssociationTuple {
    int candidateIndex = 0;
    std::int64_t windowID = 0;
    std::optional<std::string_view> evidence;
    std::string_view action;

    // Members compare in the order declared: candidate, window ID, evidence (an absent one sorts
    // first), then action. Defaulting this operator also brings in a defaulted ==, which
    // std::unique and the comparison of the two lists rely on, so a new member joins both
    // automatically.
    friend auto operator<=>(const AssociationTuple&, const AssociationTuple&) = default;
};

// The sign is tested first, and the size itself is already out of range: with three rows, -1 and 3
// are refused and 2 is accepted.
bool inRange(int index, std::size_t size) { return index >= 0 && index < static_cast<int>(size); }

// The tuples as a set: sorted, each once.
void makeSet(std::vector<AssociationTuple>& tuples) {
    // std::unique drops only neighbouring equals, so the sort has to come first.
    std::sort(tuples.begin(), tuples.end());
    tuples.erase(std::unique(tuples.begin(), tuples.end()), tuples.end());
}

}  // namespace

// Reduces both answers to sorted tuples, so neither the order of associations nor repeats count as
// a disagreement. The result is true only when the sets differ and a trace was written;
// canonicalCohort passes it on so that a traced cohort is not remembered.
bool AccessibilityWindowController::logCanonicalIdentityShadow(ProcessID pid, const std::vector<WindowIdentityAssociation>& legacyAssociations,
                                                               const std::vector<DebugWindowSnapshot>& snapshots,
                                                               const std::vector<WindowIdentityCandidate>& candidates,
                                                               const WindowIdentityResolution& canonicalResolution) const {
    std::vector<AssociationTuple> legacy;
    legacy.reserve(legacyAssociations.size());
    for (const auto& association : legacyAssociations) {
        if (!inRange(association.snapshotIndex, snapshots.size()) || !inRange(association.candidateIndex, candidates.size())) continue;
        // The candidates carry no numbers, so their claim is the binding the
        // window had before this capture wrote anything.
        std::optional<std::string_view> evidence;
        // A claimed number takes precedence over the matcher's confidence. Without one, only a
        // strong match has evidence, the same uniqueFrame that legacyVisibleWindows writes when it
        // binds such a window.
        if (const auto claim = candidates[static_cast<std::size_t>(association.candidateIndex)].numberClaim().claimed()) {
            evidence = caseName(claim->evidence);
        } else if (association.confidence == WindowIdentityConfidence::strong) {
            evidence = caseName(CGWindowBindingEvidence::uniqueFrame);
        }
        // The matcher has no action of its own, so one is derived from the evidence. Candidate 0
        // matched strongly to window 57 without a claim becomes (0, 57, uniqueFrame,
        // createCanonicalWindow); a weaker match becomes (0, 57, none, remainProvisional).
        const auto action = evidence ? WindowIdentityAction::createCanonicalWindow : WindowIdentityAction::remainProvisional;
        legacy.push_back({association.candidateIndex, snapshots[static_cast<std::size_t>(association.snapshotIndex)].windowID, evidence,
                          caseName(action)});
    }
    makeSet(legacy);
    std::vector<AssociationTuple> canonical;
    canonical.reserve(canonicalResolution.associations.size());
    for (const auto& association : canonicalResolution.associations) {
        // Only the snapshot index is used as a subscript here; the candidate index is just copied
        // into the tuple.
        if (!inRange(association.snapshotIndex, snapshots.size())) continue;
        std::optional<std::string_view> evidence;
        if (association.evidence) evidence = caseName(*association.evidence);
        canonical.push_back({association.candidateIndex, snapshots[static_cast<std::size_t>(association.snapshotIndex)].windowID, evidence,
                             caseName(association.action)});
    }
    makeSet(canonical);
    // Unresolved and provisional entries take no part in this comparison, so a difference in those
    // alone leaves no trace.
    if (legacy == canonical) return false;

    TraceDetails details{
        {"pid", std::to_string(pid)},
        {"legacyAssociations", std::to_string(legacy.size())},
        {"canonicalAssociations", std::to_string(canonical.size())},
        {"unresolvedCandidates", std::to_string(canonicalResolution.unresolvedCandidateIndices.size())},
        {"unresolvedSnapshots", std::to_string(canonicalResolution.unresolvedSnapshotIndices.size())},
    };
    if (!canonicalResolution.withholdingReasons.empty()) {
        std::string first;
        for (const auto& [index, reason] : canonicalResolution.withholdingReasons) {
            const std::string name(caseName(reason));
            // Keeps the alphabetically smallest reason, so the traced value does not depend on the
            // order in which the reasons are walked.
            if (first.empty() || name < first) first = name;
        }
        details["withholdingReason"] = first;
    }
    log_->trace("identity.engine.disagreement", {}, details);
    return true;
}

// The message lists rows, not windows; the windows only decide whether there is anything to
// report.
void AccessibilityWindowController::logAmbiguousWindowsIfNeeded(ProcessID ownerPID, const std::vector<DebugWindowSnapshot>& snapshots,
                                                                const std::vector<std::shared_ptr<ManagedWindow>>& windows) const {
    if (snapshots.empty() || windows.empty()) return;
    std::vector<std::int64_t> windowIDs;
    for (const auto& row : snapshots) windowIDs.push_back(row.windowID);
    // Sorted so that the same set of rows gives the same text whatever order they came in: 12 and
    // 7 are written as "7, 12".
    std::sort(windowIDs.begin(), windowIDs.end());
    std::string list;
    for (const auto windowID : windowIDs) list += (list.empty() ? "" : ", ") + std::to_string(windowID);
    log_->desktop().info("[identity] Left " + std::to_string(snapshots.size()) + " CG window(s) for pid " + std::to_string(ownerPID) +
                         " unbound to AX candidates; windowIDs=[" + list + "].");
}

}  // namespace corvane
