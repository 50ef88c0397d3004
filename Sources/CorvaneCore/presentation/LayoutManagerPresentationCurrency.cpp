/*
 * Answers whether an authorization issued earlier still holds, by comparing what it recorded with
 * the live state. The scope selects the test, and a test refuses at the first difference it finds.
 * The same code also issues authorizations for the active Desktop, bound to a validation that
 * leads back to the general test here. An answer describes only the moment of the call, so a
 * holder has to ask again before acting later.
 */
#include "CorvaneCore/presentation/LayoutManagerPresentationCurrency.hpp"

#include <algorithm>

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/DesktopPresentationScope.hpp"
#include "CorvaneCore/presentation/ShownSpaceMatching.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/focus/VisibleWorkAreaIntentPresentationAuthority.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

LayoutManagerPresentationCurrency::LayoutManagerPresentationCurrency(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()) {}

bool LayoutManagerPresentationCurrency::isCurrent(const DesktopPresentationAuthorization& authorization) const {
    // A pause refuses whatever the scope is, so it comes before the scopes are told apart.
    if (model_.isManagementPaused()) return false;
    using Scope = DesktopPresentationScope;
    if (const auto* logical = authorization.scope.as<Scope::VisibleLogicalWorkArea>()) {
        return visibleLogicalWorkAreaIsCurrent(authorization, logical->focus, logical->displayGeometry);
    }
    if (const auto* accepted = authorization.scope.as<Scope::VisibleAcceptedFocus>()) {
        return visibleAcceptedFocusIsCurrent(authorization, accepted->authority);
    }
    if (const auto* intent = authorization.scope.as<Scope::VisibleWorkAreaIntent>()) {
        return visibleWorkAreaIntentIsCurrent(authorization, intent->authority);
    }
    // Reached for the active Desktop scope and for any scope not matched above. A new kind of
    // scope without its own branch would be judged by the active Desktop test.
    return activeDesktopIsCurrent(authorization);
}

bool LayoutManagerPresentationCurrency::activeDesktopIsCurrent(const DesktopPresentationAuthorization& authorization) const {
    // A logical focus means the user is on a WorkArea, not the Desktop as a whole.
    if (collaborators_.logicalWorkAreaFocus->focus()) return false;
    // The lease is tested against the key of the Space selected now. With no Space selected, the
    // store is asked with an empty key.
    const auto space = model_.sharedSelectedSpace();
    return collaborators_.managementStore->isCurrent(authorization.desktopManagementLease, space ? space->desktopManagementKey() : std::nullopt,
                                                     /*permitsPending=*/false);
}

// Compares the whole focus first, then the generations it was recorded under. A focus taken at
// Space generation 7 fails once the generation is 8, even if the same Desktop is on screen,
// because positions and shortcuts may have been worked out anew.
bool LayoutManagerPresentationCurrency::visibleLogicalWorkAreaIsCurrent(const DesktopPresentationAuthorization& authorization,
                                                                        const LogicalWorkAreaFocus& focus, const DisplayGeometry& displayGeometry) const {
    if (collaborators_.logicalWorkAreaFocus->focus() != focus) return false;
    if (focus.nativeSpaceID != authorization.nativeSpaceID) return false;
    if (focus.spaceGeneration != collaborators_.desktopShortcutAuthority->generation()) return false;
    if (focus.geometryGeneration != collaborators_.geometryGate.systemLayoutGeneration()) return false;
    // The geometry is read again and compared by value, so a presentation laid out for a display's
    // former size is refused.
    if (collaborators_.runtime->components().displayGeometryProvider->geometry(focus.displayIdentifier) != displayGeometry) return false;
    if (!collaborators_.managementStore->isCurrent(authorization.desktopManagementLease, focus.nativeSpaceID, /*permitsPending=*/false)) {
        return false;
    }
    return showsSpaceExactlyOnce(model_.spaceSnapshot().currentSpaces, focus.nativeSpaceID, focus.displayIdentifier);
}

// The Space key and lease are held both in the authorization and in its authority, and the two
// copies must agree before the authority is compared with live state. Otherwise one Desktop's
// evidence could vouch for another.
bool LayoutManagerPresentationCurrency::visibleWorkAreaIntentIsCurrent(const DesktopPresentationAuthorization& authorization,
                                                                       const VisibleWorkAreaIntentPresentationAuthority& authority) const {
    const std::string key = authority.target.space.key();
    if (authorization.nativeSpaceID != key || authorization.desktopManagementLease != authority.target.managementLease) return false;
    if (!collaborators_.visibleTargetPresentationChecks->visibleDesktopTargetIsCurrent(authority.target)) return false;
    // The authority is compared whole, not just by transition ID: an ID that now has a different
    // authority, or none, is refused.
    if (collaborators_.focusTransitions.coordinator().presentationAuthority(authority.transition.id) != authority.transition) return false;
    return intentWorkAreaIsPublished(authority);
}

// Looks up the WorkAreas by Space key and revision together. If the list for that revision holds 1
// and 2, an intent for 3 is refused, and so is one whose revision has no list.
bool LayoutManagerPresentationCurrency::intentWorkAreaIsPublished(const VisibleWorkAreaIntentPresentationAuthority& authority) const {
    // The profile's layers belong to the model queue: what it published at
    // the authority's revision stands in for them.
    const auto workAreaIDs = collaborators_.runtime->components().profileStore->publishedActiveLayerWorkAreas().workAreaIDs(
        authority.target.space.key(), authority.profileRevision);
    return workAreaIDs && workAreaIDs->contains(authority.workAreaID);
}

// Compares the same target and WorkArea as the full intent test but does not ask the coordinator
// about the transition's authority. The transition is covered separately by the capability the
// publisher passes along with the intent. Other scopes get the full test.
bool LayoutManagerPresentationCurrency::isCurrentFocusVisualIntentDelivery(const DesktopPresentationAuthorization& authorization) const {
    const auto* intent = authorization.scope.as<DesktopPresentationScope::VisibleWorkAreaIntent>();
    if (!intent) return isCurrent(authorization);
    const auto& authority = intent->authority;
    if (authorization.nativeSpaceID != authority.target.space.key() || authorization.desktopManagementLease != authority.target.managementLease) {
        return false;
    }
    if (!collaborators_.visibleTargetPresentationChecks->visibleDesktopTargetIsCurrent(authority.target)) return false;
    return intentWorkAreaIsPublished(authority);
}

// Runs from the outside in: the Desktop target, the owner of the presentation, the focus the model
// has accepted, and last the physical focus. The stage name passed on refusal records which of
// these failed.
bool LayoutManagerPresentationCurrency::visibleAcceptedFocusIsCurrent(const DesktopPresentationAuthorization& authorization,
                                                                      const VisibleTargetPresentationAuthority& authority) const {
    const auto& checks = *collaborators_.visibleTargetPresentationChecks;
    if (authorization.nativeSpaceID != authority.target.space.key() || authorization.desktopManagementLease != authority.target.managementLease ||
        !checks.visibleDesktopTargetIsCurrent(authority.target)) {
        return rejectVisibleAcceptedFocus(authority, "visible-target");
    }
    if (!checks.visibleTargetPresentationOwnerIsCurrent(authority)) return rejectVisibleAcceptedFocus(authority, "owner");
    const auto& closure = *collaborators_.closureFocus;
    // A clear names no window, so there is no physical focus to compare and closure focus alone
    // decides. Its refusal leaves no stage in the trace.
    if (authority.claim.as<VisibleTargetPresentationClaim::AcceptedFocusClear>()) {
        return closure.hasAcceptedFocusClear(authorization.nativeSpaceID, authority.profileRevision);
    }
    // With a clear ruled out, the claim is taken to be a focused window and dereferenced directly.
    // Another kind of claim would need its own branch before this line.
    const auto& focused = *authority.claim.as<VisibleTargetPresentationClaim::FocusedWindow>();
    // Passing the window ID and WorkArea makes this stricter than the enrollment check, which
    // leaves both empty: the same native window in another WorkArea does not match.
    if (!closure.hasExactFocusBaseline(authorization.nativeSpaceID, authority.profileRevision, focused.nativeIdentity, focused.trackingID,
                                       focused.workAreaID)) {
        return rejectVisibleAcceptedFocus(authority, "accepted-baseline");
    }
    // An accepted baseline is only the model's record. The physical focus can differ from it, so
    // both have to agree with the claim.
    if (!checks.physicalVisibleAcceptedFocusIsCurrent(focused.nativeIdentity, authority.target)) {
        return rejectVisibleAcceptedFocus(authority, "physical-focus");
    }
    return true;
}

// The result is false in all cases, so a caller can trace and refuse in one return statement. Only
// presentations owned by a logical launch are traced; other owners are refused silently.
bool LayoutManagerPresentationCurrency::rejectVisibleAcceptedFocus(const VisibleTargetPresentationAuthority& authority,
                                                                   const std::string& validationStage) const {
    if (const auto* launch = authority.owner.as<VisibleTargetPresentationOwner::LogicalLaunch>()) {
        collaborators_.log.trace("focus.presentation.logical-authority-rejected", launch->transactionID.rawValue,
                                 {{"validationStage", validationStage}}, collaborators_.log.desktop());
    }
    return false;
}

std::optional<DesktopPresentationAuthorization> LayoutManagerPresentationCurrency::activeDesktopPresentationAuthorization() {
    // The key and the lease are both taken from this one answer. Fetched separately, they could
    // describe two different Desktops if the selection changed in between.
    const auto availability = model_.effectiveManagementAvailability();
    const auto* available = availability.as<EffectiveManagementAvailability::Available>();
    if (!available) return std::nullopt;
    const auto key = available->info.desktopManagementKey();
    if (!key) return std::nullopt;
    const DesktopPresentationAuthorization authorization{.nativeSpaceID = *key,
                                                         .desktopManagementLease = available->lease,
                                                         .scope = DesktopPresentationScope::ActiveDesktop{},
                                                         .supersessionAuthority = {}};
    // Held weakly: a presentation kept after the manager is gone is stale.
    return authorization.bindingSupersessionValidation(
        [manager = model_.weakModelAccess()](const DesktopPresentationAuthorization& bound) {
            // The locked pointer keeps the manager alive until the test is done, and the test
            // reads the state at the time of that call, not at issue.
            const auto live = manager.lock();
            return live && live->isCurrent(bound);
        },
        collaborators_.presentationAuthorityIDs->makeUuid());
}

std::optional<std::uint64_t> LayoutManagerPresentationCurrency::currentFocusTransitionTraceID() const {
    // No current transition gives an empty result instead of a made-up number that could be read
    // as a real transition in a trace.
    const auto id = collaborators_.focusTransitions.currentTransitionID();
    if (!id) return std::nullopt;
    return id->rawValue;
}

}  // namespace corvane
