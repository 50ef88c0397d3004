// The event-driven enrollment decision: of the visible windows of the
// event's process, exactly one may be enrolled now (or have its enrollment
// repaired); otherwise the one rejection that best explains why none may.
// A new window is given its promoted intent's destination here, and the
// window server's evidence of a window the Accessibility observer has not
// delivered yet turns "nothing to enrol" into "not ready yet". Reads only,
// apart from the per-window judgement's traces and the intent promotion.

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/AutomaticWorkspaceCapture.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/enrollment/RestrictedCandidateDecisionState.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

using Rejection = RestrictedCandidateRejection;

// Splits rejections into those that may pass by themselves and settled ones. When no window
// qualifies, the decision reports a transient reason ahead of a settled one. A value missing from
// this list counts as settled, so a new transient reason has to be added here.
bool restrictedIsTransientRejection(Rejection rejection) {
    switch (rejection) {
        case Rejection::activeSpaceUnavailable:
        case Rejection::explicitOperation:
        case Rejection::focusTransition:
        case Rejection::profileUninitialized:
        case Rejection::windowServerMissing:
        case Rejection::axFrameUnavailable:
        case Rejection::geometryMismatch:
        case Rejection::membershipUnavailable:
        case Rejection::processEpochUnavailable:
        case Rejection::observerNotReady:
        case Rejection::ruleMetadataPending:
            return true;
        default:
            return false;
    }
}

// newOwnership competes for the single new enrollment, while the other three are collected as
// repairs and considered only when there is no new owner.
enum class RestrictedCandidateRole { newOwnership, activeWrapperReplacement, ownershipOnly, frameRepair };

// The one current Space the window-server window lies on (a fifth of it at
// least), by the Space id the window server reports; none when not exactly one.
std::optional<NativeSpaceInfo> restrictedEvidenceSpace(const std::vector<NativeSpaceInfo>& currentSpaces, std::uint64_t spaceID, const Rect& bounds,
                                                       const DisplayGeometryProviding& geometry) {
    std::optional<NativeSpaceInfo> found;
    for (const auto& space : currentSpaces) {
        // The reported id may be either of a Space's two ids, so one number can match two Spaces,
        // by id64 in one and by managedSpaceID in the other. The check on found below refuses that
        // case.
        if (space.id64 != spaceID && space.managedSpaceID != spaceID) continue;
        const auto display = geometry.exactGeometry(space.displayIdentifier);
        // Written as a negated comparison so that a NaN size is skipped along with zero and
        // negative ones. A Space whose display geometry is unknown cannot hold the window either.
        if (!display || !(bounds.width() > 0) || !(bounds.height() > 0)) continue;
        if (!DebugWindows::isMeaningfullyVisible(bounds, display->accessibilityFrame, kRestrictedMinimumVisibleRatio)) continue;
        if (found) return std::nullopt;
        found = space;
    }
    return found;
}

}  // namespace

LayoutManagerRestrictedCandidates::LayoutManagerRestrictedCandidates(LayoutModelAccess& model)
    : model_(model),
      collaborators_(model.collaborators()),
      enrollmentServices_(model.enrollmentServices()),
      restrictedCandidateServices_(model.restrictedCandidateServices()) {}

// Looks for a layer-0 row of the event's process that lies in exactly one current Space with an
// initialized profile, and whose number no tracked window of that profile is bound to. The first
// such row is enough.
bool LayoutManagerRestrictedCandidates::hasPositiveUnclaimedWindowServerEvidence(const ManagedWindowEvent& event, const std::vector<NativeSpaceInfo>& currentSpaces,
                                                             const AutomaticWorkspaceCapture& capture,
                                                             const WindowSpaceMembershipProviding& membershipProvider,
                                                             const std::optional<WindowServerAddress>& requiredAddress) {
    // Process 0 names no process, so it gives no evidence, although the decision itself accepts
    // windows of every process for such an event.
    if (event.pid == 0) return false;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    std::map<std::string, std::set<std::int64_t>> boundNumbersByKey;
    for (const auto& space : currentSpaces) {
        const auto profile = profiles.find(space.key());
        if (profile == profiles.end() || !profile->second->isInitialized()) continue;
        // Creates the entry even when the profile tracks no window of this process. An empty set
        // means that nothing is bound there, while a missing entry means the Space has no
        // initialized profile and cannot supply evidence.
        auto& bound = boundNumbersByKey[space.key()];
        for (const auto& window : profile->second->processWindows(event.pid)) {
            // Only bound windows contribute a number; a tracked window without a binding does not
            // mark its row as claimed.
            if (const auto binding = window->cgBinding()) bound.insert(binding->windowID);
        }
    }
    const auto& geometry = *model_.displayGeometryProvider();
    for (const auto& row : capture.snapshots) {
        if (row.ownerPID != event.pid || row.layer != 0) continue;
        // With a required address only that one window can serve as evidence, so another unclaimed
        // window of the process does not answer for a hinted one.
        if (requiredAddress && (row.ownerPID != requiredAddress->pid || row.windowID != requiredAddress->windowID)) continue;
        const auto spaceIDs = membershipProvider.spaceIDs(row.windowID);
        if (!spaceIDs || spaceIDs->size() != 1) continue;
        const auto space = restrictedEvidenceSpace(currentSpaces, *spaceIDs->begin(), row.bounds.rect(), geometry);
        if (!space) continue;
        const auto bound = boundNumbersByKey.find(space->key());
        // With 41 bound in the Space and rows 41 and 42 on it, row 41 is skipped and row 42 is the
        // evidence.
        if (bound == boundNumbersByKey.end() || bound->second.contains(row.windowID)) continue;
        return true;
    }
    return false;
}

// Checks the inputs first, then judges each window, sorts the eligible ones into new owners and
// repairs, and accepts only a single winner. Rejections are examined last, when neither group
// holds a candidate.
RestrictedWindowCandidateResult LayoutManagerRestrictedCandidates::restrictedWindowCandidateUnlocked(const ManagedWindowEvent& event,
                                                                                 const std::optional<WindowCandidateHint>& hint,
                                                                                 const AutomaticWorkspaceCapture& capture) {
    using Result = RestrictedWindowCandidateResult;
    const auto snapshot = model_.spaceSnapshot();
    if (snapshot.currentSpaces.empty()) return Result::rejected(Rejection::activeSpaceUnavailable);
    const auto membership = enrollmentServices_.windowSpaceMembershipProvider;
    if (!membership) return Result::rejected(Rejection::membershipUnavailable);

    // A routing hint carried by the candidate hint's own event replaces the one on the current
    // event; the two are not merged.
    std::optional<WindowCandidateRoutingHint> routingHint = hint && hint->event.routingHint ? hint->event.routingHint : event.routingHint;
    if (routingHint && !routingHint->isValid()) return Result::rejected(Rejection::routingHintContradicted);
    // A capture scoped to a candidate must be for the event's process, or its windows would say
    // nothing about this event. A capture without a candidate request skips the check.
    if (const auto* request = capture.scope.candidateRequest(); request && (!request->isValid() || request->pid != event.pid)) {
        return Result::rejected(Rejection::captureScopeMismatch);
    }
    std::optional<WindowServerAddress> hintedAddress;
    if (routingHint && routingHint->address) {
        // The routing hint's address comes first. The key is the fallback and needs a window
        // number of at least 1.
        hintedAddress = routingHint->address;
    } else if (hint && hint->key && hint->key->windowID && *hint->key->windowID >= 1) {
        hintedAddress = WindowServerAddress{hint->key->pid, *hint->key->windowID};
    }
    const std::optional<NativeWindowIdentity> hintedNativeIdentity = routingHint ? routingHint->nativeIdentity() : std::nullopt;
    // The hinted window must have a layer-0 row in this capture. If it does not, the decision ends
    // here, even if other windows of the process could be enrolled.
    if (hintedAddress && std::ranges::none_of(capture.snapshots, [&](const DebugWindowSnapshot& row) {
            return row.ownerPID == hintedAddress->pid && row.windowID == hintedAddress->windowID && row.layer == 0;
        })) {
        return Result::rejected(Rejection::routingHintMissing);
    }

    const auto evidence = [&](const std::optional<WindowServerAddress>& required) {
        return hasPositiveUnclaimedWindowServerEvidence(event, snapshot.currentSpaces, capture, *membership, required);
    };
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& window : capture.visibleWindows) {
        // The program's own windows are dropped before any judgement, also when the event names no
        // process.
        if (window->pid() == collaborators_.ownProcessIdentifier) continue;
        if (event.pid == 0 || window->pid() == event.pid) windows.push_back(window);
    }
    // With no window to judge, an unclaimed row of the process means that its Accessibility side
    // is still to come, so the answer is observerNotReady instead of noCandidate.
    if (windows.empty()) return Result::rejected(evidence(std::nullopt) ? Rejection::observerNotReady : Rejection::noCandidate);

    // Nothing in this method adds to the set. It goes to the per-window judgement with the inputs,
    // and is read when the unique new candidate is promoted, to learn whether its destination may
    // still be replaced.
    std::set<AutomaticWindowKey> newWindowFallbackKeys;
    const RestrictedDecisionInputs inputs{event, hint, snapshot.currentSpaces, capture, *membership, hintedAddress, hintedNativeIdentity,
                                          newWindowFallbackKeys};
    std::vector<Rejection> rejections;
    std::optional<Rejection> firstTransient;
    std::optional<Rejection> firstSettled;
    std::set<AutomaticWindowKey> keysSeen;
    std::vector<RestrictedWindowCandidate> eligible;
    for (const auto& window : windows) {
        auto result = restrictedCandidate(window, inputs);
        if (const auto rejection = result.rejection()) {
            rejections.push_back(*rejection);
            // Each group keeps its first reason in window order; later ones are added only to the
            // full list, which the evidence checks at the end use.
            auto& first = restrictedIsTransientRejection(*rejection) ? firstTransient : firstSettled;
            if (!first) first = *rejection;
            continue;
        }
        const auto& candidate = *result.candidate();
        // Two eligible windows with one key cannot be told apart, so the whole decision stops here
        // instead of choosing one.
        if (!keysSeen.insert(candidate.key).second) return Result::rejected(Rejection::identityAmbiguous);
        eligible.push_back(candidate);
    }

    using Classification = RestrictedCandidateCommitClassification;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    std::vector<std::pair<RestrictedWindowCandidate, std::shared_ptr<DesktopProfile>>> newOwners;
    std::vector<RestrictedWindowCandidate> repairs;
    // The order decides: a candidate that is both a frame repair and ownership-only is treated as
    // a frame repair.
    const auto roleOf = [&](const RestrictedWindowCandidate& candidate, const DesktopProfile& profile) {
        if (candidate.isFrameRepair()) return RestrictedCandidateRole::frameRepair;
        if (candidate.ownershipOnly) return RestrictedCandidateRole::ownershipOnly;
        const auto binding = candidate.runtimeWindow ? candidate.runtimeWindow->cgBinding() : std::nullopt;
        // Without a native identity, a window number and a binding stronger than uniqueFrame, a
        // tracked wrapper cannot be shown to be the same window, so the candidate counts as new.
        if (!candidate.runtimeWindow || !candidate.nativeIdentity || !binding || binding->evidence == CGWindowBindingEvidence::uniqueFrame ||
            !candidate.key.windowID) {
            return RestrictedCandidateRole::newOwnership;
        }
        const bool canonical = collaborators_.configuration.canonicalIdentityEnabled;
        // A window of another process never has this native identity.
        for (const auto& tracked : profile.processWindows(candidate.nativeIdentity->process.pid)) {
            if (tracked->nativeWindowIdentity() != candidate.nativeIdentity) continue;
            // With canonical identity on, the tracked window must share the candidate's tracking
            // id. Otherwise its tracking id must be among the active conflicts already noted on
            // the candidate.
            if (canonical ? tracked->trackingID() != candidate.trackingID : !candidate.activeConflictTrackingIDs.contains(tracked->trackingID())) continue;
            // Another Accessibility wrapper of this very window.
            if (!tracked->hasCompatibleProcessEpoch(*candidate.runtimeWindow) || !(tracked->element() == candidate.runtimeWindow->element())) {
                return RestrictedCandidateRole::activeWrapperReplacement;
            }
        }
        return RestrictedCandidateRole::newOwnership;
    };
    // Taken by value because the classification is written into the candidate before it is moved
    // into its group.
    for (auto candidate : eligible) {
        const auto profile = profiles.find(candidate.activeSpaceDescriptor);
        // A candidate whose Space has no profile is dropped without recording a rejection, so the
        // final answer can be noCandidate although a window was judged eligible.
        if (profile == profiles.end()) continue;
        switch (roleOf(candidate, *profile->second)) {
            case RestrictedCandidateRole::newOwnership:
                candidate.commitClassification = Classification::newOwnership;
                newOwners.emplace_back(std::move(candidate), profile->second);
                break;
            case RestrictedCandidateRole::activeWrapperReplacement:
                candidate.commitClassification = Classification::wrapperReplacement;
                repairs.push_back(std::move(candidate));
                break;
            case RestrictedCandidateRole::ownershipOnly:
                candidate.commitClassification = Classification::ownershipRepair;
                repairs.push_back(std::move(candidate));
                break;
            case RestrictedCandidateRole::frameRepair:
                // Unlike the other roles, a frame repair keeps the classification it arrived with.
                repairs.push_back(std::move(candidate));
                break;
        }
    }
    // A single new owner wins over any number of repairs: one new window and two repairs still
    // give the new window. Repairs count only when there are no new owners.
    if (newOwners.size() == 1) {
        const auto& [candidate, profile] = newOwners.front();
        return promoteUniqueNewCandidate(candidate, hint, *profile, newWindowFallbackKeys.contains(candidate.key));
    }
    if (newOwners.size() > 1) return Result::rejected(Rejection::identityAmbiguous);
    if (repairs.size() == 1) return Result::eligible(std::move(repairs.front()));
    if (repairs.size() > 1) return Result::rejected(Rejection::identityAmbiguous);

    // The test for an empty list matters, because all_of is true for an empty range and would
    // otherwise report observerNotReady without a single rejection.
    const auto all = [&](auto&& accepts) { return !rejections.empty() && std::ranges::all_of(rejections, accepts); };
    // If every judged window is already tracked but the process has an unclaimed row, the event
    // probably concerns that other window, which has no wrapper yet.
    if (all([](Rejection r) { return r == Rejection::alreadyTracked; }) && evidence(std::nullopt)) return Result::rejected(Rejection::observerNotReady);
    // Here the evidence must be the hinted window itself. Contradicted hints are expected, since
    // the windows judged so far are not the one the hint names.
    if (hintedAddress && eligible.empty() &&
        all([](Rejection r) { return r == Rejection::routingHintContradicted || r == Rejection::alreadyTracked; }) && evidence(hintedAddress)) {
        return Result::rejected(Rejection::observerNotReady);
    }
    // For the rejections alreadyTracked and then geometryMismatch the answer is geometryMismatch,
    // because a transient reason is preferred even when it comes later.
    return Result::rejected(firstTransient.value_or(firstSettled.value_or(Rejection::noCandidate)));
}

// Called only for the one new owner, because promoting an intent changes state and must not happen
// for windows that lose the decision. It returns the candidate unchanged, or with the intent
// attached and perhaps a new destination, or a rejection.
RestrictedWindowCandidateResult LayoutManagerRestrictedCandidates::promoteUniqueNewCandidate(const RestrictedWindowCandidate& candidate,
                                                                         const std::optional<WindowCandidateHint>& hint, const DesktopProfile& profile,
                                                                         bool destinationIsNewWindowFallback) {
    using Result = RestrictedWindowCandidateResult;
    const auto& window = candidate.runtimeWindow;
    if (!window) return Result::rejected(Rejection::observerNotReady);
    // A window under initialization recovery keeps the candidate as judged, and so does one that
    // already carries an intent. Neither may promote another intent.
    if (model_.enrollment().isInitializationRecoveryWindow(candidate.key, profile)) return Result::eligible(candidate);
    if (candidate.enrollmentIntentID) return Result::eligible(candidate);
    const auto intent = model_.enrollment().promoteEnrollmentIntent(candidate.key, *window, candidate.isFocused, hint ? hint->enrollmentIntentID : std::nullopt,
                                                profile.nativeSpaceID());
    if (!intent) {
        // No intent is normal and leaves the candidate eligible with the destination it has. If
        // provisional intents of the same process launch and Space conflict, however, choosing one
        // would be a guess.
        if (model_.enrollmentController().hasConflictingProvisionalIntents(candidate.key.pid, window->processLaunchDate(), profile.nativeSpaceID())) {
            return Result::rejected(Rejection::identityAmbiguous);
        }
        return Result::eligible(candidate);
    }
    // Reached only with a promoted intent. Any of these three answers means the window's place is
    // decided elsewhere, so the intent's destination must not be applied here.
    if (model_.enrollment().enrollmentRoutesToBackLayer(*window, profile) || model_.enrollment().restartRestoreDecides(*window) ||
        model_.enrollment().readmissionIsLeftToBroadPass(*window, profile)) {
        return Result::rejected(Rejection::destinationUnavailable);
    }

    RestrictedWindowCandidate promoted = candidate;
    promoted.enrollmentIntentID = intent->id;
    promoted.destinationEvidence = intent->evidence;
    promoted.wasFocusedWhenIntentCaptured = intent->wasFocusedWhenResolved;
    // A destination some other source claimed stays; the intent is only attached.
    if (!destinationIsNewWindowFallback) return Result::eligible(std::move(promoted));

    std::shared_ptr<WorkArea> destination;
    const auto target = model_.windowRules().windowRulePlacementResolver() ? model_.windowRules().windowRulePlacementResolver()->windowRulePlacementTarget(*window, profile)
                                                     : std::optional<WindowRulePlacementResolver::Target>();
    // A window rule's target is used only when it lies on the profile's active layer. A missing
    // resolver, no target or a target on another layer all lead to the destination derived from
    // the intent.
    if (target && target->layer && target->layer->id() == profile.activeLayerID()) {
        destination = target->workArea;
    } else {
        destination = model_.enrollment().newWindowDestinationWorkArea(intent, profile);
    }
    if (!destination) return Result::rejected(Rejection::destinationUnavailable);
    const Rect targetFrame = model_.layoutApplier().accessibilityFrameForWorkArea(*destination, profile.displayIdentifier());
    // A frame already recorded as rejected for this window makes the destination unusable, so the
    // refusal comes before any write is tried.
    if (model_.isAutomaticFrameRejected(*window, targetFrame)) return Result::rejected(Rejection::destinationUnavailable);

    // The work area and the frame computed from it are replaced together; changing only one would
    // leave the candidate pointing to two places.
    promoted.destinationWorkAreaID = destination->id();
    promoted.targetFrame = targetFrame;
    return Result::eligible(std::move(promoted));
}

// Passes the candidate, its signature, the caller's time and the current operation generation to
// the Space ownership coordinator, and returns its lease or empty result as it is.
std::optional<AutomaticSpaceOwnershipLease> LayoutManagerRestrictedCandidates::observeAutomaticRestrictedCandidate(const RestrictedWindowCandidate& candidate, double now) {
    return collaborators_.spaceOwnership->observeRestrictedCandidate(candidate, restrictedWindowCandidateSignature(candidate), now,
                                                                     collaborators_.operations.currentGeneration());
}

}  // namespace corvane
