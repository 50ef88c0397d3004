/*
 * Keeps automatically set focus in step with the baseline that closure focus works from. One entry
 * point returns a baseline for the profile's focus or clears that focus; the other runs a chain of
 * checks, traces the verdict and asks the presentation service to show the focus. The chain starts
 * with the model, goes on to the window and its Space, and ends with the system's own focus.
 * Because those later queries can take time, the caller's authority, the transitions and the Space
 * are asked about again after them.
 */
#include "CorvaneCore/presentation/LayoutManagerAutomaticFocusPublication.hpp"

#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {
namespace {

// These texts go into the trace as the reason. They are listed in the order the checks run, so the
// reason also tells how far the chain got: an unproven identity, for example, means the model
// checks had passed.
constexpr const char* kPublicationModelChanged = "model-or-authority-changed";
constexpr const char* kPublicationUnproven = "identity-liveness-or-space-unproven";
constexpr const char* kPublicationFreshFocusChanged = "fresh-global-focus-or-authority-changed";
constexpr const char* kPublicationIdentityUnavailable = "exact-focused-native-identity-unavailable";
constexpr const char* kPublicationBaselineNotCurrent = "atomic-focus-baseline-not-current";

// Matches by key alone and takes the first hit. Callers compare the display themselves, and treat
// no hit as a failed check.
std::optional<NativeSpaceInfo> publicationCurrentSpace(const NativeSpaceSnapshot& spaces, const std::string& key) {
    for (const auto& space : spaces.currentSpaces) {
        if (space.key() == key) return space;
    }
    return std::nullopt;
}

}  // namespace

LayoutManagerAutomaticFocusPublication::LayoutManagerAutomaticFocusPublication(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

// A baseline needs a focused window ID, a runtime window for it in the active layer, and a
// snapshot built from both. If one of these is missing, control falls through to the same clearing
// below, so on return either the baseline describes the focus or the profile has no focus and the
// result is empty.
std::optional<WindowClosureFocusBaselineSnapshot> LayoutManagerAutomaticFocusPublication::normalizeAutomaticFocusForAtomicPublication(
    DesktopProfile& profile) {
    const auto layer = profile.activeLayer();
    if (const auto& focused = profile.focusedWindowTrackingID()) {
        if (const auto window = layer->runtimeWindowRegistry()->runtimeWindow(*focused)) {
            if (auto baseline = model_.focusBaselines().focusBaselineSnapshot(*window, profile, std::nullopt)) return baseline;
        }
    }
    // The restoration state is stored by WorkArea ID, so the ID has to be read before the next
    // line clears it. Other WorkAreas keep their state.
    if (const auto focusedWorkAreaID = layer->focusedWorkAreaID()) layer->setRestorationState(WorkAreaRestorationState::none, *focusedWorkAreaID);
    layer->setFocusedWorkAreaID(std::nullopt);
    profile.setFocusedWindowTrackingID(std::nullopt);
    return std::nullopt;
}

// An empty result means the baseline was filled in and carries a native identity, which the caller
// relies on when it dereferences both. The reason has to be looked at first, because a baseline
// may also be present when the last check fails.
std::optional<std::string> LayoutManagerAutomaticFocusPublication::automaticFocusWithheldReason(
    const Uuid& trackingID, std::int64_t workAreaID, const DesktopProfile& profile, const std::function<bool()>& authorityIsCurrent,
    std::optional<WindowClosureFocusBaselineSnapshot>& baseline) {
    // A transition in progress will decide the focus itself, so automatic focus gives way to it.
    const auto transitionIsCurrent = [this] { return collaborators_.focusTransitions.currentSnapshot().has_value(); };
    const auto layer = profile.activeLayer();
    const auto& registry = *layer->runtimeWindowRegistry();

    // The model, the caller's authority and the focus transitions.
    if (!authorityIsCurrent() || transitionIsCurrent()) return kPublicationModelChanged;
    // Focus is recorded in three places that must agree. For window W in WorkArea 2, the profile
    // must name W, the layer must name 2, and the registry's focused window for 2 must be W.
    if (profile.focusedWindowTrackingID() != trackingID || layer->focusedWorkAreaID() != workAreaID) return kPublicationModelChanged;
    if (registry.focusedTrackingID(workAreaID) != trackingID) return kPublicationModelChanged;
    const auto placement = registry.placementsByID().find(trackingID);
    if (placement == registry.placementsByID().end()) return kPublicationModelChanged;
    const auto* assigned = placement->second.asAssigned();
    // The placement and the WorkArea's own window list are separate records. Both must put the
    // window here, since one could have changed without the other.
    if (!assigned || assigned->profileID != profile.nativeSpaceID() || assigned->workAreaID != workAreaID) return kPublicationModelChanged;
    const auto workArea = layer->workAreas().find(workAreaID);
    if (workArea == layer->workAreas().end() ||
        std::ranges::none_of(workArea->second->windows(), [&](const auto& member) { return member->trackingID() == trackingID; })) {
        return kPublicationModelChanged;
    }
    const auto window = registry.runtimeWindow(trackingID);
    if (!window) return kPublicationModelChanged;
    const auto canonical = model_.focusBaselines().canonicalNativeIdentity(*window);
    // The identity the baseline service gives must equal the one the window holds. The agreed
    // value is what the Space and system focus checks below compare against.
    if (!canonical || canonical != window->nativeWindowIdentity()) return kPublicationModelChanged;
    const NativeWindowIdentity exact = *canonical;

    // The window's liveness and its one Space.
    auto& accessibility = collaborators_.accessibility;
    if (accessibility.liveness(*window) != WindowLiveness::valid || !accessibility.manageability(*window).isManageable) return kPublicationUnproven;
    const auto space = publicationCurrentSpace(model_.spaceSnapshot(), profile.nativeSpaceID());
    // The key says which Space is shown but not where, so the display must also be the one the
    // profile belongs to.
    if (!space || !sameDisplayIdentifier(space->displayIdentifier, profile.displayIdentifier())) return kPublicationUnproven;
    if (window->windowID() != exact.windowID) return kPublicationUnproven;
    const auto membership = model_.windowSpaceMembershipProvider();
    const auto windowSpaces = membership ? membership->spaceIDs(exact.windowID) : std::nullopt;
    // Exactly one Space is required: a window reported on two Spaces is withheld, and so is one
    // with an empty or absent answer. The single entry may match either of the Space's two ids.
    if (!windowSpaces || windowSpaces->size() != 1 || (*windowSpaces->begin() != space->id64 && *windowSpaces->begin() != space->managedSpaceID)) {
        return kPublicationUnproven;
    }

    // The system's focus now, then the authority and the Space once more.
    try {
        const auto focused = accessibility.focusedWindow();
        if (!focused || focused->nativeWindowIdentity() != exact || focused->pid() != window->pid()) return kPublicationFreshFocusChanged;
    } catch (...) {
        // An interruption has to reach the caller instead of being taken for a failed query. Any
        // other exception counts as changed focus and withholds publication.
        rethrowIfRuntimeInterruption(std::current_exception());
        return kPublicationFreshFocusChanged;
    }
    const auto& frontmost = accessibility.frontmostApplicationProvider();
    const auto frontmostPID = frontmost ? frontmost() : std::nullopt;
    // The focused window and the frontmost application come from separate queries, and both must
    // point to the window's process. An empty provider or no answer withholds too.
    if (!frontmostPID || *frontmostPID != window->pid()) return kPublicationFreshFocusChanged;
    if (!authorityIsCurrent() || transitionIsCurrent()) return kPublicationFreshFocusChanged;
    const auto again = publicationCurrentSpace(model_.spaceSnapshot(), profile.nativeSpaceID());
    // The Space counts as unchanged while at least one of its two ids is the same; it is refused
    // only when both differ or the display does.
    if (!again || !sameDisplayIdentifier(again->displayIdentifier, space->displayIdentifier) ||
        (again->id64 != space->id64 && again->managedSpaceID != space->managedSpaceID)) {
        return kPublicationFreshFocusChanged;
    }

    baseline = model_.focusBaselines().focusBaselineSnapshot(*window, profile, std::nullopt);
    if (!baseline || !baseline->focusedNativeIdentity) return kPublicationIdentityUnavailable;
    // The baseline just built from the model must also be the one closure focus holds. The two
    // empty arguments are the window ID and WorkArea, which were compared with the model above.
    if (!collaborators_.closureFocus->hasExactFocusBaseline(baseline->profileID, baseline->profileRevision, *baseline->focusedNativeIdentity,
                                                            std::nullopt, std::nullopt)) {
        return kPublicationBaselineNotCurrent;
    }
    return std::nullopt;
}

// True means the focus was accepted, not that it was shown: a refused presentation is only traced.
// False means a check failed and the presentation service was not asked.
bool LayoutManagerAutomaticFocusPublication::publishAutomaticFocusedEnrollmentBaselineIfCurrent(
    const Uuid& trackingID, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, std::uint64_t eventID, const std::string& source,
    const Snapshots& presentationSnapshots, std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent) {
    std::optional<WindowClosureFocusBaselineSnapshot> baseline;
    const auto withheld = automaticFocusWithheldReason(trackingID, workAreaID, *profile, authorityIsCurrent, baseline);
    // The traces below share the event ID as their transaction, so the verdict and a later refused
    // presentation can be matched up.
    const TraceTransactionID transaction(std::to_string(eventID));
    if (withheld) {
        collaborators_.log.trace("model.focus.baseline-withheld", transaction,
                                 {{"cause", source}, {"reason", *withheld}, {"trackingID", trackingID.uuidString()}, {"workArea", std::to_string(workAreaID)}},
                                 collaborators_.log.desktop());
        return false;
    }
    collaborators_.log.trace("model.focus.committed", transaction,
                             {{"activationRecency", "recorded"}, {"cause", source}, {"trackingID", trackingID.uuidString()}, {"workArea", std::to_string(workAreaID)}},
                             collaborators_.log.desktop());
    const auto presentation = model_.focusModelServices().presentation;
    // A missing presentation service counts as not presented and takes the same trace path as a
    // refusal.
    const bool presented = presentation && presentation->publishAcceptedAutomaticFocusPresentation(trackingID, *baseline->focusedNativeIdentity, workAreaID,
                                                                                                   presentationSnapshots, *profile, eventID,
                                                                                                   operationGeneration, "automatic-focused-enrollment");
    if (!presented) {
        collaborators_.log.trace("focus.presentation.enrollment-withheld", transaction,
                                 {{"cause", source},
                                  {"profileRevision", profile->revision().diagnosticValue()},
                                  {"trackingID", trackingID.uuidString()},
                                  {"workArea", std::to_string(workAreaID)}},
                                 collaborators_.log.desktop());
    }
    return true;
}

}  // namespace corvane
