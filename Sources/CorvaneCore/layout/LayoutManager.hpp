#pragma once

// The façade of the window model: every user command, automatic update and
// focus change reaches the model through it. Its operations are spread over
// one file per concern (LayoutManager_<Concern>.cpp); this part holds the
// window and WorkArea queries of a Desktop, the memory of windows that
// refuse their automatic frame, what is done about a confirmed frame
// constraint, and the transactional application of WorkArea frames.
//
// Operations of subsystems built elsewhere (the focus model, native Desktop
// tracking, window enrollment) are reached through one interface per
// subsystem, handed in at construction.
//
// Model operations run on the model queue "corvane.layout"; the frame
// rejection memory lives in the enrollment controller behind its own lock.
// Built with std::make_shared: validators it hands out hold it weakly.
//
// Built once at start-up from the components of other subsystems it is handed
// (the operation controllers, the closure focus arbiter, the full-screen
// focus return, the launch and presentation arbiters); it makes the queue
// "corvane.layer-activation" and the event sequencer of the events it makes
// itself, and has the start-up routine install the callbacks its components
// need of each other.

#include <atomic>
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

#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/AutomaticBootstrapContinuation.hpp"
#include "CorvaneCore/layout/LayoutManagerFacets.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/WorkAreaGeometry.hpp"
#include "CorvaneCore/layout/WorkspacePresentationHandlerInstallation.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/WindowFrameEffectContext.hpp"
#include "CorvaneCore/workspace/WorkspaceEventSequencer.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Named by the declarations below; each user includes the full type.
class ManagementAvailabilityPolicy;
struct AutomaticFrameRejection;
struct AutomaticWindowPlacementRecord;
struct DesktopProfileStatus;
struct ExplicitUndoProfileTransactionLease;

class LayoutManager : public LayoutModelAccess, public std::enable_shared_from_this<LayoutManager> {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    using Snapshots = std::vector<DebugWindowSnapshot>;
    using UptimeProvider = std::function<double()>;
    using LeaseValidator = std::function<void()>;
    // Receives a window, its frame and the write, and must run the write
    // (under a gate or lease of its caller).
    using FrameEffectExecutor = std::function<void(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const std::function<void()>& write)>;

    // Whether windows that refused their automatic frame are skipped
    // (automatic) or tried again (explicit).
    using LayoutApplicationIntent = corvane::LayoutApplicationIntent;
    // Runs a frame write under its caller's gate or lease (the applier's
    // effect runner).
    using EffectRunner = std::function<void(const std::function<void()>& write)>;

    using Collaborators = LayoutModelCollaborators;

    // How far two requested frames may differ and still be the same target,
    // and how far a window may be from a frame and count as at it.
    static constexpr double kSameFrameTolerance = 3.0;
    static constexpr std::size_t kMaximumFrameRejections = 128;
    // Back-off by failure count (1, 2, ... 6 and more), in seconds.
    static constexpr double kFrameRejectionBackoff[] = {0.75, 3, 10, 30, 120, 300};

    explicit LayoutManager(Collaborators collaborators);
    ~LayoutManager();
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    const LayoutModelCollaborators& collaborators() const override { return collaborators_; }
    std::weak_ptr<LayoutModelAccess> weakModelAccess() override { return weak_from_this(); }

    LayoutManagerPlacementMemory& placementMemory() const override { return *facets_.placementMemory; }
    LayoutManagerWindowRetirement& windowRetirement() const override { return *facets_.windowRetirement; }
    LayoutManagerSpaceTransferDiscovery& spaceTransferDiscovery() const override { return *facets_.spaceTransferDiscovery; }
    LayoutManagerFastEnrollment& fastEnrollment() const override { return *facets_.fastEnrollment; }
    LayoutManagerLayers& layers() const override { return *facets_.layers; }
    const LayoutApplier& layoutApplier() const override;
    WindowEnrollmentController& enrollmentController() const override;
    Snapshots currentSnapshots() const override;
    std::optional<NativeSpaceInfo> selectedSpace() const override;
    NativeSpaceSnapshot spaceSnapshot() const override;
    void requestAutomaticUpdate(WorkspaceEventKind eventKind) override;
    void requestAutomaticUpdateFromModelQueue(WorkspaceEventKind eventKind) override;
    // Forgets the window's rejections of that frame, or all of them.
    void clearAutomaticFrameRejection(const ManagedWindow& window, const std::optional<Rect>& targetFrame) override;
    bool explicitOperationIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const override;
    std::optional<WindowClosureFocusBaselineSnapshot> committedFocusBaseline(const DesktopProfile& profile) const override;

    // Queries on the active Desktop.
    //
    // The WorkArea whose frame holds the frame's centre; otherwise the one
    // it overlaps most, the first of them in the given order when several
    // overlap it equally; none when nothing overlaps.
    std::shared_ptr<WorkArea> workArea(const Rect& frame, const std::vector<std::shared_ptr<WorkArea>>& workAreas,
                                       const std::optional<std::string>& displayIdentifier) const override;
    WindowManageability managementEligibility(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& snapshots,
                                              const std::optional<Rect>& observedFrame, const WindowManageability& baseManageability) const override;
    WindowManageability managementEligibility(const DisplayGeometryReading& display, const std::optional<Rect>& observedFrame,
                                              const WindowManageability& baseManageability) const override;
    // At the target, or at the frame the window settled on when its own size
    // limits kept it from the target.
    bool frameSatisfies(const Rect& frame, const Rect& target, const ManagedWindow& window, double tolerance) const override;
    void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile,
                                        const std::optional<Snapshots>& snapshots = std::nullopt) const override;
    // The same against a list the caller holds, which is read in place.
    void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile, const Snapshots& snapshots) const override;
    bool selectedWorkAreaIsEmpty(const DesktopProfile& profile, const Snapshots& snapshots) const override;
    bool selectedWorkAreaIsEmpty(const DesktopProfile& profile, const Snapshots& snapshots, const std::map<Uuid, Rect>& capturedFrames) const override;
    // Places the active layer's visible unassigned windows into the
    // WorkAreas they already sit in, one commit each; the count of
    // successful commits.
    int promoteVisibleUnassignedWindowsSpatially(const std::shared_ptr<DesktopProfile>& profile, const Snapshots& snapshots) override;
    // The active Desktop's WorkAreas by id; enters the model queue.
    std::vector<WorkAreaGeometry> overlayGeometries();

    // Frame rejection memory.
    //
    // Records a refused move (a cannot-move window error); false, and
    // nothing recorded, for any other error.
    bool recordAutomaticFrameRejection(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                       bool confirmVerifiedConstraintImmediately) override;
    bool isAutomaticFrameRejected(const ManagedWindow& window, const Rect& targetFrame) const override;
    bool hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) const override;
    std::optional<AutomaticFrameRejection> confirmedAutomaticFrameRejection(const ManagedWindow& window, const Rect& targetFrame) const;
    static bool matchingFrameConstraintObservation(const Rect& observed, const Rect& previous, const Rect& target);
    bool automaticGeometryIsAuthoritative(const Windows& windows, const Snapshots& snapshots, const std::map<Uuid, Rect>& axFramesByTrackingID) const override;
    std::vector<AutomaticFrameRejection> automaticFrameRejections() const;
    void setAutomaticFrameRejections(std::vector<AutomaticFrameRejection> rejections);

    // Confirmed frame constraints.
    //
    // True when the window is at its confirmed constrained frame now.
    bool preserveConfirmedConstrainedFrame(const std::shared_ptr<ManagedWindow>& window, const std::exception_ptr& error,
                                           const std::optional<FocusTransitionID>& transactionID,
                                           const std::optional<WindowFrameEffectContext>& effectContext = std::nullopt,
                                           const FrameEffectExecutor& executeEffect = {},
                                           const std::optional<FocusTransitionOwnerMode>& focusEffectOwner = std::nullopt,
                                           const std::set<std::string>& affectedProfileIDs = {}) override;
    // True when the window is now unassigned with the frame-constraint reason.
    bool finalizeAutomaticEnrollmentFrameConstraint(const std::shared_ptr<ManagedWindow>& window, const Rect& targetFrame,
                                                    const std::shared_ptr<DesktopProfile>& profile,
                                                    const AutomaticWorkspaceOperationLease& operationLease,
                                                    std::uint64_t expectedKnownIntentRevision) override;
    std::shared_ptr<WorkArea> confirmedFrameConstraintSourceWorkArea(const ManagedWindow& window, const DesktopProfile& profile) const override;

    // Transactional frame application.
    //
    // Writes every WorkArea frame of the active layer, ascending ids; a
    // refusing window is remembered, kept at a confirmed constrained frame
    // and reported. A lease failure or an error of the applier leaves at
    // once; frames written so far stay.
    LayoutApplicationReport applyAllWorkAreas(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                                              LayoutApplicationIntent intent, const EffectRunner& executeEffect,
                                              const LeaseValidator& profileLeaseValidator = {}) override;
    // The explicit application: the stacks are put back when it fails or the
    // Desktop stops being the active Space; frames are the caller's to restore.
    LayoutApplicationReport applyAllWorkAreasTransactionally(const std::shared_ptr<DesktopProfile>& profile,
                                                             const std::optional<CapturedWindowFrames>& originalFrames,
                                                             LayoutApplicationIntent intent, const EffectRunner& executeEffect) override;
    // Writes captured frames back, logging each failure; never throws.
    void restoreFrames(const CapturedWindowFrames& frames, const std::string& context, const std::set<Uuid>& excluding) const override;
    void logLayoutFailures(const LayoutApplicationReport& report) const;

    // Management availability. Each call reads the owners afresh; callers
    // keep the lease and re-validate it just before they commit.
    //
    // Of the active Space, from one fresh Space snapshot.
    EffectiveManagementAvailability effectiveManagementAvailability(
        const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const override;
    EffectiveManagementAvailability effectiveManagementAvailability(
        const NativeSpaceInfo& info, const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const override;
    // Guards of explicit commands: throw the paused or Desktop management
    // error the user sees.
    void ensureManagementActive() const override;
    DesktopManagementLease ensureManagementAvailable(const NativeSpaceInfo& info) const override;
    bool isManagementPaused() const override;
    // Also true while a focus transition is under way.
    bool shouldDeferAutomaticUpdates() const override;
    // Whether an automatic pass that proposed nothing was held back by Space
    // ownership, the geometry authority or retirement, and after how long
    // ownership may have settled; native Desktop tracking answers both.
    bool automaticOwnershipRequiresRetry() const override;
    std::optional<double> automaticSpaceOwnershipRetryDelay() const override;
    // The active Desktop's own mode; the pauses do not count.
    bool isActiveDesktopManaged() const;
    DesktopManagementSnapshot activeDesktopManagementSnapshot() const override;
    // On the model queue: the selected Space's profile (created when new).
    std::shared_ptr<DesktopProfile> activeProfile() override;
    // The same, its first model built when it has none.
    std::shared_ptr<DesktopProfile> initializedActiveProfile(const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                             const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability) override;
    // Both enter the model queue.
    DesktopProfileStatus desktopProfileStatus();
    // The active Desktop's management as one pretty-printed JSON object.
    Bytes desktopsData();

    // Undo capture, on the model queue. A snapshot or lease that cannot be
    // complete is not taken: every refusal is an absent result.
    //
    // The active layouts and window frames of the Desktops the command
    // touches, with the lease the command and its undo must hold.
    std::optional<ExplicitUndoOperation> captureUndoSnapshot(const std::string& name, const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                             const std::map<Uuid, NativeSpaceInfo>& membershipExpectations) override;
    // Profiles by native Space id; each must be shown on its display now
    // and available to management.
    std::optional<ExplicitUndoTransactionLease> captureExplicitUndoTransactionLease(
        const std::map<std::string, std::shared_ptr<DesktopProfile>>& profiles) const override;
    bool explicitUndoCaptureLeaseIsCurrent(const ExplicitUndoTransactionLease& lease) const override;

    // Replace the enrollment controller's state.
    void setAutomaticWindowPlacements(std::map<Uuid, AutomaticWindowPlacementRecord> placements);

    // Every window the model tracks, from the model alone (no live reads),
    // as pretty-printed JSON. Enters the model queue.
    Bytes diagnosticsTrackedWindowsData();

    // The engine answers its own currency check through the presentation currency.
    bool isCurrent(const DesktopPresentationAuthorization& authorization) const override;
    DesktopPresentationCurrency& presentationCurrency() const override { return *facets_.presentationCurrency; }
    // Composition, handlers and shutdown.
    //
    // Each setter enters the model queue and stores the handler under the
    // presentation controller's lock; never call them from the model queue.
    // Installing the focus handler wakes the launch presentations waiting
    // for it.
    void setFocusPresentationHandler(FocusPresentationHandler handler) { facets_.presentationHandlers->setFocusPresentationHandler(std::move(handler)); }
    void setFocusVisualIntentHandler(FocusVisualIntentHandler handler) { facets_.presentationHandlers->setFocusVisualIntentHandler(std::move(handler)); }
    void setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler) {
        facets_.presentationHandlers->setFocusVisualIntentRevocationHandler(std::move(handler));
    }
    void setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler) { facets_.presentationHandlers->setWorkspaceNoticeHandler(std::move(handler)); }
    // Ignored once shutting down.
    void setAutomaticUpdateRequestHandler(std::function<void(WorkspaceEventKind)> handler);
    // Main thread, for display changes, wake and similar system events: the
    // Space capability is refreshed and waiting launch presentations woken;
    // an update is asked for only while no pause is on; then `onReconciled`.
    void handleSystemLayoutDidChange(WorkspaceEventKind eventKind, const std::function<void()>& onReconciled = {});
    void retrySystemLayoutReconciliation(WorkspaceEventKind eventKind);
    std::shared_ptr<DisplayGeometryProviding> displayGeometryProvider() const override;
    // Drops the single undo step; enters the model queue.
    void invalidateUndoOperation() override;
    // The launch destination is cleared first; then the undo runs as an
    // explicit operation. Its message.
    std::string undoLastWindowOperation();
    // The serial queue Desktop layers are activated on.
    const std::shared_ptr<DispatchQueue>& layerActivationQueue() const override { return layerActivationQueue_; }
    // Stops, in order: new operations, the full-screen focus return, closure
    // focus work, the launch destination, pending presentations, the model
    // runtime (its update handler dropped), focus recovery, the current
    // focus transition.
    void shutdown();

    // Layouts, each on the model queue against the runtime's layout store
    // (only `saveLayoutUnlocked` is for callers already there).
    std::vector<LayoutDefinition> layoutDefinitions() override;
    std::string defaultLayoutID() override;
    std::string setDefaultLayout(const std::string& id);
    // A different previous id renames; no previous id refuses an id taken
    // by a custom layout; otherwise saves.
    std::string saveLayout(const LayoutDefinition& definition, const std::optional<std::string>& replacing) override;
    std::string saveLayoutUnlocked(const LayoutDefinition& definition);
    static bool isBuiltInLayout(const std::string& id);
    bool isCustomLayout(const std::string& id);

    // Sets or lifts the "native-space" safety pause from the probe's answer.
    NativeSpaceCapability refreshNativeSpaceCapability() override;

    // The start-up bootstrap and start-up focus restoration, for the start-up routine.
    LayoutManagerStartupBootstrap& startupBootstrap() const { return *facets_.startupBootstrap; }
    StartupWindowBootstrap& startupWindowBootstrap() const override { return *facets_.startupWindowBootstrap; }
    bool continuesBootstrap() const override { return continuesBootstrap_; }
    void markBootstrapContinues() override { continuesBootstrap_ = true; }
    void clearBootstrapContinues() override { continuesBootstrap_ = false; }
    AutomaticBootstrapContinuation& bootstrapContinuation() override { return bootstrapContinuation_; }
    // What automatic transactions read and plan through.
    LayoutManagerAutomaticModel& automaticModel() const { return *facets_.automaticModel; }
    // One serialized automatic update; none when it withheld its observation.
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event,
                                                      const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                      const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) override;
    WorkspaceEvent nextStartupEvent() override;

    LayoutManagerWindowRules& windowRules() const override { return *facets_.windowRules; }
    // Window enrollment's services, handed in after construction; each may
    // be absent, and answers as if it had nothing. The manager's other
    // concerns read them too.
    using EnrollmentServices = LayoutManagerEnrollmentServices;
    void setEnrollmentServices(EnrollmentServices services);
    const EnrollmentServices& enrollmentServices() const override { return enrollmentServices_; }
    LayoutManagerEnrollment& enrollment() const override { return *facets_.enrollment; }
    StateLocked<std::map<std::string, std::set<AutomaticWindowKey>>>& initializationRecoveryWindows() override {
        return initializationRecoveryWindows_;
    }
    const std::shared_ptr<const WindowSpaceMembershipProviding>& windowSpaceMembershipProvider() const override {
        return enrollmentServices_.windowSpaceMembershipProvider;
    }
    // The presentation's lifecycle refresh, when one was handed in.
    void requestLifecycleRefresh() override {
        if (enrollmentServices_.requestLifecycleRefresh) enrollmentServices_.requestLifecycleRefresh();
    }
    // Whether the caller runs on the model queue.
    bool modelQueueIsCurrent() const override;

    const std::shared_ptr<LayoutManagerPlacementMemory>& placementMemoryFacet() const { return facets_.placementMemory; }

    // Fronts on screen (layout/LayoutManager_WorkAreaFronts.cpp): after a
    // published change, once the model queue is free, the front of every
    // WorkArea of a shown Desktop that another window of its stack covers is
    // raised without activation, unless another window of its stack, or a
    // window no stack holds that lies over it, has the keyboard. Coalesced:
    // one pass serves the changes queued before it.
    void scheduleWorkAreaFrontRaise() override;
    void raiseCoveredWorkAreaFrontsOnModelQueue();
    // The transition coordinator's controller, the engine's collaborator.
    FocusTransitionControl& focusTransitions() const { return collaborators_.focusTransitions; }
    LayoutManagerFocusLocation& focusLocation() const override { return *facets_.focusLocation; }
    ActiveLayerFocusLocation& activeLayerFocusLocation() const override { return *facets_.activeLayerFocusLocation; }
    // The system's focused window; none when it cannot be read.
    std::shared_ptr<ManagedWindow> systemFocusedWindow() const override;
    // Space changes and outside activations.
    //
    // Services of subsystems built elsewhere, handed in after construction;
    // each may be absent, and then nothing of it is done.
    using SpaceChangeServices = LayoutManagerSpaceChangeServices;
    void setSpaceChangeServices(SpaceChangeServices services);
    SpaceChangeServices spaceChangeServices() const override;
    LayoutManagerDesktopManagement& desktopManagement() const override { return *facets_.desktopManagement; }
    DesktopResumeReconciliation& desktopResumeReconciliation() const override { return *facets_.desktopResumeReconciliation; }
    LayoutManagerSpaceChanges& spaceChanges() const override { return *facets_.spaceChanges; }
    DesktopVisitOperations& desktopVisits() const override { return *facets_.desktopVisits; }
    ConfirmedFocusedEnrollmentModel& confirmedFocusedEnrollment() const override { return *facets_.confirmedFocusedEnrollment; }
    SpaceTransferDiscoveryModel& spaceTransferDiscoveryModel() const override { return *facets_.spaceTransferDiscoveryModel; }
    WindowPlacementMemoryLayoutOperations& placementMemoryOperations() const override { return *facets_.placementMemoryOperations; }
    LayoutModelAccess& explicitLayoutModel() override { return *this; }
    std::optional<std::string> currentSpaceKey() const override;
    WorkspacePresentationController& presentation() const override;
    using SpaceChangeCallback = std::function<void(bool)>;
    // The focus transitions reach it for the Space changes and window events.
    LayoutManagerFullScreenFocusReturn& fullScreenFocusReturn() override { return *facets_.fullScreenFocusReturn; }
    LayoutManagerGeometryTransitions& geometryTransitions() const override { return *facets_.geometryTransitions; }
    CommandPaletteModelEdits& paletteEdits() const override { return *facets_.paletteEdits; }
    LayoutManagerExactFocusProof& exactFocusProof() const override { return *facets_.exactFocusProof; }

    // Event-driven enrollment's services; each may be absent. The fast
    // enrollment reads them too.
    using RestrictedCandidateServices = LayoutManagerRestrictedCandidateServices;
    void setRestrictedCandidateServices(RestrictedCandidateServices services);
    StateLocked<RestrictedCandidateServices>& restrictedCandidateServices() override { return restrictedCandidateServices_; }
    LayoutManagerRestrictedCandidates& restrictedCandidates() const override { return *facets_.restrictedCandidates; }
    std::shared_ptr<AutomaticFocusedEnrollmentPublishing> restrictedCandidateFocusedEnrollment() const override {
        return restrictedCandidateServices_.withLock([](const RestrictedCandidateServices& services) { return services.focusedEnrollment; });
    }
    // The focus model's services; without a presentation
    // publisher nothing is presented and no Desktop has visible-target
    // evidence, without an executor no visit adopts or focuses a window.
    using FocusModelServices = LayoutManagerFocusModelServices;
    void setFocusModelServices(FocusModelServices services);
    LayoutManagerObservedFocus& observedFocus() const override { return *facets_.observedFocus; }
    std::shared_ptr<WorkspaceFocusExecutor> focusExecutor() const override;
    FocusModelServices focusModelServices() const override;
    FocusBaselineSnapshots& focusBaselines() const override { return *facets_.focusBaselines; }
    LayoutManagerFocusCommits& focusCommits() const override { return *facets_.focusCommits; }
    AutomaticFocusPublication& automaticFocusPublication() const override { return *facets_.automaticFocusPublication; }
    LayoutManagerMouseFocusIntent& mouseFocusIntent() const override { return *facets_.mouseFocusIntent; }
    LayoutManagerFocusFailureReconciliation& focusFailureReconciliation() const override { return *facets_.focusFailureReconciliation; }

    // The timed model-queue call the empty-WorkArea focus targets enter.
    void timedModelSync(std::string_view label, const std::function<void()>& body) override;
    LayoutManagerEmptyWorkAreaFocus& emptyWorkAreaFocus() const override { return *facets_.emptyWorkAreaFocus; }

    // Handed on as the Space changes' focus adoption.
    LayoutManagerFocusAdoption& focusAdoption() const override { return *facets_.focusAdoption; }
    const std::shared_ptr<LayoutManagerFocusAdoption>& focusAdoptionFacet() const { return facets_.focusAdoption; }
    LayoutManagerVisibleEmptyWorkAreas& visibleEmptyWorkAreas() const override { return *facets_.visibleEmptyWorkAreas; }
    std::shared_ptr<FocusPresentationPublisher> focusPresentationPublisher() const override;
    // The focus model's services as handed in.
    std::function<void(const std::string& reason)> directionalIntentClearing() const override;
    std::function<void(const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow)>
    activeWorkAreaLaunchDestinationPublishing() const override;
    LayoutManagerWindowSearch& windowSearch() const override { return *facets_.windowSearch; }
    ModelFocusTransitions& modelFocusTransitions() const override { return *facets_.focusTransitions; }
    LayerHiddenWindowOperations& layerHiddenWindows() const override { return *facets_.layerHiddenWindows; }
    AutomaticWorkspaceModelAdapter& automaticWorkspaceModel() const override { return *facets_.automaticWorkspaceModel; }
    ObservedFocusReconciliation& observedFocusReconciliation() const override { return *facets_.observedFocusReconciliation; }
    ExactMouseFocusIntentReconciliation& exactMouseFocusIntentReconciliation() const override { return *facets_.exactMouseFocusIntentReconciliation; }
    FastEnrollmentFocusChecks& fastEnrollmentFocusChecks() const override { return *facets_.fastEnrollmentFocusChecks; }
    std::shared_ptr<ExplicitOperationGating> explicitOperationGate() const override { return facets_.explicitOperationGate; }

private:
    // The reason management is withheld on the active Desktop; "" when it is not.
    std::string managementWithheldReason() const;
    // The same, shared rather than copied, for checks that only read it.
    std::shared_ptr<const NativeSpaceInfo> sharedSelectedSpace() const override;
    std::optional<ExplicitUndoProfileTransactionLease> undoProfileLease(const NativeSpaceSnapshot& snapshot, const std::string& key,
                                                                        const DesktopProfile& profile) const;
    ManagementAvailabilityPolicy availabilityPolicy() const;

    LeaseValidator defaultLeaseValidator(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID);
    void traceFrameRejection(const AutomaticFrameRejection& rejection) const;
    void askForAutomaticUpdateWhenBackOffEnds(const AutomaticFrameRejection& rejection);
    void writeConstrainedFrame(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const std::optional<FocusTransitionID>& transactionID,
                               const WindowFrameEffectContext& context, const FrameEffectExecutor& executeEffect,
                               const std::optional<FocusTransitionOwnerMode>& focusEffectOwner, const std::set<std::string>& affectedProfileIDs);
    bool bindsAnotherWindow(const ManagedWindow& window, const DesktopProfile& profile, std::int64_t windowID) const;

    Collaborators collaborators_;
    // Built last in the constructor: each facet takes the whole engine.
    LayoutManagerFacets facets_;

    // Composition, handlers and shutdown.
    std::shared_ptr<DispatchQueue> layerActivationQueue_;
    WorkspaceEventSequencer workspaceEventSequencer_;
    // Window enrollment: the manager's, shared with its other concerns.
    StateLocked<std::map<std::string, std::set<AutomaticWindowKey>>> initializationRecoveryWindows_{{}, "layout-manager.initialization-recovery-windows"};
    EnrollmentServices enrollmentServices_;
    // Fronts on screen: one raise pass serves every change queued before it.
    StateLocked<bool> workAreaFrontRaisePending_{false, "layout-manager.front-raise-pending"};
    // Space changes and outside activations.
    StateLocked<SpaceChangeServices> spaceChangeServices_{SpaceChangeServices{}, "layout-manager.space-change-services"};
    // Event-driven enrollment of one window.
    StateLocked<RestrictedCandidateServices> restrictedCandidateServices_{RestrictedCandidateServices{}, "layout-manager.restricted-candidate-services"};
    // Focus baselines, verified commits, clicks, reconciliation and Desktop visits.
    StateLocked<FocusModelServices> focusModelServices_{FocusModelServices{}, "layout-manager.focus-model-services"};
    // Whether the next automatic pass goes on with the start-up (set by the
    // start-up itself, which runs off the model queue), and what its passes
    // carry from one to the next (model queue only).
    std::atomic<bool> continuesBootstrap_ = false;
    AutomaticBootstrapContinuation bootstrapContinuation_;
};

}  // namespace corvane
