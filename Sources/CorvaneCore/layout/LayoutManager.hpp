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
// itself, and installs the callbacks its components need of each other.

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
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "CorvaneCore/closure/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/commands/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/automatic/ClaimExactWindow.hpp"
#include "CorvaneCore/focus/FocusMutationOwner.hpp"
#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/focus/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/layout/LayoutManagerFacets.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/layout/WorkAreaGeometry.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationHandlers.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/system/WindowFrameEffectContext.hpp"
#include "CorvaneCore/workspace/WorkspaceEventSequencer.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Named by the declarations below; each user includes the full type.
class DesktopProfile;
class DispatchQueue;
class DisplayGeometryProviding;
class FocusPresentationPublisher;
class FocusTransitionLeaseStore;
class LayoutApplier;
class LayoutManagerAutomaticModel;
class LayoutManagerFullScreenFocusReturn;
class LayoutManagerSpaceChanges;
class LogicalWorkAreaFocusClearing;
class ManagedWindow;
class ManagementAvailabilityPolicy;
class NativeSpaceCapability;
class WindowEnrollmentController;
class WindowSpaceMembershipProviding;
class WorkArea;
class WorkspaceFocusController;
class WorkspaceFocusEffectTransactionRegistry;
class WorkspaceFocusExecutor;
class WorkspacePresentationController;
enum class FocusPresentationOutcome;
enum class VerifiedFocusCommitOutcome;
enum class WorkspaceEventKind;
struct AutomaticFrameRejection;
struct AutomaticWindowKey;
struct AutomaticWindowPlacementRecord;
struct DesktopManagementSnapshot;
struct DesktopPresentationAuthorization;
struct DesktopProfileLayoutState;
struct DisplayGeometry;
struct EffectiveManagementAvailability;
struct ExplicitUndoOperation;
struct ExplicitUndoProfileTransactionLease;
struct ExplicitUndoTransactionLease;
struct FocusedWindowLocation;
struct FullScreenFocusReturnReservation;
struct LayoutApplicationReport;
struct LayoutDefinition;
struct LogicalWorkAreaFocus;
struct ManagedWindowEvent;
struct OwnedFocusMutationToken;
struct VisibleDesktopTargetEvidence;
struct VisibleTargetPresentationAuthority;
struct VisibleWorkAreaIntentPresentationAuthority;
struct WindowClosureAutomaticEffectLease;
struct WindowClosureFallbackRestorationState;
struct WindowClosureFocusBaselineSnapshot;
struct WindowClosureTerminalReconciliationToken;
struct WindowManageability;
template <class T>
struct WorkspaceAutomaticCommitResult;
struct WorkspaceClosureSensitiveCommitOperation;
struct WorkspaceEvent;
struct WorkspaceFocusExecutionSnapshot;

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
    // Runs inside the begin of a focus transition (the focus controller's
    // synchronizing step).
    using FocusTransitionSynchronizingStep = std::function<void(const FocusTransitionSnapshot&)>;

    using Collaborators = LayoutModelCollaborators;

    // The active Desktop's number, and whether a Desktop is selected at all.
    struct DesktopProfileStatus {
        std::int64_t id = 0;
        bool isKnown = false;
        friend bool operator==(const DesktopProfileStatus&, const DesktopProfileStatus&) = default;
    };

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
    // Geometry transitions (layout/LayoutManager_GeometryTransitions.cpp).
    bool explicitOperationIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const override;
    std::optional<WindowClosureFocusBaselineSnapshot> committedFocusBaseline(const DesktopProfile& profile) const override;

    // Queries on the active Desktop.
    //
    // The WorkArea whose frame holds the frame's centre; otherwise the one
    // it overlaps most, none when nothing overlaps or the two largest
    // overlaps are equal.
    std::shared_ptr<WorkArea> workArea(const Rect& frame, const std::vector<std::shared_ptr<WorkArea>>& workAreas,
                                       const std::optional<std::string>& displayIdentifier) const override;
    WindowManageability managementEligibility(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& snapshots,
                                              const std::optional<Rect>& observedFrame, const WindowManageability& baseManageability) const override;
    // At the target, or at the frame the window settled on when its own size
    // limits kept it from the target.
    bool frameSatisfies(const Rect& frame, const Rect& target, const ManagedWindow& window, double tolerance) const override;
    void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile,
                                        const std::optional<Snapshots>& snapshots = std::nullopt) const override;
    // The same against a list the caller holds, which is read in place.
    void captureCurrentWindowIDIfNeeded(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile* profile, const Snapshots& snapshots) const override;
    bool selectedWorkAreaIsEmpty(const DesktopProfile& profile, const Snapshots& snapshots) const override;
    bool selectedWorkAreaIsEmpty(const DesktopProfile& profile, const Snapshots& snapshots, const std::map<Uuid, Rect>& capturedFrames) const;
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
    bool hasConfirmedAutomaticFrameConstraint(const ManagedWindow& window, const Rect& targetFrame) const;
    std::optional<AutomaticFrameRejection> confirmedAutomaticFrameRejection(const ManagedWindow& window, const Rect& targetFrame) const;
    static bool matchingFrameConstraintObservation(const Rect& observed, const Rect& previous, const Rect& target);
    bool automaticGeometryIsAuthoritative(const Windows& windows, const Snapshots& snapshots, const std::map<Uuid, Rect>& axFramesByTrackingID) const;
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
                                           const std::set<std::string>& affectedProfileIDs = {});
    // True when the window is now unassigned with the frame-constraint reason.
    bool finalizeAutomaticEnrollmentFrameConstraint(const std::shared_ptr<ManagedWindow>& window, const Rect& targetFrame,
                                                    const std::shared_ptr<DesktopProfile>& profile,
                                                    const AutomaticWorkspaceOperationLease& operationLease,
                                                    std::uint64_t expectedKnownIntentRevision) override;
    std::shared_ptr<WorkArea> confirmedFrameConstraintSourceWorkArea(const ManagedWindow& window, const DesktopProfile& profile) const;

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
    bool shouldDeferAutomaticUpdates() const;
    // Whether an automatic pass that proposed nothing was held back by Space
    // ownership, the geometry authority or retirement, and after how long
    // ownership may have settled; native Desktop tracking answers both.
    bool automaticOwnershipRequiresRetry() const;
    std::optional<double> automaticSpaceOwnershipRetryDelay() const;
    // The active Desktop's own mode; the pauses do not count.
    bool isActiveDesktopManaged() const;
    DesktopManagementSnapshot activeDesktopManagementSnapshot() const override;
    // On the model queue: the selected Space's profile (created when new).
    std::shared_ptr<DesktopProfile> activeProfile();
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

    // Presentation currency. Every test reads live state, each owner under
    // its own lock and never two at once, from any thread and without the
    // model queue; a caller re-checks before every application.
    bool isCurrent(const DesktopPresentationAuthorization& authorization) const override;
    // For the active Desktop as a whole, bound to a check that holds this
    // manager weakly; none unless management is available there.
    std::optional<DesktopPresentationAuthorization> activeDesktopPresentationAuthorization() override;
    // The current focus transition's id for traces, none when idle.
    std::optional<std::uint64_t> currentFocusTransitionTraceID() const;
    // Composition, handlers and shutdown.
    //
    // Each setter enters the model queue and stores the handler under the
    // presentation controller's lock; never call them from the model queue.
    // Installing the focus handler wakes the launch presentations waiting
    // for it.
    void setFocusPresentationHandler(FocusPresentationHandler handler);
    void setFocusPresentationClearHandler(FocusPresentationClearHandler handler);
    void setProvisionalFocusPresentationRevocationHandler(ProvisionalFocusPresentationRevocationHandler handler);
    void setFocusVisualIntentHandler(FocusVisualIntentHandler handler);
    void setFocusVisualIntentRevocationHandler(FocusVisualIntentRevocationHandler handler);
    void setStructuralPresentationHandler(StructuralPresentationHandler handler);
    void setWorkspaceNoticeHandler(WorkspaceNoticeHandler handler);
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
    std::string saveLayout(const LayoutDefinition& definition, const std::optional<std::string>& replacing);
    std::string saveLayoutUnlocked(const LayoutDefinition& definition);
    static bool isBuiltInLayout(const std::string& id);
    bool isCustomLayout(const std::string& id);

    // Focus transitions: a new one supersedes the current one; finishing
    // one that is no longer current does nothing.
    FocusTransitionSnapshot beginFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                 const std::optional<std::string>& destinationDescriptor, const std::optional<std::int32_t>& targetPID) override;
    // True when that transition was current: testing and ending it are one
    // operation of the transition coordinator.
    bool finishFocusTransition(FocusTransitionID id) override;
    // Ends the transition without finishing its owner's work: completes it
    // (telling the executor or not) and releases what is kept per
    // transition; whether it was still current.
    bool completeFocusTransition(FocusTransitionID id, bool notifyExecutor) override;
    // Wakes what waits for no focus transition to run.
    void notifyFocusTransitionsBecameIdle() override;
    // Sets or lifts the "native-space" safety pause from the probe's answer.
    NativeSpaceCapability refreshNativeSpaceCapability() override;

    // The start-up bootstrap and start-up focus restoration are a facet of
    // their own (shell/LayoutManagerStartupBootstrap.hpp).
    LayoutManagerStartupBootstrap& startupBootstrap() const override { return *facets_.startupBootstrap; }
    bool continuesBootstrap() const override { return continuesBootstrap_; }
    void markBootstrapContinues() override { continuesBootstrap_ = true; }
    // What automatic transactions read and plan through.
    LayoutManagerAutomaticModel& automaticModel() { return *automaticModel_; }
    // One serialized automatic update; none when it withheld its observation.
    std::optional<std::string> performAutomaticUpdate(const WorkspaceEvent& event,
                                                      const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
                                                      const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) override;
    WorkspaceEvent nextStartupEvent() override;

    // Window enrollment's rules and their marks are a facet of their own
    // (enrollment/LayoutManagerWindowRules.hpp).
    LayoutManagerWindowRules& windowRules() const override { return *facets_.windowRules; }
    // Window enrollment (a facet of its own, in enrollment/): automatic
    // placement records, the first model of a Desktop and of the visible
    // Desktops, enrollment intents. Services of subsystems not built yet are
    // handed in after construction; each may be absent, and answers as if it
    // had nothing. The manager's other concerns read them too.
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
    // Throws focusTransitionSuperseded unless that transition is current.
    void requireCurrentFocusTransition(FocusTransitionID transactionID) const override;

    // Window retirement (facets in retirement/).
    //
    // Placement memory is a facet of its own: the saves of the model and the
    // questions enrollment asks of the saved placements. So is window
    // retirement: the notes for the retirement judge, the retirement of a
    // quit application's windows and what follows a committed retirement.
    const std::shared_ptr<LayoutManagerPlacementMemory>& placementMemoryFacet() const { return facets_.placementMemory; }

    // Fronts on screen (layout/LayoutManager_WorkAreaFronts.cpp): after a
    // published change, once the model queue is free, the front of every
    // WorkArea of a shown Desktop that another window of its stack covers is
    // raised without activation, unless another window of its stack has the
    // keyboard. Coalesced: one pass serves the changes queued before it.
    void scheduleWorkAreaFrontRaise() override;
    void raiseCoveredWorkAreaFrontsOnModelQueue();
    // Focus transitions of the model and focus effects under their owners.
    //
    // The services of other subsystems a transition clears or asks; each
    // may be absent and then has nothing to clear. The four stores hold one
    // lease per transition of a running operation (Desktop shortcut routes,
    // explicit visible-Desktop focus undo, cross-display WorkArea moves,
    // launch focus presentation).
    struct FocusTransitionServices {
        std::shared_ptr<LogicalWorkAreaFocusClearing> logicalWorkAreaFocus{};
        std::shared_ptr<FocusTransitionLeaseStore> configuredDesktopShortcutTransactions{};
        std::shared_ptr<FocusTransitionLeaseStore> explicitVisibleProfileFocusTransactions{};
        std::shared_ptr<FocusTransitionLeaseStore> visibleWorkAreaMoveTransactions{};
        std::shared_ptr<FocusTransitionLeaseStore> logicalLaunchFocusTransactions;
    };
    void setFocusTransitionServices(FocusTransitionServices services);
    // Called, outside its lock, whenever a current transition finishes.
    void setFocusTransitionsBecameIdleHandler(std::function<void()> handler);
    WorkspaceFocusController& focusTransitions() const { return collaborators_.focusTransitions; }
    WorkspaceFocusEffectTransactionRegistry& focusEffectTransactions();
    // The launch handoff's form: the step runs inside the begin, before any
    // other caller sees the new transition. A Desktop navigation must be
    // begun off the model queue.
    FocusTransitionSnapshot beginFocusTransition(const FocusTransitionCause& cause, const std::optional<std::string>& sourceDescriptor,
                                                 const std::optional<std::string>& destinationDescriptor, const std::optional<std::int32_t>& targetPID,
                                                 const FocusTransitionSynchronizingStep& synchronizingExecutor);
    // None during an explicit operation or while a transition is current;
    // nothing is traced and the executor is not told.
    std::optional<FocusTransitionSnapshot> beginAutomaticFocusTransitionIfIdle(const FocusTransitionCause& cause) override;
    void updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) override;
    // Runs the effect inside the coordinator's critical section while the
    // transition is current and its owner holds its authority; every refusal
    // throws DesktopProfileError::focusTransitionSuperseded, and the effect's
    // own error propagates. The effect must not call the coordinator.
    void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override;
    // The rollback of an effect: an explicit owner's consumes the forward
    // effect's compensation lease (also after supersession); other owners
    // need the transition current, as above.
    void withFocusTransitionCompensation(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                         const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation);
    // Window location and front-window preservation: a facet of focus/.
    LayoutManagerFocusLocation& focusLocation() const override { return *facets_.focusLocation; }
    // The system's focused window; none when it cannot be read.
    std::shared_ptr<ManagedWindow> systemFocusedWindow() const override;
    // Desktop management mode, Space changes and outside activations.
    //
    // Services of subsystems built elsewhere, handed in after construction;
    // each may be absent, and then nothing of it is done.
    using SpaceChangeServices = LayoutManagerSpaceChangeServices;
    void setSpaceChangeServices(SpaceChangeServices services);
    SpaceChangeServices spaceChangeServices() const override;
    // Called after a Desktop's management mode changed, so the management
    // runtime follows it.
    LockedCallback<void>& desktopManagementRuntimeSyncHandler() { return desktopManagementRuntimeSyncHandler_; }
    // Switches the active Desktop's management; turning it on rebuilds the
    // Desktop from its windows now, or leaves it pending while management
    // is paused. The settings import names its own pause as the one a
    // resume ignores.
    DesktopManagementSnapshot setActiveDesktopManagementMode(DesktopManagementMode mode, const std::optional<std::string>& expectedNativeSpaceID = std::nullopt,
                                                             const std::optional<std::string>& resumeIgnoringSafetyPauseSource = std::nullopt) override;
    // The palette's switch of a Desktop shown on some display, named by the
    // management key its row captured; a Desktop other than the active one
    // is only marked, and resumes when it becomes active.
    DesktopManagementSnapshot setCommandPaletteDesktopManagementMode(DesktopManagementMode mode, const std::string& expectedNativeSpaceID);
    // Finishes the active Desktop's pending resume; true when it did.
    bool reconcilePendingActiveDesktopResumeIfNeeded() override;
    // Space changes, outside activations and Desktop visits (in desktops/).
    LayoutManagerSpaceChanges& spaceChanges() const override { return *facets_.spaceChanges; }
    DesktopVisitOperations& desktopVisits() const override { return *facets_.desktopVisits; }
    LayoutManager& explicitLayoutModel() override { return *this; }
    bool isCurrentFocusTransition(FocusTransitionID id) const override;
    std::optional<FocusTransitionSnapshot> currentFocusTransition() const override;
    std::optional<std::string> currentSpaceKey() const override;
    WorkspacePresentationController& presentation() const override;
    using SpaceChangeCallback = std::function<void(bool)>;
    // The return of focus after a full-screen Space (in focus/). Cancels the
    // return, only the expected one when given, finishing its transition;
    // whether a return or reservation ended. The reason is for the reader.
    bool cancelFullScreenReturn(const std::string& reason, const std::optional<FullScreenFocusReturnReservation>& expectedReservation,
                                bool revokesInFlightClaim) override;
    // Main thread, after each change of the active Space.
    void reserveFullScreenReturnIfEligible(const std::optional<NativeSpaceInfo>& from, const std::optional<NativeSpaceInfo>& to);
    // Main thread, for every window event.
    void noteFullScreenReturnEvent(const ManagedWindowEvent& event);
    // True when an observed focus change belongs to the return.
    bool handleFullScreenReturnFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid);
    // With no identity, any awaiting return wakes (display change, wake).
    void wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity);
    // Main thread; the attempt runs on a global queue and the model queue.
    void runFullScreenReturnAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID, SpaceChangeCallback onReconciled,
                                    SpaceChangeCallback onCompleted);
    LayoutManagerFullScreenFocusReturn& fullScreenFocusReturn() override { return *fullScreenFocusReturn_; }

    // Geometry transitions, on the model queue.
    //
    // Moves every window of the Desktop to the new layout's frames, then
    // commits the layout and saves the Desktop's layers, all or nothing.
    // With a visible-profile lease (the caller's undo capture lease) the
    // transition holds only while it is current; on a Desktop that is not
    // the selected Space the frames are written a second time after 0.1 s.
    LayoutApplicationReport setGeometryTransitionTransactionally(const DesktopProfileLayoutState& state, const std::shared_ptr<DesktopProfile>& profile,
                                                                 const ExplicitWorkspaceOperationCapability& capability, bool requiresCompleteApplication,
                                                                 const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease) override;
    void resynchronizeCanonicalRecordsIgnoringErrors() override;
    // Throws activeSpaceChangedDuringObservation unless the lease names the
    // Desktop and is current, or, without one, the Desktop is the active Space.
    void validateGeometryTransitionLease(const DesktopProfile& profile, const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease) const;
    // The settle wait of a geometry transition; a runtime wait unless replaced.
    using StabilizationWaiter = std::function<void(double seconds)>;
    void setVisibleProfileLayoutStabilizationWaiter(StabilizationWaiter waiter);

    // The command palette's explicit WorkArea edits and the window it acts
    // on are a facet of their own (palette/LayoutManagerPaletteEdits.hpp).
    LayoutManagerPaletteEdits& paletteEdits() const override { return *facets_.paletteEdits; }

    // The exact focused-window proof, the runtime wrappers of focused
    // windows and the system focus checks (a facet of its own, in focus/).
    LayoutManagerExactFocusProof& exactFocusProof() const override { return *facets_.exactFocusProof; }

    // Event-driven enrollment of one window (a facet of its own, in
    // enrollment/). Services of subsystems built elsewhere; each may be
    // absent. The fast enrollment reads them too.
    using RestrictedCandidateServices = LayoutManagerRestrictedCandidateServices;
    void setRestrictedCandidateServices(RestrictedCandidateServices services);
    StateLocked<RestrictedCandidateServices>& restrictedCandidateServices() override { return restrictedCandidateServices_; }
    LayoutManagerRestrictedCandidates& restrictedCandidates() const override { return *facets_.restrictedCandidates; }
    std::shared_ptr<AutomaticFocusedEnrollmentPublishing> restrictedCandidateFocusedEnrollment() const override {
        return restrictedCandidateServices_.withLock([](const RestrictedCandidateServices& services) { return services.focusedEnrollment; });
    }
    // Focus baselines, verified focus commits, automatic focus publication,
    // clicks, failure reconciliation and Desktop visits, on the model queue
    // unless a comment says otherwise.
    //
    // Services of subsystems built elsewhere; without a presentation
    // publisher nothing is presented and no Desktop has visible-target
    // evidence, without an executor no visit adopts or focuses a window.
    using FocusModelServices = LayoutManagerFocusModelServices;
    void setFocusModelServices(FocusModelServices services);
    // Observed focus changes are a facet of their own
    // (focus/LayoutManagerObservedFocus.hpp): a focus change the system made
    // is handed to the paths that own it, else committed to the model in an
    // automatic transition of its own.
    LayoutManagerObservedFocus& observedFocus() const override { return *facets_.observedFocus; }
    std::shared_ptr<WorkspaceFocusExecutor> focusExecutor() const override;
    FocusModelServices focusModelServices() const override;
    // The canonical registry's identity of the window, else its own, else none.
    std::optional<NativeWindowIdentity> canonicalNativeIdentity(const ManagedWindow& window) const;
    // The accepted focus of the profile with that window focused; none when
    // the window has no identity, the active layer no focused WorkArea or
    // the profile another focused window.
    std::optional<WindowClosureFocusBaselineSnapshot> focusBaselineSnapshot(const ManagedWindow& window, const DesktopProfile& profile,
                                                                            const std::optional<VisibleDesktopTargetEvidence>& visibleTarget) const override;
    // The baseline of the profile's focused window, looked up in the active layer.
    std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const override;
    using FallbackRestorationStates = std::unordered_map<NativeWindowIdentity, WindowClosureFallbackRestorationState>;
    // The front of every WorkArea of the active layer, by window.
    FallbackRestorationStates fallbackRestorationStates(const DesktopProfile& profile) const;
    // The same over every visible Desktop (ascending Desktop id), with the
    // proof each is visible; empty unless the profile's Desktop is shown.
    FallbackRestorationStates visibleFallbackRestorationStates(const DesktopProfile& profile) const override;

    // The operation generation of the owner kind now, and whether the kind's
    // generation is still the one given.
    std::uint64_t focusMutationGeneration(const FocusMutationOwnerKind& ownerKind) const;
    bool focusMutationGenerationIsCurrent(const FocusMutationOwnerKind& ownerKind, std::uint64_t operationGeneration) const;
    std::optional<OwnedFocusMutationToken> issueFocusMutationToken(const FocusMutationOwnerKind& ownerKind, const DesktopProfile& profile,
                                                                   const WorkspaceProfileRevision& profileRevision, std::uint64_t operationGeneration,
                                                                   const std::optional<NativeWindowIdentity>& observedNativeIdentity,
                                                                   const std::optional<Uuid>& observedTrackingID,
                                                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability);
    WorkspaceFocusExecutionSnapshot captureFocusExecutionSnapshot(const DesktopProfile& profile) const;
    // Commits the window as the focused window of the location's WorkArea
    // under a token of the owner kind; the final check runs inside the commit.
    VerifiedFocusCommitOutcome recordVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                   const std::shared_ptr<DesktopProfile>& profile, bool updateSelection, bool recordsActivation,
                                                   const FocusMutationOwnerKind& ownerKind,
                                                   const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                   const std::function<bool()>& finalCommitValidation = {}) override;
    // The focus executor's commits: the focus is staged on the live profile,
    // put back, and only the prepared state is committed; a refusal leaves
    // the profile at `source.model` and its revision. Never inside a lease.
    VerifiedFocusCommitOutcome commitStagedVerifiedFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                         const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                                         bool updateSelection, const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID);
    bool commitStagedFocusSelection(const std::shared_ptr<DesktopProfile>& profile, const WorkspaceFocusExecutionSnapshot& source,
                                    const FocusTransitionOwnerMode& owner, FocusTransitionID transactionID);
    // Commits an observed focus under the transition's lease, traces and
    // presents it; the "Verified …"/"Observed …" message, none when refused.
    std::optional<std::string> recordObservedExternalFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                                           const std::shared_ptr<DesktopProfile>& profile, bool updateSelection, bool recordsActivation,
                                                           const FocusMutationOwnerKind& ownerKind,
                                                           const std::optional<Snapshots>& presentationSnapshots,
                                                           std::function<void(const FocusPresentationOutcome&, bool)> onPresentationCompletion,
                                                           FocusTransitionID transactionID) override;
    // Window-closure commits: the selected WorkArea left empty (with or
    // without an observed window), the terminal reconciled focus, and the
    // clearing of accepted focus (presented only once committed).
    bool recordClosureOwnedSelectedEmptyState(const std::shared_ptr<ManagedWindow>& observedWindow, const std::optional<FocusedWindowLocation>& observedLocation,
                                              std::int64_t selectedWorkAreaID, const std::shared_ptr<DesktopProfile>& profile, const Uuid& transactionID) override;
    bool recordTerminalReconciledFocus(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                       const std::shared_ptr<DesktopProfile>& profile, const WindowClosureTerminalReconciliationToken& token) override;
    bool clearAcceptedFocusIfAuthorized(const std::shared_ptr<DesktopProfile>& profile, const FocusMutationOwnerKind& ownerKind,
                                        const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability) override;
    // The clear's commit alone, and its presentation: the generation it was
    // committed under, none when refused.
    std::optional<std::uint64_t> commitAcceptedFocusClearIfAuthorized(const std::shared_ptr<DesktopProfile>& profile, const FocusMutationOwnerKind& ownerKind,
                                                                      const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability) override;
    void publishAcceptedFocusClear(const DesktopProfile& profile, std::uint64_t operationGeneration) override;
    // The owner a transition owner commits under, `focusMutationOwner`, is
    // the model access's own (a static of LayoutModelAccess).

    // Automatic focus publication. Clears a focus that can carry no
    // baseline (the focused WorkArea, its restoration state, the focused
    // window) and returns the baseline of what is left.
    std::optional<WindowClosureFocusBaselineSnapshot> normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile);
    // Accepts and presents an automatic enrollment's focus when the model,
    // the caller's authority, the window and the system all still agree;
    // otherwise traces why and answers false.
    bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile,
                                                            std::uint64_t eventID, const std::string& source, const Snapshots& presentationSnapshots,
                                                            std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent);

    // Clicks and their evidence store are a facet of their own
    // (focus/LayoutManagerMouseFocusIntent.hpp), and so is the focus
    // executor's failure path (focus/LayoutManagerFocusFailureReconciliation.hpp).
    LayoutManagerMouseFocusIntent& mouseFocusIntent() const override { return *facets_.mouseFocusIntent; }
    LayoutManagerFocusFailureReconciliation& focusFailureReconciliation() const override { return *facets_.focusFailureReconciliation; }

    // Desktop layers are a facet of their own (layers/LayoutManagerLayers.hpp):
    // the hidden windows, layer hiding, the parked stack windows, the switch
    // frames, the layer-change transaction and the curtain.
    // The empty-WorkArea focus is a facet of its own
    // (focus/LayoutManagerEmptyWorkAreaFocus.hpp); the timed model-queue
    // call its targets enter is the engine's.
    void timedModelSync(std::string_view label, const std::function<void()>& body) override;
    LayoutManagerEmptyWorkAreaFocus& emptyWorkAreaFocus() const override { return *facets_.emptyWorkAreaFocus; }
    // Focus-visual intents: the check bound into every intent's
    // authorization. Like `isCurrent` for other scopes; for an intent it
    // leaves the transition's authority to the capability that guards it.
    // Any thread.
    bool isCurrentFocusVisualIntentDelivery(const DesktopPresentationAuthorization& authorization) const;

    // Outside activations on a visited Desktop are a facet of their own
    // (focus/LayoutManagerFocusAdoption.hpp), handed on as the Space
    // changes' focus adoption.
    LayoutManagerFocusAdoption& focusAdoption() const override { return *facets_.focusAdoption; }
    const std::shared_ptr<LayoutManagerFocusAdoption>& focusAdoptionFacet() const { return facets_.focusAdoption; }
    // Native Desktop tracking: Space-transfer discovery and the fast
    // enrollment of a just-activated application's focused window are
    // facets of their own (desktops/), reached through
    // spaceTransferDiscovery() and fastEnrollment().
    // Overlays: the empty-WorkArea backgrounds of every display are a facet
    // of their own (overlays/LayoutManagerVisibleEmptyWorkAreas.hpp).
    LayoutManagerVisibleEmptyWorkAreas& visibleEmptyWorkAreas() const override { return *facets_.visibleEmptyWorkAreas; }
    std::shared_ptr<FocusPresentationPublisher> focusPresentationPublisher() const override;
    // The focus model's and the focus transitions' services as handed in,
    // and when the user's latest focus command began (uptime).
    std::shared_ptr<LogicalWorkAreaFocusClearing> logicalWorkAreaFocusClearing() const override;
    std::function<void(const std::string& reason)> directionalIntentClearing() const override;
    std::function<void(const DesktopProfile& profile, std::int64_t workAreaID, const std::shared_ptr<ManagedWindow>& verifiedFocusedWindow)>
    activeWorkAreaLaunchDestinationPublishing() const override;
    std::optional<double> focusCommandBeganAtUptime() const override;
    // The window search over every Desktop and layer is a facet of its own
    // (navigation/LayoutManagerWindowSearch).
    LayoutManagerWindowSearch& windowSearch() const override { return *facets_.windowSearch; }

private:
    // The reason management is withheld on the active Desktop; "" when it is not.
    std::string managementWithheldReason() const;
    // The same, shared rather than copied, for checks that only read it.
    std::shared_ptr<const NativeSpaceInfo> sharedSelectedSpace() const;
    std::optional<ExplicitUndoProfileTransactionLease> undoProfileLease(const NativeSpaceSnapshot& snapshot, const std::string& key,
                                                                        const DesktopProfile& profile) const;
    ManagementAvailabilityPolicy availabilityPolicy() const;

    LeaseValidator defaultLeaseValidator(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID);
    void traceFrameRejection(const AutomaticFrameRejection& rejection) const;
    void writeConstrainedFrame(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const std::optional<FocusTransitionID>& transactionID,
                               const WindowFrameEffectContext& context, const FrameEffectExecutor& executeEffect,
                               const std::optional<FocusTransitionOwnerMode>& focusEffectOwner, const std::set<std::string>& affectedProfileIDs);
    bool bindsAnotherWindow(const ManagedWindow& window, const DesktopProfile& profile, std::int64_t windowID) const;

    Collaborators collaborators_;
    // Built last in the constructor: each facet takes the whole engine.
    LayoutManagerFacets facets_;
    // The members whose types only the concern files need.
    struct State;
    std::unique_ptr<State> state_;

    // Presentation currency, one scope each.
    bool activeDesktopIsCurrent(const DesktopPresentationAuthorization& authorization) const;
    bool visibleLogicalWorkAreaIsCurrent(const DesktopPresentationAuthorization& authorization,
                                         const LogicalWorkAreaFocus& focus, const DisplayGeometry& displayGeometry) const;
    bool visibleWorkAreaIntentIsCurrent(const DesktopPresentationAuthorization& authorization,
                                        const VisibleWorkAreaIntentPresentationAuthority& authority) const;
    bool visibleAcceptedFocusIsCurrent(const DesktopPresentationAuthorization& authorization,
                                       const VisibleTargetPresentationAuthority& authority) const;
    // False; a logical launch's refusal is traced with the stage that refused it.
    bool rejectVisibleAcceptedFocus(const VisibleTargetPresentationAuthority& authority, const std::string& validationStage) const;
    // Composition, handlers and shutdown.
    void installConstructionCallbacks();
    std::shared_ptr<DispatchQueue> layerActivationQueue_;
    WorkspaceEventSequencer workspaceEventSequencer_;
    // Automatic transactions.
    friend class LayoutManagerAutomaticModel;
    std::unique_ptr<LayoutManagerAutomaticModel> automaticModel_;
    // Window enrollment: the manager's, shared with its other concerns.
    StateLocked<std::map<std::string, std::set<AutomaticWindowKey>>> initializationRecoveryWindows_{{}, "layout-manager.initialization-recovery-windows"};
    EnrollmentServices enrollmentServices_;
    // Fronts on screen: one raise pass serves every change queued before it.
    StateLocked<bool> workAreaFrontRaisePending_{false, "layout-manager.front-raise-pending"};
    // Focus transitions of the model and focus effects under their owners.
    //
    // Removes the transition's entry from the four per-transition stores.
    void removePerTransitionLeases(FocusTransitionID transactionID) const;
    bool preservesLaunchDestinationForDisplayConvergence(const std::optional<std::string>& sourceDescriptor,
                                                         const std::optional<std::string>& destinationDescriptor);
    // Authorises by owner and runs the effect; inside the coordinator's
    // critical section. Throws focusTransitionSuperseded on refusal.
    void runFocusEffectUnderOwner(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation);
    StateLocked<FocusTransitionServices> focusTransitionServices_{{}, "layout-manager.focus-transition-services"};
    StateLocked<std::function<void()>> focusTransitionsBecameIdleHandler_{{}, "layout-manager.focus-transitions-idle-handler"};
    // Desktop management mode, Space changes and outside activations.
    struct ResumeMemento;
    struct ModeSwitchOutcome;
    void runDesktopManagementModeSwitch(ModeSwitchOutcome& outcome, DesktopManagementMode mode, const std::optional<std::string>& expectedNativeSpaceID,
                                        const std::optional<std::string>& resumeIgnoringSafetyPauseSource);
    DesktopManagementSnapshot finishDesktopResume(ModeSwitchOutcome& outcome, const std::optional<std::string>& resumeIgnoringSafetyPauseSource);
    void rollBackFailedDesktopResume(const ModeSwitchOutcome& outcome);
    std::optional<ResumeMemento> resumeMemento(const std::shared_ptr<DesktopProfile>& profile) const;
    CapturedWindowFrames captureVisibleWindowFrames();
    // On the model queue: the automatic placement records (only that
    // Desktop's when a key is given), every frame rejection and every
    // enrollment intent.
    void forgetAutomaticEnrollmentMemory(const std::optional<std::string>& desktopKey);
    void turnOffDesktopManagement(const NativeSpaceInfo& space, const std::string& key, bool finishesFocusTransition);
    void clearDirectionalIntentForModeChange();
    void traceDesktopManagement(std::string_view event, const std::optional<std::string>& key) const;
    StateLocked<SpaceChangeServices> spaceChangeServices_{SpaceChangeServices{}, "layout-manager.space-change-services"};
    LockedCallback<void> desktopManagementRuntimeSyncHandler_;
    // Geometry transitions.
    void waitForVisibleProfileLayoutStabilization(double seconds);
    // Throws the synchronisation error or the invariant violations.
    void synchronizeCanonicalRecordsOfLoadedProfiles();
    WorkspaceAutomaticCommitResult<std::monostate> commitGeometryLayoutState(const std::shared_ptr<DesktopProfile>& profile,
                                                                            const DesktopProfileLayoutState& state);
    void rollBackGeometryTransition(const std::shared_ptr<DesktopProfile>& profile, const DesktopProfileLayoutState& previousState,
                                    const CapturedWindowFrames& frames, const ExplicitWorkspaceOperationCapability& capability,
                                    const std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                    const std::optional<WindowClosureAutomaticEffectLease>& committedLease,
                                    const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease);
    StateLocked<StabilizationWaiter> stabilizationWaiter_{StabilizationWaiter{}, "layout-manager.stabilization-waiter"};
    // Event-driven enrollment of one window.
    StateLocked<RestrictedCandidateServices> restrictedCandidateServices_{RestrictedCandidateServices{}, "layout-manager.restricted-candidate-services"};
    // Focus baselines, verified commits, clicks, reconciliation and Desktop visits.
    StateLocked<FocusModelServices> focusModelServices_{FocusModelServices{}, "layout-manager.focus-model-services"};
    std::optional<VisibleDesktopTargetEvidence> focusCommitVisibleTarget(const DesktopProfile& profile) const;
    // Runs the commit through the closure focus arbiter with the token; true when accepted.
    bool commitClosureSensitive(const OwnedFocusMutationToken& token, const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                const WorkspaceClosureSensitiveCommitOperation& commit);
    void restoreFocusSource(const WorkspaceFocusExecutionSnapshot& source, DesktopProfile& profile) const;
    // The first failing check's reason, or none when all pass.
    std::optional<std::string> automaticFocusWithheldReason(const Uuid& trackingID, std::int64_t workAreaID, const DesktopProfile& profile,
                                                            const std::function<bool()>& authorityIsCurrent,
                                                            std::optional<WindowClosureFocusBaselineSnapshot>& baseline);
    // The focus executor's view of the manager (in focus/).
    friend class LayoutManagerFocusExecutionModel;
    // The planned automatic update.
    friend class PlannedAutomaticUpdate;
    // Whether the next automatic pass goes on with the start-up (set by the
    // start-up itself, which runs off the model queue), and how many of its
    // passes were asked for in a row after one that spent its whole write
    // budget or wrote no frame (model queue only).
    std::atomic<bool> continuesBootstrap_ = false;
    int bootstrapContinuations_ = 0;
    // Whether the pass asked for after a start-up pass that wrote frames may
    // still be asked for once more when it sees those frames as a burst of
    // simultaneous moves (model queue only).
    bool bootstrapMayRetryAfterOwnWrites_ = false;
    // Stack reorders (in overlays/).
    friend class StackHUDReorder;
    // Focus-visual intents: the intent's WorkArea is in the active layer its
    // Desktop published at the intent's revision.
    bool intentWorkAreaIsPublished(const VisibleWorkAreaIntentPresentationAuthority& authority) const;
    // Desktop layers, part 2: the layer commands (in layers/).
    friend class LayoutManagerLayerCommands;
    // WorkArea navigation across visible Desktops (in navigation/).
    friend class CrossDisplayWorkAreaNavigation;
    // The launch handoff transaction (in launch/).
    friend class LayoutManagerLogicalLaunchTransaction;
    // The Desktop shortcut route (in desktops/).
    friend class LayoutManagerConfiguredDesktopShortcut;
    // Focused-window assignment within one Desktop (in focus/).
    friend class LayoutManagerFocusedWindowAssignment;
    friend class LayoutManagerPendingFocusedEnrollment;
    // The return of focus after a full-screen Space (in focus/).
    friend class LayoutManagerFullScreenFocusReturn;
    std::unique_ptr<LayoutManagerFullScreenFocusReturn> fullScreenFocusReturn_;
};

}  // namespace corvane
