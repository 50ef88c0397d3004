#pragma once

// Redraws of a Desktop's WorkArea structure (a layer switch, a window moved
// between layers, a stack reordered, the active WorkArea focused): the
// content of the active Desktop's snapshot, its active-Desktop
// authorization, and the structural authorization that the overlay checks
// against the closure coordinator's focus baseline before drawing. Runs on
// the model queue; every refusal is silent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/AuthorizedWorkspaceOverlayPresentation.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"

namespace corvane {

class ClosureFocusPresentationAuthority;
class DesktopProfile;
class WorkspaceOperationCoordinator;
class WorkspacePresentationController;

class StructuralPresentationPublisher {
public:
    struct Collaborators {
        const WorkspaceOperationCoordinator& operations;
        std::shared_ptr<ClosureFocusPresentationAuthority> closureFocus;
        const WorkspacePresentationSnapshots& snapshots;
        std::shared_ptr<WorkspacePresentationController> controller;
        // The active Desktop's authorization, none while management is unavailable.
        std::function<std::optional<DesktopPresentationAuthorization>()> activeDesktopPresentationAuthorization;
        // The profile of the Space a fresh snapshot selects, if any.
        std::function<std::shared_ptr<DesktopProfile>()> selectedSpaceProfile;
        // The window server's current list.
        std::function<WorkspacePresentationSnapshots::Snapshots()> rows;
    };

    explicit StructuralPresentationPublisher(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // The focus baseline a redraw of the profile is checked against; none
    // when an explicit operation began while it was read, or closure work
    // owns focus in the Desktop.
    std::optional<FocusStructuralPresentationAuthorization> structuralPresentationAuthorization(const DesktopProfile& profile) const;
    // Hands the active Desktop's structure to the structural handler, when
    // the profile is the active Desktop's.
    void publishStructuralPresentation(const DesktopProfile& profile, const WorkspacePresentationSnapshots::Snapshots& rows,
                                       FocusTransitionID transactionID) const;

    // The active Desktop's structure with its authorizations, once its
    // profile is initialised. On the model queue.
    std::optional<AuthorizedWorkspaceOverlayPresentation> activeAuthorizedWorkspaceOverlayPresentation() const;
    // The placeholder visibility token of the selected Space's Desktop,
    // once its profile is initialised. On the model queue.
    std::optional<std::string> activePlaceholderVisibilityToken() const;

private:
    Collaborators collaborators_;
};

}  // namespace corvane
