// The visible candidates of the planned update: which window-server window
// each one is (from the capture's identity resolution in canonical mode,
// from the window's own binding otherwise), how many new windows each
// process shows, the bulk enrollment of unresolved windows of one process,
// and the rule that a process never ends up with more tracked windows than
// it shows.

#include <algorithm>
#include <unordered_set>

#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/identity/WindowCohortResolver.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/DisplayGeometryReading.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Gives each visible window an identity and keeps the number of tracked windows per process in
// line with what is visible. The tracked lookups must be indexed first, since counting new
// windows, grouping unresolved ones and the per-candidate decision all read them. Canonical mode
// uses native identities alone, while the other mode compares accessibility elements and pairs of
// process and window number. Both planners record enrollments in the shared cohorts_, and each
// capacity query sees those records, so room shrinks as planning proceeds. The final check on the
// projected counts is meaningful only after the enrollments are recorded.
constexpr double kCohortFrameMatchTolerance = 18.0;
constexpr double kCohortMinimumVisibleRatio = 0.2;

std::string cohortEvidenceName(CGWindowBindingEvidence evidence) { return std::string(caseName(evidence)); }

}  // namespace

// In canonical mode the capture's association is the only source: the identity stored on the
// window is not used as a fallback, so a window without an association has none.
std::optional<NativeWindowIdentity> PlannedAutomaticUpdate::planningNative(const ManagedWindow& window, std::int64_t windowID) const {
    if (!canonical_) return capturedNativeIdentity(window, windowID);
    const auto association = capture_.identityResolution.association(window);
    if (!association) return std::nullopt;
    return association->nativeIdentity;
}

AutomaticVisibleCandidateIdentity PlannedAutomaticUpdate::candidateIdentity(const std::shared_ptr<ManagedWindow>& window,
                                                                            const std::optional<Rect>& frame) {
    using Kind = AutomaticVisibleCandidateIdentity::Kind;
    if (canonical_) {
        const auto association = capture_.identityResolution.association(*window);
        if (!association || association->action == WindowIdentityAction::remainProvisional || !association->nativeIdentity) return {};
        // The last value asks for a rebinding. If the association names window 12 while the record
        // holds another identity or none, it is true and planCandidate queues a bind; if both
        // agree it is false.
        return {Kind::resolved, association->nativeIdentity->windowID, window->nativeWindowIdentity() != association->nativeIdentity};
    }
    const auto binding = window->cgBinding();
    // A binding that rests on a unique frame is not accepted by its number. It goes to the
    // reconciler below and is matched again with the present snapshots, since frames can change.
    if (binding && binding->evidence != CGWindowBindingEvidence::uniqueFrame) {
        if (const auto* row = visibleRows_.visibleRow(*binding, window->pid())) return {Kind::resolved, row->windowID, false};
        if (binding->evidence == CGWindowBindingEvidence::axPrivateDirect) {
            trace("identity.exact-window-id-not-visible",
                  {{"pid", std::to_string(window->pid())}, {"windowID", std::to_string(binding->windowID)}, {"evidence", cohortEvidenceName(binding->evidence)}},
                  true);
            // The number was obtained directly, yet no visible row has it. This kind is neither
            // resolved nor unresolved, so the window is not counted as new and does not join a
            // cohort group. Other evidence without a row keeps its bound number and stays
            // resolved.
            return {Kind::contradictedExact, binding->windowID, false};
        }
        return {Kind::resolved, binding->windowID, false};
    }
    const auto& reconciler = model_.collaborators().runtime->components().windowIdentityReconciler;
    const auto resolution = reconciler ? reconciler->visibleSnapshotResolution(window, capture_.snapshots, frame) : std::nullopt;
    // A match weaker than strong is dropped and the window gets the default identity. A strong one
    // is a new finding, so it asks for a binding.
    if (resolution && resolution->confidence >= WindowIdentityConfidence::strong) return {Kind::resolved, resolution->snapshot.windowID, true};
    return {};
}

std::vector<AutomaticVisiblePlanningCandidate> PlannedAutomaticUpdate::visibleCandidates() {
    std::vector<AutomaticVisiblePlanningCandidate> candidates;
    // Built once and reused for each window in the loop.
    const DisplayGeometryReading display(model_.collaborators().runtime->components().displayGeometryProvider.get(), profile_->displayIdentifier());
    for (const auto& window : capture_.visibleWindows) {
        // The program's own windows are left out before anything else is computed, so they never
        // enter the layout or the counts.
        if (window->pid() == model_.collaborators().ownProcessIdentifier) continue;
        const auto frame = capture_.frame(*window);
        if (!model_.managementEligibility(display, frame, capture_.baseManageability(*window)).isManageable) continue;
        candidates.push_back({window, frame, candidateIdentity(window, frame)});
    }
    return candidates;
}

// Every candidate is compared with every tracked window: looked up, not
// walked, so that a pass over a desktop of many windows stays linear in them.
void PlannedAutomaticUpdate::indexTrackedWindows() {
    for (const auto& tracked : tracked_) {
        // A tracked window the capture has found invalid must not claim a candidate; left out of
        // the lookups, it cannot make a visible window look tracked.
        if (isInvalidInCapture(*tracked)) continue;
        // Each mode fills only its own lookups. A query in the other mode's tables would find them
        // empty and report each window as untracked.
        if (canonical_) {
            if (auto identity = tracked->nativeWindowIdentity()) trackedLookup_.byNative.emplace(*identity, tracked);
            continue;
        }
        trackedLookup_.byElement.add(tracked);
        if (const auto binding = tracked->cgBinding()) trackedLookup_.boundNumbers.insert({tracked->pid(), binding->windowID});
    }
}

std::shared_ptr<ManagedWindow> PlannedAutomaticUpdate::trackedCandidate(const ManagedWindow& candidate,
                                                                        const std::optional<NativeWindowIdentity>& native) const {
    if (!canonical_) return trackedLookup_.byElement.firstSameElement(candidate);
    // Without an identity there is nothing to compare, so the candidate counts as untracked.
    if (!native) return nullptr;
    const auto found = trackedLookup_.byNative.find(*native);
    return found == trackedLookup_.byNative.end() ? nullptr : found->second;
}

// Complements trackedCandidate outside canonical mode: a tracked record with a different
// accessibility element but the same process and number is caught here, though the element
// comparison misses it.
bool PlannedAutomaticUpdate::trackedHoldsCandidate(std::int32_t pid, std::int64_t windowID, const std::optional<NativeWindowIdentity>& native) const {
    if (canonical_) return native && trackedLookup_.byNative.contains(*native);
    return trackedLookup_.boundNumbers.contains({pid, windowID});
}

// Fills the lists that planCandidate uses to tell a single new window from several. It has to run
// after the tracked windows are indexed, or windows already tracked would be listed as new and
// hold back a launch that really shows one.
void PlannedAutomaticUpdate::noteNewWindows(const std::vector<AutomaticVisiblePlanningCandidate>& candidates) {
    const auto unassigned = profile_->allUnassignedWindows();
    if (canonical_) {
        noteNewCanonicalWindows(candidates, unassigned);
        return;
    }
    std::set<AutomaticWindowKey> unassignedNumbers;
    for (const auto& window : unassigned) {
        // A waiting window without a binding adds no number, so it cannot keep a candidate from
        // being counted as new.
        if (const auto binding = window->cgBinding()) unassignedNumbers.insert({window->pid(), binding->windowID});
    }
    for (const auto& candidate : candidates) {
        if (candidate.identity.kind != AutomaticVisibleCandidateIdentity::Kind::resolved) continue;
        const auto& window = *candidate.window;
        const std::int64_t number = candidate.identity.windowID;
        const auto native = planningNative(window, number);
        const bool isTracked = trackedCandidate(window, native) || trackedHoldsCandidate(window.pid(), number, native);
        if (!isTracked && !unassignedNumbers.contains({window.pid(), number})) newWindowKeysByPID_[window.pid()].push_back({window.pid(), number});
    }
}

// Each record's identity is read once, not once per candidate: a read takes
// the record's lock, and every candidate is compared with every record.
void PlannedAutomaticUpdate::noteNewCanonicalWindows(const std::vector<AutomaticVisiblePlanningCandidate>& candidates,
                                                     const std::vector<std::shared_ptr<ManagedWindow>>& unassigned) {
    std::unordered_set<NativeWindowIdentity> known;
    for (const auto& [identity, window] : trackedLookup_.byNative) known.insert(identity);
    for (const auto& window : unassigned) {
        if (auto identity = window->nativeWindowIdentity()) known.insert(*identity);
    }
    for (const auto& candidate : candidates) {
        if (candidate.identity.kind != AutomaticVisibleCandidateIdentity::Kind::resolved) continue;
        const auto& window = *candidate.window;
        const std::int64_t number = candidate.identity.windowID;
        const auto native = planningNative(window, number);
        // A candidate without a native identity cannot be matched with a known one and is counted
        // as new.
        if (!native || !known.contains(*native)) newWindowKeysByPID_[window.pid()].push_back({window.pid(), number});
    }
}

WindowCohortCapacity PlannedAutomaticUpdate::cohortCapacity(const ManagedWindow& window) const {
    const WindowCohortResolver resolver;
    // Planned enrollments count against a window only if the resolver says both can belong to the
    // same live process cohort. The answer holds for this moment alone, as a later
    // recordEnrollment can change it.
    const auto projection = cohorts_.projection(window, [&](const ManagedWindow& planned, const ManagedWindow& candidate) {
        return resolver.canShareLiveProcessCohort(planned, candidate);
    });
    return resolver.processCohortCapacity(window, *profile_, capture_.snapshots, projection);
}

void PlannedAutomaticUpdate::planUnresolvedCohorts(const std::vector<AutomaticVisiblePlanningCandidate>& candidates) {
    // Canonical mode has no guess by cohort; a window without a resolved identity is simply not
    // enrolled here.
    if (canonical_) return;
    std::vector<std::vector<const AutomaticVisiblePlanningCandidate*>> groups;
    for (const auto& candidate : candidates) {
        if (candidate.identity.kind != AutomaticVisibleCandidateIdentity::Kind::unresolved) continue;
        const auto& window = *candidate.window;
        // Placement below relies on the frame, so windows with no frame or an empty one are passed
        // over, as are those whose identity is known to mismatch.
        if (window.cgIdentityMismatch() || !candidate.frame || candidate.frame->width() <= 0 || candidate.frame->height() <= 0) continue;
        if (trackedLookup_.byElement.contains(window)) continue;
        // A linear search keeps the groups in the order in which their processes first appear
        // among the candidates, so planning order follows capture order.
        const auto group = std::ranges::find_if(groups, [&](const auto& g) { return g.front()->window->pid() == window.pid(); });
        if (group == groups.end()) {
            groups.push_back({&candidate});
        } else {
            group->push_back(&candidate);
        }
    }
    // The main display stands in for a display without geometry.
    auto display = model_.displayGeometryProvider()->geometry(profile_->displayIdentifier());
    if (!display) display = model_.displayGeometryProvider()->geometry(std::nullopt);
    std::vector<std::shared_ptr<WorkArea>> workAreas;
    for (const auto& [id, workArea] : profile_->workAreas()) workAreas.push_back(workArea);
    for (const auto& group : groups) {
        std::optional<WindowCohortCapacity> tightest;
        for (const auto* member : group) {
            const auto capacity = cohortCapacity(*member->window);
            // The member with the least room speaks for the group: slots of 3, 1 and 2 give 1. A
            // group is created with its first member, so a value is set by the end of the loop.
            if (!tightest || capacity.availableSlots() < tightest->availableSlots()) tightest = capacity;
        }
        const auto size = static_cast<std::int64_t>(group.size());
        // The group is enrolled whole or not at all, as its windows have no numbers by which to
        // prefer some over others. Three candidates with one slot all wait, while bootstrap
        // enrolls them regardless of room.
        if (!isBootstrap_ && tightest->availableSlots() < size) {
            trace("identity.unresolved-cohort-deferred", {{"pid", std::to_string(group.front()->window->pid())},
                                                          {"visibleCount", std::to_string(tightest->visibleCount)},
                                                          {"trackedCount", std::to_string(tightest->trackedCount)},
                                                          {"plannedEnrollments", std::to_string(tightest->plannedEnrollmentCount)},
                                                          {"plannedRemovals", std::to_string(tightest->plannedRemovalCount)},
                                                          {"projectedTrackedCount", std::to_string(tightest->projectedTrackedCount())},
                                                          {"availableSlots", std::to_string(tightest->availableSlots())},
                                                          {"unresolvedCandidates", std::to_string(size)}});
            continue;
        }
        // All members are recorded before any is placed, so the capacity of the next group and the
        // final check count the complete group, including members that end up unassigned.
        for (const auto* member : group) cohorts_.recordEnrollment(member->window);
        for (const auto* member : group) {
            const auto& window = member->window;
            std::shared_ptr<WorkArea> destination;
            // The window's position picks a WorkArea only if a visible snapshot confirms the
            // frame. Otherwise just a single WorkArea can serve, and with several the window
            // becomes unassigned.
            if (display && DebugWindows::hasVisibleFrameMatch(*window, *member->frame, capture_.snapshots, display->accessibilityFrame, kCohortFrameMatchTolerance,
                                                   kCohortMinimumVisibleRatio)) {
                destination = model_.workArea(*member->frame, workAreas, profile_->displayIdentifier());
            }
            if (!destination && workAreas.size() == 1) destination = workAreas.front();
            const auto& id = window->trackingID();
            // No window number is known here, so the window and its mutations are filed under the
            // tracking ID instead of the process and number key.
            touchedWindowsByTrackingID_[id] = window;
            if (!destination) {
                lifecycleMutations_.push_back(AutomaticMutation::setTrackedUnassigned(id, UnassignedReason::noDestination));
                continue;
            }
            lifecycleMutations_.push_back(AutomaticMutation::placeTracked(id, profile_->nativeSpaceID(), destination->id()));
            // Queued without comparing the present frame with the target, unlike the back-layer
            // path of planCandidate, which skips a write within tolerance.
            lifecycleMutations_.push_back(AutomaticMutation::writeTrackedFrame(id, workAreaTarget(*destination)));
            if (!focusIsSuppressed_ && isCapturedFocus(*window)) lifecycleMutations_.push_back(AutomaticMutation::setFocused(id, destination->id()));
        }
    }
}

// Tests the whole plan after the fact and reports failure at the first process that breaks the
// rule.
bool PlannedAutomaticUpdate::projectedCohortsHold() {
    for (const auto& window : cohorts_.plannedEnrollments()) {
        const auto capacity = cohortCapacity(*window);
        // The limit is the larger of the tracked and visible counts. With 2 tracked and 3 visible,
        // a projection of 3 passes and 4 fails. With 4 tracked and 3 visible, 4 still passes: an
        // existing surplus is tolerated but may not grow.
        if (capacity.projectedTrackedCount() > std::max(capacity.trackedCount, capacity.visibleCount)) {
            trace("identity.projected-cohort-invariant-violated", {{"pid", std::to_string(window->pid())}});
            return false;
        }
    }
    return true;
}

}  // namespace corvane
