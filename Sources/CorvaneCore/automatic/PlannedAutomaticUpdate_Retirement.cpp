// Retirement inside the planned update: the capture's health, one
// observation per tracked window for the retirement judge, the closure
// reservations that hold a retirement back, the retirement pass, and the
// validation of each retirement again at the commit boundary.

#include <algorithm>
#include <utility>
#include <vector>

#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/PositionsByKey.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Walks the whole list, which suits the single question retirementValidation asks of fresh
// snapshots. The pass over all tracked windows uses the overload on sorted rows.
bool retirementHasLayerZeroRow(const NativeWindowIdentity& identity, const std::vector<DebugWindowSnapshot>& snapshots) {
    return std::ranges::any_of(snapshots, [&](const DebugWindowSnapshot& row) {
        return row.layer == 0 && static_cast<std::int32_t>(row.ownerPID) == identity.process.pid && row.windowID == identity.windowID;
    });
}

// The layer-zero rows of a window list by owner and window number, sorted,
// for the questions asked of every window: a walk of the list for each was
// quadratic, and a set made a node of every row.
using RetirementLayerZeroRows = std::vector<std::pair<std::int64_t, std::int64_t>>;

RetirementLayerZeroRows retirementLayerZeroRows(const std::vector<DebugWindowSnapshot>& snapshots) {
    RetirementLayerZeroRows rows;
    rows.reserve(snapshots.size());
    for (const auto& row : snapshots) {
        // The owner is narrowed to 32 bits just as in the walking overload, so both give the same
        // answer for the same row.
        if (row.layer == 0) rows.emplace_back(static_cast<std::int32_t>(row.ownerPID), row.windowID);
    }
    // The binary search over these rows depends on this order: by owner, then by window number.
    std::ranges::sort(rows);
    return rows;
}

bool retirementHasLayerZeroRow(const NativeWindowIdentity& identity, const RetirementLayerZeroRows& rows) {
    return std::ranges::binary_search(rows, std::pair<std::int64_t, std::int64_t>(identity.process.pid, identity.windowID));
}

// The owners and window numbers of a signature's layer-zero entries, sorted:
// whether a process shows another window than the one observed is asked for
// every tracked window, and a walk of the signature for each was quadratic.
using RetirementLayerZeroWindowsByOwner = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Without a signature the index is empty, and every question asked of it is answered with no.
RetirementLayerZeroWindowsByOwner retirementLayerZeroWindowsByOwner(const std::optional<WindowRetirementSnapshotSignature>& signature) {
    RetirementLayerZeroWindowsByOwner windows;
    if (!signature) return windows;
    windows.reserve(signature->entries.size());
    for (const auto& entry : signature->entries) {
        if (entry.layer == 0) windows.emplace_back(entry.ownerPID, entry.windowID);
    }
    std::ranges::sort(windows);
    return windows;
}

// What the signature's hasTargetProcessEvidence answers, from its index.
bool retirementHasOtherLayerZeroWindow(const RetirementLayerZeroWindowsByOwner& windows, const NativeWindowIdentity& identity) {
    const std::int64_t owner = identity.process.pid;
    // Sorting by owner keeps the windows of one process side by side, so the range can be found by
    // owner alone. With (40,7), (40,9) and (52,3), window 7 of process 40 gets the first two pairs
    // and 9 counts as another window; window 3 of process 52 finds just itself, and the answer is
    // false.
    const auto [first, last] = std::ranges::equal_range(windows, owner, {}, &std::pair<std::int64_t, std::int64_t>::first);
    return std::any_of(first, last, [&](const auto& window) { return window.second != identity.windowID; });
}

// Another record of the same process instance that is not the same Accessibility element.
bool retirementIsOtherElement(const ManagedWindow& other, const ManagedWindow& window) {
    // An incompatible process epoch is enough by itself to answer true. The result is false just
    // when the epochs are compatible and the elements are equal.
    return !other.hasCompatibleProcessEpoch(window) || !(other.element() == window.element());
}

// The first layer that holds a placement for the id decides, and the active layer is asked first.
std::optional<std::int64_t> retirementAssignedWorkArea(const std::vector<std::shared_ptr<DesktopLayer>>& layersActiveFirst, const Uuid& trackingID) {
    for (const auto& layer : layersActiveFirst) {
        const auto& placements = layer->runtimeWindowRegistry()->placementsByID();
        const auto found = placements.find(trackingID);
        if (found == placements.end()) continue;
        // A placement that is not assigned ends the search with no WorkArea. A later layer that
        // does assign the window is not consulted, since its answer would contradict the layer
        // ahead of it.
        if (const auto* assigned = found->second.asAssigned()) return assigned->workAreaID;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

WindowRetirementCaptureHealth PlannedAutomaticUpdate::captureHealth(const AutomaticWorkspaceCapture& capture) {
    return judgeRetirementCapture(capture).health;
}

// The tests run in order and the first that applies names the health, so a capture with geometry
// changes and a fallback reason is unstable, not partial. A signature is handed out with
// stableAuthoritative alone; callers must expect it to be absent otherwise.
PlannedAutomaticUpdate::RetirementCaptureJudgement PlannedAutomaticUpdate::judgeRetirementCapture(const AutomaticWorkspaceCapture& capture) {
    using Health = WindowRetirementCaptureHealth;
    if (capture.snapshots.empty()) return {Health::empty};
    if (capture.simultaneousGeometryChanges != 0) return {Health::unstable};
    if (capture.diagnostics.fallbackReason) return {Health::partial};
    auto signature = WindowRetirementSnapshotSignature::fromSnapshots(capture.snapshots);
    if (!signature) return {Health::partial};
    const RetirementLayerZeroRows rows = retirementLayerZeroRows(capture.snapshots);
    for (const auto& window : capture.visibleWindows) {
        const auto identity = window->nativeWindowIdentity();
        // A visible window whose identity has no layer-zero row means the two views of the Desktop
        // disagree: a window 7 of process 40 without a (40,7) row makes the whole capture partial.
        // Windows without a native identity cannot be checked and are passed over.
        if (identity && !retirementHasLayerZeroRow(*identity, rows)) return {Health::partial};
    }
    return {Health::stableAuthoritative, std::move(signature)};
}

// The registry's identity takes precedence over the one the record reports. The record is asked
// when there is no registry or the registry has no entry for the id.
std::optional<NativeWindowIdentity> PlannedAutomaticUpdate::registryIdentity(const Uuid& trackingID, const ManagedWindow& window) const {
    if (const auto& registry = model_.collaborators().runtime->components().canonicalWindowRegistry) {
        if (auto identity = registry->nativeIdentity(trackingID)) return identity;
    }
    return window.nativeWindowIdentity();
}

// What each observation asks of the other records, taken once for the whole
// pass: every tracked window is compared with the visible and tracked records
// of its identity or its process instance, found by those, and an identity is
// read under its record's lock.
struct PlannedAutomaticUpdate::RetirementPeers {
    struct Peer {
        // Not owned here: the records are held by the capture and by tracked_, so these facts must
        // not outlive either of them.
        const ManagedWindow* window = nullptr;
        std::optional<NativeWindowIdentity> nativeIdentity{};
        std::optional<ProcessInstanceIdentity> process{};
        // A window missing from the capture's liveness map stays unknown, which is neither invalid
        // nor valid. Such a visible record still counts as a fresh wrapper, but not as proof that
        // its process is alive.
        WindowLiveness liveness = WindowLiveness::unknown;
        bool isInvalid() const { return liveness == WindowLiveness::invalid; }
        bool isValid() const { return liveness == WindowLiveness::valid; }
    };
    using PeersByProcess = PositionsByKey<std::optional<ProcessInstanceIdentity>>;
    // The indexes below store positions in this vector and in `tracked`, so neither may be
    // reordered or shortened once they are filled.
    std::vector<Peer> visible;
    // In the order of the tracked windows, whose observations read their own
    // liveness and process here rather than again.
    std::vector<Peer> tracked;
    // The Desktop's layers, active first, in which each window's WorkArea is looked up.
    std::vector<std::shared_ptr<DesktopLayer>> layersActiveFirst;
    RetirementLayerZeroRows layerZeroRows;
    RetirementLayerZeroWindowsByOwner signatureLayerZeroWindows;
    // Positions in `visible` of the records that are not invalid, by identity.
    PositionsByKey<NativeWindowIdentity> visibleByIdentity;
    // Positions of the valid records, by process instance.
    PeersByProcess validVisibleByProcess;
    PeersByProcess validTrackedByProcess;
};

// Collects the facts of each record first, then indexes them by position, and seals the indexes
// once the last position is in. The observations query them after that.
PlannedAutomaticUpdate::RetirementPeers PlannedAutomaticUpdate::retirementPeers(const std::optional<WindowRetirementSnapshotSignature>& signature) const {
    const auto peer = [&](const std::shared_ptr<ManagedWindow>& window, bool readsIdentity) {
        RetirementPeers::Peer facts{.window = window.get()};
        const auto liveness = capture_.livenessByTrackingID.find(window->trackingID());
        if (liveness != capture_.livenessByTrackingID.end()) facts.liveness = liveness->second;
        // Tracked records skip this read because retirementObservation gets their identity through
        // registryIdentity, which may prefer the registry's answer.
        if (readsIdentity) facts.nativeIdentity = window->nativeWindowIdentity();
        facts.process = window->processInstanceIdentity();
        return facts;
    };
    RetirementPeers peers;
    peers.visible.reserve(capture_.visibleWindows.size());
    for (const auto& window : capture_.visibleWindows) peers.visible.push_back(peer(window, true));
    peers.tracked.reserve(tracked_.size());
    // One entry per tracked window, none skipped, so that an index into tracked_ is also valid
    // here.
    for (const auto& window : tracked_) peers.tracked.push_back(peer(window, false));
    peers.layersActiveFirst = profile_->layersActiveFirst();
    peers.layerZeroRows = retirementLayerZeroRows(capture_.snapshots);
    peers.signatureLayerZeroWindows = retirementLayerZeroWindowsByOwner(signature);
    for (std::size_t index = 0; index < peers.visible.size(); ++index) {
        const auto& visible = peers.visible[index];
        // Unknown liveness is accepted here, while the process indexes below demand a valid
        // record.
        if (!visible.isInvalid() && visible.nativeIdentity) peers.visibleByIdentity.add(*visible.nativeIdentity, index);
        if (visible.isValid()) peers.validVisibleByProcess.add(visible.process, index);
    }
    for (std::size_t index = 0; index < peers.tracked.size(); ++index) {
        if (peers.tracked[index].isValid()) peers.validTrackedByProcess.add(peers.tracked[index].process, index);
    }
    peers.visibleByIdentity.seal();
    peers.validVisibleByProcess.seal();
    peers.validTrackedByProcess.seal();
    return peers;
}

// Builds the facts about one tracked window without touching any state. The same index addresses
// tracked_ and peers.tracked, so both must come from the same pass.
WindowRetirementObservation PlannedAutomaticUpdate::retirementObservation(std::size_t trackedIndex,
                                                                          const std::optional<WindowRetirementSnapshotSignature>& signature,
                                                                          const RetirementPeers& peers) const {
    const auto& window = tracked_[trackedIndex];
    const auto& self = peers.tracked[trackedIndex];
    const auto identity = registryIdentity(window->trackingID(), *window);
    WindowRetirementObservation observation{.trackingID = window->trackingID(),
                                            .nativeIdentity = identity,
                                            .processIdentity = self.process,
                                            .profileID = profile_->nativeSpaceID(),
                                            .workAreaID = retirementAssignedWorkArea(peers.layersActiveFirst, window->trackingID()),
                                            .liveness = self.liveness};
    // Without an identity there is nothing to look up, so the presence tests are skipped;
    // settleProcessEvidence passes over such an observation too.
    if (!identity) return observation;
    observation.exactCGWindowIsPresent = retirementHasLayerZeroRow(*identity, peers.layerZeroRows);
    observation.freshWrapperIsPresent = peers.visibleByIdentity.any(*identity, [&](std::size_t position) {
        const auto& visible = peers.visible[position];
        // The window's own record may be among the visible ones and must not vouch for itself. A
        // second record that wraps the same element in a compatible epoch does not count either.
        return visible.window != window.get() && retirementIsOtherElement(*visible.window, *window);
    });
    // The other tests of the process evidence are left to settleProcessEvidence.
    observation.targetProcessEvidenceIsPresent = signature && retirementHasOtherLayerZeroWindow(peers.signatureLayerZeroWindows, *identity);
    return observation;
}

// Completes the process evidence for the observations the signature could not settle. The
// processes are asked about in one batch instead of once per window.
void PlannedAutomaticUpdate::settleProcessEvidence(std::vector<WindowRetirementObservation>& observations, const RetirementPeers& peers) const {
    std::vector<std::size_t> unsettled;
    std::vector<std::int32_t> pids;
    for (std::size_t index = 0; index < observations.size(); ++index) {
        const auto& observation = observations[index];
        // Observations that already have evidence are left out, so the positions in the batch
        // differ from the observation indexes. If observation 1 of four is settled, `unsettled` is
        // 0, 2, 3 and running[1] answers for observation 2.
        if (!observation.nativeIdentity || observation.targetProcessEvidenceIsPresent) continue;
        unsettled.push_back(index);
        pids.push_back(observation.nativeIdentity->process.pid);
    }
    const auto running = ProcessInstanceIdentity::currentOfEach(pids, *model_.collaborators().processServices);
    for (std::size_t position = 0; position < unsettled.size(); ++position) {
        const std::size_t index = unsettled[position];
        // The whole process identity is compared, not just the pid, because a pid can be reused by
        // a later process. The peers are asked when the running process does not match.
        observations[index].targetProcessEvidenceIsPresent = running[position] == peers.tracked[index].process || peersShowProcess(index, peers);
    }
}

// Whether another visible or tracked record of the window's process instance is valid.
bool PlannedAutomaticUpdate::peersShowProcess(std::size_t trackedIndex, const RetirementPeers& peers) const {
    const auto& window = tracked_[trackedIndex];
    const auto& process = peers.tracked[trackedIndex].process;
    // A visible record is ruled out by tracking id, a tracked one by being the same record or
    // wrapping the same element. Two tracked records of one element therefore do not prove each
    // other's process alive.
    return peers.validVisibleByProcess.any(process,
                                           [&](std::size_t position) { return peers.visible[position].window->trackingID() != window->trackingID(); }) ||
           peers.validTrackedByProcess.any(process, [&](std::size_t position) {
               const auto& other = peers.tracked[position];
               return other.window != window.get() && retirementIsOtherElement(*other.window, *window);
           });
}

// Judges the capture, observes every tracked window against it, and returns the retirements the
// coordinator authorizes, less those held back by closure work. Nothing is planned here;
// planRetirements turns the result into mutations.
std::vector<WindowRetirementAuthorization> PlannedAutomaticUpdate::observeRetirements() {
    const auto& retirement = model_.collaborators().runtime->components().windowRetirementCoordinator;
    // Without a coordinator no window can be authorized, and no observation is made.
    if (!retirement) return {};
    const auto [health, signature] = judgeRetirementCapture(capture_);
    std::vector<WindowRetirementObservation> observations;
    observations.reserve(tracked_.size());
    const RetirementPeers peers = retirementPeers(signature);
    for (std::size_t index = 0; index < tracked_.size(); ++index) observations.push_back(retirementObservation(index, signature, peers));
    // Must run before the coordinator sees the observations: until then a false process flag can
    // simply mean that the process has not been asked about.
    settleProcessEvidence(observations, peers);
    // The capture's health is passed on rather than tested here, so the coordinator is told of
    // empty, unstable and partial captures as well.
    const auto dispositions = retirement->observe(observations, health, signature, request_.event.kind,
                                                  model_.collaborators().automaticOwnershipUptimeProvider());
    std::vector<WindowRetirementAuthorization> authorizations;
    for (const auto& disposition : dispositions) {
        // Dispositions other than Authorized yield nothing for this update.
        const auto* authorized = std::get_if<WindowRetirementObservationDisposition::Authorized>(&disposition.value);
        if (authorized) authorizations.push_back(authorized->authorization);
    }
    // A window whose destruction closure work has reserved waits for it.
    auto& closure = *model_.collaborators().closureFocus;
    // Read once, so that all reservations are judged against the same moment.
    const double now = closure.clock().uptime();
    std::erase_if(authorizations, [&](const WindowRetirementAuthorization& authorization) {
        // Reservations are looked up by native identity, so an authorization without one cannot be
        // matched and is kept.
        if (!authorization.nativeIdentity) return false;
        const auto& identity = *authorization.nativeIdentity;
        const bool reserved = closure.hasLiveReservation(identity, now);
        if (!reserved) return false;
        const auto& log = model_.collaborators().log;
        log.trace("window.retirement.withheld", {},
                  {{"trackingID", authorization.trackingID.uuidString()},
                   {"windowID", std::to_string(identity.windowID)},
                   {"pid", std::to_string(identity.process.pid)},
                   {"profileID", authorization.profileID},
                   {"withholdingReason", "closure-preflight-reserved"}},
                  log.desktop());
        // Drops the authorization from this update's result; the record itself stays tracked.
        return true;
    });
    return authorizations;
}

// Turns authorizations into mutations for windows that are still tracked and not part of an
// ownership recovery.
void PlannedAutomaticUpdate::planRetirements(const std::vector<WindowRetirementAuthorization>& authorizations) {
    for (const auto& authorization : authorizations) {
        // An ownership recovery is about to keep or replace that record.
        if (conflictTrackingIDs_.contains(authorization.trackingID)) continue;
        const auto window = std::ranges::find_if(tracked_, [&](const auto& w) { return w->trackingID() == authorization.trackingID; });
        if (window == tracked_.end()) continue;
        // Remembers the exact record the retirement was planned for. retirementValidation compares
        // it with the record found at commit and gives no validation when this entry is missing.
        touchedWindowsByTrackingID_[authorization.trackingID] = *window;
        lifecycleMutations_.push_back(AutomaticMutation::retireTracked(authorization));
    }
}

// Gathers the facts about a planned retirement afresh at the commit boundary. An empty result
// means the record is no longer the one that was planned; otherwise the result carries the facts,
// and the verdict is left to whoever receives it.
std::optional<WindowRetirementCommitValidation> PlannedAutomaticUpdate::retirementValidation(
    const WindowRetirementAuthorization& authorization, const std::vector<DebugWindowSnapshot>& freshSnapshots, WindowRetirementCaptureHealth health,
    const std::optional<WindowRetirementSnapshotSignature>& signature) const {
    const auto& id = authorization.trackingID;
    const auto layers = profile_->layersActiveFirst();
    // Takes the first layer that has the record, active first, and reads both the record and its
    // placement from that layer's registry.
    const auto layer = std::ranges::find_if(layers, [&](const auto& candidate) { return candidate->runtimeWindowRegistry()->runtimeWindow(id) != nullptr; });
    if (layer == layers.end()) return std::nullopt;
    const auto& registry = *(*layer)->runtimeWindowRegistry();
    const auto window = registry.runtimeWindow(id);
    const auto touched = touchedWindowsByTrackingID_.find(id);
    // The record must be the same object as at planning, not just one with the same id, and must
    // still have a placement. A record replaced under its id in the meantime would otherwise be
    // retired on evidence gathered about its predecessor.
    if (touched == touchedWindowsByTrackingID_.end() || touched->second != window || !registry.placementsByID().contains(id)) return std::nullopt;

    // Starts out true, and can become false just for a window whose element is invalid when asked
    // again now. A window that is valid or unknown at this point counts as recovered.
    bool freshWrapperRecovered = true;
    if (model_.collaborators().accessibility.liveness(*window) == WindowLiveness::invalid) {
        const auto& identity = authorization.nativeIdentity;
        freshWrapperRecovered =
            identity && (retirementHasLayerZeroRow(*identity, freshSnapshots) || std::ranges::any_of(capture_.visibleWindows, [&](const auto& visible) {
                             // Invalid records, records of other windows and the record being
                             // retired cannot show that the window has come back.
                             if (isInvalidInCapture(*visible) || visible->nativeWindowIdentity() != identity || visible == window) return false;
                             return !visible->hasCompatibleProcessEpoch(*window) || !(visible->element() == window->element());
                         }));
    }
    // Stays false without a native identity, since there is then no process to ask about.
    bool processEvidence = false;
    if (const auto& identity = authorization.nativeIdentity) {
        const ProcessInstanceIdentity& process = identity->process;
        // One of three proofs is enough: another window in the signature, the same process
        // instance still running, or another valid record of it on this Desktop. The last two are
        // asked again now instead of being read from the capture, because the process may have
        // ended or changed since planning.
        processEvidence = (signature && signature->hasTargetProcessEvidence(*identity, identity->windowID)) ||
                          ProcessInstanceIdentity::current(identity->process.pid, *model_.collaborators().processServices) == process ||
                          std::ranges::any_of(profile_->allRuntimeWindows(), [&](const auto& other) {
                              // Liveness comes last, so Accessibility is asked only about other
                              // records of the same process instance.
                              return other->trackingID() != id && other->processInstanceIdentity() == process &&
                                     model_.collaborators().accessibility.liveness(*other) == WindowLiveness::valid;
                          });
    }
    // The identity is read again through registryIdentity and stands beside the one inside the
    // authorization, so a change between planning and commit can be seen.
    return WindowRetirementCommitValidation{.authorization = authorization,
                                            .profileID = profile_->nativeSpaceID(),
                                            .nativeIdentity = registryIdentity(id, *window),
                                            .freshWrapperRecovered = freshWrapperRecovered,
                                            .captureHealth = health,
                                            .captureSignature = signature,
                                            .targetProcessEvidenceIsPresent = processEvidence};
}

}  // namespace corvane
