// The start-up routine's part in every layout manager: the facets of the
// window model, each built over the engine that owns it. Tests build their
// managers the same way, so a facet is never missing.

#include "CorvaneCore/automatic/LayoutManagerAutomaticModel.hpp"
#include "CorvaneCore/closure/LayoutManagerFocusBaselines.hpp"
#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/commands/LayoutManagerGeometryTransitions.hpp"
#include "CorvaneCore/desktops/LayoutManagerDesktopManagement.hpp"
#include "CorvaneCore/desktops/LayoutManagerFastEnrollment.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceChanges.hpp"
#include "CorvaneCore/desktops/LayoutManagerSpaceTransferDiscovery.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/LayoutManagerRestrictedCandidates.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocus.hpp"
#include "CorvaneCore/focus/LayoutManagerExactFocusProof.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusTransitions.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusAdoption.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusCommits.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusFailureReconciliation.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/focus/LayoutManagerMouseFocusIntent.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManagerFacets.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearch.hpp"
#include "CorvaneCore/overlays/LayoutManagerVisibleEmptyWorkAreas.hpp"
#include "CorvaneCore/palette/LayoutManagerPaletteEdits.hpp"
#include "CorvaneCore/presentation/LayoutManagerAutomaticFocusPublication.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationCurrency.hpp"
#include "CorvaneCore/presentation/LayoutManagerPresentationHandlers.hpp"
#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/shell/startup/LayoutManagerStartupBootstrap.hpp"

namespace corvane {

// Builds every facet from the same model reference and returns them as one bundle. Several fields
// of the bundle point to the same object, each standing for another use of it, so the work goes in
// two steps: the objects are created first, then the remaining fields are filled from them. A new
// facet needs its own make_shared, but a new use of an existing facet must copy its pointer.
LayoutManagerFacets makeLayoutManagerFacets(LayoutModelAccess& model) {
    // First, so its attempts' queue is made before the other facets' queues.
    const auto fullScreenFocusReturn = std::make_shared<LayoutManagerFullScreenFocusReturn>(model);
    // Made ahead of the bundle because two of its fields, desktop management and resume
    // reconciliation, must share this one object. Calling make_shared in both places would give
    // two objects with separate state.
    const auto desktopManagement = std::make_shared<LayoutManagerDesktopManagement>(model);
    // Also shared by two fields: space changes and Desktop visits are served by the same object,
    // so what one records the other sees.
    const auto spaceChanges = std::make_shared<LayoutManagerSpaceChanges>(model);
    // The initializers run from top to bottom, so the order written here is the order in which the
    // facets are constructed: after the three objects above come placement memory, window
    // retirement and so on. C++20 requires designated initializers to follow the order in which
    // the members are declared, so moving an entry means moving its declaration too.
    auto facets = LayoutManagerFacets{
        .spaceChanges = spaceChanges,
        .placementMemory = std::make_shared<LayoutManagerPlacementMemory>(model),
        .windowRetirement = std::make_shared<LayoutManagerWindowRetirement>(model),
        .windowSearch = std::make_shared<LayoutManagerWindowSearch>(model),
        .spaceTransferDiscovery = std::make_shared<LayoutManagerSpaceTransferDiscovery>(model),
        .fastEnrollment = std::make_shared<LayoutManagerFastEnrollment>(model),
        .layers = std::make_shared<LayoutManagerLayers>(model),
        .enrollment = std::make_shared<LayoutManagerEnrollment>(model),
        .restrictedCandidates = std::make_shared<LayoutManagerRestrictedCandidates>(model),
        .emptyWorkAreaFocus = std::make_shared<LayoutManagerEmptyWorkAreaFocus>(model),
        .visibleEmptyWorkAreas = std::make_shared<LayoutManagerVisibleEmptyWorkAreas>(model),
        .windowRules = std::make_shared<LayoutManagerWindowRules>(model),
        .exactFocusProof = std::make_shared<LayoutManagerExactFocusProof>(model),
        .focusLocation = std::make_shared<LayoutManagerFocusLocation>(model),
        .observedFocus = std::make_shared<LayoutManagerObservedFocus>(model),
        .focusAdoption = std::make_shared<LayoutManagerFocusAdoption>(model),
        .mouseFocusIntent = std::make_shared<LayoutManagerMouseFocusIntent>(model),
        .focusFailureReconciliation = std::make_shared<LayoutManagerFocusFailureReconciliation>(model),
        .paletteEdits = std::make_shared<LayoutManagerPaletteEdits>(model),
        .startupBootstrap = std::make_shared<LayoutManagerStartupBootstrap>(model),
        .desktopManagement = desktopManagement,
        .desktopResumeReconciliation = desktopManagement,
        .geometryTransitions = std::make_shared<LayoutManagerGeometryTransitions>(model),
        .focusBaselines = std::make_shared<LayoutManagerFocusBaselines>(model),
        .focusCommits = std::make_shared<LayoutManagerFocusCommits>(model),
        .presentationCurrency = std::make_shared<LayoutManagerPresentationCurrency>(model),
        .automaticFocusPublication = std::make_shared<LayoutManagerAutomaticFocusPublication>(model),
        .automaticModel = std::make_shared<LayoutManagerAutomaticModel>(model),
        .focusTransitions = std::make_shared<LayoutManagerFocusTransitions>(model),
        .desktopVisits = spaceChanges,
        .fullScreenFocusReturn = fullScreenFocusReturn,
        .fullScreenFocusReturnShutdown = fullScreenFocusReturn,
    };
    // These assignments create nothing. Each copies a pointer out of the finished bundle, so they
    // must come after it, and an alias set before its source would stay null. The automatic model,
    // for example, ends up behind three fields: automaticModel, automaticUpdates and
    // automaticWorkspaceModel.
    facets.automaticUpdates = facets.automaticModel;
    facets.confirmedFocusedEnrollment = facets.fastEnrollment;
    facets.spaceTransferDiscoveryModel = facets.spaceTransferDiscovery;
    facets.placementMemoryOperations = facets.placementMemory;
    facets.startupWindowBootstrap = facets.startupBootstrap;
    facets.activeLayerFocusLocation = facets.focusLocation;
    facets.layerHiddenWindows = facets.layers;
    facets.automaticWorkspaceModel = facets.automaticModel;
    facets.observedFocusReconciliation = facets.observedFocus;
    facets.exactMouseFocusIntentReconciliation = facets.mouseFocusIntent;
    // The second extra use of the fast enrollment facet, after the confirmed focused enrollment
    // above. Enrollment and its focus checks therefore work on the same object.
    facets.fastEnrollmentFocusChecks = facets.fastEnrollment;
    // The one field not built here: the gate is the explicit controller the model's collaborators
    // already hold. The collaborators must be set up before this function is called, and callers
    // that reach the gate by either way get the same controller.
    facets.explicitOperationGate = model.collaborators().operationControllers.explicitController;
    // Unlike the aliases around it this is a new object, and the last to be constructed, when
    // every other facet already exists.
    facets.presentationHandlers = std::make_shared<LayoutManagerPresentationHandlers>(model);
    return facets;
}

}  // namespace corvane
