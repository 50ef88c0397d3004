#pragma once

// The window model's enrollment: the automatic placement records, the first
// model of a Desktop and of the visible Desktops, the windows a first model
// found on screen (initialisation recovery), the windows another record
// claims (ownership recovery), where a window already on screen sits, and
// the enrollment intents that say where a process's next window goes. The
// services it asks (Space membership, placement memory, layers, restart
// restore, focus location) are the manager's, handed in after construction;
// each may be absent and then answers as if it had nothing.
//
// Model operations run on the model queue unless a comment says otherwise.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
struct LayoutModelCollaborators;
struct LayoutManagerEnrollmentServices;
class ManagedWindow;
class VisibleSnapshotIndex;
class WindowSpaceMembershipProviding;
class WorkArea;
struct AutomaticEnrollmentIntent;
struct AutomaticWindowKey;
struct AutomaticWindowObservation;
struct AutomaticWindowOwnershipRecovery;
struct AutomaticWorkspaceCapture;
struct CGWindowBinding;
struct DesktopManagementLease;
struct DisplayGeometry;
struct ManagedWindowEvent;
struct VisibleDesktopInitializationObservation;
struct WindowCandidateHint;
struct WorkAreaLaunchDestination;

class LayoutManagerEnrollment final {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    using Snapshots = std::vector<DebugWindowSnapshot>;

    explicit LayoutManagerEnrollment(LayoutModelAccess& model);
    LayoutManagerEnrollment(const LayoutManagerEnrollment&) = delete;
    LayoutManagerEnrollment& operator=(const LayoutManagerEnrollment&) = delete;

    // Automatic placement records: one per window the automatic update has
    // seen but not yet placed, at most 128, oldest dropped first.
    //
    // Records the windows no record knows yet as pending for Space
    // ownership, after dropping the records of windows that are gone.
    void rememberUnownedAutomaticCandidates(const std::shared_ptr<ManagedWindow>& focusedWindow, const Windows& visibleWindows);
    void clearUnownedAutomaticCandidate(const ManagedWindow& window);
    // Only the records bound to that Desktop when a key is given.
    void removeAutomaticPlacementRecords(const ManagedWindow& window, const std::optional<std::string>& desktopKey);
    std::shared_ptr<WorkArea> pendingAutomaticDestination(const ManagedWindow& window, const DesktopProfile& profile) const;
    void trimAutomaticWindowPlacements();
    // After the Desktop's WorkArea layout changed: forgets what its old
    // layout decided, and takes the windows that were only pending there out
    // of its model.
    void invalidateAutomaticEnrollmentStateAfterLayoutChange(const std::shared_ptr<DesktopProfile>& profile);
    // The transaction's own observation inside an automatic transaction;
    // otherwise the focused window and the live manageable visible windows.
    AutomaticWindowObservation automaticWindowObservation(const Snapshots& snapshots, bool requiresFocusedWindow);

    // The first model of a Desktop, built from the windows on screen: the
    // number of windows handled, or none when the start-up bootstrap is off
    // or the Desktop has a model already. Any failure puts the Desktop back
    // as it was. With `publishModel` false the new model stays installed
    // under the old revision, for a caller that commits it with its own
    // change. On the model queue.
    std::optional<int> initializeProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                                                 const std::function<void()>& beforeCommitValidation, bool publishModel,
                                                 const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                 const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                 const std::optional<std::uint64_t>& expectedKnownIntentRevision);
    // Puts every manageable visible window of the Desktop into a WorkArea,
    // or tracks it unassigned; how many it handled. The windows are those of
    // the automatic transaction in progress when `mayReadAutomaticTransactionRows`
    // and it holds any, else those on screen now.
    int importVisibleWindows(const std::shared_ptr<DesktopProfile>& profile, const std::optional<FocusTransitionID>& transactionID,
                             bool mayReadAutomaticTransactionRows);
    // The Spaces holding a window-server window, or none when unknown.
    using SpaceMembership = std::function<std::optional<std::set<std::uint64_t>>(std::int64_t windowID)>;
    // Initialisation-recovery windows: the window-server windows that were
    // on a Desktop when its first model was built. They return to their
    // saved places rather than count as new windows.
    void recordInitializationRecoveryWindows(const DesktopProfile& profile, const NativeSpaceInfo& space, const Snapshots& snapshots,
                                             const SpaceMembership& membership);
    bool isInitializationRecoveryWindow(const AutomaticWindowKey& key, const DesktopProfile& profile) const;

    // First models of the visible Desktops, each one all-or-nothing over
    // every Desktop model, from one observation of the screen.
    //
    // From outside the model queue: initialises every visible managed
    // Desktop without a model; how many it initialised. 0 when the
    // bootstrap is off or no Space membership can be asked.
    int initializeCurrentlyVisibleManagedProfilesIfNeeded();
    int initializeCurrentlyVisibleManagedProfilesIfNeededOnModelQueue(const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                                      const std::optional<std::uint64_t>& expectedKnownIntentRevision);
    // The size of the enrolment list when this call built the model; none
    // when the bootstrap is off or the Desktop has a model.
    std::optional<int> initializeVisibleProfileIfNeeded(const std::shared_ptr<DesktopProfile>& profile, const NativeSpaceInfo& space,
                                                        const std::optional<FocusTransitionID>& transactionID,
                                                        const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                        const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                        const std::optional<std::uint64_t>& expectedKnownIntentRevision,
                                                        const std::optional<VisibleDesktopInitializationObservation>& observation);
    VisibleDesktopInitializationObservation captureVisibleDesktopInitializationObservation(const WindowSpaceMembershipProviding& membershipProvider);
    // At least one current Space, no two on displays whose identifiers are
    // equal ignoring case, and no key twice.
    static bool validVisibleSpaceTopology(const NativeSpaceSnapshot& topology);
    // Proves that nothing the observation rests on has changed.
    void validateVisibleProfileInitializationLease(const NativeSpaceSnapshot& topology, const NativeSpaceInfo& space, const DisplayGeometry& geometry,
                                                   const DesktopManagementLease& managementLease, std::uint64_t spaceGeneration,
                                                   std::uint64_t geometryGeneration, const std::optional<FocusTransitionID>& transactionID,
                                                   const DesktopProfile& profile);

    // Where a window sits right now among the active layer's WorkAreas,
    // from geometry and window-server evidence; none when that is unclear.
    std::shared_ptr<WorkArea> spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                         const Snapshots& snapshots, const std::optional<Rect>& observedFrame) const;
    // The same, except that the window's saved place comes first while the
    // Desktop has no model, and for its initialisation-recovery windows.
    std::shared_ptr<WorkArea> spatialRecoveryDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                 const Snapshots& snapshots, const std::optional<Rect>& observedFrame) const;
    // The visible windows of the active Desktop that another record claims,
    // each with the WorkArea to take it back into; empty unless the Desktop
    // is the selected Space and Space membership can be asked. `rows`
    // indexes `snapshots`.
    std::vector<AutomaticWindowOwnershipRecovery> automaticWindowOwnershipRecoveries(const DesktopProfile& profile, const Windows& trackedWindows,
                                                                                     const Windows& visibleWindows, const Snapshots& snapshots,
                                                                                     const VisibleSnapshotIndex& rows,
                                                                                     const AutomaticWorkspaceCapture& capture) const;

    // Enrollment intents: where a process's next window should go, captured
    // when it opens a window or takes focus, and handed to the window once
    // it is seen. The intents live in the enrollment controller.
    //
    // Enters the model queue later; holds the manager weakly. A capture
    // whose Space generation is stale completes with none and touches
    // nothing. The completion runs on the model queue.
    void captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                               std::function<void(std::optional<AutomaticEnrollmentIntent>)> completion);
    // Enters the model queue synchronously.
    std::optional<AutomaticEnrollmentIntent> captureAutomaticEnrollmentIntent(const ManagedWindowEvent& event);
    std::optional<AutomaticEnrollmentIntent> captureAutomaticEnrollmentIntentUnlocked(const ManagedWindowEvent& event);
    // The window's exact intent while it is still valid on that Desktop; an
    // invalid one is removed, another Desktop's left in place.
    std::optional<AutomaticEnrollmentIntent> retainedEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window,
                                                                      const DesktopProfile& profile, const NativeSpaceInfo& space);
    // The same on the selected Space's Desktop.
    std::optional<AutomaticEnrollmentIntent> retainedEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window, bool wasFocused,
                                                                      const std::optional<Uuid>& hintedIntentID);
    std::optional<AutomaticEnrollmentIntent> promoteEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window, bool wasFocused,
                                                                     const std::optional<Uuid>& hintedIntentID,
                                                                     const std::optional<std::string>& profileID);
    std::optional<WorkAreaLaunchDestination> validatedLogicalLaunchDestination(const ManagedWindowEvent& event, bool requiresBoundProcess,
                                                                               const std::optional<ProcessInstanceIdentity>& provenProcessIdentity);
    bool validatedLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination) const;
    // The intent's WorkArea on this Desktop, else the selected WorkArea.
    std::shared_ptr<WorkArea> newWindowDestinationWorkArea(const std::optional<AutomaticEnrollmentIntent>& intent, const DesktopProfile& profile) const;
    // The one visible row of the bound window, or none.
    static std::optional<DebugWindowSnapshot> visibleSnapshot(const CGWindowBinding& binding, std::int32_t pid, const Snapshots& snapshots);
    static bool exactBindingIsEligibleForAutomaticEnrollment(const ManagedWindow& window, const Snapshots& snapshots);
    // Restart restore keeps the window for itself.
    bool restartRestoreDecides(const ManagedWindow& window) const;
    // The window's remembered layer, else its rule's target layer, is not
    // the active layer.
    bool enrollmentRoutesToBackLayer(const ManagedWindow& window, const DesktopProfile& profile);
    // An exclusion or a do-not-manage rule released the window from a
    // WorkArea of this Desktop's shown layer: only the broad pass takes it
    // back, with every other such window of the Desktop in the same commit,
    // each to the WorkArea it left. An event about one of them must not
    // enroll it alone into the selected WorkArea.
    bool readmissionIsLeftToBroadPass(const ManagedWindow& window, const DesktopProfile& profile) const;
    std::uint64_t currentSpaceGeneration() const;

    // Rebase of a just-created window's enrollment intent.
    //
    // Enters the model queue synchronously. When the Space generation moved
    // on before the focused new window of the hint could be enrolled,
    // captures its intent again; the fresh intent replaces the hint's only
    // when it names the WorkArea still selected, otherwise none and the old
    // intent stays.
    std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntent(const WindowCandidateHint& hint);

private:
    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    // The manager's own, which its other concerns read too.
    const LayoutManagerEnrollmentServices& enrollmentServices_;
    StateLocked<std::map<std::string, std::set<AutomaticWindowKey>>>& initializationRecoveryWindows_;

    static constexpr std::size_t kMaximumAutomaticPlacementRecords = 128;
    // Gone: the element's process or role read says the element is invalid.
    bool automaticWindowIsGone(const ManagedWindow& window) const;
    // Who may build a first model, resolved once at its start.
    struct FirstModelAuthority {
        std::optional<ExplicitWorkspaceOperationCapability> capability;
        std::optional<AutomaticWorkspaceOperationLease> lease;
        std::uint64_t knownIntentRevision = 0;
    };
    FirstModelAuthority resolveFirstModelAuthority(const std::optional<ExplicitWorkspaceOperationCapability>& explicitCapability,
                                                   const std::optional<AutomaticWorkspaceOperationLease>& automaticCapability,
                                                   const std::optional<std::uint64_t>& expectedKnownIntentRevision) const;
    bool firstModelAuthorityIsCurrent(const FirstModelAuthority& authority) const;
    // Runs the model change under the transition's owner (explicit with a
    // capability, automatic otherwise), or directly without a transition.
    void underFirstModelTransition(const std::optional<FocusTransitionID>& transactionID, const FirstModelAuthority& authority,
                                   const std::string& profileID, const std::function<void()>& change);
    // Commits the prepared model of the profiles through the closure
    // arbiter; false when it declined.
    struct FirstModelPublication {
        std::shared_ptr<DesktopProfile> baselineProfile;
        WorkspaceProfileRevision baselineSourceRevision{};
        std::set<std::string> affectedProfileIDs;
        // Besides the authority: what must still hold before the arbiter's lock.
        std::function<bool()> preflight;
        // Under the arbiter's lock: the source revisions are still current.
        std::function<bool()> lockedValidation;
        // Installs the prepared models; throws a commit error.
        std::function<void()> commitPrepared;
        std::function<void()> rollback;
    };
    bool publishFirstModels(const FirstModelAuthority& authority, const FirstModelPublication& publication);
    // Selects the saved (else the primary) WorkArea and clears focus.
    void selectFirstModelWorkAreaWithoutFocus(const std::shared_ptr<DesktopProfile>& profile);
    // Commits the window as placed in the WorkArea, keeping the revision.
    void enrollIntoFirstModel(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile);
    Rect displayFrame(const DesktopProfile& profile) const;
    // The windows a visible Desktop's first model enrols, with their frames.
    using VisibleEnrollmentList = std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>>;
    // Throws incompleteVisibleWindowObservation (traced) unless every window
    // the window server shows on the Desktop was identified.
    VisibleEnrollmentList completeVisibleDesktopObservation(const VisibleDesktopInitializationObservation& observation, const NativeSpaceInfo& space,
                                                            const DesktopProfile& profile, const Rect& displayFrame);
    bool visibleEnrollmentWindowsUnchanged(const VisibleEnrollmentList& windows, const VisibleDesktopInitializationObservation& observation) const;
    // Places the listed windows into the live model of the Desktop; writes
    // how many hidden windows came back into the counter.
    void buildVisibleDesktopModel(const std::shared_ptr<DesktopProfile>& profile, const VisibleEnrollmentList& windows, int& hiddenWindowCount,
                                  const Snapshots& snapshots);
    // The focused WorkArea when the model's focused window is verified to be
    // the system's focused window; none otherwise.
    std::optional<std::int64_t> verifiedTrackedFocus(const DesktopProfile& profile);
    // Rebase of a just-created window's enrollment intent.
    std::optional<AutomaticEnrollmentIntent> rebaseFocusedWindowCreationIntentUnlocked(const WindowCandidateHint& hint);
};

}  // namespace corvane
