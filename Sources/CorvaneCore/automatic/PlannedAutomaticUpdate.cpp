// The planned update as a whole: admission, the Desktop's classification,
// the pending recovery keys, the geometry and Space-ownership gates, the
// planning passes in their fixed order, the focus mutation, the
// retirement-only rule, the observation and assembly context, and the hand
// over to the commit boundary.

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/automatic/PlannedAutomaticUpdate.hpp"

#include <algorithm>
#include <utility>

#include "CorvaneCore/automatic/AutomaticModelQueries.hpp"
#include "CorvaneCore/automatic/AutomaticProposalAssembler.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/automatic/AutomaticUpdateStabilityGate.hpp"
#include "CorvaneCore/automatic/LayerHiddenWindowOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {

namespace {

// In the map's order, which is sorted.
std::vector<Uuid> invalidTrackingIDs(const std::map<Uuid, WindowLiveness>& livenessByTrackingID) {
    std::vector<Uuid> invalid;
    for (const auto& [trackingID, liveness] : livenessByTrackingID) {
        if (liveness == WindowLiveness::invalid) invalid.push_back(trackingID);
    }
    return invalid;
}

}  // namespace

PlannedAutomaticUpdate::PlannedAutomaticUpdate(LayoutModelAccess& model, const PlannedAutomaticUpdateRequest& request)
    : model_(model),
      bootstrap_(model.bootstrapContinuation()),
      request_(request),
      capture_(request.capture),
      canonical_(model.collaborators().configuration.canonicalIdentityEnabled),
      capturedVisible_(request.capture.visibleWindows),
      visibleRows_(request.capture.snapshots),
      invalidInCapture_(invalidTrackingIDs(request.capture.livenessByTrackingID)) {}

std::optional<std::string> PlannedAutomaticUpdate::run() {
    auto& collaborators = model_.collaborators();
    const AutomaticModelQueries queries(collaborators.runtime->components().profileStore->spaceProvider(), *collaborators.managementStore,
                                        *collaborators.runtime->components().profileStore);
    if (!collaborators.operations.isCurrent(request_.operationLease) ||
        !queries.automaticDesktopManagementLeaseIsCurrent(request_.desktopManagementLease, request_.permitsPendingReconciliation)) {
        return std::nullopt;
    }
    profile_ = model_.activeProfile();
    tracked_ = profile_->allWindows();
    if (!admitDesktop()) return std::nullopt;
    // Open until one of its passes has taken in every window: a pass refused
    // its leases or withheld leaves it open for the next.
    if (isBootstrap_) model_.markBootstrapContinues();
    takePendingRecoveryKeys();

    recoveries_ = model_.enrollment().automaticWindowOwnershipRecoveries(*profile_, tracked_, capture_.visibleWindows, capture_.snapshots, visibleRows_, capture_);
    for (const auto& recovery : recoveries_) {
        for (const auto& conflict : recovery.currentConflicts) conflictTrackingIDs_.insert(conflict->trackingID());
        recoveriesByKey_.insert_or_assign(recovery.key, recovery);
    }
    const auto authorizations = observeRetirements();
    if (!acquireLeases()) return std::nullopt;
    for (const auto& window : capture_.visibleWindows) model_.enrollment().clearUnownedAutomaticCandidate(*window);
    const auto focused = capture_.focusedWindow ? capture_.focusedWindow->nativeWindowIdentity() : std::nullopt;
    focusIsSuppressed_ = collaborators.closureFocus->suppressesAcceptedFocus(focused, profile_->nativeSpaceID(), profile_->revision());

    planRetirements(authorizations);
    planRecoveryPlacements();
    // Window rules take part once they are started.
    std::set<Uuid> detached;
    std::map<Uuid, std::shared_ptr<WorkArea>> ruleMoves;
    if (model_.windowRules().windowRulePlacementResolver_) {
        const std::size_t firstDetachment = lifecycleMutations_.size();
        detached = model_.windowRules().appendWindowRuleDetachments(*profile_, capture_.manageabilityByTrackingID, lifecycleMutations_);
        takeInRuleDetachments(firstDetachment);
    }
    if (model_.windowRules().windowRulePlacementLedger_) ruleMoves = model_.windowRules().windowRulePlacementMoves(*profile_);
    planTrackedWindows(detached, ruleMoves);
    planFocusMutation();
    indexTrackedWindows();
    const auto candidates = visibleCandidates();
    noteNewWindows(candidates);
    for (const auto& candidate : candidates) {
        if (candidate.identity.kind == AutomaticVisibleCandidateIdentity::Kind::resolved) planCandidate(candidate);
    }
    planUnresolvedCohorts(candidates);
    if (!isBootstrap_ && !projectedCohortsHold()) return std::nullopt;

    applyRetirementOnlyRule();
    if (observationWindows_.empty() && initialized_ && lifecycleMutations_.empty()) {
        if (isBootstrap_) endBootstrap();
        return std::nullopt;
    }
    return assembleAndCommit();
}

// The windows a rule now keeps out leave through the commit, which finds
// each by its tracking id among the windows the pass touches; one a layer
// keeps minimised would stay minimised once released, since nothing shows a
// window Corvane no longer manages, so the pass notes it to be shown.
void PlannedAutomaticUpdate::takeInRuleDetachments(std::size_t firstDetachment) {
    Windows detaching;
    for (std::size_t index = firstDetachment; index < lifecycleMutations_.size(); ++index) {
        const auto* removal = std::get_if<AutomaticMutation::RemoveTracked>(&lifecycleMutations_[index].value);
        if (!removal) continue;
        const auto window = std::ranges::find_if(tracked_, [&](const auto& tracked) { return tracked->trackingID() == removal->trackingID; });
        if (window == tracked_.end()) continue;
        touchedWindowsByTrackingID_[removal->trackingID] = *window;
        detaching.push_back(*window);
    }
    layerHiddenDetachments_ = model_.layerHiddenWindows().layerHiddenAmong(detaching);
}

bool PlannedAutomaticUpdate::admitDesktop() {
    const bool startup = request_.event.kind == WorkspaceEventKind::startup || model_.continuesBootstrap();
    initialized_ = profile_->isInitialized();
    if (initialized_) {
        isBootstrap_ = startup;
        return true;
    }
    if (!startup && !model_.collaborators().configuration.startupBootstrapEnabled) return false;
    isBootstrap_ = true;
    const auto space = model_.collaborators().runtime->components().profileStore->activeSpaceInfo();
    const auto& membership = model_.enrollmentServices().windowSpaceMembershipProvider;
    if (space && space->key() == profile_->nativeSpaceID() && membership) {
        model_.enrollment().recordInitializationRecoveryWindows(*profile_, *space, capture_.snapshots,
                                                     [membership](std::int64_t windowID) { return membership->spaceIDs(windowID); });
    }
    return true;
}

void PlannedAutomaticUpdate::takePendingRecoveryKeys() {
    const auto& profileID = profile_->nativeSpaceID();
    auto& pendingByProfile = model_.initializationRecoveryWindows();
    // Almost every pass has none to take, and gathering the window list and
    // the tracked windows is a walk of every window.
    const auto hasPending = [&](const std::map<std::string, std::set<AutomaticWindowKey>>& all) { return all.contains(profileID); };
    if (!pendingByProfile.withLock(hasPending)) return;
    std::set<AutomaticWindowKey> visible;
    for (const auto& snapshot : capture_.snapshots) {
        if (snapshot.layer == 0) visible.insert({static_cast<std::int32_t>(snapshot.ownerPID), snapshot.windowID});
    }
    std::set<AutomaticWindowKey> trackedKeys;
    for (const auto& window : tracked_) trackedKeys.insert({window->pid(), window->windowID()});
    pendingRecoveryKeys_ = pendingByProfile.withLock([&](std::map<std::string, std::set<AutomaticWindowKey>>& all) {
        std::set<AutomaticWindowKey> kept;
        if (const auto found = all.find(profileID); found != all.end()) {
            for (const auto& key : found->second) {
                if (visible.contains(key) && !trackedKeys.contains(key)) kept.insert(key);
            }
        }
        if (kept.empty()) {
            all.erase(profileID);
        } else {
            all[profileID] = kept;
        }
        return kept;
    });
}

bool PlannedAutomaticUpdate::acquireLeases() {
    auto& collaborators = model_.collaborators();
    Windows geometryWindows;
    for (const auto& window : tracked_) {
        if (!isInvalidInCapture(*window) && !conflictTrackingIDs_.contains(window->trackingID())) geometryWindows.push_back(window);
    }
    geometryWindows.insert(geometryWindows.end(), capture_.visibleWindows.begin(), capture_.visibleWindows.end());
    const auto refuse = [&] {
        model_.enrollment().rememberUnownedAutomaticCandidates(capture_.focusedWindow, capture_.visibleWindows);
        askAgainWhenLeasesMayBeGranted();
        return false;
    };
    if (!model_.automaticGeometryIsAuthoritative(geometryWindows, capture_.snapshots, capture_.axFramesByTrackingID)) return refuse();
    geometryLease_ = collaborators.geometryGate.acquireLease(AutomaticGeometryLeaseScope::authoritative);
    if (!geometryLease_) return refuse();
    // The Space-ownership lease covers only the Desktop of the active Space.
    const auto space = collaborators.runtime->components().profileStore->activeSpaceInfo();
    if (!space || space->key() != profile_->nativeSpaceID()) return refuse();
    const auto signature = AutomaticUpdateStabilityGate::signature(space->key(), capture_.snapshots, collaborators.ownProcessIdentifier);
    spaceLease_ = collaborators.spaceOwnership->acquireLease(space->key(), signature, collaborators.automaticOwnershipUptimeProvider());
    if (!spaceLease_) return refuse();
    bootstrap_.bootstrapLeaseRetries = 0;
    return true;
}

void PlannedAutomaticUpdate::planFocusMutation() {
    if (!focusedAssignment_) return;
    const auto& [trackingID, workAreaID] = *focusedAssignment_;
    if (profile_->focusedWindowTrackingID() == trackingID && profile_->focusedWorkAreaID() == workAreaID) return;
    if (model_.selectedWorkAreaIsEmpty(*profile_, capture_.snapshots, capture_.axFramesByTrackingID)) {
        lifecycleMutations_.push_back(AutomaticMutation::setFocusedPreservingSelection(trackingID, workAreaID));
    } else {
        lifecycleMutations_.push_back(AutomaticMutation::setFocused(trackingID, workAreaID));
    }
}

// A retirement also starts closure focus handling, so it travels alone.
void PlannedAutomaticUpdate::applyRetirementOnlyRule() {
    const auto isRetirement = [](const AutomaticMutation& mutation) {
        return std::holds_alternative<AutomaticMutation::Retire>(mutation.value) || std::holds_alternative<AutomaticMutation::RetireTracked>(mutation.value);
    };
    if (std::ranges::none_of(lifecycleMutations_, isRetirement)) return;
    identityMutations_.clear();
    std::erase_if(lifecycleMutations_, [&](const AutomaticMutation& mutation) { return !isRetirement(mutation); });
    observationWindows_.clear();
    plannedWindowsByKey_.clear();
    enrollmentDestinations_.clear();
    rehomedWindowKeys_.clear();
    scheduledForeignConflictIDs_.clear();
    tombstonesToRestore_.clear();
}

namespace {

std::int64_t frameWriteCount(const AutomaticUpdateProposal& proposal) {
    return std::ranges::count_if(proposal.mutations, [](const AutomaticMutation& mutation) {
        return std::holds_alternative<AutomaticMutation::WriteFrame>(mutation.value) ||
               std::holds_alternative<AutomaticMutation::WriteTrackedFrame>(mutation.value);
    });
}

}  // namespace

std::optional<std::string> PlannedAutomaticUpdate::assembleAndCommit() {
    observation_ = makeObservation();
    context_ = makeContext();
    proposal_ = AutomaticProposalAssembler{}.assemble(observation_, context_);
    if (proposal_.withholdingReason || proposal_.mutations.empty()) {
        recordDetails({});
        // A withheld pass says nothing of what is left to write.
        if (!proposal_.withholdingReason && isBootstrap_) endBootstrap();
        if (proposal_.withholdingReason) continueBootstrapAfterOwnWritesWithheld(*proposal_.withholdingReason);
        return std::nullopt;
    }
    auto message = commitBoundary(proposal_);
    // A pass not committed leaves the start-up open for the next one.
    if (message) continueBootstrapAfterCommit(frameWriteCount(proposal_));
    return message;
}

// A start-up pass writes at most kMaximumWrites frames and leaves the other
// windows where they are, and the passes after start-up withhold more writes
// than that as a runaway. So the start-up goes on until one of its passes
// writes fewer frames than its budget: after a pass that spent it the next
// pass, asked for at once, is one as well and takes the next windows
// (windows already put in place, or refusing their frame, need no write any
// more). A pass that wrote no frame tells nothing of the windows still out
// of place (a removal travels alone, and a pass that saw only some of the
// windows may have had only a focus change to commit), so one follows it
// too.
// Bounded, so that windows that never settle cannot keep it going.
void PlannedAutomaticUpdate::continueBootstrapAfterCommit(std::int64_t writes) const {
    if (!isBootstrap_) return;
    int& continuations = bootstrap_.bootstrapContinuations;
    const bool wroteWithinBudget = writes > 0 && writes < kMaximumWrites;
    if (wroteWithinBudget || continuations >= kMaximumBootstrapContinuations) {
        endBootstrap();
        return;
    }
    ++continuations;
    bootstrap_.bootstrapMayRetryAfterOwnWrites = writes > 0;
    model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::startup);
}

// The pass asked for right after a start-up pass's writes captures the
// windows those writes have just moved, and more than a few of them count as
// the window server rearranging windows: it is withheld. Its capture has
// taken those frames in, so the pass after it sees only what moved since and
// is asked for at once, rather than when the moved windows next report.
// Once per committed pass, so that windows that really keep moving wait
// for their next report as before.
void PlannedAutomaticUpdate::continueBootstrapAfterOwnWritesWithheld(const std::string& reason) const {
    if (!isBootstrap_ || !bootstrap_.bootstrapMayRetryAfterOwnWrites) return;
    if (reason != AutomaticUpdateEngine::kSimultaneousGeometryReason) return;
    bootstrap_.bootstrapMayRetryAfterOwnWrites = false;
    model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::startup);
}

// A start-up pass refused its leases waits for what refused them: the
// window manager's last activation to settle, the desktop to read the same
// twice, or the geometry to be trusted again. It is asked for again the
// moment the Space ownership may grant its lease (a little after, once the
// geometry is in question), rather than by the next safety tick, seconds
// later. Only the start-up's own passes (a tick retries on its own), and a
// dozen refusals in a row at most.
void PlannedAutomaticUpdate::askAgainWhenLeasesMayBeGranted() const {
    if (!isBootstrap_ || request_.event.kind != WorkspaceEventKind::startup) return;
    if (bootstrap_.bootstrapLeaseRetries >= kMaximumBootstrapLeaseRetries || !model_.automaticOwnershipRequiresRetry()) return;
    const auto& runtime = model_.collaborators().runtime;
    auto askAgain = runtime->automaticUpdateRequestHandler();
    if (!askAgain) return;
    ++bootstrap_.bootstrapLeaseRetries;
    constexpr double kGeometryRetryDelay = 0.1;
    constexpr double kPastTheDeadline = 0.02;
    const double delay = model_.automaticSpaceOwnershipRetryDelay().value_or(kGeometryRetryDelay) + kPastTheDeadline;
    // Every window waits with it: the log tells how long, as the start-up's
    // own message does not (the longest wait is an application activation's).
    model_.collaborators().log.autoTile().info("Start-up pass asked for again in " + AppLog::millisecondsText(delay) +
                                               " ms, once the Space ownership may grant its lease.");
    runtime->queue()->asyncAfter(delay, [askAgain = std::move(askAgain)] { askAgain(WorkspaceEventKind::startup); });
}

void PlannedAutomaticUpdate::endBootstrap() const {
    trace("startup.automatic-passes.ended", {});
    model_.clearBootstrapContinues();
    bootstrap_.bootstrapContinuations = 0;
    bootstrap_.bootstrapMayRetryAfterOwnWrites = false;
    bootstrap_.bootstrapLeaseRetries = 0;
}

WorkspaceObservation PlannedAutomaticUpdate::makeObservation() const {
    auto& collaborators = model_.collaborators();
    WorkspaceObservation observation;
    observation.event = request_.event;
    observation.spaceDescriptor = profile_->nativeSpaceID();
    observation.activationGeneration = collaborators.spaceOwnership->currentGeneration();
    observation.geometryIsAuthoritative = true;
    observation.windows = observationWindows_;
    // The whole display: writes are checked against it, not its visible frame.
    if (const auto display = model_.displayGeometryProvider()->geometry(profile_->displayIdentifier())) {
        observation.visibleDisplayFrame = display->accessibilityFrame;
    }
    observation.simultaneousGeometryChanges = capture_.simultaneousGeometryChanges;
    return observation;
}

AutomaticProposalAssemblyContext PlannedAutomaticUpdate::makeContext() const {
    AutomaticProposalAssemblyContext context;
    auto& state = context.state;
    state.profileID = profile_->nativeSpaceID();
    state.activeWorkAreaID = profile_->activeWorkAreaID();
    if (!focusIsSuppressed_ && capture_.focusedWindow) {
        if (const auto binding = capture_.focusedWindow->cgBinding()) state.focusedWindow = AutomaticWindowKey{capture_.focusedWindow->pid(), binding->windowID};
    }
    state.placements = placements_;
    for (const auto& [id, workArea] : profile_->workAreas()) state.workAreaFrames[id] = workAreaTarget(*workArea);
    state.enrollmentDestinations = enrollmentDestinations_;
    state.suppressedDriftWindows = suppressedDriftWindows_;
    context.identityMutations = identityMutations_;
    context.lifecycleMutations = lifecycleMutations_;
    if (!initialized_) context.initializationProfileID = profile_->nativeSpaceID();
    context.isBootstrap = isBootstrap_;
    std::map<AutomaticWindowKey, NativeWindowIdentity> identitiesByKey;
    for (const auto& [key, window] : plannedWindowsByKey_) {
        context.trackingIDByWindowKey[key] = window->trackingID();
        if (const auto identity = window->nativeWindowIdentity()) identitiesByKey[key] = *identity;
    }
    if (!identitiesByKey.empty()) context.nativeIdentityByWindowKey = std::move(identitiesByKey);
    std::map<Uuid, NativeWindowIdentity> identitiesByTrackingID;
    for (const auto& [id, window] : touchedWindowsByTrackingID_) {
        if (const auto identity = window->nativeWindowIdentity()) identitiesByTrackingID[id] = *identity;
    }
    if (!identitiesByTrackingID.empty()) context.nativeIdentityByTrackingID = std::move(identitiesByTrackingID);
    context.maximumWrites = kMaximumWrites;
    return context;
}

Rect PlannedAutomaticUpdate::workAreaTarget(const WorkArea& workArea) const {
    return model_.layoutApplier().accessibilityFrameForWorkArea(workArea, profile_->displayIdentifier());
}

bool PlannedAutomaticUpdate::isCapturedFocus(const ManagedWindow& window) const {
    const auto& focused = capture_.focusedWindow;
    return focused && (focused.get() == &window || focused->isSameRuntimeAXWindow(window));
}

bool PlannedAutomaticUpdate::isCapturedFocusElement(const ManagedWindow& window) const {
    const auto& focused = capture_.focusedWindow;
    if (!focused) return false;
    if (focused.get() == &window) return true;
    return focused->hasCompatibleProcessEpoch(window) && focused->element() == window.element();
}

bool PlannedAutomaticUpdate::isInvalidInCapture(const ManagedWindow& window) const {
    return std::ranges::binary_search(invalidInCapture_, window.trackingID());
}

void PlannedAutomaticUpdate::trace(const std::string& event, const TraceDetails& details, bool desktopCategory) const {
    const auto& log = model_.collaborators().log;
    log.trace(event, TraceTransactionID(request_.event.id), details, desktopCategory ? log.desktop() : log.autoTile());
}

void PlannedAutomaticUpdate::recordDetails(const std::vector<AutomaticMutation>& committed) {
    model_.collaborators().operationControllers.automatic->record(
        {request_.event.id, std::move(observation_), std::move(context_), proposal_, committed, effects_});
}

}  // namespace corvane

namespace corvane {

std::optional<std::string> executePlannedAutomaticUpdate(LayoutModelAccess& model, const PlannedAutomaticUpdateRequest& request) {
    return PlannedAutomaticUpdate(model, request).run();
}

}  // namespace corvane
