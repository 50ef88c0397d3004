// One window's judgement in the event-driven enrollment decision. First:
// is it the one real window it claims to be (one window-server window, the
// routing hint agreeing, a known process instance), on exactly one current
// Space of an initialised, managed Desktop, manageable, and new there or in
// need of an ownership or frame repair? Then: where it goes, by a fixed
// priority (where it is already placed, initialisation recovery, deferral
// to a broad pass for restart restore and back layers, window rules, the
// launch it came from, its intent or the selected WorkArea), and whether
// its target frame can be written. The first refusal names the reason.

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/LogicalLaunchRouting.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/enrollment/WindowPlacementMemoryLayoutOperations.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateDecisionState.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

namespace {

using Rejection = RestrictedCandidateRejection;

// A window within this distance of its target frame, or of the frame it can be fitted to, counts
// as already in place, and a requested frame repair is refused as alreadyTracked.
constexpr double kRestrictedRepairTolerance = 2.0;
// Age limit handed to both launch arbiter lookups, so the nonactivating source and the proven
// destination are judged against the same session age.
constexpr double kRestrictedLaunchSessionAge = 3.0;
constexpr double kRestrictedLaunchBindingWindow = 1.5;

// Everything except uniqueFrame counts as exact, so a new evidence value would count as exact too
// unless it is excluded here.
bool restrictedExactEvidence(CGWindowBindingEvidence evidence) { return evidence != CGWindowBindingEvidence::uniqueFrame; }

// The accessibility element alone is not enough: the process epochs must be compatible as well.
bool restrictedSameRuntimeWindow(const ManagedWindow& a, const ManagedWindow& b) {
    return a.hasCompatibleProcessEpoch(b) && a.element() == b.element();
}

// The smallest by upper-case text, as every copy of the decision must agree.
std::optional<Uuid> restrictedSmallestTrackingID(const std::vector<Uuid>& ids) {
    // Stays empty for an empty list, which lets the caller fall through to its next source. The
    // result does not depend on input order or on duplicates.
    std::optional<Uuid> smallest;
    for (const auto& id : ids) {
        if (!smallest || id.uuidString() < smallest->uuidString()) smallest = id;
    }
    return smallest;
}

}  // namespace

// Collects the evidence in one RestrictedEligibility and hands it to
// restrictedCandidateDestination only when no check has refused. The order of checks decides which
// reason is reported, and later steps dereference optionals that earlier ones have tested, so
// moving a check can change both the reason and the validity of the code below it.
RestrictedWindowCandidateResult LayoutManagerRestrictedCandidates::restrictedCandidate(const std::shared_ptr<ManagedWindow>& window, const RestrictedDecisionInputs& in) {
    using Result = RestrictedWindowCandidateResult;
    const auto& capture = in.capture;
    // Only a recorded invalid state refuses. A window with no liveness entry goes on.
    if (const auto liveness = capture.livenessByTrackingID.find(window->trackingID());
        liveness != capture.livenessByTrackingID.end() && liveness->second == WindowLiveness::invalid) {
        return Result::rejected(Rejection::noCandidate);
    }
    if (window->cgIdentityMismatch()) return Result::rejected(Rejection::identityAmbiguous);
    const auto axFrame = capture.frame(*window);
    // Written as a negated "greater than" so that a NaN width or height is refused along with zero
    // and negative ones.
    if (!axFrame || !(axFrame->width() > 0) || !(axFrame->height() > 0)) return Result::rejected(Rejection::axFrameUnavailable);

    RestrictedEligibility found;
    found.window = window;
    found.axFrame = *axFrame;
    const auto boundNumber = window->windowID();
    // A window without a number of its own is looked up by frame below. The flag is kept because
    // such a candidate may still need its identity bound, see requiresIdentityBinding.
    found.matchedByFrame = !boundNumber;
    std::optional<DebugWindowSnapshot> match;
    // The loop does not stop at the first match, because a second one must refuse the window. Two
    // layer 0 rows of one process with the same frame, for example, cannot be told apart for an
    // unbound window and give windowServerAmbiguous.
    for (const auto& row : capture.snapshots) {
        if (row.ownerPID != window->pid() || row.layer != 0) continue;
        const bool matches = boundNumber ? row.windowID == *boundNumber : LayoutModelAccess::approximatelySameFrame(row.bounds.rect(), *axFrame, kRestrictedFrameAgreement);
        if (!matches) continue;
        if (match) return Result::rejected(Rejection::windowServerAmbiguous);
        match = row;
    }
    if (!match) return Result::rejected(Rejection::windowServerMissing);
    found.row = *match;

    const auto process = window->processInstanceIdentity();
    // A hint can be checked at two strengths. With an address, the row must carry the hinted pid
    // and number, and a hinted native identity must exist and agree. With only a native identity,
    // just the process is compared. Without either, nothing is checked here.
    if (in.hintedAddress) {
        if (found.row.ownerPID != in.hintedAddress->pid || found.row.windowID != in.hintedAddress->windowID) {
            return Result::rejected(Rejection::routingHintContradicted);
        }
        if (!in.hintedNativeIdentity) return Result::rejected(Rejection::processEpochUnavailable);
        // A window whose process instance is unknown is refused here as relaunched, since it
        // cannot be shown to be the hinted one. Without a hint the same gap is reported further
        // down as processEpochUnavailable.
        if (in.hintedNativeIdentity->windowID != in.hintedAddress->windowID || !process || *process != in.hintedNativeIdentity->process) {
            return Result::rejected(Rejection::routingProcessRelaunched);
        }
    } else if (in.hintedNativeIdentity && (!process || *process != in.hintedNativeIdentity->process)) {
        return Result::rejected(Rejection::routingProcessRelaunched);
    }
    const auto binding = window->cgBinding();
    // Being found by number does not make the basis exact. The binding must also rest on evidence
    // other than uniqueFrame and name this very row.
    found.basis = binding && restrictedExactEvidence(binding->evidence) && binding->windowID == found.row.windowID
                      ? RestrictedCandidateGeometryBasis::exactWindowIdentity
                      : RestrictedCandidateGeometryBasis::frameAgreement;
    if (!process) return Result::rejected(Rejection::processEpochUnavailable);
    found.nativeIdentity = NativeWindowIdentity{*process, found.row.windowID};
    // This matters for windows found by number whose binding came from a frame match. If such a
    // binding says 41 and row 41 now has a different frame, the window is refused. With an exact
    // binding the two frames may differ.
    if (found.basis == RestrictedCandidateGeometryBasis::frameAgreement &&
        !LayoutModelAccess::approximatelySameFrame(*axFrame, found.row.bounds.rect(), kRestrictedFrameAgreement)) {
        return Result::rejected(Rejection::geometryMismatch);
    }

    const auto spaceIDs = in.membership.spaceIDs(found.row.windowID);
    if (!spaceIDs || spaceIDs->empty()) return Result::rejected(Rejection::membershipUnavailable);
    // Exactly one Space must remain, which also makes the begin() below valid. A window shown on
    // two Spaces at once is refused.
    if (spaceIDs->size() > 1) return Result::rejected(Rejection::membershipAmbiguous);
    found.membership = *spaceIDs;
    const std::uint64_t spaceID = *spaceIDs->begin();
    const auto& geometry = *model_.displayGeometryProvider();
    std::optional<NativeSpaceInfo> space;
    // The membership number may be either of a Space's two ids, so both are compared. The window
    // must also be visible enough on that Space's display, and a second Space passing both tests
    // makes the answer ambiguous. A window on the right Space but almost entirely off its display
    // ends as membershipMismatch.
    for (const auto& candidate : in.currentSpaces) {
        if (candidate.id64 != spaceID && candidate.managedSpaceID != spaceID) continue;
        const auto display = geometry.exactGeometry(candidate.displayIdentifier);
        if (!display || !DebugWindows::isMeaningfullyVisible(found.row.bounds.rect(), display->accessibilityFrame, kRestrictedMinimumVisibleRatio)) {
            continue;
        }
        if (space) return Result::rejected(Rejection::membershipAmbiguous);
        space = candidate;
    }
    if (!space) return Result::rejected(Rejection::membershipMismatch);
    found.space = *space;
    const auto display = geometry.exactGeometry(space->displayIdentifier);
    if (!display) return Result::rejected(Rejection::displayUnavailable);
    found.display = *display;

    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto profile = profiles.find(space->key());
    if (profile == profiles.end() || !profile->second->isInitialized()) return Result::rejected(Rejection::profileUninitialized);
    found.profile = profile->second;
    if (!model_.effectiveManagementAvailability(*space).as<EffectiveManagementAvailability::Available>()) {
        return Result::rejected(Rejection::managementUnavailable);
    }
    // The base verdict is computed once and passed on to managementEligibility. The pending reason
    // is tested first, so that a window still waiting for rule metadata is reported as pending and
    // not as unmanageable.
    const auto base = capture.baseManageability(*window);
    if (base.reason == WindowRulePlacementResolver::kPendingReason) return Result::rejected(Rejection::ruleMetadataPending);
    if (!model_.managementEligibility(*window, *found.profile, capture.snapshots, *axFrame, base).isManageable) {
        return Result::rejected(Rejection::unmanageable);
    }

    // Conflicts: tracked records of this same window, here and on other
    // Desktops. Both tests need the window's own process, so only that
    // process's records are read.
    const bool canonical = collaborators_.configuration.canonicalIdentityEnabled;
    // With canonical identity on, only an equal native identity is a conflict. With it off, a
    // record of the same accessibility element also conflicts, even if it has no native identity.
    const auto conflicts = [&](const ManagedWindow& tracked) {
        return tracked.nativeWindowIdentity() == found.nativeIdentity || (!canonical && restrictedSameRuntimeWindow(tracked, *window));
    };
    for (const auto& tracked : found.profile->processWindows(window->pid())) {
        if (conflicts(*tracked)) found.activeConflicts.push_back(tracked);
    }
    std::vector<Uuid> foreignIDs;
    for (const auto& [key, other] : profiles) {
        // The window's own Desktop is skipped, as its records were gathered just above.
        if (other->nativeSpaceID() == found.profile->nativeSpaceID()) continue;
        std::set<Uuid> ids;
        for (const auto& tracked : other->processWindows(window->pid())) {
            if (conflicts(*tracked)) ids.insert(tracked->trackingID());
        }
        // Desktops without a conflict get no entry, so foreignConflicts.empty() can later stand
        // for "no other Desktop claims this window".
        if (ids.empty()) continue;
        // The ids must be copied out before the set is moved away on the next line.
        foreignIDs.insert(foreignIDs.end(), ids.begin(), ids.end());
        found.foreignConflicts[other->nativeSpaceID()] = std::move(ids);
    }

    const auto& registry = collaborators_.runtime->components().workspaceStateStore->canonicalRegistry();
    found.trackingID = window->trackingID();
    if (canonical) {
        std::vector<Uuid> activeIDs;
        for (const auto& tracked : found.activeConflicts) activeIDs.push_back(tracked->trackingID());
        // The registry's answer wins, then the smallest id tracked here, then the smallest on
        // another Desktop, and failing all of these the window keeps its own. With no registry
        // entry and local ids starting 3F and B2, the one starting 3F is chosen, as digits sort
        // before letters.
        std::optional<Uuid> chosen = registry ? registry->trackingID(found.nativeIdentity) : std::nullopt;
        if (!chosen) chosen = restrictedSmallestTrackingID(activeIDs);
        if (!chosen) chosen = restrictedSmallestTrackingID(foreignIDs);
        if (chosen) found.trackingID = *chosen;
    }
    found.runtimeWindow = window;
    // From here on found.window is the observed window and found.runtimeWindow the one carrying
    // the chosen id. They differ only when an id was adopted.
    if (canonical && found.trackingID != window->trackingID()) {
        found.runtimeWindow = window->adoptingTrackingID(found.trackingID);
        const auto adopted = found.runtimeWindow->cgBinding();
        // Fills a missing binding or replaces a uniqueFrame binding that names another window: one
        // to 41 becomes 57 when the row is 57. An exact binding is left alone, and the new one is
        // recorded as uniqueFrame, so restrictedExactEvidence does not count it as exact.
        if (found.nativeIdentity.windowID >= 1 && !found.runtimeWindow->cgIdentityMismatch() &&
            (!adopted || (adopted->evidence == CGWindowBindingEvidence::uniqueFrame && adopted->windowID != found.nativeIdentity.windowID))) {
            found.runtimeWindow->bindCGWindowID(found.nativeIdentity.windowID, CGWindowBindingEvidence::uniqueFrame);
        }
    }

    const auto& placements = found.profile->placementByTrackingID();
    bool alreadyTracked = false;
    bool somePlaced = false;
    for (const auto& tracked : found.activeConflicts) {
        // A conflicting record is not necessarily this window already tracked. One with the same
        // native identity but another accessibility element leaves alreadyTracked false, so the
        // window goes on as an enrollment and that record is listed among the conflicts.
        if (restrictedSameRuntimeWindow(*tracked, *found.runtimeWindow) && (!canonical || tracked->nativeWindowIdentity() == found.nativeIdentity)) {
            alreadyTracked = true;
        }
        const auto placement = placements.find(tracked->trackingID());
        if (placement != placements.end() && placement->second.isAssigned()) somePlaced = true;
    }
    const auto kind = in.event.kind;
    // A tracked window passes only if there is something to repair. Claims from other Desktops
    // come first, so a settled manual frame together with a foreign claim becomes an ownership
    // repair, not a frame repair. An unplaced window without foreign claims is refused whatever
    // the event.
    if (alreadyTracked) {
        if (!found.foreignConflicts.empty()) {
            found.ownershipOnly = true;
        } else if (somePlaced && (kind == ManagedWindowEventKind::manualFrameSettled || kind == ManagedWindowEventKind::spaceTransferDiscovered)) {
            found.frameRepairRequested = true;
        } else {
            return Result::rejected(Rejection::alreadyTracked);
        }
    }
    found.focused = capture.focusedWindow && (capture.focusedWindow == window || capture.focusedWindow->isSameRuntimeAXWindow(*window));
    if (canonical && registry) {
        // Asked under the chosen id, so this must follow the id selection. A record that names a
        // different native identity counts as missing.
        const auto record = registry->record(found.trackingID);
        found.canonicalBindingMissing = !record || record->nativeIdentity != found.nativeIdentity;
    }
    found.key = AutomaticWindowKey{window->pid(), found.row.windowID};
    return restrictedCandidateDestination(found, in);
}

// Relies on the id, conflicts and repair flags settled by restrictedCandidate, and turns them into
// a WorkArea, a target frame and the finished candidate.
RestrictedWindowCandidateResult LayoutManagerRestrictedCandidates::restrictedCandidateDestination(RestrictedEligibility& found, const RestrictedDecisionInputs& in) {
    using Result = RestrictedWindowCandidateResult;
    const auto& profile = *found.profile;
    const auto& window = found.runtimeWindow;
    const bool recovery = model_.enrollment().isInitializationRecoveryWindow(found.key, profile);

    std::optional<AutomaticEnrollmentIntent> intent;
    // A recovery window is placed without any intent. For others a retained intent takes
    // precedence over the provisional one named by the hint.
    if (!recovery) {
        intent = model_.enrollment().retainedEnrollmentIntent(found.key, *window, profile, found.space);
        if (!intent && in.hint && in.hint->enrollmentIntentID) {
            intent = model_.enrollmentController().provisionalIntent(*in.hint->enrollmentIntentID, window->pid(), window->processLaunchDate(),
                                                              profile.nativeSpaceID());
        }
    }
    std::optional<WorkAreaLaunchDestination> launch = model_.enrollment().validatedLogicalLaunchDestination(in.event, true, found.nativeIdentity.process);
    // Only an intent that itself rests on a launch needs this second look, and only when the
    // launch could not be validated directly.
    if (intent && std::holds_alternative<AutomaticEnrollmentIntentEvidence::LogicalLaunchDestination>(intent->evidence.value) && !launch) {
        const double now = collaborators_.automaticOwnershipUptimeProvider();
        std::optional<WorkAreaLaunchDestination> nonactivating;
        if (found.focused && in.event.launchContext) {
            nonactivating = collaborators_.launchArbiter->nonactivatingSourceDestination(*in.event.launchContext, found.nativeIdentity.process,
                                                                                          window->bundleIdentifier(), now, kRestrictedLaunchSessionAge);
            // A source destination that has gone out of date is dropped before the routing
            // decision sees it.
            if (nonactivating && !model_.enrollment().validatedLaunchDestinationIsCurrent(*nonactivating)) nonactivating.reset();
        }
        std::optional<double> age;
        if (in.event.launchContext &&
            collaborators_.launchArbiter->provenDestination(*in.event.launchContext, std::nullopt, now, kRestrictedLaunchSessionAge)) {
            // The age is set only while the arbiter can still prove the launch. A session started
            // at uptime 100.0 and judged at 101.2 gives 1.2, passed on together with the 1.5
            // binding window.
            age = now - in.event.launchContext->sessionStartedAtUptime;
        }
        const auto routing = LogicalLaunchRouting::decide(nonactivating, age, kRestrictedLaunchBindingWindow);
        // Three outcomes: a destination replaces the missing launch, a wait refuses the window for
        // now, and anything else is only traced, after which the window goes on with its intent
        // and no launch.
        if (const auto* destination = std::get_if<LogicalLaunchRouting::Destination>(&routing)) {
            launch = destination->destination;
        } else if (std::holds_alternative<LogicalLaunchRouting::AwaitBinding>(routing)) {
            return Result::rejected(Rejection::processEpochUnavailable);
        } else {
            collaborators_.log.trace("workspace.logical-launch-handoff.unbound-enrolled-by-intent", {},
                                     {{"pid", std::to_string(found.nativeIdentity.process.pid)},
                                      {"windowID", std::to_string(found.row.windowID)},
                                      {"sessionLive", age ? "true" : "false"}},
                                     collaborators_.log.desktop());
        }
    }

    // Refusing alone would leave nobody asked to place the window, so the automatic update is
    // requested before the refusal is returned.
    const auto deferToBroadPass = [&] {
        const auto bound = window->windowID();
        collaborators_.log.trace("layer.enrollment.back-layer-deferred-to-broad-pass", {},
                                 {{"pid", std::to_string(window->pid())}, {"windowID", bound ? std::to_string(*bound) : "unknown"}},
                                 collaborators_.log.desktop());
        model_.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        return Result::rejected(Rejection::destinationUnavailable);
    };
    // The capture is asked about the observed window, not the one that may have adopted another
    // id.
    const auto observedFrame = in.capture.frame(*found.window);
    std::shared_ptr<WorkArea> destination;
    if (!found.activeConflicts.empty()) {
        const auto& placements = profile.placementByTrackingID();
        // Only the first conflicting record decides. If its assigned WorkArea no longer exists in
        // the profile, the destination stays empty and the window is refused below, with no
        // fallback.
        const auto placement = placements.find(found.activeConflicts.front()->trackingID());
        if (placement != placements.end() && placement->second.isAssigned()) {
            const auto workArea = profile.workAreas().find(placement->second.asAssigned()->workAreaID);
            if (workArea != profile.workAreas().end()) destination = workArea->second;
        } else if (recovery) {
            destination = model_.enrollment().spatialRecoveryDestinationWorkArea(window, profile, in.capture.snapshots, observedFrame);
        } else {
            destination = model_.enrollment().newWindowDestinationWorkArea(intent, profile);
            found.destinationIsNewWindowFallback = true;
        }
    } else if (model_.enrollment().restartRestoreDecides(*window) || model_.enrollment().readmissionIsLeftToBroadPass(*window, profile)) {
        return deferToBroadPass();
    } else if (recovery) {
        const auto layer = model_.placementMemoryOperations().startupRecoveryLayer(*window, profile);
        // No remembered layer, or the active one, keeps the recovery here. Any other layer is left
        // to the broad pass.
        if (layer && layer->id() != profile.activeLayerID()) return deferToBroadPass();
        destination = model_.enrollment().spatialRecoveryDestinationWorkArea(window, profile, in.capture.snapshots, observedFrame);
    } else if (model_.enrollment().enrollmentRoutesToBackLayer(*window, profile)) {
        return deferToBroadPass();
    } else if (!found.foreignConflicts.empty()) {
        destination = model_.enrollment().newWindowDestinationWorkArea(intent, profile);
        found.destinationIsNewWindowFallback = true;
    } else {
        const auto identity = window->nativeWindowIdentity();
        // A window arriving by Space transfer, or one whose placement a rule has released, is not
        // noted as new. A window without a native identity is still noted, with an empty identity.
        if (in.event.kind != ManagedWindowEventKind::spaceTransferDiscovered && !(identity && model_.windowRules().ruleReleasedPlacements().contains(*identity))) {
            model_.windowRules().noteWindowRuleNewWindow(identity);
        }
        if (model_.windowRules().windowRulePlacementResolver()) destination = model_.windowRules().windowRulePlacementDestination(*window, profile);
        // The launch counts only if it points to this Desktop. Unlike an assigned placement, a
        // launch WorkArea that has vanished falls through to the new-window destination.
        if (!destination && launch && launch->nativeSpaceID == profile.nativeSpaceID()) {
            const auto workArea = profile.workAreas().find(launch->workAreaID);
            if (workArea != profile.workAreas().end()) destination = workArea->second;
        }
        if (!destination) {
            destination = model_.enrollment().newWindowDestinationWorkArea(intent, profile);
            found.destinationIsNewWindowFallback = true;
        }
    }
    if (!destination) return Result::rejected(Rejection::destinationUnavailable);

    const Rect targetFrame = model_.layoutApplier().accessibilityFrameForWorkArea(*destination, profile.displayIdentifier());
    if (found.frameRepairRequested) {
        const bool transferWithFocus = in.event.kind == ManagedWindowEventKind::spaceTransferDiscovered && found.focused;
        // A focused window that came by Space transfer may sit in the right place while the
        // model's focus still points elsewhere. The frame test may refuse it only when the focused
        // window, the focused WorkArea and that WorkArea's own focus all agree. Otherwise it stays
        // a candidate even with a matching frame.
        const bool testApplies = !transferWithFocus || (profile.focusedWindowTrackingID() == found.trackingID &&
                                                        profile.focusedWorkAreaID() == destination->id() &&
                                                        profile.runtimeWindowRegistry()->focusedTrackingID(destination->id()) == found.trackingID);
        if (testApplies) {
            const auto fitted = collaborators_.accessibility.frameMover().fittedFrame(*window, targetFrame);
            // A window that cannot take the exact target is compared with its fitted frame too. A
            // width of 796 is 4 away from a target of 800 but only 1 from a fitted 795, so it need
            // not be moved again.
            if (LayoutModelAccess::approximatelySameFrame(found.axFrame, targetFrame, kRestrictedRepairTolerance) ||
                (fitted && LayoutModelAccess::approximatelySameFrame(found.axFrame, *fitted, kRestrictedRepairTolerance))) {
                return Result::rejected(Rejection::alreadyTracked);
            }
        }
    }
    // An earlier frame rejection does not stop an ownership repair, though the target frame must
    // still be valid below.
    if (!found.ownershipOnly && model_.isAutomaticFrameRejected(*window, targetFrame)) return Result::rejected(Rejection::destinationUnavailable);
    if (!AutomaticUpdateEngine::liesInside(targetFrame, found.display.accessibilityFrame) || !(targetFrame.width() > 0) || !(targetFrame.height() > 0)) {
        return Result::rejected(Rejection::targetFrameInvalid);
    }

    RestrictedWindowCandidate candidate;
    candidate.key = found.key;
    candidate.trackingID = found.trackingID;
    candidate.activeSpaceDescriptor = found.space.key();
    // Holds id64 even if membership matched through managedSpaceID. membershipSpaceIDs keeps the
    // number as it was reported.
    candidate.activeSpaceID = found.space.id64;
    candidate.displayIdentifier = found.space.displayIdentifier;
    candidate.spaceGeneration = model_.enrollment().currentSpaceGeneration();
    candidate.operationGeneration = collaborators_.operations.currentGeneration();
    candidate.observedAXFrame = found.axFrame;
    candidate.observedWindowServerFrame = found.row.bounds.rect();
    candidate.membershipSpaceIDs = found.membership;
    candidate.destinationWorkAreaID = destination->id();
    candidate.targetFrame = targetFrame;
    candidate.nativeIdentity = found.nativeIdentity;
    // Binding is requested only if the window was found by frame, more than ownership is at stake
    // and the registry has no matching record.
    candidate.requiresIdentityBinding = found.matchedByFrame && !found.ownershipOnly && found.canonicalBindingMissing;
    candidate.geometryBasis = found.basis;
    candidate.isFocused = found.focused && !found.ownershipOnly;
    // The intent is recorded whichever branch chose the destination, so its evidence may differ
    // from where the window actually goes.
    if (intent) {
        candidate.enrollmentIntentID = intent->id;
        candidate.destinationEvidence = intent->evidence;
        candidate.wasFocusedWhenIntentCaptured = intent->wasFocusedWhenResolved;
    }
    candidate.ownershipOnly = found.ownershipOnly;
    if (found.frameRepairRequested) {
        // frameRepairRequested is set for just two event kinds, so the second value here means a
        // settled manual frame.
        candidate.commitClassification = in.event.kind == ManagedWindowEventKind::spaceTransferDiscovered
                                             ? RestrictedCandidateCommitClassification::spaceTransferRepair
                                             : RestrictedCandidateCommitClassification::frameRepair;
    }
    candidate.runtimeWindow = window;
    // The window's own id is left out, since it is the record being kept. The compensation step
    // holds a window as frame-constrained only if this set and the foreign one are both empty.
    if (!found.ownershipOnly) {
        for (const auto& tracked : found.activeConflicts) {
            if (tracked->trackingID() != found.trackingID) candidate.activeConflictTrackingIDs.insert(tracked->trackingID());
        }
    }
    candidate.foreignConflictTrackingIDsByProfile = found.foreignConflicts;
    // Reports back to the caller through the inputs, and only for a window that passed every
    // check. It must stay before the return, which moves the candidate and its key away.
    if (found.destinationIsNewWindowFallback && !intent) in.newWindowFallbackKeys.insert(candidate.key);
    return Result::eligible(std::move(candidate));
}

}  // namespace corvane
