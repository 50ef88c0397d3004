#pragma once

// The one commit point of the workspace model. This part holds what every
// model transaction needs from it: a memento that puts one Desktop's model
// back exactly as it was (held by callers as an opaque Snapshot), the
// mutation fingerprint that decides whether a change is published as a new
// revision, the repair of derived model state before validation, and the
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
#include <string>
#include <vector>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CGWindowIdentityMismatch.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ProfileWindowRegistry.hpp"
#include "CorvaneCore/model/RememberedLayerLedger.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"

namespace corvane {

class WorkspaceStateStore {
public:
    using CommitError = WorkspaceStateStoreCommitError;
    using Profiles = std::vector<std::shared_ptr<DesktopProfile>>;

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
        std::map<Uuid, ProfileWindowRegistry::Snapshot> layerRegistrySnapshots{};
        std::map<Uuid, LayerState> layerStates{};
        RememberedLayerLedger rememberedLayers{};
        std::optional<CanonicalWindowRegistry::Snapshot> canonicalRegistrySnapshot{};
        std::map<Uuid, IdentityEvidence> identityEvidenceByTrackingID{};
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
    // The same for callers that changed windows outside a commit, then the
    // cross-profile check with every record required to have an owner.
    void synchronizeCanonicalIdentity(const Profiles& profiles, std::uint64_t eventID) const;

private:
    bool revisionAllowsRestore(const WorkspaceProfileRevision& snapshotRevision, const DesktopProfile& profile) const;

    std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry_;
    bool enforceCanonicalIdentity_;
    const AppLog* log_;
};

}  // namespace corvane
