// Visible-window capture: which Accessibility windows of other applications
// are on screen, and which window-server window each of them is.

#include <algorithm>

#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowIdentityMatching.hpp"

namespace corvane {
namespace {

// This process's own windows and everything outside layer 0 are never
// asked about.
bool isCapturedRow(const DebugWindowSnapshot& row, ProcessID ownPID) { return row.layer == 0 && row.ownerPID != ownPID; }

// A group is created only when there is a row to put in it, so rows is not empty until the capture
// moves it out.
struct ProcessRows {
    ProcessID pid = 0;
    std::vector<DebugWindowSnapshot> rows;
};

// The captured rows by process, in ascending process order, each process's
// in the list's order.
std::vector<ProcessRows> groupedByProcess(const std::vector<DebugWindowSnapshot>& snapshots, ProcessID ownPID) {
    const auto ownerOf = [](const DebugWindowSnapshot* row) { return static_cast<ProcessID>(row->ownerPID); };
    // Pointers are sorted instead of the rows, so each captured row is copied once, into its
    // group. They stay valid because the snapshot list is not changed meanwhile.
    std::vector<const DebugWindowSnapshot*> captured;
    captured.reserve(snapshots.size());
    for (const auto& row : snapshots) {
        if (isCapturedRow(row, ownPID)) captured.push_back(&row);
    }
    // Stability keeps each process's rows in list order: owners 9, 4, 9 become 4, 9, 9 with the
    // two rows of 9 not swapped.
    std::ranges::stable_sort(captured, {}, ownerOf);
    std::vector<ProcessRows> groups;
    for (const auto* row : captured) {
        // Comparing with the last group alone is enough because the sort has put the rows of one
        // process next to each other.
        if (groups.empty() || groups.back().pid != ownerOf(row)) groups.push_back({ownerOf(row), {}});
        groups.back().rows.push_back(*row);
    }
    return groups;
}

// Keeps the order of the groups, which canonicalVisibleWindows needs in order to pair each
// revision with its process.
std::vector<ProcessID> processesOf(const std::vector<ProcessRows>& groups) {
    std::vector<ProcessID> pids;
    pids.reserve(groups.size());
    for (const auto& group : groups) pids.push_back(group.pid);
    return pids;
}

std::vector<Uuid> trackingIDsOf(const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    std::vector<Uuid> ids;
    ids.reserve(windows.size());
    for (const auto& window : windows) ids.push_back(window->trackingID());
    return ids;
}

// The associations by candidate, those of one candidate in their order:
// the given ones when they come so already, as they mostly do, else a
// sorted copy of them kept in `sorted`.
const std::vector<WindowIdentityAssociation>& inCandidateOrder(const std::vector<WindowIdentityAssociation>& associations,
                                                               std::vector<WindowIdentityAssociation>& sorted) {
    const auto byCandidate = [](const WindowIdentityAssociation& a, const WindowIdentityAssociation& b) { return a.candidateIndex < b.candidateIndex; };
    // The result refers either to the argument or to `sorted`, so both must outlive its use; the
    // caller therefore declares `sorted` outside its loop.
    if (std::is_sorted(associations.begin(), associations.end(), byCandidate)) return associations;
    // Sorting a copy leaves the resolution in its own order, which is how it is cached afterwards.
    sorted = associations;
    std::stable_sort(sorted.begin(), sorted.end(), byCandidate);
    return sorted;
}

bool isWithin(int index, const std::vector<std::shared_ptr<ManagedWindow>>& windows) {
    return index >= 0 && index < static_cast<int>(windows.size());
}

}  // namespace

// Trust is required before either path asks another application anything. Both paths finish by
// storing their identity capture, which cachedIdentityResolution later answers from.
std::vector<std::shared_ptr<ManagedWindow>> AccessibilityWindowController::visibleWindows(const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                          bool includingUnmanaged) {
    requireTrust();
    if (configuration_.canonicalIdentityEnabled) return canonicalVisibleWindows(snapshots, includingUnmanaged);
    return legacyVisibleWindows(snapshots, includingUnmanaged);
}

// Reads one process anew and resolves its windows against its rows. `kept` runs parallel to
// `listed`, while `windows` and `candidates` hold only the kept ones. If the second of three
// listed windows is not manageable, `kept` is true, false, true, and candidate 1 is the third
// listed window. Code that rebuilds a cohort has to skip entries by `kept` to get the same
// numbering.
AccessibilityWindowController::CaptureCohort AccessibilityWindowController::captureCohort(ProcessID pid, std::vector<DebugWindowSnapshot> snapshots,
                                                                                          bool includingUnmanaged) {
    CaptureCohort cohort{.pid = pid, .snapshots = std::move(snapshots)};
    cohort.listed = managedWindowInits(pid, accessibility().applicationElement(pid));
    for (const auto& init : cohort.listed) {
        auto window = ManagedWindow::make(init);
        bool kept = true;
        // When unmanaged windows are wanted, no manageability test runs: `verdicts` stays empty
        // and each listed window is kept.
        if (!includingUnmanaged) {
            cohort.verdicts.push_back(manageability(*window));
            kept = cohort.verdicts.back().isManageable;
        }
        cohort.kept.push_back(kept);
        if (kept) cohort.windows.push_back(std::move(window));
    }
    // The candidate index is the position in `windows`, and the associations are followed back to
    // windows by it, so this list must not be reordered or shortened after resolving.
    for (int index = 0; index < static_cast<int>(cohort.windows.size()); ++index) {
        const auto& window = cohort.windows[static_cast<std::size_t>(index)];
        // No numbers of their own: the engine and the matcher use the binding
        // the record was built with.
        cohort.candidates.push_back(WindowIdentityCandidate{index, window, frameAccessor_->frame(window->element()), std::nullopt, std::nullopt});
    }
    cohort.resolution = identityMatching_->resolve({pid, cohort.candidates, cohort.snapshots, {}});
    return cohort;
}

// Captures process by process, taking each cohort from memory or from a fresh read, and binds
// windows as the identity engine decided. Associated windows and provisional candidates are both
// returned; only the former can be bound here.
std::vector<std::shared_ptr<ManagedWindow>> AccessibilityWindowController::canonicalVisibleWindows(
    const std::vector<DebugWindowSnapshot>& snapshots, bool includingUnmanaged) {
    WindowIdentityCaptureResolution capture;
    std::vector<std::shared_ptr<ManagedWindow>> result;
    // Runs before any cohort is looked up, because it advances the capture count with which this
    // capture stamps the entries it uses or stores.
    forgetProcessesNotCapturedLately();
    // Read once before any application is asked. rememberCohort looks at the rules again after the
    // reads, so a rule enabled in between also keeps a cohort from being remembered.
    const auto ruledBundles = ruledBundleIdentifiers();
    auto groups = groupedByProcess(snapshots, processServices_->currentProcessID());
    // Asked before the windows are read, so a cohort is remembered under the revision that
    // preceded its reads and not under a later one.
    const auto revisions = cohortRevisions(processesOf(groups));
    auto revision = revisions.begin();
    for (auto& [pid, rows] : groups) {
        // The revisions are in group order, so the iterator has to advance exactly once per group;
        // skipping a group before this line would pair later processes with the wrong revision.
        auto cohort = canonicalCohort(pid, std::move(rows), *revision++, includingUnmanaged, ruledBundles);

        std::vector<WindowIdentityAssociation> sorted;
        for (const auto& association : inCandidateOrder(cohort.resolution.associations, sorted)) {
            if (!isWithin(association.candidateIndex, cohort.windows)) continue;
            const auto& window = cohort.windows[static_cast<std::size_t>(association.candidateIndex)];
            // A direct binding is kept, a frame-matched one is upgraded or
            // moved, and a window with a recorded mismatch is never bound.
            if (association.nativeIdentity && association.nativeIdentity->windowID >= 1 && association.evidence) {
                window->bindCGWindowID(association.nativeIdentity->windowID, *association.evidence);
            }
            result.push_back(window);
        }
        for (const auto& provisional : cohort.resolution.provisionalCandidates) {
            if (isWithin(provisional.candidateIndex, cohort.windows)) result.push_back(cohort.windows[static_cast<std::size_t>(provisional.candidateIndex)]);
        }
        // Records the whole cohort and not only the windows returned, so a later lookup accepts a
        // window of this capture even if it was left out of the result.
        capture.candidateTrackingIDsByPID[pid] = trackingIDsOf(cohort.windows);
        // Moved out last, since the loops above still read the associations and provisional
        // candidates from it.
        capture.cohorts[pid] = std::move(cohort.resolution);
    }
    storeIdentityCapture(snapshots, std::move(capture));
    // Puts the result in tracking ID order across processes; the legacy path returns its windows
    // in process order instead.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a->trackingID() < b->trackingID(); });
    return result;
}

// Binds and returns windows as the scoring matcher decided. The engine's resolution is still
// computed, compared in the trace and cached, but it does not choose what is shown.
std::vector<std::shared_ptr<ManagedWindow>> AccessibilityWindowController::legacyVisibleWindows(const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                                bool includingUnmanaged) {
    WindowIdentityCaptureResolution capture;
    std::vector<std::shared_ptr<ManagedWindow>> result;
    for (auto& [pid, rows] : groupedByProcess(snapshots, processServices_->currentProcessID())) {
        const auto cohort = captureCohort(pid, std::move(rows), includingUnmanaged);
        // A process without kept windows gets no entry in the capture, so cachedIdentityResolution
        // finds nothing for a window of that process.
        if (cohort.windows.empty()) continue;
        // Copied, not moved, because the comparison with the matcher below still needs the
        // resolution.
        capture.cohorts[pid] = cohort.resolution;
        capture.candidateTrackingIDsByPID[pid] = trackingIDsOf(cohort.windows);

        const auto match = identityMatching_->matchSnapshots(cohort.snapshots, cohort.candidates);
        logCanonicalIdentityShadow(pid, match.associations, cohort.snapshots, cohort.candidates, cohort.resolution);

        // Marks by candidate index what is already in the result, so the look-alike step does not
        // add a window twice and the log leaves shown windows out.
        std::vector<bool> returned(cohort.windows.size(), false);
        for (const auto& association : match.associations) {
            if (!isWithin(association.candidateIndex, cohort.windows)) continue;
            const auto& window = cohort.windows[static_cast<std::size_t>(association.candidateIndex)];
            const auto windowID = cohort.snapshots[static_cast<std::size_t>(association.snapshotIndex)].windowID;
            // Only a frame-backed pick is written down, and only as weak
            // evidence that a later direct number may replace.
            if (association.confidence == WindowIdentityConfidence::strong && windowID >= 1) {
                window->bindCGWindowID(windowID, CGWindowBindingEvidence::uniqueFrame);
            }
            result.push_back(window);
            returned[static_cast<std::size_t>(association.candidateIndex)] = true;
        }

        std::vector<DebugWindowSnapshot> unmatchedRows;
        for (const int index : match.unmatchedSnapshotIndices) unmatchedRows.push_back(cohort.snapshots[static_cast<std::size_t>(index)]);
        std::vector<WindowIdentityCandidate> comparable;
        for (const int index : match.unmatchedCandidateIndices) {
            const auto& candidate = cohort.candidates[static_cast<std::size_t>(index)];
            // Candidates with contradictory numbers do not count when the remaining rows and
            // windows are compared as look-alikes.
            if (!candidate.hasContradictoryNumbers()) comparable.push_back(candidate);
        }
        // Look-alike windows that all have a row are shown, unbound.
        if (identityMatching_->isCompleteAmbiguousFrameCohort(unmatchedRows, comparable)) {
            for (const int index : match.unmatchedCandidateIndices) {
                if (returned[static_cast<std::size_t>(index)]) continue;
                result.push_back(cohort.windows[static_cast<std::size_t>(index)]);
                returned[static_cast<std::size_t>(index)] = true;
            }
        }
        std::vector<std::shared_ptr<ManagedWindow>> ambiguous;
        for (const int index : match.unmatchedCandidateIndices) {
            const auto& window = cohort.windows[static_cast<std::size_t>(index)];
            // Left over are windows neither matched nor shown as look-alikes. One with a recorded
            // mismatch is not counted, since its lack of a binding is already explained.
            if (!returned[static_cast<std::size_t>(index)] && !window->cgIdentityMismatch()) ambiguous.push_back(window);
        }
        logAmbiguousWindowsIfNeeded(pid, unmatchedRows, ambiguous);
    }
    storeIdentityCapture(snapshots, std::move(capture));
    return result;
}

// Applies the same row test as the grouping, so a change in this process's own windows or in a row
// at layer 3, say, does not invalidate the cached capture. Order does count: the keys are compared
// as a list.
std::vector<IdentitySnapshotKey> AccessibilityWindowController::capturedRowKeys(const std::vector<DebugWindowSnapshot>& snapshots) const {
    const ProcessID ownPID = processServices_->currentProcessID();
    std::vector<IdentitySnapshotKey> keys;
    keys.reserve(snapshots.size());
    for (const auto& row : snapshots) {
        if (isCapturedRow(row, ownPID)) keys.push_back(IdentitySnapshotKey::of(row));
    }
    return keys;
}

void AccessibilityWindowController::storeIdentityCapture(const std::vector<DebugWindowSnapshot>& snapshots,
                                                         WindowIdentityCaptureResolution resolution) {
    IdentityCaptureCache cache;
    cache.snapshotKeys = capturedRowKeys(snapshots);
    cache.resolution = std::move(resolution);
    // The entry is built before the lock is taken, and replaces the previous capture as a whole,
    // so a reader does not see the keys of one capture with the resolution of another.
    identityCaptureCache_.withLock([&](std::optional<IdentityCaptureCache>& stored) { stored = std::move(cache); });
}

// Answers only if the captured rows are the same and each given window was a candidate in that
// capture. One window from an unrecorded process, or with an unrecorded tracking ID, makes the
// whole answer absent. With no windows given, the rows alone decide.
std::optional<WindowIdentityCaptureResolution> AccessibilityWindowController::cachedIdentityResolution(
    const std::vector<DebugWindowSnapshot>& snapshots, const std::vector<std::shared_ptr<ManagedWindow>>& visibleWindows) const {
    const auto keys = capturedRowKeys(snapshots);
    return identityCaptureCache_.withLock([&](const std::optional<IdentityCaptureCache>& cache) -> std::optional<WindowIdentityCaptureResolution> {
        if (!cache || cache->snapshotKeys != keys) return std::nullopt;
        const auto& candidates = cache->resolution.candidateTrackingIDsByPID;
        for (const auto& window : visibleWindows) {
            const auto ids = candidates.find(window->pid());
            if (ids == candidates.end()) return std::nullopt;
            if (std::find(ids->second.begin(), ids->second.end(), window->trackingID()) == ids->second.end()) return std::nullopt;
        }
        return cache->resolution;
    });
}

// Without trust the answer is an empty list, so callers cannot tell that case from a process with
// no matching window.
std::vector<std::shared_ptr<ManagedWindow>> AccessibilityWindowController::minimizedWindows(ProcessID pid,
                                                                                            const std::unordered_set<std::int64_t>& windowIDs) {
    if (!accessibility().isProcessTrusted()) return {};
    std::vector<std::shared_ptr<ManagedWindow>> minimized;
    for (auto& window : managedWindows(pid, accessibility().applicationElement(pid))) {
        const auto windowID = window->windowID();
        // Tested before the minimized state, which costs a further Accessibility read, so only
        // windows asked for by number are read again.
        if (!windowID || !windowIDs.contains(*windowID)) continue;
        // An unreadable state is an absent value and compares unequal to true, so such a window is
        // left out.
        if (readMinimized(*window).minimized == true) minimized.push_back(std::move(window));
    }
    return minimized;
}

}  // namespace corvane
