/*
 * Pairs overlay content with two permissions: one for the active Desktop, and a structural one
 * tied to the profile's revision and the operation generation. One path hands all three to the
 * controller at once, another returns them to the caller, and a third yields just a visibility
 * token. A missing permission, or one for another Desktop, ends the first two paths without a
 * result.
 */
#include "CorvaneCore/presentation/StructuralPresentationPublisher.hpp"

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/layout/ClosureFocusPresentationAuthority.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

// The generation is read on both sides of the revision, so the pair belongs together. If it goes
// from 7 to 8 in between, the result is none.
std::optional<FocusStructuralPresentationAuthorization> StructuralPresentationPublisher::structuralPresentationAuthorization(
    const DesktopProfile& profile) const {
    const WorkspaceOperationCoordinator* operations = &collaborators_.operations;
    const std::uint64_t generation = operations->currentGeneration();
    const WorkspaceProfileRevision revision = profile.revision();
    // An explicit operation that began in between may have changed what the
    // revision describes.
    if (operations->currentGeneration() != generation) return std::nullopt;
    // The predicate lets the generation be compared again later. It holds a plain pointer to the
    // operation coordinator, which must therefore outlive every call to it.
    return collaborators_.closureFocus->structuralPresentationAuthorization(
        profile.nativeSpaceID(), revision, generation,
        [operations](std::uint64_t expected) { return operations->currentGeneration() == expected; });
}

void StructuralPresentationPublisher::publishStructuralPresentation(const DesktopProfile& profile, const WorkspacePresentationSnapshots::Snapshots& rows,
                                                                    FocusTransitionID transactionID) const {
    const auto authorization = collaborators_.activeDesktopPresentationAuthorization();
    // The profile passed in may not be the Desktop that is active now; its content must not go out
    // under another Desktop's authorization.
    if (!authorization || authorization->nativeSpaceID != profile.nativeSpaceID()) return;
    const auto structural = structuralPresentationAuthorization(profile);
    // Giving up here is silent: the caller gets no sign that nothing was published.
    if (!structural) return;
    const auto snapshot = collaborators_.snapshots.snapshot(profile, rows, profile.activeWorkAreaID(), /*suppressUnverifiedActiveFocus=*/true);
    const auto content = collaborators_.controller->builder().workspaceContent(snapshot);
    if (!content) return;
    // The overlay checks the authorization before it draws.
    collaborators_.controller->publishStructural(*content, transactionID.rawValue, *authorization, *structural);
}

// Returns content only together with both authorizations; any missing piece gives none, never a
// partial result.
std::optional<AuthorizedWorkspaceOverlayPresentation> StructuralPresentationPublisher::activeAuthorizedWorkspaceOverlayPresentation() const {
    // The profile source is optional: an unset function is treated like having no selected
    // profile, since calling an empty std::function would throw.
    const auto profile = collaborators_.selectedSpaceProfile ? collaborators_.selectedSpaceProfile() : nullptr;
    if (!profile) return std::nullopt;
    auto authorization = collaborators_.activeDesktopPresentationAuthorization();
    if (!authorization || authorization->nativeSpaceID != profile->nativeSpaceID()) return std::nullopt;
    const auto rows = collaborators_.rows();
    if (!profile->isInitialized()) return std::nullopt;
    // Unlike the publishing path, this leaves focus suppression at the snapshot call's default.
    auto content = collaborators_.controller->builder().workspaceContent(collaborators_.snapshots.snapshot(*profile, rows, profile->activeWorkAreaID()));
    if (!content) return std::nullopt;
    auto structural = structuralPresentationAuthorization(*profile);
    if (!structural) return std::nullopt;
    return AuthorizedWorkspaceOverlayPresentation{std::move(*content), std::move(*authorization), std::move(*structural)};
}

// Needs no authorization, only an initialized selected profile; the rows are not read until that
// is established.
std::optional<std::string> StructuralPresentationPublisher::activePlaceholderVisibilityToken() const {
    const auto profile = collaborators_.selectedSpaceProfile ? collaborators_.selectedSpaceProfile() : nullptr;
    if (!profile || !profile->isInitialized()) return std::nullopt;
    return collaborators_.snapshots.placeholderVisibilityToken(*profile, collaborators_.rows());
}

}  // namespace corvane
