#include "CorvaneCore/presentation/LogicalWorkAreaOverlayPresentations.hpp"

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/presentation/ShownSpaceMatching.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"

namespace corvane {

std::optional<AuthorizedWorkspaceOverlayPresentation> LogicalWorkAreaOverlayPresentations::logicalWorkAreaOverlayPresentation() const {
    const auto focus = collaborators_.logicalWorkAreaFocus->focus();
    if (!focus) return std::nullopt;
    // A Desktop switch or a display change since the focus was taken.
    if (focus->spaceGeneration != collaborators_.desktopShortcutAuthority->generation() ||
        focus->geometryGeneration != collaborators_.geometryGate.systemLayoutGeneration()) {
        return std::nullopt;
    }
    const std::string display = caseFolded(focus->displayIdentifier);
    const auto profile = collaborators_.profile(focus->nativeSpaceID);
    if (!profile || caseFolded(profile->displayIdentifier()) != display || !profile->workAreas().contains(focus->workAreaID)) return std::nullopt;
    const auto geometry = collaborators_.displayGeometry->geometry(focus->displayIdentifier);
    if (!geometry || !DesktopManagementNativeSpaceID::isValid(focus->nativeSpaceID)) return std::nullopt;
    // Unmanaged, or waiting to resume: no managed lease.
    const auto lease = collaborators_.managementStore->acquireManagedLease(focus->nativeSpaceID);
    if (!lease) return std::nullopt;
    if (!showsSpaceExactlyOnce(collaborators_.spaces->spaceSnapshot().currentSpaces, focus->nativeSpaceID, focus->displayIdentifier)) return std::nullopt;
    auto content = collaborators_.controller->builder().workspaceContent(
        collaborators_.snapshots.snapshot(*profile, collaborators_.rows(), focus->workAreaID));
    if (!content) return std::nullopt;
    auto structural = collaborators_.structural.structuralPresentationAuthorization(*profile);
    if (!structural) return std::nullopt;
    const DesktopPresentationAuthorization authorization{
        .nativeSpaceID = focus->nativeSpaceID,
        .desktopManagementLease = *lease,
        .scope = DesktopPresentationScope::VisibleLogicalWorkArea{*focus, *geometry},
        .supersessionAuthority = {}};
    return AuthorizedWorkspaceOverlayPresentation{
        std::move(*content), authorization.bindingSupersessionValidation(collaborators_.isCurrent, collaborators_.authorityIDs->makeUuid()),
        std::move(*structural)};
}

void LogicalWorkAreaOverlayPresentations::publishLogicalWorkAreaStructuralPresentation(FocusTransitionID transactionID) const {
    const auto presentation = logicalWorkAreaOverlayPresentation();
    if (!presentation) return;
    collaborators_.controller->publishStructural(presentation->content, transactionID.rawValue, presentation->authorization,
                                                 presentation->structuralAuthorization);
}

}  // namespace corvane
