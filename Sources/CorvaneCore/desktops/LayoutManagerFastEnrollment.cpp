// The model's judgement of fast enrollment. Nothing here throws: a refused
// window is left to the regular automatic update.

#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticActivationToken.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/model/WindowManageability.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

using FastRejection = FastEnrollmentRejection;

// How far the Accessibility and the window-server frames of one window may differ.
constexpr double kFastEnrollmentFrameTolerance = 18.0;
// Applied against the frame of the selected Space's display, so a window lying almost wholly
// outside it is refused as not visible.
constexpr double kFastEnrollmentMinimumVisibleRatio = 0.2;

// A Space carries two numbers and a caller may hold either one. With id64 5 and managedSpaceID 9,
// both 5 and 9 are accepted.
bool fastEnrollmentHoldsSpace(const NativeSpaceInfo& space, std::uint64_t spaceID) { return space.id64 == spaceID || space.managedSpaceID == spaceID; }

// The selected Space is still the activation's own.
bool fastEnrollmentSelectedMatchesToken(const std::optional<NativeSpaceInfo>& selected, const AutomaticActivationToken& activation) {
    // Descriptor, number and display must all agree, so a Space now shown on another display no
    // longer matches. Having no selection at all counts as a mismatch.
    return selected && selected->key() == activation.sourceSpaceDescriptor && fastEnrollmentHoldsSpace(*selected, activation.sourceSpaceID) &&
           selected->displayIdentifier == activation.sourceDisplayIdentifier;
}

// The layer-0 rows of the process with that window number.
std::vector<const DebugWindowSnapshot*> fastEnrollmentRowsOf(const std::vector<DebugWindowSnapshot>& rows, std::int32_t pid, std::int64_t windowID) {
    // The result points into the vector passed in and is valid only as long as that vector.
    // Callers ask for exactly one row, since none or several leave the window undetermined.
    std::vector<const DebugWindowSnapshot*> found;
    for (const auto& row : rows) {
        if (row.ownerPID == pid && row.windowID == windowID && row.layer == 0) found.push_back(&row);
    }
    return found;
}

// The focused window is still the candidate's window: by its binding, else
// by the record's process epoch and element.
bool fastEnrollmentIsCandidateWindow(const ManagedWindow& focused, const ConfirmedEnrollmentCandidate& candidate) {
    // A binding settles the question alone: number 42 against a candidate's 43 is false, with no
    // second try by element. Only a focused window without a binding is compared by process epoch
    // and element.
    if (const auto binding = focused.cgBinding()) return candidate.key.windowID && binding->windowID == *candidate.key.windowID;
    return candidate.window && candidate.window->hasCompatibleProcessEpoch(focused) && candidate.window->element() == focused.element();
}

// The window the system reports focused when it belongs to the process and
// no window-number mismatch is recorded for it; none when it cannot be read.
std::shared_ptr<ManagedWindow> fastEnrollmentFocusedWindowOf(AccessibilityWindowController& accessibility, std::int32_t targetPID) {
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = accessibility.focusedWindow();
    } catch (...) {
        // An interruption of the runtime has to pass through and not be taken for an unreadable
        // window. Every other error becomes null.
        rethrowIfRuntimeInterruption(std::current_exception());
        return nullptr;
    }
    if (!focused || focused->cgIdentityMismatch() || focused->pid() != targetPID) return nullptr;
    return focused;
}

// Process 7 with window 42 gives "native:7:", the launch time in seconds since 1970, then ":42".
// The launch time tells apart two processes that were given the same pid one after the other.
std::string fastEnrollmentIdentityText(const std::optional<NativeWindowIdentity>& identity) {
    if (!identity) return "native:unknown";
    return "native:" + std::to_string(identity->process.pid) + ":" +
           AppLog::shortestDecimalText(identity->process.launchDate.secondsSinceReferenceDate + Date::kReferenceDateSince1970) + ":" +
           std::to_string(identity->windowID);
}

}  // namespace

// Only references are stored, so the model has to outlive this object.
LayoutManagerFastEnrollment::LayoutManagerFastEnrollment(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// The whole judgement runs as one block on the model queue. The candidate it returns describes a
// single moment; the two boundary checks further down compare it with the live system again.
FastEnrollmentCandidateResult LayoutManagerFastEnrollment::confirmedEnrollmentCandidate(const AutomaticActivationToken& activation, std::int32_t targetPID) {
    return collaborators_.runtime->queue()->syncResult([&]() -> FastEnrollmentCandidateResult {
        const auto selected = model_.selectedSpace();
        // A missing selection is not handled here. It passes on to the unlocked part, which
        // answers staleActivation as well.
        if (selected && selected->key() != activation.sourceSpaceDescriptor) {
            // Re-basing ends the token: a later look answers stale too.
            collaborators_.spaceOwnership->noteObservedSpaceDescriptor(selected->key());
            return FastRejection::staleActivation;
        }
        return confirmedEnrollmentCandidateUnlocked(activation, targetPID);
    });
}

// Must already run on the model queue. The first failing check decides the reason, so their order
// is visible to the caller: model state comes first, then the focused window, its window-server
// row, its Space and finally its destination. The steps that change enrollment or rule state come
// late, once the window itself has been accepted.
FastEnrollmentCandidateResult LayoutManagerFastEnrollment::confirmedEnrollmentCandidateUnlocked(const AutomaticActivationToken& activation, std::int32_t targetPID) {
    if (!collaborators_.spaceOwnership->isActivationCurrent(activation)) return FastRejection::staleActivation;
    if (!collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) return FastRejection::explicitOperationActive;
    if (collaborators_.focusTransitions.currentTransitionID()) return FastRejection::focusTransitionActive;
    if (!model_.effectiveManagementAvailability().isAvailable()) return FastRejection::managementUnavailable;
    if (!fastEnrollmentSelectedMatchesToken(model_.selectedSpace(), activation)) return FastRejection::staleActivation;
    // The selection is read anew. Should it have vanished since the check above, the answer is
    // profileUninitialized and not staleActivation.
    const auto selected = model_.selectedSpace();
    if (!selected) return FastRejection::profileUninitialized;
    const auto profile = collaborators_.runtime->components().profileStore->profile(*selected);
    if (!profile->isInitialized()) return FastRejection::profileUninitialized;

    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return FastRejection::focusedWindowUnavailable;
    }
    // With a recorded mismatch the element and the window number cannot be relied on to mean one
    // window, so it is treated as if none were focused.
    if (!focused || focused->cgIdentityMismatch()) return FastRejection::focusedWindowUnavailable;
    if (focused->pid() != targetPID) return FastRejection::targetPIDMismatch;
    // Stricter than automaticFastFocusAnchor: an undecided liveness is refused here, not only a
    // dead element.
    if (collaborators_.accessibility.liveness(*focused) != WindowLiveness::valid) return FastRejection::invalidLiveness;
    const auto axFrame = collaborators_.accessibility.frameAccessor().frame(focused->element());
    // Written as "not greater than zero" so that a width or height that is not a number is refused
    // along with zero and negative ones.
    if (!axFrame || !(axFrame->width() > 0) || !(axFrame->height() > 0)) return FastRejection::axFrameUnavailable;

    const auto snapshots = model_.currentSnapshots();
    const auto binding = focused->cgBinding();
    std::vector<const DebugWindowSnapshot*> matches;
    for (const auto& row : snapshots) {
        if (row.ownerPID != targetPID || row.layer != 0) continue;
        // A bound window is found by its number. An unbound one is found by frame alone, so two
        // windows of the process stacked at the same place both match, and the candidate is
        // refused as ambiguous.
        const bool matched = binding ? row.windowID == binding->windowID
                                     : model_.approximatelySameFrame(row.bounds.rect(), *axFrame, kFastEnrollmentFrameTolerance);
        if (matched) matches.push_back(&row);
    }
    if (matches.empty()) return FastRejection::windowServerWindowMissing;
    if (matches.size() > 1) return FastRejection::windowServerWindowAmbiguous;
    const DebugWindowSnapshot& match = *matches.front();
    const Rect bounds = match.bounds.rect();
    // For a bound window this is the first comparison of frames. If the window server still
    // reports it well away from its Accessibility frame, the number has matched but the position
    // is not settled.
    if (!model_.approximatelySameFrame(bounds, *axFrame, kFastEnrollmentFrameTolerance)) return FastRejection::axWindowServerMismatch;
    const auto process = focused->processInstanceIdentity();
    // A pid can be reused, so the identity needs the process instance too. For an unbound window
    // the number comes from the row matched by frame.
    if (!process) return FastRejection::processEpochUnavailable;
    const NativeWindowIdentity identity{*process, match.windowID};

    const auto tracked = profile->allWindows();
    // The second test recognises a tracked window by element within the same process epoch, even
    // when its native identity does not compare equal.
    if (std::ranges::any_of(tracked, [&](const std::shared_ptr<ManagedWindow>& window) {
            return window->nativeWindowIdentity() == identity || (window->hasCompatibleProcessEpoch(*focused) && window->element() == focused->element());
        })) {
        return FastRejection::alreadyTracked;
    }
    // Eligibility is judged on the same snapshots and frame as the checks above, so both speak of
    // the same moment.
    if (!model_.managementEligibility(*focused, *profile, snapshots, axFrame, collaborators_.accessibility.manageability(*focused)).isManageable) {
        return FastRejection::unmanageable;
    }
    const auto geometryProvider = model_.displayGeometryProvider();
    const auto display = geometryProvider ? geometryProvider->geometry(selected->displayIdentifier) : std::nullopt;
    if (!display) return FastRejection::displayUnavailable;
    if (!DebugWindows::isMeaningfullyVisible(bounds, display->accessibilityFrame, kFastEnrollmentMinimumVisibleRatio)) return FastRejection::notVisible;

    const auto membership = model_.windowSpaceMembershipProvider();
    const auto spaceIDs = membership ? membership->spaceIDs(match.windowID) : std::nullopt;
    // Exactly one Space may hold the window. An unreadable or empty membership is unavailable, two
    // Spaces are ambiguous, and a single Space other than the selected one is a mismatch. Reading
    // the first element below relies on these size checks.
    if (!spaceIDs || spaceIDs->empty()) return FastRejection::membershipUnavailable;
    if (spaceIDs->size() > 1) return FastRejection::membershipAmbiguous;
    if (!fastEnrollmentHoldsSpace(*selected, *spaceIDs->begin())) return FastRejection::membershipMismatch;

    const AutomaticWindowKey key{targetPID, match.windowID};
    // An intent retained for this exact window comes first. Failing that, a provisional intent of
    // the same process launch is promoted to the window's key, unless several conflict. Having
    // neither kind is no refusal: the destination is then chosen without an intent.
    auto intent = model_.enrollment().retainedEnrollmentIntent(key, *focused, true, std::nullopt);
    if (!intent && model_.enrollmentController().hasProvisionalIntents(targetPID, focused->processLaunchDate())) {
        if (model_.enrollmentController().hasConflictingProvisionalIntents(targetPID, focused->processLaunchDate(), std::nullopt)) {
            return FastRejection::identityAmbiguous;
        }
        intent = model_.enrollment().promoteEnrollmentIntent(key, *focused, true, std::nullopt, std::nullopt);
        if (!intent) return FastRejection::identityAmbiguous;
    }
    // In these three cases the place of the window is decided elsewhere. Refusing here keeps fast
    // enrollment from putting it somewhere ahead of that decision.
    if (model_.enrollment().enrollmentRoutesToBackLayer(*focused, *profile) || model_.enrollment().restartRestoreDecides(*focused) ||
        model_.enrollment().readmissionIsLeftToBroadPass(*focused, *profile)) {
        return FastRejection::destinationUnavailable;
    }

    std::shared_ptr<WorkArea> destination;
    const auto& windowRulePlacementResolver = model_.windowRules().windowRulePlacementResolver();
    const auto ruleTarget = windowRulePlacementResolver ? windowRulePlacementResolver->windowRulePlacementTarget(*focused, *profile)
                                                        : std::optional<WindowRulePlacementResolver::Target>();
    // A rule decides only when its target lies in the active layer; a target in another layer, or
    // without one, falls back to the usual new-window destination. A rule in the active layer that
    // names no WorkArea does not fall back and is refused below.
    if (ruleTarget && ruleTarget->layer && ruleTarget->layer == profile->activeLayer()) {
        destination = ruleTarget->workArea;
    } else {
        destination = model_.enrollment().newWindowDestinationWorkArea(intent, *profile);
    }
    if (!destination) return FastRejection::destinationUnavailable;
    // The window is noted once a destination is known, but the two frame checks that follow can
    // still refuse it. A noted window is therefore not always a candidate.
    model_.windowRules().noteWindowRuleNewWindow(focused->nativeWindowIdentity());
    const Rect targetFrame = model_.layoutApplier().accessibilityFrameForWorkArea(*destination, selected->displayIdentifier);
    // A frame already recorded as rejected for this window is not attempted again.
    if (model_.isAutomaticFrameRejected(*focused, targetFrame)) return FastRejection::destinationUnavailable;
    const Rect& screen = display->accessibilityFrame;
    // All four edges must lie on the display, with no tolerance. On a screen from 0 to 1440 a
    // target ending at 1440 is accepted and one ending at 1441 is refused.
    if (targetFrame.minX() < screen.minX() || targetFrame.minY() < screen.minY() || targetFrame.maxX() > screen.maxX() ||
        targetFrame.maxY() > screen.maxY()) {
        return FastRejection::targetFrameInvalid;
    }

    return ConfirmedEnrollmentCandidate{
        .key = key,
        .trackingID = focused->trackingID(),
        .activationID = activation.id,
        .sourceSpaceDescriptor = activation.sourceSpaceDescriptor,
        .sourceSpaceID = activation.sourceSpaceID,
        .sourceDisplayIdentifier = activation.sourceDisplayIdentifier,
        .observedAXFrame = *axFrame,
        .observedWindowServerFrame = bounds,
        .destinationWorkAreaID = destination->id(),
        .targetFrame = targetFrame,
        .membershipSpaceIDs = *spaceIDs,
        .nativeIdentity = identity,
        .requiresIdentityBinding = !binding.has_value(),
        .window = focused,
    };
}

// Two looks at a window give the same text only if identity, Space, frames, membership,
// destination and target frame all agree, so they can be compared as plain strings. The tracking
// ID is left out, and a missing window number is written as 0.
std::string ConfirmedFocusedEnrollmentModel::confirmedEnrollmentSignature(const ConfirmedEnrollmentCandidate& candidate, const AutomaticActivationToken& activation) {
    std::string membership;
    // Space IDs 3 and 7 become "3,7"; a single ID stands without a comma.
    for (const std::uint64_t id : candidate.membershipSpaceIDs) membership += (membership.empty() ? "" : ",") + std::to_string(id);
    const std::vector<std::string> parts{
        activation.id.uuidString(),
        activation.sourceSpaceDescriptor,
        std::to_string(activation.sourceSpaceID),
        candidate.sourceDisplayIdentifier,
        std::to_string(candidate.key.pid),
        std::to_string(candidate.key.windowID.value_or(0)),
        fastEnrollmentIdentityText(candidate.nativeIdentity),
        appKitRectangleText(candidate.observedWindowServerFrame),
        appKitRectangleText(candidate.observedAXFrame),
        membership,
        std::string("binding-required:") + (candidate.requiresIdentityBinding ? "true" : "false"),
        "focused-window",
        std::to_string(candidate.destinationWorkAreaID),
        appKitRectangleText(candidate.targetFrame),
    };
    std::string signature;
    for (const auto& part : parts) signature += (signature.empty() ? "" : "|") + part;
    return signature;
}

// Repeats the identity part of the judgement for a candidate already found, and must run on the
// model queue. Frames are left to the pre-write check. Explicit operations, pauses and
// availability are not looked at here; automaticFastPathShouldAbort covers those.
bool LayoutManagerFastEnrollment::confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(const AutomaticActivationToken& activation,
                                                                                       const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) {
    if (collaborators_.focusTransitions.currentTransitionID()) return false;
    const auto selected = model_.selectedSpace();
    if (!fastEnrollmentSelectedMatchesToken(selected, activation)) return false;
    const auto focused = fastEnrollmentFocusedWindowOf(collaborators_.accessibility, targetPID);
    if (!focused || !candidate.key.windowID) return false;
    if (!fastEnrollmentIsCandidateWindow(*focused, candidate)) return false;
    // The snapshots are a temporary here, which is enough because only the number of rows is read
    // within the same expression.
    if (fastEnrollmentRowsOf(model_.currentSnapshots(), targetPID, *candidate.key.windowID).size() != 1) return false;
    const auto process = focused->processInstanceIdentity();
    // Comparing process instances catches an application that quit and started again under the
    // same pid. A candidate without a native identity cannot be confirmed and fails.
    if (!candidate.nativeIdentity || !process || candidate.nativeIdentity->process != *process ||
        candidate.nativeIdentity->windowID != *candidate.key.windowID) {
        return false;
    }
    const auto membership = model_.windowSpaceMembershipProvider();
    const auto spaceIDs = membership ? membership->spaceIDs(*candidate.key.windowID) : std::nullopt;
    // The single-Space rule of the judgement applies again: an absent provider, an unreadable
    // membership or a second Space all answer false.
    return spaceIDs && spaceIDs->size() == 1 && fastEnrollmentHoldsSpace(*selected, *spaceIDs->begin());
}

// Adds geometry to the identity check: the window must be the same one and must still lie where it
// was when it was judged. Like that check, it belongs on the model queue.
bool LayoutManagerFastEnrollment::confirmedEnrollmentPreWriteBoundaryIsCurrentUnlocked(const AutomaticActivationToken& activation,
                                                                                       const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) {
    if (!confirmedEnrollmentIdentityBoundaryIsCurrentUnlocked(activation, candidate, targetPID)) return false;
    // Focus may have moved since the identity check read it, so the window is fetched again and
    // matched with the candidate once more before its frame is used.
    const auto focused = fastEnrollmentFocusedWindowOf(collaborators_.accessibility, targetPID);
    if (!focused || !candidate.key.windowID) return false;
    const auto axFrame = collaborators_.accessibility.frameAccessor().frame(focused->element());
    if (!axFrame || !(axFrame->width() > 0) || !(axFrame->height() > 0)) return false;
    if (!fastEnrollmentIsCandidateWindow(*focused, candidate)) return false;
    // The rows point into the snapshots: keep those alive while the rows are read.
    const std::vector<DebugWindowSnapshot> snapshots = model_.currentSnapshots();
    const auto rows = fastEnrollmentRowsOf(snapshots, targetPID, *candidate.key.windowID);
    if (rows.size() != 1) return false;
    const Rect bounds = rows.front()->bounds.rect();
    // The first comparison asks whether both live frames agree, the other two whether each still
    // agrees with the recorded one. A window moved by 100 in both views would pass the first
    // alone, so the recorded frames are needed to notice it.
    return model_.approximatelySameFrame(*axFrame, bounds, kFastEnrollmentFrameTolerance) &&
           model_.approximatelySameFrame(*axFrame, candidate.observedAXFrame, kFastEnrollmentFrameTolerance) &&
           model_.approximatelySameFrame(bounds, candidate.observedWindowServerFrame, kFastEnrollmentFrameTolerance);
}

// Gives the caller a window to hold on to and hand back to automaticFastFocusAnchorIsCurrent
// later. Null means that the process has no usable focused window.
std::shared_ptr<ManagedWindow> LayoutManagerFastEnrollment::automaticFastFocusAnchor(std::int32_t targetPID) {
    return collaborators_.runtime->queue()->syncResult([&]() -> std::shared_ptr<ManagedWindow> {
        const auto focused = fastEnrollmentFocusedWindowOf(collaborators_.accessibility, targetPID);
        if (!focused) return nullptr;
        // An undecided liveness is accepted: only a dead element is no anchor.
        if (collaborators_.accessibility.liveness(*focused) == WindowLiveness::invalid) return nullptr;
        return focused;
    });
}

bool LayoutManagerFastEnrollment::automaticFastFocusAnchorIsCurrent(const ManagedWindow& anchor, std::int32_t targetPID) {
    return collaborators_.runtime->queue()->syncResult([&] {
        const auto focused = fastEnrollmentFocusedWindowOf(collaborators_.accessibility, targetPID);
        // Compared by process epoch and element, never by window number, so an anchor without a
        // binding works as well. An unreadable focus answers false.
        return focused && focused->hasCompatibleProcessEpoch(anchor) &&
               focused->element() == anchor.element();
    });
}

// Looks at the identity of the focused window only; Space, frames and liveness are not checked. A
// candidate without a window number never matches.
bool LayoutManagerFastEnrollment::confirmedFocusedWindowMatchesFastCandidate(const ConfirmedEnrollmentCandidate& candidate, std::int32_t targetPID) {
    return collaborators_.runtime->queue()->syncResult([&] {
        const auto focused = fastEnrollmentFocusedWindowOf(collaborators_.accessibility, targetPID);
        return focused && candidate.key.windowID &&
               fastEnrollmentIsCandidateWindow(*focused, candidate);
    });
}

// Any single condition is enough to stop. Unlike the focus checks above, this makes no hop to the
// model queue of its own.
bool LayoutManagerFastEnrollment::automaticFastPathShouldAbort() const {
    const bool available = model_.effectiveManagementAvailability().isAvailable();
    return collaborators_.runtime->isShuttingDown() || collaborators_.managementState->isUserPaused() ||
           collaborators_.managementState->hasSafetyPause() || !collaborators_.operations.stateSnapshot().activeExplicitOperations.empty() ||
           collaborators_.focusTransitions.currentTransitionID().has_value() || !available;
}

// Names a reason after the fact by reading the state again, so it can differ from what caused the
// abort. With an explicit operation and a focus transition both active, the operation is named.
// Shutdown is reported as a stale activation. Pauses and missing availability share the last
// answer, which is also given when no condition holds any longer.
FastEnrollmentRejection LayoutManagerFastEnrollment::automaticFastPathAbortReason() const {
    if (collaborators_.runtime->isShuttingDown()) return FastRejection::staleActivation;
    if (!collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) return FastRejection::explicitOperationActive;
    if (collaborators_.focusTransitions.currentTransitionID()) return FastRejection::focusTransitionActive;
    return FastRejection::managementUnavailable;
}

}  // namespace corvane
