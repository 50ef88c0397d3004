#pragma once

// The overlay of the visible WorkArea that holds the logical focus, possibly
// an empty one: drawn only while that focus is still recorded for a managed,
// shown Desktop at unchanged Space and geometry generations, with its
// authorization bound to the layout manager's currency test and the focus
// baseline the redraw is checked against. Runs on the model queue; every
// failed test gives nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/presentation/AuthorizedWorkspaceOverlayPresentation.hpp"
#include "CorvaneCore/presentation/StructuralPresentationPublisher.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationSnapshots.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AutomaticGeometryAuthorityGate;
class ConfiguredDesktopShortcutAuthority;
class DesktopManagementStore;
class DesktopProfile;
class DisplayGeometryProviding;
class LogicalWorkAreaFocusStore;
class NativeSpaceProviding;
class UuidGenerator;
class WorkspacePresentationController;

class LogicalWorkAreaOverlayPresentations {
public:
    struct Collaborators {
        std::shared_ptr<const LogicalWorkAreaFocusStore> logicalWorkAreaFocus;
        // The Space generation and the system layout generation.
        std::shared_ptr<const ConfiguredDesktopShortcutAuthority> desktopShortcutAuthority;
        const AutomaticGeometryAuthorityGate& geometryGate;
        // The profile the store keeps under that native Space id, if any.
        std::function<std::shared_ptr<DesktopProfile>(const std::string& nativeSpaceID)> profile;
        std::shared_ptr<const DisplayGeometryProviding> displayGeometry;
        std::shared_ptr<const DesktopManagementStore> managementStore;
        std::shared_ptr<const NativeSpaceProviding> spaces;
        const WorkspacePresentationSnapshots& snapshots;
        const StructuralPresentationPublisher& structural;
        std::shared_ptr<WorkspacePresentationController> controller;
        std::function<WorkspacePresentationSnapshots::Snapshots()> rows;
        // The layout manager's test, holding it weakly.
        DesktopPresentationAuthorization::Validation isCurrent;
        std::shared_ptr<UuidGenerator> authorityIDs;
    };

    explicit LogicalWorkAreaOverlayPresentations(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    std::optional<AuthorizedWorkspaceOverlayPresentation> logicalWorkAreaOverlayPresentation() const;
    // Hands the logical WorkArea's overlay to the structural handler.
    void publishLogicalWorkAreaStructuralPresentation(FocusTransitionID transactionID) const;

private:
    Collaborators collaborators_;
};

}  // namespace corvane
