#pragma once

// What a facet of the window model reaches of the layout engine: the shared
// model it was built with (the model queue and runtime, the Desktop profiles
// and their stores, the commit arbitration, the frame-effect boundary, the
// presentation side) and the engine's own answers. A facet holds this and
// the interfaces of the other subsystems it calls, never the whole manager,
// so a change to one concern rebuilds that concern's files and the engine's.
//
// The layout manager implements it and owns every facet: a reference taken
// at construction stays valid for the facet's life. Work a facet queues
// holds the engine weakly and ends when it is gone.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CorvaneCore/layout/LayoutManagerFacets.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ActiveLayerFocusLocation;
class AutomaticFocusPublication;
class AutomaticFocusedEnrollmentPublishing;
class CapturedWindowFrames;
class DisplayGeometryReading;
class DesktopPresentationCurrency;
class DesktopProfile;
class DesktopVisitOperations;
class DispatchQueue;
class DisplayGeometryProviding;
class ExplicitOperationGating;
class FocusBaselineSnapshots;
class FocusPresentationPublisher;
class LayoutApplier;
class LayoutManagerFullScreenFocusReturn;
class ManagedWindow;
class ModelFocusTransitions;
class NativeSpaceCapability;
class WindowEnrollmentController;
class WindowFrameEffectContext;
class WindowSpaceMembershipProviding;
class WorkArea;
class WorkspaceFocusExecutor;
class WorkspacePresentationController;
enum class WorkspaceEventKind;
struct AutomaticBootstrapContinuation;
struct AutomaticWindowKey;
struct AutomaticWorkspaceOperationLease;
struct DesktopManagementSnapshot;
struct DesktopPresentationAuthorization;
struct ExplicitUndoOperation;
struct ExplicitUndoTransactionLease;
struct ExplicitWorkspaceOperationCapability;
struct FocusTransitionID;
struct FocusTransitionOwnerMode;
struct LayoutManagerEnrollmentServices;
struct LayoutManagerFocusModelServices;
struct LayoutManagerRestrictedCandidateServices;
struct LayoutManagerSpaceChangeServices;
struct LayoutApplicationReport;
struct LayoutDefinition;
struct LayoutModelCollaborators;
struct WindowClosureFocusBaselineSnapshot;
struct WindowManageability;
struct WindowMoveDiagnostics;
struct WorkspaceEvent;

// Whether a frame application is the user's own or an automatic one.
enum class LayoutApplicationIntent { explicitIntent, automatic };

class LayoutModelAccess {
public:
    virtual ~LayoutModelAccess() = default;

    virtual const LayoutModelCollaborators& collaborators() const = 0;
    // For work queued for later: it runs only while the engine lives.
    virtual std::weak_ptr<LayoutModelAccess> weakModelAccess() = 0;

    // The other facets, for a facet that asks one of them.
    virtual LayoutManagerPlacementMemory& placementMemory() const = 0;
    virtual LayoutManagerWindowRetirement& windowRetirement() const = 0;
    virtual LayoutManagerWindowSearch& windowSearch() const = 0;
    virtual LayoutManagerSpaceTransferDiscovery& spaceTransferDiscovery() const = 0;
    virtual LayoutManagerFastEnrollment& fastEnrollment() const = 0;
    virtual LayoutManagerLayers& layers() const = 0;
    virtual LayoutManagerEnrollment& enrollment() const = 0;
    virtual LayoutManagerRestrictedCandidates& restrictedCandidates() const = 0;
    virtual LayoutManagerEmptyWorkAreaFocus& emptyWorkAreaFocus() const = 0;
    virtual LayoutManagerSpaceChanges& spaceChanges() const = 0;
    virtual LayoutManagerVisibleEmptyWorkAreas& visibleEmptyWorkAreas() const = 0;
    virtual LayoutManagerWindowRules& windowRules() const = 0;
    virtual LayoutManagerExactFocusProof& exactFocusProof() const = 0;
    virtual LayoutManagerFocusLocation& focusLocation() const = 0;
    virtual LayoutManagerObservedFocus& observedFocus() const = 0;
    virtual LayoutManagerFocusAdoption& focusAdoption() const = 0;
    virtual LayoutManagerMouseFocusIntent& mouseFocusIntent() const = 0;
    virtual LayoutManagerFocusFailureReconciliation& focusFailureReconciliation() const = 0;
    virtual CommandPaletteModelEdits& paletteEdits() const = 0;

    // The services handed in after construction, and the windows each
    // Desktop's first model found on screen: the engine's, read by its other
    // concerns too.
    virtual const LayoutManagerEnrollmentServices& enrollmentServices() const = 0;
    virtual StateLocked<LayoutManagerRestrictedCandidateServices>& restrictedCandidateServices() = 0;
    virtual StateLocked<std::map<std::string, std::set<AutomaticWindowKey>>>& initializationRecoveryWindows() = 0;
    // From the enrollment services: the Spaces a window-server window belongs
    // to (absent when they cannot be asked), the presentation's lifecycle
    // refresh (nothing without one) and event-driven enrollment's focus
    // publisher (absent: a focused enrollment has no baseline to publish).
    virtual const std::shared_ptr<const WindowSpaceMembershipProviding>& windowSpaceMembershipProvider() const = 0;
    virtual void requestLifecycleRefresh() = 0;
    virtual std::shared_ptr<AutomaticFocusedEnrollmentPublishing> restrictedCandidateFocusedEnrollment() const = 0;
    // The subsystems a Space change tells, handed in after construction;
    // read by the engine's other concerns too.
    virtual LayoutManagerSpaceChangeServices spaceChangeServices() const = 0;
    // The engine as the explicit controller's model: a Desktop visit runs against it.
    virtual LayoutModelAccess& explicitLayoutModel() = 0;

    // The model's own components.
    virtual const LayoutApplier& layoutApplier() const = 0;
    virtual WindowEnrollmentController& enrollmentController() const = 0;
    virtual std::shared_ptr<DisplayGeometryProviding> displayGeometryProvider() const = 0;
    // The focus presentation the focus model's services handed in; absent before them.
    virtual std::shared_ptr<FocusPresentationPublisher> focusPresentationPublisher() const = 0;
    // The serial queue Desktop layers are activated on.
    virtual const std::shared_ptr<DispatchQueue>& layerActivationQueue() const = 0;
    // The window list as the applier reads it now.
    virtual std::vector<DebugWindowSnapshot> currentSnapshots() const = 0;
    // Whether the caller runs on the model queue.
    virtual bool modelQueueIsCurrent() const = 0;
    // `timedModelSync` runs the body on the model queue and waits for it (no
    // time-out), tracing "model.queue.sync" when the wait took 2 ms or the
    // body 4 ms; never call it from the model queue.
    virtual void timedModelSync(std::string_view label, const std::function<void()>& body) = 0;
    template <class F>
    auto timedModelSyncResult(std::string_view label, F&& body) -> decltype(body()) {
        std::optional<decltype(body())> result;
        timedModelSync(label, [&] { result.emplace(body()); });
        return std::move(*result);
    }

    // The system's Spaces, read afresh.
    virtual std::optional<NativeSpaceInfo> selectedSpace() const = 0;
    virtual NativeSpaceSnapshot spaceSnapshot() const = 0;

    // Management availability of the active Space, read afresh from its
    // owners; callers keep the lease and re-validate it before they commit.
    virtual EffectiveManagementAvailability effectiveManagementAvailability(
        const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const = 0;
    virtual EffectiveManagementAvailability effectiveManagementAvailability(
        const NativeSpaceInfo& info, const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const = 0;
    // Whether management is paused (shutdown included).
    virtual bool isManagementPaused() const = 0;
    // Whether a presentation authorization still holds, read live.
    virtual bool isCurrent(const DesktopPresentationAuthorization& authorization) const = 0;
    // Whether an explicit operation's capability is still the current one.
    virtual bool explicitOperationIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const = 0;
    // Whether an undo capture lease still holds: the Spaces, generations and
    // displays as captured, and management available on each Desktop.
    virtual bool explicitUndoCaptureLeaseIsCurrent(const ExplicitUndoTransactionLease& lease) const = 0;

    // Asks the installed handler for an automatic update: from outside the
    // model queue, and from a block running on it.
    virtual void requestAutomaticUpdate(WorkspaceEventKind eventKind) = 0;
    virtual void requestAutomaticUpdateFromModelQueue(WorkspaceEventKind eventKind) = 0;

    // The engine's queries of a window on a Desktop.
    //
    // The WorkArea whose frame holds the frame's centre; otherwise the one
    // it overlaps most, none when nothing overlaps or the two largest
    // overlaps are equal.
    virtual std::shared_ptr<WorkArea> workArea(const Rect& frame, const std::vector<std::shared_ptr<WorkArea>>& workAreas,
                                               const std::optional<std::string>& displayIdentifier) const = 0;
    // Whether the window may be managed on the Desktop, from the window
    // list and the frame observed.
    virtual WindowManageability managementEligibility(const ManagedWindow& window, const DesktopProfile& profile,
                                                      const std::vector<DebugWindowSnapshot>& snapshots, const std::optional<Rect>& observedFrame,
                                                      const WindowManageability& baseManageability) const = 0;
    // The same judgement against a reading of the Desktop's display that the
    // caller keeps for every window it judges.
    virtual WindowManageability managementEligibility(const DisplayGeometryReading& display, const std::optional<Rect>& observedFrame,
                                                      const WindowManageability& baseManageability) const = 0;
    virtual void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile,
                                                const std::vector<DebugWindowSnapshot>& snapshots) const = 0;
    // The system's focused window; none when it cannot be read.
    virtual std::shared_ptr<ManagedWindow> systemFocusedWindow() const = 0;
    // The same process id, bundle (where both report one) and launch date.
    static bool hasSameProcessIdentity(const ManagedWindow& a, const ManagedWindow& b);
    // Every edge of the two frames within the tolerance.
    static bool approximatelySameFrame(const Rect& a, const Rect& b, double tolerance);
    // At the target, or at the frame the window settled on when its own size
    // limits kept it from the target.
    virtual bool frameSatisfies(const Rect& frame, const Rect& target, const ManagedWindow& window, double tolerance) const = 0;

    // Frames and their writes.
    //
    // After a published change: the fronts of the shown Desktops' stacks are
    // raised once the model queue is free.
    virtual void scheduleWorkAreaFrontRaise() = 0;
    // Writes captured frames back, logging each failure; never throws.
    virtual void restoreFrames(const CapturedWindowFrames& frames, const std::string& context, const std::set<Uuid>& excluding) const = 0;
    // The committed focus baseline of a Desktop (none without a focused window).
    virtual std::optional<WindowClosureFocusBaselineSnapshot> committedFocusBaseline(const DesktopProfile& profile) const = 0;

    // Frame rejection memory and confirmed frame constraints.
    //
    // Records a refused move (a cannot-move window error); false, and
    // nothing recorded, for any other error.
    virtual bool recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                               bool confirmVerifiedConstraintImmediately) = 0;
    virtual bool isAutomaticFrameRejected(const ManagedWindow& window, const Rect& targetFrame) const = 0;
    // Forgets the window's rejections of that frame, or all of them.
    virtual void clearAutomaticFrameRejection(const ManagedWindow& window, const std::optional<Rect>& targetFrame) = 0;
    // True when the window is now unassigned with the frame-constraint reason.
    virtual bool finalizeAutomaticEnrollmentFrameConstraint(const std::shared_ptr<ManagedWindow>& window, const Rect& targetFrame,
                                                            const std::shared_ptr<DesktopProfile>& profile,
                                                            const AutomaticWorkspaceOperationLease& operationLease,
                                                            std::uint64_t expectedKnownIntentRevision) = 0;
    // The diagnostics of a refused move (a cannot-move window error), else none.
    static std::optional<WindowMoveDiagnostics> refusedMoveDiagnostics(const std::exception_ptr& error);

    // The Space capability, the undo step and the presentation: the
    // manager's until they are facets of their own; the full-screen return,
    // a facet of focus/.
    virtual std::optional<std::string> currentSpaceKey() const = 0;
    virtual NativeSpaceCapability refreshNativeSpaceCapability() = 0;
    virtual void invalidateUndoOperation() = 0;
    virtual LayoutManagerFullScreenFocusReturn& fullScreenFocusReturn() = 0;
    virtual LayoutApplicationReport applyAllWorkAreas(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                                                      LayoutApplicationIntent intent, const std::function<void(const std::function<void()>& write)>& executeEffect,
                                                      const std::function<void()>& profileLeaseValidator = {}) = 0;
    virtual WorkspacePresentationController& presentation() const = 0;

    // What a focus change the system made asks of the engine: the active
    // user's latest focus command began (uptime), and the services the focus
    // model and the transitions were handed (absent before them).
    // profile, the commit of the observed focus, and the services the focus
    // model was handed (absent before them).
    virtual std::shared_ptr<DesktopProfile> initializedActiveProfile(const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                                     const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability) = 0;
    virtual std::function<void(const std::string& reason)> directionalIntentClearing() const = 0;
    virtual std::function<void(const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow)>
    activeWorkAreaLaunchDestinationPublishing() const = 0;

    // Focus transitions, focus baselines and verified focus commits, as the
    // focus model's facets take part in them.
    //
    // The management guard.
    virtual void ensureManagementActive() const = 0;
    // The focus executor the focus model's services handed in; absent before them.
    virtual std::shared_ptr<WorkspaceFocusExecutor> focusExecutor() const = 0;
    // The focus model's services, as handed in.
    virtual LayoutManagerFocusModelServices focusModelServices() const = 0;

    // The layouts, each read on the model queue against the runtime's
    // layout store.
    virtual std::vector<LayoutDefinition> layoutDefinitions() = 0;
    virtual std::string defaultLayoutID() = 0;

    // What SettingsImportTransaction reaches of the engine:
    //
    // The active Desktop's management, read around an import (Desktop
    // management mode switches it).
    virtual DesktopManagementSnapshot activeDesktopManagementSnapshot() const = 0;

    // What LayoutManagerExplicitModel reaches of the engine:
    //
    // The guard of a command aimed at a Desktop shown on some display:
    // throws the paused or Desktop management error the user sees.
    virtual DesktopManagementLease ensureManagementAvailable(const NativeSpaceInfo& info) const = 0;
    // Undo capture, on the model queue; every refusal is an absent result.
    virtual std::optional<ExplicitUndoOperation> captureUndoSnapshot(const std::string& name, const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                                     const std::map<Uuid, NativeSpaceInfo>& membershipExpectations) = 0;
    virtual std::optional<ExplicitUndoTransactionLease> captureExplicitUndoTransactionLease(
        const std::map<std::string, std::shared_ptr<DesktopProfile>>& profiles) const = 0;
    // The explicit application of every WorkArea frame; frames are the caller's to restore.
    virtual LayoutApplicationReport applyAllWorkAreasTransactionally(const std::shared_ptr<DesktopProfile>& profile,
                                                                     const std::optional<CapturedWindowFrames>& originalFrames, LayoutApplicationIntent intent,
                                                                     const std::function<void(const std::function<void()>& write)>& executeEffect) = 0;
    virtual bool selectedWorkAreaIsEmpty(const DesktopProfile& profile, const std::vector<DebugWindowSnapshot>& snapshots) const = 0;
    virtual int promoteVisibleUnassignedWindowsSpatially(const std::shared_ptr<DesktopProfile>& profile, const std::vector<DebugWindowSnapshot>& snapshots) = 0;
    // Reads the window list itself unless one is given.
    virtual void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile,
                                                const std::optional<std::vector<DebugWindowSnapshot>>& snapshots = std::nullopt) const = 0;
    // The sentence the user sees after their own message, or none.
    static std::optional<std::string> layoutWarning(const LayoutApplicationReport& report);

    // What LayoutManagerStartupBootstrap reaches of the engine, and what
    // the facets ask of it:
    virtual StartupWindowBootstrap& startupWindowBootstrap() const = 0;
    // Throws what the guards throw for anything but an available answer.
    static DesktopManagementLease requireAvailable(const EffectiveManagementAvailability& availability);
    // A start-up event: the next event id, dated now.
    virtual WorkspaceEvent nextStartupEvent() = 0;
    // One serialized automatic update; none when it withheld its observation.
    virtual std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event,
                                                              const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                              const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) = 0;
    // Whether the next automatic pass goes on with the start-up, and marking
    // that it does (the start-up runs off the model queue).
    virtual bool continuesBootstrap() const = 0;
    virtual void markBootstrapContinues() = 0;

    // What LayoutManagerDesktopManagement's callers reach of the engine:
    //
    // Desktop management mode, a facet of its own; and the same facet as
    // the finishing of a pending resume, for the subsystems below it.
    virtual LayoutManagerDesktopManagement& desktopManagement() const = 0;
    virtual DesktopResumeReconciliation& desktopResumeReconciliation() const = 0;

    // What LayoutManagerGeometryTransitions' callers reach of the engine:
    //
    // A Desktop's new layout (its frames, its model and its layers, all or
    // nothing), a facet of its own.
    virtual LayoutManagerGeometryTransitions& geometryTransitions() const = 0;

    // What LayoutManagerFocusBaselines and LayoutManagerFocusCommits reach
    // of the engine: each other, as facets of their own. The focus baselines
    // (closure/LayoutManagerFocusBaselines.hpp) are asked by the engine, the
    // focus commits and the subsystems below the closure work through
    // FocusBaselineSnapshots; the verified focus commits and the commit
    // paths of particular writers are focus/LayoutManagerFocusCommits.hpp.
    virtual FocusBaselineSnapshots& focusBaselines() const = 0;
    virtual LayoutManagerFocusCommits& focusCommits() const = 0;

    // What LayoutManagerPresentationCurrency and
    // LayoutManagerAutomaticFocusPublication reach of the engine:
    //
    // The presentation currency and the automatic focus publication, facets
    // of their own.
    virtual DesktopPresentationCurrency& presentationCurrency() const = 0;
    virtual AutomaticFocusPublication& automaticFocusPublication() const = 0;
    // The active Desktop's Space, shared rather than copied, for checks that only read it.
    virtual std::shared_ptr<const NativeSpaceInfo> sharedSelectedSpace() const = 0;

    // What LayoutManagerAutomaticModel reaches of the engine, for itself and
    // the planned automatic updates it runs:
    // On the model queue: the selected Space's profile (created when new).
    virtual std::shared_ptr<DesktopProfile> activeProfile() = 0;
    // The start-up has taken in every window: the next pass no longer goes on with it.
    virtual void clearBootstrapContinues() = 0;
    // What the start-up's passes carry from one to the next (model queue only).
    virtual AutomaticBootstrapContinuation& bootstrapContinuation() = 0;
    virtual bool automaticGeometryIsAuthoritative(const std::vector<std::shared_ptr<ManagedWindow>>& windows,
                                                  const std::vector<DebugWindowSnapshot>& snapshots,
                                                  const std::map<Uuid, Rect>& axFramesByTrackingID) const = 0;
    virtual bool hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) const = 0;
    virtual std::shared_ptr<WorkArea> confirmedFrameConstraintSourceWorkArea(const ManagedWindow& window, const DesktopProfile& profile) const = 0;
    // Whether the selected WorkArea shows no window, each window at the frame the capture took.
    virtual bool selectedWorkAreaIsEmpty(const DesktopProfile& profile, const std::vector<DebugWindowSnapshot>& snapshots,
                                         const std::map<Uuid, Rect>& capturedFrames) const = 0;
    // True when the window is at its confirmed constrained frame now.
    virtual bool preserveConfirmedConstrainedFrame(
        const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error, const std::optional<FocusTransitionID>& transactionID,
        const std::optional<WindowFrameEffectContext>& effectContext,
        const std::function<void(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const std::function<void()>& write)>& executeEffect,
        const std::optional<FocusTransitionOwnerMode>& focusEffectOwner, const std::set<std::string>& affectedProfileIDs) = 0;

    // What LayoutManagerFocusTransitions reaches of the engine:
    // The focus transitions and focus effects, a facet of their own.
    virtual ModelFocusTransitions& modelFocusTransitions() const = 0;

    // What DesktopVisitOperations' callers reach of the engine:
    // The visit of the active Desktop the commands, the layer commands and
    // the focus moves write under (the Space changes' facet).
    virtual DesktopVisitOperations& desktopVisits() const = 0;

    // What LayoutManagerAutomaticModel and LayoutManagerRestrictedCandidates reach of the engine:
    // the fast enrollment, the Space-transfer discovery and the placement
    // memory, each as what the subsystems below them ask of it.
    virtual ConfirmedFocusedEnrollmentModel& confirmedFocusedEnrollment() const = 0;
    virtual SpaceTransferDiscoveryModel& spaceTransferDiscoveryModel() const = 0;
    virtual WindowPlacementMemoryLayoutOperations& placementMemoryOperations() const = 0;

    // What the engine's raising of the WorkArea fronts and the explicit focus commands reach of it:
    // the focus location facet, as where the focused window sits.
    virtual ActiveLayerFocusLocation& activeLayerFocusLocation() const = 0;
    // What LayerHiddenWindowOperations' callers and CommandPaletteCommandPerformer
    // reach of the engine:
    //
    // The Desktop layers' hidden windows as the subsystems below the layers
    // ask them (the layers' facet).
    virtual LayerHiddenWindowOperations& layerHiddenWindows() const = 0;
    // A different previous id renames; no previous id refuses an id taken
    // by a custom layout; otherwise saves. Enters the model queue.
    virtual std::string saveLayout(const LayoutDefinition& definition, const std::optional<std::string>& replacing) = 0;

    // What LayoutManagerAutoTileOperations reaches of the engine:
    //
    // Whether automatic updates wait (also while a focus transition is under
    // way); whether an automatic pass that proposed nothing was held back by
    // Space ownership, the geometry authority or retirement, and after how
    // long ownership may have settled.
    virtual bool shouldDeferAutomaticUpdates() const = 0;
    virtual bool automaticOwnershipRequiresRetry() const = 0;
    virtual std::optional<double> automaticSpaceOwnershipRetryDelay() const = 0;
    // The automatic model, the observed focus, the mouse focus intent and
    // the fast enrollment, each as the auto-tile controller asks it.
    virtual AutomaticWorkspaceModelAdapter& automaticWorkspaceModel() const = 0;
    virtual ObservedFocusReconciliation& observedFocusReconciliation() const = 0;
    virtual ExactMouseFocusIntentReconciliation& exactMouseFocusIntentReconciliation() const = 0;
    virtual FastEnrollmentFocusChecks& fastEnrollmentFocusChecks() const = 0;
    // What LayoutManagerWindowRules reaches of the engine:
    // The explicit-operation gate a rule edit runs its exclusions in.
    virtual std::shared_ptr<ExplicitOperationGating> explicitOperationGate() const = 0;
};

}  // namespace corvane
