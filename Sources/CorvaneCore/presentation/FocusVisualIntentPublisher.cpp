/*
 * Turns the place where a running focus transition is about to land into an intent for the
 * overlay. The target must exist in the profile, the transition must have a presentation
 * capability, an authorization must be found and pass the currency test, and the bar content must
 * build. Only then is the intent traced and given to the controller, whose answer becomes the
 * result. The profile is only read along the way.
 */
#include "CorvaneCore/presentation/FocusVisualIntentPublisher.hpp"

#include <algorithm>

#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

bool FocusVisualIntentPublisher::publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile,
                                                          FocusTransitionID transactionID) const {
    if (!targetIsInActiveLayer(target, profile)) return false;
    const auto capability = collaborators_.transitions.presentationCapability(transactionID);
    if (!capability) return false;
    const auto authorization = intentAuthorization(profile, transactionID, capability->authority(), target.workAreaID());
    // Tested before the window list is fetched and the content built, so a stale authorization
    // costs neither.
    if (!authorization || !collaborators_.isCurrent(*authorization)) return false;
    const auto snapshot = collaborators_.snapshots.snapshot(profile, collaborators_.rows(), target.workAreaID(), /*suppressUnverifiedActiveFocus=*/false);
    auto content = collaborators_.controller->builder().workspaceContent(snapshot);
    if (!content) return false;
    const FocusVisualIntent intent{capability->authority(), profile.nativeSpaceID(), std::move(*content), target};
    // Traced before the capability decides, so a refused intent shows too.
    collaborators_.log.trace("workspace.focus-visual-intent.published", transactionID.rawValue,
                             {{"profileID", profile.nativeSpaceID()}, {"target", target.description()}}, collaborators_.log.desktop());
    return collaborators_.controller->publishFocusVisualIntent(intent, *authorization, capability);
}

// A WorkArea target needs only its WorkArea in the profile. A chip must also belong to a window
// the registry lists for that same WorkArea: if the target says WorkArea 2 and the window now sits
// in 3, it is refused.
bool FocusVisualIntentPublisher::targetIsInActiveLayer(const FocusVisualIntentTarget& target, const DesktopProfile& profile) const {
    const std::int64_t workAreaID = target.workAreaID();
    if (!profile.workAreas().contains(workAreaID)) return false;
    const auto* chip = std::get_if<FocusVisualIntentTarget::StackHUD>(&target.value);
    if (!chip) return true;
    const auto registry = profile.runtimeWindowRegistry();
    if (!registry) return false;
    const auto stack = registry->windows(workAreaID);
    return std::any_of(stack.begin(), stack.end(), [&](const auto& window) { return window->trackingID() == chip->trackingID; });
}

std::optional<DesktopPresentationAuthorization> FocusVisualIntentPublisher::intentAuthorization(const DesktopProfile& profile,
                                                                                                FocusTransitionID transactionID,
                                                                                                const FocusTransitionPresentationAuthority& authority,
                                                                                                std::int64_t workAreaID) const {
    const auto visible = collaborators_.targets ? collaborators_.targets->visiblePresentationTarget(profile, transactionID) : std::nullopt;
    const auto* owner = visible ? visible->owner.as<VisibleTargetPresentationOwner::FocusTransition>() : nullptr;
    // A visible target may belong to another owner or another transition. Its evidence is then
    // left aside and the active Desktop's authorization is tried instead, as it is when there is
    // no targets collaborator.
    if (owner && owner->id == transactionID) {
        // The scope fixes the profile revision and WorkArea of this moment, so a later check can
        // ask about exactly the state the intent was made from.
        const DesktopPresentationAuthorization authorization{
            .nativeSpaceID = profile.nativeSpaceID(),
            .desktopManagementLease = visible->evidence.managementLease,
            .scope = DesktopPresentationScope::VisibleWorkAreaIntent{{visible->evidence, authority, profile.revision(), workAreaID}},
            .supersessionAuthority = {}};
        return authorization.bindingSupersessionValidation(collaborators_.isCurrentFocusVisualIntentDelivery, collaborators_.authorityIDs->makeUuid());
    }
    auto active = collaborators_.activeDesktopPresentationAuthorization();
    // The active authorization may name a different Desktop than this profile. Using it would show
    // the intent under another Desktop's lease.
    if (!active || active->nativeSpaceID != profile.nativeSpaceID()) return std::nullopt;
    return active;
}

}  // namespace corvane
