/*
 * Finds the window-server row that belongs to a tracked window and feeds the answer to rebinding.
 * With canonical identity on, a strong binding is settled by its number and everything else goes
 * to the identity engine; with it off, a ladder of evidence runs from the binding over frame and
 * title to a sole remaining row. identityCapture packs the same lookup into a callback that writes
 * strong matches back to the wrapper. reconcileTrackedWindows reports liveness first and then
 * hands its caller's callback to deduplication. Resolutions hold copies of rows, so they outlive
 * the snapshot list.
 */
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"

#include <algorithm>

#include "CorvaneCore/identity/WindowIdentityFrames.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"

namespace corvane {

// The readers, the coordinator and the log are kept as bare pointers and must outlive the
// reconciler; the store and the registry are shared.
WindowIdentityReconciler::WindowIdentityReconciler(const AccessibilityWindowReaders& accessibility,
                                                   std::shared_ptr<const WorkspaceProjectionCommitting> workspaceStateStore,
                                                   std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry, bool canonicalIdentityEnabled,
                                                   WindowRetirementObserving& windowRetirementCoordinator, const AppLog& log)
    : accessibility_(&accessibility),
      workspaceStateStore_(std::move(workspaceStateStore)),
      canonicalRegistry_(std::move(canonicalRegistry)),
      canonicalIdentityEnabled_(canonicalIdentityEnabled),
      windowRetirementCoordinator_(&windowRetirementCoordinator),
      log_(&log) {}

// Runs the engine on a cohort of one: the window is candidate 0 among all the rows given, so an
// association that comes back is about this window.
WindowIdentityResolution WindowIdentityReconciler::canonicalResolution(const std::shared_ptr<ManagedWindow>& window,
                                                                       const std::vector<DebugWindowSnapshot>& snapshots,
                                                                       const std::optional<Rect>& observedFrame) const {
    std::vector<ExistingWindowIdentityRecord> records;
    if (canonicalRegistry_) {
        if (const auto record = canonicalRegistry_->record(window->trackingID())) {
            records.push_back({record->trackingID, "canonical", record->runtimeWindow, record->nativeIdentity});
        }
    }
    // The window is offered as the only candidate, without numbers of its
    // own: the engine then uses its stored binding.
    const WindowIdentityCohortInput input{window->pid(), {WindowIdentityCandidate{0, window, observedFrame, std::nullopt, std::nullopt}}, snapshots,
                                          std::move(records)};
    return identityEngine_.resolve(input);
}

std::optional<VisibleSnapshotResolution> WindowIdentityReconciler::visibleSnapshotResolution(
    const std::shared_ptr<ManagedWindow>& window, const std::vector<DebugWindowSnapshot>& snapshots,
    const std::optional<Rect>& observedFrame) const {
    return visibleSnapshotResolution(window, snapshots, observedFrame, nullptr);
}

std::optional<VisibleSnapshotResolution> WindowIdentityReconciler::visibleSnapshotResolution(
    const std::shared_ptr<ManagedWindow>& window, const std::vector<DebugWindowSnapshot>& snapshots, const std::optional<Rect>& observedFrame,
    const BoundRowIndex& boundRows) const {
    return visibleSnapshotResolution(window, snapshots, observedFrame, &boundRows);
}

std::optional<VisibleSnapshotResolution> WindowIdentityReconciler::visibleSnapshotResolution(
    const std::shared_ptr<ManagedWindow>& window, const std::vector<DebugWindowSnapshot>& snapshots, const std::optional<Rect>& observedFrame,
    const BoundRowIndex* boundRows) const {
    if (window->cgIdentityMismatch()) return std::nullopt;
    if (!canonicalIdentityEnabled_) return evidenceResolution(*window, snapshots, observedFrame);
    // A binding without strong evidence, or with a number below 1, settles nothing here and goes
    // on to the engine. usesObservedFrame tests the negation of this condition, so the two must
    // change together, or callers would skip reading a frame that is needed.
    if (const auto binding = window->cgBinding(); binding && isStrong(binding->evidence) && binding->windowID >= 1) {
        return boundRowResolution(*window, binding->windowID, snapshots, boundRows);
    }

    const auto resolution = canonicalResolution(window, snapshots, observedFrame);
    if (resolution.associations.empty()) return std::nullopt;
    const auto& association = resolution.associations.front();
    if (association.action == WindowIdentityAction::remainProvisional) return std::nullopt;
    // The index refers to this same snapshot list. The test precedes the cast because a negative
    // index would turn into a huge unsigned one.
    if (association.snapshotIndex < 0 || association.snapshotIndex >= static_cast<int>(snapshots.size())) return std::nullopt;
    return VisibleSnapshotResolution{snapshots[static_cast<std::size_t>(association.snapshotIndex)], association.confidence};
}

bool WindowIdentityReconciler::usesObservedFrame(const ManagedWindow& window) {
    // Without canonical identity a strong binding decides by its row too.
    const auto binding = window.cgBinding();
    return !binding || !isStrong(binding->evidence) || binding->windowID < 1;
}

// The engine's first stage decides a lone window bound by its own number,
// whatever the records say, and no later stage looks at it again: it is the
// one layer-0 row of its process with that number, exactly, when its process
// launch is known (without one the engine leaves it provisional), and none
// when the number is listed no time or twice. Found so, without building a
// resolution: a focus change asks this of every window of a stack.
std::optional<VisibleSnapshotResolution> WindowIdentityReconciler::boundRowResolution(const ManagedWindow& window, std::int64_t windowID,
                                                                                      const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                      const BoundRowIndex* boundRows) {
    if (!window.processLaunchDate()) return std::nullopt;
    if (boundRows) {
        const auto* row = boundRows->uniqueRow(window.pid(), windowID);
        if (row == nullptr) return std::nullopt;
        return VisibleSnapshotResolution{*row, WindowIdentityConfidence::exact};
    }
    const DebugWindowSnapshot* bound = nullptr;
    for (const auto& row : snapshots) {
        if (row.ownerPID != window.pid() || row.layer != 0 || row.windowID != windowID) continue;
        // A second row with the number ends the search without an answer: rows numbered 42, 57, 42
        // give none for 42. The walk must therefore reach the end before a row counts as unique.
        if (bound != nullptr) return std::nullopt;
        bound = &row;
    }
    if (bound == nullptr) return std::nullopt;
    return VisibleSnapshotResolution{*bound, WindowIdentityConfidence::exact};
}

// After the binding, each step answers only when exactly one row fits and otherwise passes on to
// weaker evidence. Say a process has two rows named Notes and Draft, both close to the observed
// frame: the frame step finds two and decides nothing, then the title Draft picks one with medium
// confidence. Were both named Draft, the title step and the last step would find two as well, and
// the result would be none.
std::optional<VisibleSnapshotResolution> WindowIdentityReconciler::evidenceResolution(const ManagedWindow& window,
                                                                                      const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                      const std::optional<Rect>& observedFrame) const {
    const auto isOwnRow = [&](const DebugWindowSnapshot& row) { return row.ownerPID == window.pid() && row.layer == 0; };
    // The bound row is looked up first: a listed binding decides without
    // collecting the process's rows.
    if (const auto binding = window.cgBinding()) {
        const auto bound = std::find_if(snapshots.begin(), snapshots.end(),
                                        [&](const DebugWindowSnapshot& row) { return isOwnRow(row) && row.windowID == binding->windowID; });
        if (bound != snapshots.end()) {
            return VisibleSnapshotResolution{*bound, isStrong(binding->evidence) ? WindowIdentityConfidence::exact : WindowIdentityConfidence::strong};
        }
        // A number read from the window itself that is not listed means the
        // window is not shown; a frame-matched number may simply be stale.
        if (isStrong(binding->evidence)) return std::nullopt;
    }

    std::vector<const DebugWindowSnapshot*> rows;
    for (const auto& row : snapshots) {
        if (isOwnRow(row)) rows.push_back(&row);
    }

    const auto unique = [](const std::vector<const DebugWindowSnapshot*>& matching, WindowIdentityConfidence confidence) {
        return matching.size() == 1 ? std::optional(VisibleSnapshotResolution{*matching.front(), confidence}) : std::nullopt;
    };
    if (observedFrame) {
        std::vector<const DebugWindowSnapshot*> atFrame;
        for (const auto* row : rows) {
            if (identity_frames::agree(*observedFrame, row->bounds.rect(), kVisibilityTolerance)) atFrame.push_back(row);
        }
        if (auto found = unique(atFrame, WindowIdentityConfidence::strong)) return found;
    }
    const std::string title = window.title();
    // An empty title is left out, since it would match a row with an empty name and pass that off
    // as evidence.
    if (!title.empty()) {
        std::vector<const DebugWindowSnapshot*> titled;
        for (const auto* row : rows) {
            if (row->name == title) titled.push_back(row);
        }
        if (auto found = unique(titled, WindowIdentityConfidence::medium)) return found;
    }
    // A process with a single row gets it here even when frame and title disagree with it, hence
    // the weak confidence.
    return unique(rows, WindowIdentityConfidence::weak);
}

// The callback owns its copy of the rows but points to this reconciler and to the frame reader, so
// both must live as long as it is called.
WindowIdentityReconciler::CaptureIdentity WindowIdentityReconciler::identityCapture(std::vector<DebugWindowSnapshot> snapshots,
                                                                                     WindowFrameAccessing& frames) const {
    return [this, snapshots = std::move(snapshots), frames = &frames](const std::shared_ptr<ManagedWindow>& window) {
        if (window->cgIdentityMismatch()) return;
        if (const auto binding = window->cgBinding()) {
            const bool listed = std::any_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
                return row.ownerPID == window->pid() && row.layer == 0 && row.windowID == binding->windowID;
            });
            if (listed) return;
            // A strong binding that is not listed stays, because its number was read from the
            // window itself. With canonical identity on, stale bindings are left to the engine, so
            // nothing is dropped here.
            if (canonicalIdentityEnabled_ || isStrong(binding->evidence)) return;
            window->invalidateStrongCGWindowBinding();
        }
        // The frame is read only now, after the early returns, so a window whose bound row is
        // listed costs no frame read.
        const auto resolution = visibleSnapshotResolution(window, snapshots, frames->frame(window->element()));
        // Title and sole-row matches are not written back. evidenceResolution reports a listed
        // binding as strong or exact, so storing a medium or weak match would raise it to strong
        // at the next lookup.
        if (!resolution || resolution->confidence != WindowIdentityConfidence::strong || resolution->snapshot.windowID < 1) return;
        // The write keeps a direct binding and is refused for a window whose
        // witnesses meanwhile disagreed.
        window->bindCGWindowID(resolution->snapshot.windowID, CGWindowBindingEvidence::uniqueFrame);
    };
}

std::vector<WindowRetirementObservation> WindowIdentityReconciler::observations(const DesktopProfile& profile) const {
    std::vector<WindowRetirementObservation> observations;
    for (const auto& window : profile.allRuntimeWindows()) {
        // Stays empty for a window that no layer holds, that has no placement, or that is placed
        // without a WorkArea.
        std::optional<std::int64_t> workAreaID;
        if (const auto layer = profile.layerContaining(window->trackingID())) {
            const auto& placements = layer->runtimeWindowRegistry()->placementsByID();
            if (const auto placement = placements.find(window->trackingID()); placement != placements.end()) {
                if (const auto* assigned = placement->second.asAssigned()) workAreaID = assigned->workAreaID;
            }
        }
        // The last three flags are fixed at false because this pass reads no window-server rows
        // and looks for no new wrappers; liveness is the only evidence it gathers.
        observations.push_back(WindowRetirementObservation{
            .trackingID = window->trackingID(),
            .nativeIdentity = window->nativeWindowIdentity(),
            .processIdentity = window->processInstanceIdentity(),
            .profileID = profile.nativeSpaceID(),
            .workAreaID = workAreaID,
            .liveness = accessibility_->liveness(*window),
            .exactCGWindowIsPresent = false,
            .freshWrapperIsPresent = false,
            .targetProcessEvidenceIsPresent = false,
        });
    }
    return observations;
}

int WindowIdentityReconciler::reconcileTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision,
                                                      const CaptureIdentity& captureIdentity) const {
    // The dispositions are not needed here: the point is to let the
    // coordinator see live wrappers again, which can end a wake quarantine.
    const double now = windowRetirementCoordinator_->uptimeProvider()();
    // Runs before deduplication, while wrappers about to be dropped are still in the profile, so
    // their liveness is reported too. The time comes from the coordinator's own clock.
    windowRetirementCoordinator_->observe(observations(*profile), WindowRetirementCaptureHealth::partial, std::nullopt, WorkspaceEventKind::timer,
                                          now);
    return deduplicateTrackedWindows(profile, publishesRevision, captureIdentity);
}

}  // namespace corvane
