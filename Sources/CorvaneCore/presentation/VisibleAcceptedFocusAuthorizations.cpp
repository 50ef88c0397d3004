/*
 * Turns an accepted focus receipt into a Desktop authorization, and later decides whether such an
 * authorization still fits a profile and window. On the way in, the receipt, the model's focus and
 * the closure focus baseline must all name the same window before the target, claim and owner are
 * packed into one authority. The re-check unpacks that authority from the scope and compares it
 * with live state, ending with the physical test. Nothing is kept between calls, so what was true
 * at build time is carried by the authorization itself.
 */
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/layout/ClosureFocusPresentationAuthority.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {

DesktopPresentationAuthorization VisibleAcceptedFocusAuthorizations::visibleTargetPresentationAuthorization(
    const VisibleDesktopTargetEvidence& target, const WorkspaceProfileRevision& profileRevision, const VisibleTargetPresentationClaim& claim,
    const VisibleTargetPresentationOwner& owner, const FocusPresentationReceipt& receipt) const {
    const VisibleTargetPresentationAuthority authority{collaborators_.authorityIDs->makeUuid(), target, profileRevision, claim, owner, receipt.id};
    const DesktopPresentationAuthorization authorization{target.space.key(), target.managementLease,
                                                         DesktopPresentationScope::VisibleAcceptedFocus{authority}, nullptr};
    // The binding gets an id of its own from a second makeUuid call, separate from the authority's
    // id.
    return authorization.bindingSupersessionValidation(collaborators_.isCurrent, collaborators_.authorityIDs->makeUuid());
}

std::optional<DesktopPresentationAuthorization> VisibleAcceptedFocusAuthorizations::acceptedBaselinePresentationAuthorization(
    const ManagedWindow& window, std::int64_t workAreaID, const DesktopProfile& profile, const FocusPresentationReceipt& receipt) const {
    if (!collaborators_.windowSpaceMembership) return std::nullopt;
    // A logical WorkArea focus means the user is on a WorkArea, not a window.
    if (collaborators_.logicalWorkAreaFocus->focus()) return std::nullopt;
    const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&receipt.action);
    if (!accepted) return std::nullopt;
    const auto identity = window.nativeWindowIdentity();
    // The identity must be present as well as equal, since it is dereferenced for the baseline and
    // the claim below.
    if (!identity || *identity != accepted->identity) return std::nullopt;
    const auto target = collaborators_.targets->capture(profile);
    // capture alone does not look at a pause or shutdown; isCurrent does, and it also compares a
    // second Space snapshot with the one just captured.
    if (!target || !collaborators_.targets->isCurrent(*target)) return std::nullopt;
    // The model must agree on both window and WorkArea: a window asked about in WorkArea 3 while
    // the profile has 4 focused gets none.
    if (profile.focusedWindowTrackingID() != window.trackingID()) return std::nullopt;
    if (profile.focusedWorkAreaID() != workAreaID) return std::nullopt;
    if (!collaborators_.closureFocus->hasExactFocusBaseline(profile.nativeSpaceID(), profile.revision(), *identity, window.trackingID(), workAreaID)) {
        return std::nullopt;
    }
    return visibleTargetPresentationAuthorization(*target, profile.revision(),
                                                  VisibleTargetPresentationClaim::FocusedWindow{window.trackingID(), *identity, workAreaID},
                                                  VisibleTargetPresentationOwner::AcceptedFocus{receipt.operationGeneration, receipt.knownIntentRevision},
                                                  receipt);
}

bool VisibleAcceptedFocusAuthorizations::isCurrentVisibleAcceptedFocus(const DesktopPresentationAuthorization& authorization, const DesktopProfile& profile,
                                                                       ManagedWindow& focusedWindow) const {
    const auto* scope = authorization.scope.as<DesktopPresentationScope::VisibleAcceptedFocus>();
    if (!scope) return false;
    const auto& authority = scope->authority;
    // Any change of profile revision ends the authorization, even one that left the focus where it
    // was.
    if (authorization.nativeSpaceID != profile.nativeSpaceID() || profile.revision() != authority.profileRevision) return false;
    const auto& checks = *collaborators_.checks;
    if (!checks.visibleDesktopTargetIsCurrent(authority.target) || !checks.visibleTargetPresentationOwnerIsCurrent(authority)) return false;
    const auto* claim = authority.claim.as<VisibleTargetPresentationClaim::FocusedWindow>();
    if (!claim) return false;
    if (focusedWindow.trackingID() != claim->trackingID || focusedWindow.nativeWindowIdentity() != claim->nativeIdentity) return false;
    if (profile.focusedWindowTrackingID() != claim->trackingID || profile.focusedWorkAreaID() != claim->workAreaID) return false;
    // The registry's entry is compared by native identity, not by pointer; no registry and no
    // entry both end as a null window and refuse.
    const auto registry = profile.runtimeWindowRegistry();
    const auto registered = registry ? registry->runtimeWindow(claim->trackingID) : nullptr;
    if (!registered || registered->nativeWindowIdentity() != claim->nativeIdentity) return false;
    if (!collaborators_.closureFocus->hasExactFocusBaseline(profile.nativeSpaceID(), profile.revision(), claim->nativeIdentity, claim->trackingID,
                                                            claim->workAreaID)) {
        return false;
    }
    // Only valid passes; whatever other liveness is reported refuses.
    if (collaborators_.accessibility.liveness(focusedWindow) != WindowLiveness::valid) return false;
    if (!collaborators_.accessibility.manageability(focusedWindow).isManageable) return false;
    return checks.physicalVisibleAcceptedFocusIsCurrent(claim->nativeIdentity, authority.target);
}

}  // namespace corvane
