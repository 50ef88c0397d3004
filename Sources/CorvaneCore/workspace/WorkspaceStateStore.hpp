#pragma once

// The one commit point of the workspace model. Every change to a Desktop's
// model ends in one of its commits: the change is applied, derived state is
// repaired, the whole model is validated against its invariants, and on any
// failure every touched profile, every touched window's identity evidence
// and the canonical window registry are put back exactly as they were. A
// commit that changed what others care about publishes one new revision per
// changed profile, and only after every check has passed.
//
// Besides the commits it holds what every model transaction needs: a memento
// that puts one Desktop's model back exactly as it was (held by callers as
// an opaque Snapshot), the mutation fingerprint that decides whether a change
// is published, the repair of derived model state before validation, and the
// synchronisation of the model's window objects with the canonical window
// registry.
//
// A value, copied freely; copies share the registry. Everything runs on the
// model queue; the only locks taken are each window's own state lock and
// the profile's revision lock.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/identity/WorkspaceProjectionCommitting.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/RememberedLayerLedger.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"

namespace corvane {

class WorkspaceStateStore : public WorkspaceProjectionCommitting {
public:
    using CommitError = WorkspaceStateStoreCommitError;
    using Profiles = std::vector<std::shared_ptr<DesktopProfile>>;
    // The windows a proposal names by process id and window number.
    using KeyedWindows = std::map<AutomaticWindowKey, std::shared_ptr<ManagedWindow>>;
    // The windows a proposal names by tracking id.
    using TrackedWindows = std::map<Uuid, std::shared_ptr<ManagedWindow>>;
    // Profiles by native Space id.
    using ProfilesByID = std::map<std::string, std::shared_ptr<DesktopProfile>>;
    using WorkAreaWindows = std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>;
    using Violations = std::vector<std::string>;

    // The selection state of one layer.
    struct LayerState {
        std::int64_t selectedWorkAreaID = 0;
        std::int64_t primaryWorkAreaID = 0;
        std::optional<std::int64_t> focusedWorkAreaID{};
        std::map<std::int64_t, WorkAreaRestorationState> restorationStateByWorkAreaID{};

        friend bool operator==(const LayerState&, const LayerState&) = default;
    };

    // Everything of one profile that a model transaction may change without
    // changing its layer list or WorkArea geometry.
    class Memento {
    public:
        // A window's identity evidence at capture; restoring writes it back
        // into that same window object.
        struct IdentityEvidence {
            std::shared_ptr<ManagedWindow> window;
            std::optional<CGWindowBinding> binding{};
            std::optional<CGWindowIdentityMismatch> mismatch{};
        };

    private:
        friend class WorkspaceStateStore;

        WorkspaceProfileRevision revision{};
        bool isInitialized = false;
        std::optional<Uuid> focusedWindowTrackingID{};
        Uuid activeLayerID{};
        std::map<Uuid, ProfileWindowRegistry::Capture> layerRegistryCaptures{};
        std::map<Uuid, LayerState> layerStates{};
        RememberedLayerLedger rememberedLayers{};
        std::optional<CanonicalWindowRegistry::Snapshot> canonicalRegistrySnapshot{};
        // In tracking-id order, one entry per id.
        std::vector<std::pair<Uuid, IdentityEvidence>> identityEvidenceByTrackingID{};
    };

    // The rollback point callers hold; they do not look inside.
    struct Snapshot {
        Memento memento;
    };

    struct WorkAreaMutationFingerprint {
        double xRatio = 0;
        double yRatio = 0;
        double widthRatio = 0;
        double heightRatio = 0;

        friend bool operator==(const WorkAreaMutationFingerprint&, const WorkAreaMutationFingerprint&) = default;
    };

    // What others care about in a profile: equal before and after a change
    // means there is nothing to publish. The revision, recent focus,
    // remembered layers, other layers' geometry and the canonical registry
    // are left out on purpose.
    struct ProfileMutationFingerprint {
        bool isInitialized = false;
        std::optional<Uuid> focusedWindowTrackingID{};
        // The active layer's WorkAreas only.
        std::map<std::int64_t, WorkAreaMutationFingerprint> workAreas{};
        Uuid activeLayerID{};
        // "<LAYER-ID>:<name>" per layer, in layer order.
        std::vector<std::string> layerIdentities{};
        std::map<Uuid, LayerState> layerStates{};
        std::map<Uuid, ProfileWindowRegistry::MutationFingerprint> layerRegistries{};

        friend bool operator==(const ProfileMutationFingerprint&, const ProfileMutationFingerprint&) = default;
    };

    WorkspaceStateStore(std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry, bool enforceCanonicalIdentity, const AppLog& log)
        : canonicalRegistry_(std::move(canonicalRegistry)), enforceCanonicalIdentity_(enforceCanonicalIdentity), log_(&log) {}

    const std::shared_ptr<CanonicalWindowRegistry>& canonicalRegistry() const { return canonicalRegistry_; }
    bool enforceCanonicalIdentity() const { return enforceCanonicalIdentity_; }
    // Enforcement needs a registry to enforce against.
    bool identityIsEnforced() const { return enforceCanonicalIdentity_ && canonicalRegistry_ != nullptr; }

    // Memento and fingerprint.
    Snapshot snapshot(const DesktopProfile& profile) const { return {capture(profile, {})}; }
    // Puts the profile, its windows' identity evidence and the registry back
    // and steps the revision back. A snapshot may follow at most one
    // publication of the profile; after more, the restore is refused with a
    // logged and traced error, the model is left as it is and the result is
    // false.
    bool restore(const Snapshot& snapshot, DesktopProfile& profile) const;
    // Commits pass the windows they may touch that the profile does not hold
    // yet; an additional window wins over the profile's own object of the
    // same tracking id.
    Memento capture(const DesktopProfile& profile, const std::vector<std::shared_ptr<ManagedWindow>>& additionalWindows) const;
    // Writes a memento back; the revision is not touched.
    void restore(const Memento& memento, DesktopProfile& profile) const;
    static ProfileMutationFingerprint mutationFingerprint(const DesktopProfile& profile);

    // Normalisation: repairs each WorkArea's front window, restoration
    // states and the focus pair after stacks changed. Never adds, removes or
    // moves a window.
    static void normalize(DesktopProfile& profile);
    static void normalizeRestorationStates(DesktopProfile& profile);

    // Canonical synchronisation; nothing happens unless identity is
    // enforced. None of these rolls back: the caller restores its memento
    // when they throw.
    //
    // The window the model must hold for a window a mutation is about to
    // place: the record's runtime wrapper, a new record's, or the wrapper of
    // the record that already owns the window's identity.
    std::shared_ptr<ManagedWindow> canonicalRuntimeWindow(const std::shared_ptr<ManagedWindow>& window, DesktopProfile& profile,
                                                          std::uint64_t eventID) const;
    // Registers, binds and re-wraps every window the profiles hold.
    void synchronizeCanonicalRecords(const Profiles& profiles, CanonicalWindowRegistry& registry, std::uint64_t eventID) const;
    // Whether synchronising the profile's records would change nothing:
    // every window held has its record, as that record's wrapper, and no
    // record lacks a native identity its window has.
    static bool canonicalRecordsAreCurrent(const DesktopProfile& profile, const CanonicalWindowRegistry& registry);
    // The same for callers that changed windows outside a commit, then the
    // cross-profile check with every record required to have an owner.
    void synchronizeCanonicalIdentity(const Profiles& profiles, std::uint64_t eventID) const;
    // Drops the records of those windows none of the profiles holds any
    // more: windows that left the model while they live, so no later check
    // meets a record without an owner. Nothing when identity is not enforced.
    void releaseCanonicalRecords(const std::set<Uuid>& trackingIDs, const Profiles& profiles) const;

    // The proposal commit. Applies the proposal's mutations to the target
    // profile in one transaction, which may also take windows out of the
    // other profiles given (the target's own entry there is ignored). Every
    // `removeTrackedFromProfile` takes effect before the other mutations,
    // which then act in list order. With `publishesRevision`, every profile
    // whose fingerprint changed publishes one revision; with
    // `clearsAcceptedFocus`, the Desktop ends without a focused window and
    // WorkArea. Returns the frame writes in proposal order, for the caller to
    // apply after the model commit. Throws CommitError, or a registry error
    // unchanged, after putting everything back; nothing is published then.
    std::vector<AutomaticMutation> commit(const AutomaticUpdateProposal& proposal, const std::shared_ptr<DesktopProfile>& profile,
                                          const KeyedWindows& windows, const TrackedWindows& trackedWindows, const ProfilesByID& profilesByID,
                                          bool publishesRevision, bool clearsAcceptedFocus) const;
    // Installs a prepared model state, taken from this profile with
    // `snapshot` and changed by the caller, as one validated transaction;
    // publishes when the model changed.
    void commitPreparedProfileMutation(const Snapshot& prepared, const std::shared_ptr<DesktopProfile>& profile) const;

    // Focus, selection and stack order. The focus commits answer whether
    // the change holds and never throw; a refused one left the model as it
    // was.
    //
    // Makes the window the focused window of a WorkArea of the active layer
    // whose stack holds it.
    bool commitFocus(const ManagedWindow& window, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>& profile, bool updateSelection,
                     bool recordsActivation, bool publishesRevision) const;
    // No managed window of the Desktop has focus. True when focus is clear
    // afterwards, including when it already was.
    bool commitAcceptedFocusClear(const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision) const;
    // Puts one WorkArea's windows in a new order; the same window stays in
    // front. No layer means the active layer. Publishes when the order
    // changed.
    void commitStackOrder(const std::vector<Uuid>& order, std::int64_t workAreaID, const std::shared_ptr<DesktopLayer>& layer,
                          const std::shared_ptr<DesktopProfile>& profile) const;

    // Placements outside the proposal pipeline. The three single-window
    // commits run the proposal commit with one mutation; without
    // `publishesRevision` the revision is stepped back afterwards (the
    // published-mutation hook has then run once).
    void commitAssignment(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, const std::shared_ptr<DesktopLayer>& layer,
                          const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision) const;
    void commitDetachment(const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision) const;
    void commitUnassigned(const std::shared_ptr<ManagedWindow>& window, UnassignedReason reason, const std::shared_ptr<DesktopProfile>& profile,
                          bool publishesRevision) const;
    // Replaces the active layer's whole arrangement. Only a published
    // projection clears the active layer's restoration states; an
    // unpublished one that would change nothing is not committed.
    void commitProjection(const WorkAreaWindows& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                          const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, bool publishesRevision,
                          const std::shared_ptr<DesktopProfile>& profile) const override;
    // Puts a fresh wrapper in place of a tracked window's stale one, in the
    // active layer and, with identity enforced, in the registry.
    void commitRuntimeWrapperReplacement(const std::shared_ptr<ManagedWindow>& window, const Uuid& trackingID,
                                         const std::optional<NativeWindowIdentity>& nativeIdentity,
                                         const std::optional<CGWindowBindingEvidence>& evidence, std::uint64_t eventID, bool publishesRevision,
                                         const std::shared_ptr<DesktopProfile>& profile) const;

    // The end of a tracked window. The exact closure removal takes a window
    // whose closure was proven out of its WorkArea and leaves that WorkArea
    // selected and waiting for its successor (or empty), in one revision.
    void commitExactClosureRemoval(const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity, std::int64_t workAreaID,
                                   const std::shared_ptr<DesktopProfile>& profile, const WindowRetirementAuthorization& authorization) const;
    // Retires the canonical record of a window no Desktop holds any more
    // once its application terminated; no profile is touched.
    void commitDetachedCanonicalRetirement(const WindowRetirementAuthorization& authorization) const;

    // Whole prepared arrangements. New layout states for several Desktops
    // at once (keyed by native Space id; every profile given is validated,
    // rolled back and published together), or a new layer set of one
    // Desktop with its model state.
    void commitLayoutTransitions(const std::map<std::string, DesktopProfile::LayoutState>& transitions, const Profiles& profiles) const;
    void commitPreparedLayerMutation(const DesktopProfile::LayersState& layers, const Snapshot& model,
                                     const std::shared_ptr<DesktopProfile>& profile) const;

private:
    friend class WorkspaceProposalCommit;

    // The invariant check of one profile: against the registry when
    // identity is enforced, the model alone when it is not, and the one
    // text "canonical-registry-unavailable" when enforcement has no
    // registry to enforce against.
    Violations profileViolations(const std::shared_ptr<DesktopProfile>& profile) const;
    // The check a `retire` or `retireTracked` mutation makes before it
    // detaches its window.
    void validateRetirement(const WindowRetirementAuthorization& authorization, const Uuid& trackingID,
                            const std::optional<NativeWindowIdentity>& nativeIdentity, const DesktopProfile& profile) const;
    void commitSingleWindow(AutomaticMutation mutation, const std::shared_ptr<ManagedWindow>& window, const std::shared_ptr<DesktopProfile>& profile,
                            bool publishesRevision) const;
    // The registry as the memento's snapshot holds it, when both exist.
    void restoreCanonicalRegistry(const Memento& memento) const;
    void publishIfChanged(DesktopProfile& profile, const ProfileMutationFingerprint& before) const;
    // A commit that may publish a revision compares against the profile as it
    // was; one that publishes none reads nothing (a fingerprint walks the
    // whole Desktop), and its publish does nothing.
    static std::optional<ProfileMutationFingerprint> revisionBaseline(const DesktopProfile& profile, bool publishesRevision);
    void publishIfChanged(DesktopProfile& profile, const std::optional<ProfileMutationFingerprint>& before) const;

    bool revisionAllowsRestore(const WorkspaceProfileRevision& snapshotRevision, const DesktopProfile& profile) const;

    std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry_;
    bool enforceCanonicalIdentity_;
    const AppLog* log_;
};

}  // namespace corvane
