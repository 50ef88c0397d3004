// The decision for one visible window whose window-server identity is
// known: what it is to the model (placed already, waiting unassigned in
// some layer, a retired window come back, a window another Desktop owns, or
// new), whether it may be placed now, where (a WorkArea of the active layer
// or of a hidden back layer), or why it waits.

#include <algorithm>

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/enrollment/DesktopLayerEnrollmentOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Turns one resolved candidate into queued mutations, placements and observation entries, which
// later steps of the update can read from the shared members. planCandidate first leaves early for
// keys already planned and for windows with an assigned placement, then settles which record
// stands for the window, then collects reasons to wait, and only then looks for a destination. A
// hidden back layer is tried before the active layer, and the active layer is also the fallback
// when the back layer yields nothing. The tracked lookup and the per-process list of new windows
// must be filled beforehand, because the duplicate check and the launch check read them.
constexpr double kRuleRoutedLayerHidingDelay = 0.05;
constexpr double kLayerHidingDelay = 0.5;

using DecisionLayerRoute = std::pair<std::shared_ptr<DesktopLayer>, std::shared_ptr<WorkArea>>;

std::string decisionWindowNumberText(const std::optional<std::int64_t>& windowID) { return windowID ? std::to_string(*windowID) : "unknown"; }

}  // namespace

// Bounds the map by dropping all of it instead of evicting the oldest entry. The size is tested
// before the insert, so with a limit of N the map can hold N+1 entries; the next call then clears
// it and leaves just the new mark. Noting the same identity again overwrites its time.
void PlannedAutomaticUpdate::noteLayerFollow(std::unordered_map<NativeWindowIdentity, double>& follows, const NativeWindowIdentity& identity,
                                             double now) {
    if (follows.size() > kLayerFollowLimit) follows.clear();
    follows[identity] = now;
}

void PlannedAutomaticUpdate::noteRuleLayerFollow(const NativeWindowIdentity& identity) {
    // The uptime is read before the lock is taken, so the clock callback never runs while the
    // marks are locked.
    const double now = model_.collaborators().automaticOwnershipUptimeProvider();
    model_.windowRules().pendingRuleLayerFollows_.withLock([&](LayoutManagerWindowRules::WindowRuleMarks& marks) { noteLayerFollow(marks, identity, now); });
}

void PlannedAutomaticUpdate::planCandidate(const AutomaticVisiblePlanningCandidate& candidate) {
    using M = AutomaticMutation;
    const auto& window = candidate.window;
    const std::int32_t pid = window->pid();
    const std::int64_t number = candidate.identity.windowID;
    const AutomaticWindowKey key{pid, number};
    // Stays empty when the capture gives no window-server identity. In canonical mode such a
    // candidate matches neither a tracked nor a waiting record, and no tombstone is looked up for
    // it in either mode.
    const auto native = planningNative(*window, number);
    const auto recoveryEntry = recoveriesByKey_.find(key);
    const AutomaticWindowOwnershipRecovery* recovery = recoveryEntry == recoveriesByKey_.end() ? nullptr : &recoveryEntry->second;
    const bool isRecoveryKey = pendingRecoveryKeys_.contains(key);
    // An event id of 0 becomes 1, so pending entries always carry a nonzero id; an id of 7 stays
    // 7.
    const std::uint64_t eventID = std::max<std::uint64_t>(1, request_.event.id);
    const auto& profileID = profile_->nativeSpaceID();
    const auto activeLayer = profile_->activeLayer();
    // Registers the record under its key as well as queueing the wait. Without the registration, a
    // second candidate with the same key in this pass would run through the whole decision again.
    const auto pending = [&](const std::shared_ptr<ManagedWindow>& record, PendingReason reason) {
        plannedWindowsByKey_[key] = record;
        lifecycleMutations_.push_back(M::setPending(pid, number, reason, eventID));
    };
    const auto existing = trackedCandidate(*window, native);

    // 1-2. The retired window's tombstone; a recovery another Desktop holds.
    std::optional<RetiredWindowTombstone> tombstone;
    const auto& retirement = model_.collaborators().runtime->components().windowRetirementCoordinator;
    if (native && retirement) tombstone = retirement->tombstone(*native, profileID, model_.collaborators().automaticOwnershipUptimeProvider());
    // Conflicts are scheduled here just for a window that is already tracked; for the others this
    // waits until a destination is accepted further down.
    if (recovery && recovery->currentConflicts.empty() && existing) {
        scheduleConflicts(*recovery, false);
    }
    // 3-4. Planned already (by the recovery placement pass too), or placed already.
    if (plannedWindowsByKey_.contains(key) || placedRecoveryKeys_.contains(key)) return;
    // A tracked window without an assigned placement does not return here. It goes on to the
    // search for a waiting record, which may give it a place now.
    if (existing) {
        const auto placement = profile_->placementByTrackingID().find(existing->trackingID());
        if (placement != profile_->placementByTrackingID().end() && placement->second.isAssigned()) {
            const auto* assigned = placement->second.asAssigned();
            plannedWindowsByKey_[key] = existing;
            // The present placement is carried into the plan unchanged, so a window that already
            // has its place is neither enrolled again nor moved to another WorkArea by this pass.
            placements_.insert_or_assign(key, placement->second);
            if (candidate.identity.requiresBinding) identityMutations_.push_back(M::bindIdentity(existing->trackingID(), pid, number));
            const auto frame = capture_.frame(*existing) ? capture_.frame(*existing) : candidate.frame;
            if (frame) observationWindows_.push_back({pid, number, *frame, native});
            // Focus is compared on both the window and its WorkArea. If the same window has focus
            // but the profile still names another WorkArea, the mutation is queued; if both agree,
            // nothing is.
            const bool focusDiffers = profile_->focusedWindowTrackingID() != existing->trackingID() || profile_->focusedWorkAreaID() != assigned->workAreaID;
            if (!focusIsSuppressed_ && isCapturedFocus(*window) && focusDiffers) {
                lifecycleMutations_.push_back(M::setFocused(existing->trackingID(), assigned->workAreaID));
            }
            return;
        }
    }
    // 5. A record waiting unassigned in some layer, active layer first.
    std::shared_ptr<ManagedWindow> unassignedMatch;
    std::shared_ptr<DesktopLayer> matchLayer;
    // The first match ends the search, so a window waiting in both the active and a hidden layer
    // is taken from the active one.
    for (const auto& layer : profile_->layersActiveFirst()) {
        for (const auto& waiting : layer->unassignedWindows()) {
            const auto binding = waiting->cgBinding();
            // The test for a present identity matters: two empty optionals compare equal, so
            // without it a candidate with no identity would match the first waiting record that
            // has none either.
            const bool matches = canonical_ ? (native && waiting->nativeWindowIdentity() == native)
                                            : (binding && binding->windowID == number && waiting->pid() == pid);
            if (matches) {
                unassignedMatch = waiting;
                break;
            }
        }
        if (unassignedMatch) {
            matchLayer = layer;
            break;
        }
    }
    // 6-7. The record that will be planned.
    std::shared_ptr<ManagedWindow> foreignRecord;
    // A foreign record is used only when no conflict is left on this Desktop. It outranks the
    // tombstone below, while a waiting record outranks both.
    if (canonical_ && recovery && recovery->currentConflicts.empty() && !recovery->foreignConflicts.empty()) foreignRecord = canonicalRecoveryWindow(*recovery);
    std::shared_ptr<ManagedWindow> r = window;
    if (unassignedMatch) {
        r = unassignedMatch;
        if (canonical_ && !window->isSameRuntimeAXWindow(*unassignedMatch)) {
            // The waiting record describes another accessibility element, so the captured window
            // takes over its tracking ID. The placement lookup by tracking ID further down then
            // still finds the entry of the waiting record.
            r = window->adoptingTrackingID(unassignedMatch->trackingID());
            if (native) r->bindCGWindowID(native->windowID, CGWindowBindingEvidence::uniqueFrame);
        }
    } else if (tombstone && !foreignRecord) {
        // The returning window keeps the tracking ID it had before retirement. It is bound to the
        // number in the tombstone, with the evidence of its present binding, or axWindowNumber
        // when it has none.
        r = window->adoptingTrackingID(tombstone->trackingID);
        const auto binding = window->cgBinding();
        r->bindCGWindowID(tombstone->nativeIdentity.windowID, binding ? binding->evidence : CGWindowBindingEvidence::axWindowNumber);
    } else if (foreignRecord) {
        r = foreignRecord;
    }
    // 8-9. Eligible binding, not tracked yet.
    if (!LayoutManagerEnrollment::exactBindingIsEligibleForAutomaticEnrollment(*r, capture_.snapshots)) return;
    // Another tracked record may already hold this number or identity; planning it again would
    // give one window two records. A waiting record skips the test because it can itself be in the
    // tracked lookup. This return and the one before it leave the key unplanned and queue no wait.
    if (!unassignedMatch && trackedHoldsCandidate(pid, number, native)) return;

    // 10. The enrollment intent; several new windows of one launch wait.
    const bool wasFocused = isCapturedFocusElement(*window);
    std::optional<AutomaticEnrollmentIntent> intent;
    if (!isRecoveryKey) {
        intent = model_.enrollment().retainedEnrollmentIntent(key, *r, wasFocused, std::nullopt);
        auto& intents = model_.enrollmentController();
        if (!intent && !unassignedMatch && intents.hasProvisionalIntents(pid, window->processLaunchDate())) {
            const auto newKeys = newWindowKeysByPID_.find(pid);
            // The list must hold exactly this key. If process 40 shows new windows 7 and 8, its
            // list is {40,7},{40,8}, so neither window can claim the provisional intent and both
            // wait. Once 7 is the only new one, the intent can be promoted to it, unless other
            // provisional intents conflict.
            const bool onlyNewWindow = newKeys != newWindowKeysByPID_.end() && newKeys->second == std::vector<AutomaticWindowKey>{key};
            if (!onlyNewWindow || intents.hasConflictingProvisionalIntents(pid, window->processLaunchDate(), std::nullopt)) {
                return pending(r, PendingReason::stability);
            }
            intent = model_.enrollment().promoteEnrollmentIntent(key, *r, wasFocused, std::nullopt, std::nullopt);
            if (!intent) return pending(r, PendingReason::stability);
        }
    }
    // 11-12. Restart restore holds it; a confirmed constraint keeps it aside.
    if (const auto& restore = model_.enrollmentServices().restartRestore; restore && restore->restartRestoreHolds(*r)) {
        return pending(r, PendingReason::stability);
    }
    if (unassignedMatch) {
        const auto placement = profile_->placementByTrackingID().find(r->trackingID());
        // This is the reason the active-layer step below records when a rejected frame is
        // confirmed. As long as the confirmed source WorkArea can be found, the window stays
        // unassigned, and returning without a pending entry leaves that state untouched.
        const bool constrained = placement != profile_->placementByTrackingID().end() && placement->second.asUnassigned() &&
                                 placement->second.asUnassigned()->reason == UnassignedReason::frameConstraint;
        if (constrained && model_.confirmedFrameConstraintSourceWorkArea(*r, *profile_)) return;
    }
    // 13. Window rules.
    std::optional<DecisionLayerRoute> ruleTarget;
    std::shared_ptr<WorkArea> ruleWorkArea;
    // Rules apply to windows that are new in every sense: no tombstone, recovery or waiting
    // record, and not during bootstrap. A restored window therefore keeps its former place even if
    // a rule would send it elsewhere.
    if (!tombstone && !isBootstrap_ && !isRecoveryKey && !unassignedMatch && !recovery) {
        model_.windowRules().noteWindowRuleNewWindow(native ? native : r->nativeWindowIdentity());
        if (const auto& resolver = model_.windowRules().windowRulePlacementResolver_) {
            if (const auto target = resolver->windowRulePlacementTarget(*r, *profile_)) {
                ruleTarget = DecisionLayerRoute{target->layer, target->workArea};
                // A target in the active layer competes as a destination below; a target in
                // another layer is used only by the back-layer routing.
                if (target->layer == activeLayer) ruleWorkArea = target->workArea;
            }
        }
    }
    // 14. The active layer's destination.
    const auto activeWorkArea = [&](std::int64_t id) -> std::shared_ptr<WorkArea> {
        const auto found = profile_->workAreas().find(id);
        return found == profile_->workAreas().end() ? nullptr : found->second;
    };
    const auto spatialRecovery = [&] { return model_.enrollment().spatialRecoveryDestinationWorkArea(r, *profile_, capture_.snapshots, capture_.frame(*r)); };
    std::shared_ptr<WorkArea> destination;
    // Sources are tried from the most specific to the most general, and each one runs only while
    // no destination is set. A remembered WorkArea id that the active layer no longer has gives
    // null, so the next source is asked.
    if (isRecoveryKey) destination = spatialRecovery();
    if (!destination && tombstone) destination = activeWorkArea(tombstone->workAreaID);
    if (!destination && intent) destination = model_.enrollment().newWindowDestinationWorkArea(intent, *profile_);
    if (!destination) destination = model_.enrollment().pendingAutomaticDestination(*r, *profile_);
    if (!destination && recovery && recovery->preferredWorkAreaID) destination = activeWorkArea(*recovery->preferredWorkAreaID);
    if (!destination && (unassignedMatch || isBootstrap_)) {
        destination = spatialRecovery();
        // With a single WorkArea there is nothing to choose between, so it is taken even when the
        // spatial search finds none.
        if (!destination && profile_->workAreas().size() == 1) destination = profile_->workAreas().begin()->second;
    } else if (!destination) {
        destination = model_.enrollment().newWindowDestinationWorkArea(std::nullopt, *profile_);
    }
    const bool rulesStarted = model_.windowRules().windowRulePlacementResolver_ != nullptr;
    // A recovery destination from the rules overrides whatever was found above, including the
    // WorkArea of a matching rule. Recovery keys are exempt and keep their own result.
    std::shared_ptr<WorkArea> ruleRecovery = isRecoveryKey || !rulesStarted ? nullptr : model_.windowRules().windowRuleRecoveryDestination(*r, *profile_);
    if (ruleRecovery) {
        destination = ruleRecovery;
    } else if (ruleWorkArea) {
        destination = ruleWorkArea;
    }
    // From here on each exit leaves the key planned, so a repeated candidate stops at the check
    // near the top.
    plannedWindowsByKey_[key] = r;

    // 16-18. Cohort room, identity binding and the frame.
    const bool knownWindow = unassignedMatch || recovery || tombstone;
    // Only an unfamiliar window has to find room in its process cohort. The projection includes
    // enrollments recorded earlier in this pass, so the order of candidates can decide which one
    // waits.
    if (!knownWindow && cohortCapacity(*r).isSaturated()) {
        lifecycleMutations_.push_back(M::setPending(pid, number, PendingReason::stability, eventID));
        return;
    }
    if (candidate.identity.requiresBinding) identityMutations_.push_back(M::bindIdentity(r->trackingID(), pid, number));
    // The chosen record may be an older one for which the capture holds no frame; the captured
    // window's frame then stands in.
    const auto frame = capture_.frame(*r) ? capture_.frame(*r) : capture_.frame(*window);

    // 19-20. A hidden back layer.
    const auto nativeOrOwn = native ? native : r->nativeWindowIdentity();
    std::optional<DecisionLayerRoute> route;
    const auto backLayer = [&](const std::shared_ptr<DesktopLayer>& layer) -> std::optional<DecisionLayerRoute> {
        if (!layer || layer == activeLayer) return std::nullopt;
        return model_.placementMemory().backLayerDestination(*r, *profile_, layer, frame);
    };
    // The first condition that holds decides the source. If its layer gives no destination, the
    // later sources are not asked and the window goes on to the active layer.
    if (isRecoveryKey || isBootstrap_) {
        route = backLayer(model_.placementMemory().startupRecoveryLayer(*r, *profile_));
    } else if (matchLayer && matchLayer != activeLayer) {
        route = backLayer(matchLayer);
    } else if (const auto remembered = profile_->rememberedLayer(nativeOrOwn); remembered && remembered != activeLayer) {
        route = backLayer(remembered);
    } else if (ruleTarget && ruleTarget->first != activeLayer) {
        route = ruleTarget;
    }
    // A route without a frame is not used. The active-layer step below then ends in a wait for
    // geometry, if it has a destination that is not rejected.
    if (route && frame) {
        const auto& [layer, workArea] = *route;
        const Rect target = workAreaTarget(*workArea);
        const auto& layers = model_.enrollmentServices().layers;
        // The short delay of 0.05 applies when the rule's layer was chosen and the window has
        // captured focus; other routes use 0.5. The follow mark is set before the reconciliation
        // is scheduled, so it is there when that runs.
        if (ruleTarget && ruleTarget->first == layer && nativeOrOwn && isCapturedFocus(*r)) {
            noteRuleLayerFollow(*nativeOrOwn);
            if (layers) layers->scheduleLayerHidingReconciliation(kRuleRoutedLayerHidingDelay);
        } else if (layers) {
            layers->scheduleLayerHidingReconciliation(kLayerHidingDelay);
        }
        // A rejected frame does not end the decision here: the code falls through and tries the
        // active layer.
        if (!model_.isAutomaticFrameRejected(*r, target)) {
            if (!unassignedMatch) cohorts_.recordEnrollment(r);
            if (recovery) scheduleConflicts(*recovery, false);
            if (tombstone) tombstonesToRestore_.insert_or_assign(tombstone->trackingID, *tombstone);
            placements_.insert_or_assign(key, WindowPlacement::assigned(profileID, workArea->id()));
            suppressedDriftWindows_.insert(key);
            lifecycleMutations_.push_back(M::placeInLayer(pid, number, profileID, layer->id(), workArea->id()));
            // The write is skipped when the window already sits within tolerance of its target,
            // which avoids a needless move.
            if (!model_.frameSatisfies(*frame, target, *r, kFrameTolerance)) lifecycleMutations_.push_back(M::writeFrame(pid, number, target));
            observationWindows_.push_back({pid, number, *frame, native});
            trace("layer.enrollment.routed", {{"layerID", layer->id().uuidString()},
                                              {"pid", std::to_string(pid)},
                                              {"windowID", decisionWindowNumberText(key.windowID)},
                                              {"workArea", std::to_string(workArea->id())}});
            return;
        }
    }
    // 21. The active layer.
    if (destination) {
        const Rect target = workAreaTarget(*destination);
        if (model_.isAutomaticFrameRejected(*r, target)) {
            // One rejection is not final. Until the constraint is confirmed the window stays
            // pending and can be tried again; once confirmed it becomes unassigned with the reason
            // that the constraint check above looks for.
            if (!model_.hasConfirmedAutomaticFrameConstraint(*r, target)) {
                lifecycleMutations_.push_back(M::setPending(pid, number, PendingReason::stability, eventID));
            } else {
                if (!unassignedMatch) cohorts_.recordEnrollment(r);
                lifecycleMutations_.push_back(M::setUnassigned(pid, number, UnassignedReason::frameConstraint));
            }
            return;
        }
        // Tested before any enrollment or tombstone is recorded, so a window without a frame
        // leaves no trace in the cohort count.
        if (!frame) {
            lifecycleMutations_.push_back(M::setPending(pid, number, PendingReason::geometryAuthority, eventID));
            return;
        }
        if (recovery) scheduleConflicts(*recovery, false);
        // Unlike the back-layer path, this queues neither a placement nor a frame write; it
        // records just the chosen WorkArea under the key.
        enrollmentDestinations_[key] = destination->id();
        if (tombstone) tombstonesToRestore_.insert_or_assign(tombstone->trackingID, *tombstone);
        if (!unassignedMatch) cohorts_.recordEnrollment(r);
        observationWindows_.push_back({pid, number, *frame, native});
        if (!focusIsSuppressed_ && isCapturedFocusElement(*window)) {
            lifecycleMutations_.push_back(M::setFocused(r->trackingID(), destination->id()));
        } else if (intent && intent->wasFocusedWhenResolved) {
            lifecycleMutations_.push_back(M::setWorkAreaFront(r->trackingID(), destination->id()));
        }
        return;
    }
    // 22. Nowhere to go.
    if (isBootstrap_) {
        if (!unassignedMatch) cohorts_.recordEnrollment(r);
        lifecycleMutations_.push_back(M::setUnassigned(pid, number, UnassignedReason::noDestination));
    } else {
        lifecycleMutations_.push_back(M::setPending(pid, number, PendingReason::awaitingWindowServer, eventID));
    }
}

}  // namespace corvane
