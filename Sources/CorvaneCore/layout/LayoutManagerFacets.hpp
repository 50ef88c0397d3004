#pragma once

// The facets the layout manager composes: each subsystem's concern of the
// window model, in a class of that subsystem's own. Named here only: the
// start-up routine's composition builds them (for every layout manager,
// tests' included) and a file that calls a facet includes that facet's
// header, not the manager's.

#include <memory>

namespace corvane {

class FocusBaselineSnapshots;
class CommandPaletteModelEdits;
class AutomaticFocusPublication;
class DesktopPresentationCurrency;
class AutomaticUpdatePerforming;
class LayoutManagerAutomaticModel;
class DesktopVisitOperations;
class LayoutManagerEmptyWorkAreaFocus;
class LayoutManagerEnrollment;
class LayoutManagerExactFocusProof;
class LayoutManagerFastEnrollment;
class LayoutManagerFocusLocation;
class LayoutManagerFocusAdoption;
class LayoutManagerLayers;
class LayoutManagerObservedFocus;
class LayoutManagerFocusCommits;
class LayoutManagerFocusFailureReconciliation;
class LayoutManagerMouseFocusIntent;
class LayoutManagerPlacementMemory;
class LayoutManagerRestrictedCandidates;
class LayoutManagerSpaceChanges;
class LayoutManagerSpaceTransferDiscovery;
class LayoutManagerStartupBootstrap;
class LayoutManagerVisibleEmptyWorkAreas;
class LayoutManagerWindowRetirement;
class LayoutManagerWindowRules;
class LayoutManagerWindowSearch;
class LayoutModelAccess;
class DesktopResumeReconciliation;
class LayoutManagerDesktopManagement;
class LayoutManagerGeometryTransitions;
class ModelFocusTransitions;
class ConfirmedFocusedEnrollmentModel;
class SpaceTransferDiscoveryModel;
class WindowPlacementMemoryLayoutOperations;
class StartupWindowBootstrap;
class LayoutManagerFullScreenFocusReturn;
class FullScreenFocusReturnShutdown;
class ActiveLayerFocusLocation;
class LayerHiddenWindowOperations;
class AutomaticWorkspaceModelAdapter;
class ObservedFocusReconciliation;
class ExactMouseFocusIntentReconciliation;
class FastEnrollmentFocusChecks;
class ExplicitOperationGating;
class WorkspacePresentationHandlerInstallation;

struct LayoutManagerFacets {
    std::shared_ptr<LayoutManagerSpaceChanges> spaceChanges;
    std::shared_ptr<LayoutManagerPlacementMemory> placementMemory;
    std::shared_ptr<LayoutManagerWindowRetirement> windowRetirement;
    std::shared_ptr<LayoutManagerWindowSearch> windowSearch;
    std::shared_ptr<LayoutManagerSpaceTransferDiscovery> spaceTransferDiscovery;
    std::shared_ptr<LayoutManagerFastEnrollment> fastEnrollment;
    std::shared_ptr<LayoutManagerLayers> layers;
    std::shared_ptr<LayoutManagerEnrollment> enrollment;
    std::shared_ptr<LayoutManagerRestrictedCandidates> restrictedCandidates;
    std::shared_ptr<LayoutManagerEmptyWorkAreaFocus> emptyWorkAreaFocus;
    std::shared_ptr<LayoutManagerVisibleEmptyWorkAreas> visibleEmptyWorkAreas;
    std::shared_ptr<LayoutManagerWindowRules> windowRules;
    std::shared_ptr<LayoutManagerExactFocusProof> exactFocusProof;
    std::shared_ptr<LayoutManagerFocusLocation> focusLocation;
    std::shared_ptr<LayoutManagerObservedFocus> observedFocus;
    std::shared_ptr<LayoutManagerFocusAdoption> focusAdoption;
    std::shared_ptr<LayoutManagerMouseFocusIntent> mouseFocusIntent;
    std::shared_ptr<LayoutManagerFocusFailureReconciliation> focusFailureReconciliation;
    std::shared_ptr<CommandPaletteModelEdits> paletteEdits;
    std::shared_ptr<LayoutManagerStartupBootstrap> startupBootstrap;
    // Desktop management mode, and the same object as the lower subsystems
    // ask it to finish a pending resume.
    std::shared_ptr<LayoutManagerDesktopManagement> desktopManagement;
    std::shared_ptr<DesktopResumeReconciliation> desktopResumeReconciliation;
    std::shared_ptr<LayoutManagerGeometryTransitions> geometryTransitions;
    // The focus baselines (closure/LayoutManagerFocusBaselines.hpp), held
    // as what the engine asks of them.
    std::shared_ptr<FocusBaselineSnapshots> focusBaselines;
    std::shared_ptr<LayoutManagerFocusCommits> focusCommits;
    // Held as what the engine asks of them (presentation/ builds them).
    std::shared_ptr<DesktopPresentationCurrency> presentationCurrency;
    std::shared_ptr<AutomaticFocusPublication> automaticFocusPublication;
    std::shared_ptr<LayoutManagerAutomaticModel> automaticModel;
    // The automatic model again, as the engine asks it for automatic updates.
    std::shared_ptr<AutomaticUpdatePerforming> automaticUpdates;
    // Held as what the engine asks of it: layout/ never names the facet.
    std::shared_ptr<ModelFocusTransitions> focusTransitions;
    std::shared_ptr<DesktopVisitOperations> desktopVisits;
    // The fast enrollment, the Space-transfer discovery and the placement
    // memory again, as the automatic model and the restricted candidates ask them.
    std::shared_ptr<ConfirmedFocusedEnrollmentModel> confirmedFocusedEnrollment;
    std::shared_ptr<SpaceTransferDiscoveryModel> spaceTransferDiscoveryModel;
    std::shared_ptr<WindowPlacementMemoryLayoutOperations> placementMemoryOperations;
    // The start-up bootstrap again, as the facets ask it.
    std::shared_ptr<StartupWindowBootstrap> startupWindowBootstrap;
    // The return of focus after a full-screen Space, and the same object as
    // the engine ends it at shutdown.
    std::shared_ptr<LayoutManagerFullScreenFocusReturn> fullScreenFocusReturn;
    std::shared_ptr<FullScreenFocusReturnShutdown> fullScreenFocusReturnShutdown;
    // The focus location again, as the engine and the commands ask it.
    std::shared_ptr<ActiveLayerFocusLocation> activeLayerFocusLocation;
    // The layers again, as the subsystems below them ask for their hidden windows.
    std::shared_ptr<LayerHiddenWindowOperations> layerHiddenWindows;
    // The automatic model, the observed focus, the mouse focus intent and
    // the fast enrollment again, as the auto-tile controller asks them.
    std::shared_ptr<AutomaticWorkspaceModelAdapter> automaticWorkspaceModel;
    std::shared_ptr<ObservedFocusReconciliation> observedFocusReconciliation;
    std::shared_ptr<ExactMouseFocusIntentReconciliation> exactMouseFocusIntentReconciliation;
    std::shared_ptr<FastEnrollmentFocusChecks> fastEnrollmentFocusChecks;
    // The collaborators' explicit-operation gate, as the engine and the
    // window rules ask it (the start-up routine builds the gate).
    std::shared_ptr<ExplicitOperationGating> explicitOperationGate;
    std::shared_ptr<WorkspacePresentationHandlerInstallation> presentationHandlers;
};

// Builds every facet over the engine; called once by the manager as it is made.
LayoutManagerFacets makeLayoutManagerFacets(LayoutModelAccess& model);

}  // namespace corvane
