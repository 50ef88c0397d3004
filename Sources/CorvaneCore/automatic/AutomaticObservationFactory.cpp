/*
 * Builds a capture in two stages: the public entry points list the window server's rows and count
 * moved windows, then capture() reads the Accessibility side and resolves identities. A candidate
 * capture narrows the rows to one process and can end early with an empty result, while a broad
 * one always goes through. Within capture() the order matters: dead windows are dropped before the
 * focused one is matched, and frames are read before identities are resolved from them. The
 * remembered window-server frames sit behind a lock and are shared by both kinds of capture.
 */
#include "CorvaneCore/automatic/AutomaticObservationFactory.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "CorvaneCore/automatic/CapturedWindowIndex.hpp"
#include "CorvaneCore/identity/WindowIdentityEngine.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {
namespace {

// Moves and resizes of at most this many points are not changes.
constexpr double kCaptureChangeTolerance = 3.0;

// Two records may stand for one real window, so pointer equality is only the quick test before the
// Accessibility elements are compared.
bool sameCapturedWindow(const std::shared_ptr<ManagedWindow>& a, const std::shared_ptr<ManagedWindow>& b) {
    return a == b || a->isSameRuntimeAXWindow(*b);
}

std::string candidateScopeText(const AutomaticCandidateCaptureRequest& request) {
    return request.hintedAddress ? "candidate-exact" : "candidate-pid";
}

// Evidence given by the request wins; without it, an address alone is reported as axWindowNumber,
// and neither as pidOnly.
std::string routingEvidenceText(const AutomaticCandidateCaptureRequest& request) {
    if (request.hintedEvidence) return std::string(caseName(*request.hintedEvidence));
    return request.hintedAddress ? "axWindowNumber" : "pidOnly";
}

// No answer when there was no address to check, as distinct from false, which means the address
// was looked for and not found. Owner, number and layer 0 must all agree in one row.
std::optional<bool> routingHintMatched(const AutomaticCandidateCaptureRequest& request, const std::vector<DebugWindowSnapshot>& snapshots) {
    if (!request.hintedAddress) return std::nullopt;
    return std::any_of(snapshots.begin(), snapshots.end(), [&](const DebugWindowSnapshot& row) {
        return row.layer == 0 && row.ownerPID == request.hintedAddress->pid && row.windowID == request.hintedAddress->windowID;
    });
}

// The comparison is strict and made per edge: a window going from x 100 to 103 has not changed,
// one going to 104 has.
bool captureFrameChanged(const Rect& before, const Rect& after) {
    return std::abs(before.minX() - after.minX()) > kCaptureChangeTolerance || std::abs(before.minY() - after.minY()) > kCaptureChangeTolerance ||
           std::abs(before.width() - after.width()) > kCaptureChangeTolerance ||
           std::abs(before.height() - after.height()) > kCaptureChangeTolerance;
}

}  // namespace

// A null source marks the frames as read from an unshared list, so the next shared list is
// compared by its rows.
std::int64_t AutomaticObservationFactory::recordWindowServerChanges(const std::vector<DebugWindowSnapshot>& snapshots) {
    return recordWindowServerChanges(snapshots, nullptr);
}

std::int64_t AutomaticObservationFactory::recordWindowServerChanges(const SharedSnapshots& snapshots) {
    const bool sameList = previousWindowServerFrames_.withLock([&](const RecordedWindowServerFrames& previous) {
        // Neither pointer ordering before the other means both share one control block. The weak
        // pointer keeps that block from being reused, so a new list can't pass for the old one,
        // without keeping the rows themselves alive. The expired() test rules out the case where
        // both are empty, which would otherwise also compare as equal.
        return !previous.source.owner_before(snapshots) && !snapshots.owner_before(previous.source) && !previous.source.expired();
    });
    // A shared list never changes: its rows are the ones recorded from it.
    if (sameList) return 0;
    // Dereferenced without a check: the pointer must not be null, which candidateSnapshots()
    // ensures.
    return recordWindowServerChanges(*snapshots, snapshots);
}

std::uint64_t AutomaticObservationFactory::windowServerRowComparisons() const {
    return previousWindowServerFrames_.withLock([](const RecordedWindowServerFrames& previous) { return previous.rowComparisons; });
}

std::int64_t AutomaticObservationFactory::recordWindowServerChanges(const std::vector<DebugWindowSnapshot>& snapshots, const SharedSnapshots& source) {
    WindowServerFrameRows rows;
    rows.reserve(snapshots.size());
    for (const auto& row : snapshots) {
        if (row.layer == 0 && row.ownerPID != collaborators_.currentPID) rows.emplace_back(WindowServerKey{row.ownerPID, row.windowID}, row.bounds.rect());
    }
    // Comparing and replacing happen under one lock, so concurrent captures can't both count
    // against the same remembered frames.
    return previousWindowServerFrames_.withLock([&](RecordedWindowServerFrames& recorded) -> std::int64_t {
        ++recorded.rowComparisons;
        // Set before the early return below, so that a new list with equal rows is still
        // recognised by pointer next time.
        recorded.source = source;
        auto& previous = recorded.rows;
        // Most calls read the list the previous one read, since nothing on
        // the screen changed between them: no window moved, and what is
        // remembered stays. Every candidate attempt asks, so this spares a
        // map of every window on the desktop per attempt.
        if (rows == previous) return 0;
        // By window, the last row of a window counting.
        const auto byWindow = [](const WindowServerFrameRows& list) {
            std::map<WindowServerKey, Rect> frames;
            for (const auto& [key, frame] : list) frames[key] = frame;
            return frames;
        };
        const auto before = byWindow(previous);
        std::int64_t changes = 0;
        for (const auto& [key, frame] : byWindow(rows)) {
            const auto found = before.find(key);
            // Windows that have just appeared have no earlier frame and are not counted; those
            // that vanished are not looked at.
            if (found != before.end() && captureFrameChanged(found->second, frame)) ++changes;
        }
        // The baseline moves on with every differing list, even when nothing exceeded the
        // tolerance. Slow drift therefore stays uncounted: x going 100, 102, 104 over three calls
        // is 2 points each time and gives 0 changes.
        previous = std::move(rows);
        return changes;
    });
}

AutomaticCaptureDiagnostics AutomaticObservationFactory::emptyDiagnostics(const std::string& scope, std::int64_t fullSnapshotCount,
                                                                          std::int64_t scopedSnapshotCount, double elapsedMilliseconds,
                                                                          std::optional<std::string> routingHintEvidence,
                                                                          std::string fallbackReason) {
    AutomaticCaptureDiagnostics diagnostics;
    diagnostics.captureScope = scope;
    // A negative elapsed time is reported as 0.
    diagnostics.captureDurationMs = std::max(elapsedMilliseconds, 0.0);
    diagnostics.fullSnapshotCount = fullSnapshotCount;
    diagnostics.scopedSnapshotCount = scopedSnapshotCount;
    diagnostics.routingHintEvidence = std::move(routingHintEvidence);
    // Always false here, even when the request carried no address; a full candidate capture leaves
    // the value unset in that case.
    diagnostics.routingHintMatched = false;
    diagnostics.fallbackReason = std::move(fallbackReason);
    return diagnostics;
}

AutomaticWorkspaceCapture AutomaticObservationFactory::captureBroad(const WorkspaceEvent& event,
                                                                    const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) {
    // Taken before the rows are listed, so the reported duration includes the listing.
    const double startedAt = collaborators_.clock.uptime();
    auto snapshots = collaborators_.snapshotsProvider();
    // The changes and the row count must be taken before the rows are moved into capture().
    const auto changes = recordWindowServerChanges(snapshots);
    const auto fullCount = static_cast<std::int64_t>(snapshots.size());
    return capture(event, std::move(snapshots), trackedWindows, std::nullopt, AutomaticCaptureScope::broad(), fullCount, startedAt, changes);
}

// Prefers the shared provider and turns a null answer into an empty list, so callers can
// dereference the result. Without that provider each call wraps a fresh list, which never matches
// the remembered one by pointer.
AutomaticObservationFactory::SharedSnapshots AutomaticObservationFactory::candidateSnapshots() const {
    if (collaborators_.sharedSnapshotsProvider) {
        if (auto shared = collaborators_.sharedSnapshotsProvider()) return shared;
        return std::make_shared<const std::vector<DebugWindowSnapshot>>();
    }
    return std::make_shared<const std::vector<DebugWindowSnapshot>>(collaborators_.snapshotsProvider());
}

AutomaticWorkspaceCapture AutomaticObservationFactory::captureCandidate(const WorkspaceEvent& event, const AutomaticCandidateCaptureRequest& request,
                                                                        const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows) {
    const double startedAt = collaborators_.clock.uptime();
    // Shared, not copied: the attempt reads only its process's rows.
    const auto listed = candidateSnapshots();
    const auto& snapshots = *listed;
    // Recorded from the full list and before any early return, so a rejected request or a process
    // without rows still moves the baseline that the next capture compares with.
    const auto changes = recordWindowServerChanges(listed);
    const auto fullCount = static_cast<std::int64_t>(snapshots.size());
    // An early end still reports the counted changes, the request and the time spent. It holds no
    // windows and no rows, and the reason tells the empty results apart.
    const auto emptyCapture = [&](const std::string& reason) {
        AutomaticWorkspaceCapture empty;
        empty.event = event;
        empty.simultaneousGeometryChanges = changes;
        empty.scope = AutomaticCaptureScope::candidate(request);
        empty.diagnostics = emptyDiagnostics(candidateScopeText(request), fullCount, 0, (collaborators_.clock.uptime() - startedAt) * 1000,
                                             routingEvidenceText(request), reason);
        return empty;
    };
    if (!request.isValid()) return emptyCapture("invalidCandidateRequest");
    // Rows of all layers are kept for the process; only the ownership decides here.
    std::vector<DebugWindowSnapshot> scoped;
    std::copy_if(snapshots.begin(), snapshots.end(), std::back_inserter(scoped), [&](const auto& row) { return row.ownerPID == request.pid; });
    if (scoped.empty()) return emptyCapture("candidateSnapshotsMissing");
    return capture(event, std::move(scoped), trackedWindows, request.pid, AutomaticCaptureScope::candidate(request), fullCount, startedAt, changes);
}

// Only an invalidUIElement error proves a window dead. Other errors, or an element that reports a
// different process than the record, give unknown, and capture() keeps such windows. The role is
// read merely as a probe: its value is ignored.
WindowLiveness AutomaticObservationFactory::liveness(const ManagedWindow& window) {
    auto& accessibility = collaborators_.accessibility;
    const auto pid = accessibility.pid(window.element());
    if (!pid) return pid.error() == AXError::invalidUIElement ? WindowLiveness::invalid : WindowLiveness::unknown;
    if (*pid != window.pid()) return WindowLiveness::unknown;
    const auto role = accessibility.copyAttributeValue(window.element(), "AXRole");
    if (role) return WindowLiveness::valid;
    return role.error() == AXError::invalidUIElement ? WindowLiveness::invalid : WindowLiveness::unknown;
}

AutomaticWorkspaceCapture AutomaticObservationFactory::capture(const WorkspaceEvent& event, std::vector<DebugWindowSnapshot> listed,
                                                               const std::vector<std::shared_ptr<ManagedWindow>>& trackedWindows,
                                                               std::optional<ProcessID> pid, const AutomaticCaptureScope& scope,
                                                               std::int64_t fullSnapshotCount, double startedAt,
                                                               std::int64_t simultaneousGeometryChanges) {
    auto& controller = collaborators_.controller;
    AutomaticWorkspaceCapture result;
    result.event = event;
    result.snapshots = std::move(listed);
    // Refers to the rows inside the result, since `listed` has been moved from.
    const auto& snapshots = result.snapshots;
    result.simultaneousGeometryChanges = simultaneousGeometryChanges;
    result.scope = scope;
    auto& diagnostics = result.diagnostics;

    // 1-2. The windows in scope and the focused window.
    std::vector<std::shared_ptr<ManagedWindow>> trackedOfProcess;
    if (pid) {
        std::copy_if(trackedWindows.begin(), trackedWindows.end(), std::back_inserter(trackedOfProcess),
                     [&](const auto& window) { return window->pid() == *pid; });
    }
    const auto& tracked = pid ? trackedOfProcess : trackedWindows;
    bool frontmost = true;
    std::vector<std::shared_ptr<ManagedWindow>> visible;
    std::shared_ptr<ManagedWindow> focused;
    if (pid) {
        // Without a provider the process counts as not frontmost, and then no focused window is
        // looked for.
        frontmost = collaborators_.frontmostApplication && collaborators_.frontmostApplication() == *pid;
        visible = controller.visibleWindows(snapshots, false);
        if (frontmost) {
            try {
                focused = controller.focusedWindow(*pid, visible);
            } catch (...) {
                focused = nullptr;
                // An ordinary failure to read the focus only leaves the capture without a focused
                // window; a runtime interruption must pass through and end it. The broad branch
                // does the same.
                rethrowIfRuntimeInterruption(std::current_exception());
            }
        }
        // The lookup may answer with a window of another process, which does not belong in a
        // candidate capture.
        if (focused && focused->pid() != *pid) focused = nullptr;
    } else {
        try {
            focused = controller.focusedWindow();
        } catch (...) {
            focused = nullptr;
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        visible = controller.visibleWindows(snapshots, false);
    }

    // 3. Our own windows never count.
    std::erase_if(visible, [&](const auto& window) { return window->pid() == collaborators_.currentPID; });
    std::set<ProcessID> processes;
    for (const auto& window : visible) processes.insert(window->pid());
    diagnostics.enumeratedPIDCount = static_cast<std::int64_t>(processes.size());

    // 4. Dead elements leave the picture but keep their verdict.
    const auto testLiveness = [&](const ManagedWindow& window) {
        const auto verdict = liveness(window);
        ++diagnostics.livenessReadCount;
        result.livenessByTrackingID[window.trackingID()] = verdict;
        return verdict;
    };
    // In a candidate capture the process test comes first and spares other processes' windows the
    // liveness read here. Windows with an unknown verdict stay.
    std::erase_if(visible, [&](const auto& window) { return (!pid || window->pid() == *pid) && testLiveness(*window) == WindowLiveness::invalid; });

    // 5. The focused window as one of the visible records.
    if (focused) {
        auto same = std::find_if(visible.begin(), visible.end(), [&](const auto& window) { return sameCapturedWindow(window, focused); });
        if (same != visible.end()) {
            // Taking over the visible record gives the focused window the tracking ID under which
            // the facts below are stored.
            focused = *same;
        } else if (testLiveness(*focused) != WindowLiveness::invalid) {
            // The list may omit the focused window; unless it proves dead it is added, so its
            // facts are read and its identity resolved too.
            visible.push_back(focused);
        } else {
            focused = nullptr;
        }
    } else if (pid && frontmost && visible.size() == 1) {
        // With no focus reported, the sole visible window of the frontmost process is taken as
        // focused. Two or more would be ambiguous, and a broad capture makes no such inference.
        focused = visible.front();
    }

    // 6. One read per real window; duplicates share the first one's facts.
    CapturedWindowIndex read;
    // The first record of a real window pays for the reads; later ones copy them under their own
    // tracking ID. For records A and B of one window, B gets A's frame, manageability and
    // liveness, and the read counters rise only for A.
    const auto readFacts = [&](const std::shared_ptr<ManagedWindow>& window) {
        const Uuid& id = window->trackingID();
        if (const auto* earlier = read.find(*window)) {
            const Uuid& source = (*earlier)->trackingID();
            // A frame that could not be read for the first record stays absent for the duplicate,
            // with no second attempt.
            if (auto frame = result.axFramesByTrackingID.find(source); frame != result.axFramesByTrackingID.end()) {
                result.axFramesByTrackingID[id] = frame->second;
            }
            result.manageabilityByTrackingID.insert_or_assign(id, result.manageabilityByTrackingID.at(source));
            // Replaces a verdict the duplicate may have received in step 4, so both records agree.
            result.livenessByTrackingID[id] = result.livenessByTrackingID.at(source);
            return;
        }
        if (auto frame = controller.frameAccessor().frame(window->element())) result.axFramesByTrackingID[id] = *frame;
        result.manageabilityByTrackingID.insert_or_assign(id, controller.manageability(*window));
        ++diagnostics.frameReadCount;
        ++diagnostics.manageabilityReadCount;
        // Windows probed in step 4 are not probed again.
        if (!result.livenessByTrackingID.contains(id)) testLiveness(*window);
        // Added only once manageability and liveness are stored, which is what lets the at()
        // lookups above succeed for duplicates.
        read.add(window);
    };
    // Tracked records first: theirs are the facts a visible duplicate shares.
    std::for_each(tracked.begin(), tracked.end(), readFacts);
    std::for_each(visible.begin(), visible.end(), readFacts);

    // 7. Identities: the controller's cached resolution, or the engine per process.
    if (auto cached = controller.cachedIdentityResolution(snapshots, visible)) {
        result.identityResolution = std::move(*cached);
    } else {
        // Needs the frames gathered in step 6; a window without one takes part with no frame.
        result.identityResolution = resolveIdentities(snapshots, visible, result.axFramesByTrackingID);
    }
    if (pid) {
        // Both maps are trimmed alike, so a candidate result has at most one cohort, its own
        // process's, even if the resolution covered more.
        std::erase_if(result.identityResolution.cohorts, [&](const auto& entry) { return entry.first != *pid; });
        std::erase_if(result.identityResolution.candidateTrackingIDsByPID, [&](const auto& entry) { return entry.first != *pid; });
    }

    // 8. The picture and what it cost.
    result.focusedWindow = std::move(focused);
    // From here on the windows must be read through the result, as the count below does, because
    // `visible` has been moved from.
    result.visibleWindows = std::move(visible);
    const auto* request = scope.candidateRequest();
    diagnostics.captureScope = request ? candidateScopeText(*request) : "broad";
    diagnostics.captureDurationMs = std::max((collaborators_.clock.uptime() - startedAt) * 1000, 0.0);
    diagnostics.fullSnapshotCount = fullSnapshotCount;
    // Equals the full count in a broad capture. With 40 rows listed and 3 owned by the candidate's
    // process, it is 3 against 40.
    diagnostics.scopedSnapshotCount = static_cast<std::int64_t>(snapshots.size());
    diagnostics.visibleAXWindowCount = static_cast<std::int64_t>(result.visibleWindows.size());
    diagnostics.identityEngineCohortCount = static_cast<std::int64_t>(result.identityResolution.cohorts.size());
    if (request) {
        diagnostics.routingHintEvidence = routingEvidenceText(*request);
        diagnostics.routingHintMatched = routingHintMatched(*request, snapshots);
    }
    return result;
}

// Groups the windows by process and runs the engine once per group. It is given the rows
// unfiltered, while the candidates come from a single process.
WindowIdentityCaptureResolution AutomaticObservationFactory::resolveIdentities(const std::vector<DebugWindowSnapshot>& snapshots,
                                                                                const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                                                                                const std::map<Uuid, Rect>& frames) const {
    std::map<ProcessID, std::vector<std::shared_ptr<ManagedWindow>>> byProcess;
    for (const auto& window : windows) byProcess[window->pid()].push_back(window);
    WindowIdentityCaptureResolution resolution;
    const WindowIdentityEngine engine;
    for (auto& [processID, cohort] : byProcess) {
        // Ordering by tracking ID makes the candidate indices independent of the order in which
        // windows were enumerated.
        std::stable_sort(cohort.begin(), cohort.end(),
                         [](const auto& a, const auto& b) { return a->trackingID().uuidString() < b->trackingID().uuidString(); });
        WindowIdentityCohortInput input{processID, {}, snapshots, {}};
        auto& ids = resolution.candidateTrackingIDsByPID[processID];
        for (std::size_t index = 0; index < cohort.size(); ++index) {
            // IDs and candidates are appended in step, so candidate index 2 in a cohort belongs to
            // the third ID in this list; adding to or skipping only one of them would break that
            // mapping.
            ids.push_back(cohort[index]->trackingID());
            std::optional<Rect> frame;
            if (auto found = frames.find(cohort[index]->trackingID()); found != frames.end()) frame = found->second;
            input.axCandidates.push_back(WindowIdentityCandidate{static_cast<int>(index), cohort[index], frame, std::nullopt, std::nullopt});
        }
        resolution.cohorts[processID] = engine.resolve(input);
    }
    return resolution;
}

}  // namespace corvane
