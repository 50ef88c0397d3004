#pragma once

// One run of the state store's proposal commit, with the working state that
// lives only for that call: the other profiles, the fingerprints and
// mementos taken before anything changed, the keyed windows' identity
// evidence, the tracking ids that placements resolved to another canonical
// window, the windows detached and enrolled so far, and the frame writes.
//
// The steps run in a fixed order, one function each: refuse without a
// registry to enforce against, pre-validate, capture, take windows out of
// other profiles, synchronise identity, apply the mutations in list order,
// clear accepted focus, settle canonical retirement, run the saved-placement
// hook, normalise, post-validate, publish, report enrolled windows. Any
// failure after the capture puts every profile, the keyed windows' evidence
// and the registry back before the error is rethrown.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {

class WorkspaceProposalCommit {
public:
    WorkspaceProposalCommit(const WorkspaceStateStore& store, const AutomaticUpdateProposal& proposal, std::shared_ptr<DesktopProfile> target,
                            const WorkspaceStateStore::KeyedWindows& windows, const WorkspaceStateStore::TrackedWindows& trackedWindows,
                            const WorkspaceStateStore::ProfilesByID& profilesByID);

    std::vector<AutomaticMutation> run(bool publishesRevision, bool clearsAcceptedFocus);

private:
    struct KeyedEvidence {
        std::optional<CGWindowBinding> binding{};
        std::optional<CGWindowIdentityMismatch> mismatch{};
    };

    // Steps, in the order they run.
    void refuseWithoutRegistryToEnforce() const;
    void collectOtherProfiles();
    void preValidate() const;
    void capture();
    void refuseRepeatedRetirements() const;
    void removeFromOtherProfiles();
    void synchronizeBeforeMutations();
    void applyMutations();
    void clearAcceptedFocus();
    void settleCanonicalRetirement();
    void restoreSavedPlacements();
    void normalizeAll();
    void postValidate() const;
    void publish();
    void reportEnrolledWindows();
    void rollback();

    // The main pass, one function per mutation kind.
    void apply(const AutomaticMutation& mutation);
    void apply(const AutomaticMutation::Place& mutation);
    void apply(const AutomaticMutation::PlaceInLayer& mutation);
    void apply(const AutomaticMutation::PlaceTracked& mutation);
    void apply(const AutomaticMutation::SetPending& mutation);
    void apply(const AutomaticMutation::SetUnassigned& mutation);
    void apply(const AutomaticMutation::SetTrackedUnassigned& mutation);
    void apply(const AutomaticMutation::Remove& mutation);
    void apply(const AutomaticMutation::RemoveTracked& mutation);
    void apply(const AutomaticMutation::Retire& mutation);
    void apply(const AutomaticMutation::RetireTracked& mutation);
    void apply(const AutomaticMutation::InitializeProfile& mutation);
    void apply(const AutomaticMutation::BindIdentity& mutation);
    void apply(const AutomaticMutation::SetFocused& mutation);
    void apply(const AutomaticMutation::SetFocusedPreservingSelection& mutation);
    void apply(const AutomaticMutation::SetWorkAreaFront& mutation);

    // Lookups the mutations share.
    std::shared_ptr<ManagedWindow> keyedWindow(std::int32_t pid, const std::optional<std::int64_t>& windowID) const;
    std::shared_ptr<ManagedWindow> trackedWindow(const Uuid& trackingID, const char* missingCode) const;
    std::shared_ptr<ManagedWindow> canonical(const std::shared_ptr<ManagedWindow>& window) const;
    // The first layer, active first, holding the tracking id; else the active layer.
    std::shared_ptr<DesktopLayer> layerOf(const Uuid& trackingID) const;
    Uuid remapped(const Uuid& trackingID) const;
    // The keyed window resolved to its canonical window, remembered in the remap.
    std::shared_ptr<ManagedWindow> resolveKeyedPlacement(std::int32_t pid, const std::optional<std::int64_t>& windowID);
    void place(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, const std::shared_ptr<DesktopLayer>& layer);
    void placeIntoLayerRegistry(const WindowPlacement& placement, const std::shared_ptr<ManagedWindow>& window);
    void focus(const Uuid& trackingID, std::int64_t workAreaID, bool updatesSelection);
    void retire(const std::shared_ptr<ManagedWindow>& window, const WindowRetirementAuthorization& authorization);
    WorkspaceStateStore::Profiles allProfiles() const;
    // Each layer registry's change count, profile after profile.
    std::vector<std::uint64_t> registryChangeCounts() const;
    // Whether the registry's last agreement, found with every profile valid,
    // stands for these profiles as they and the registry are now.
    bool agreesAsLastFound(const WorkspaceStateStore::Profiles& profiles) const;
    // Notes on every profile that it stands valid as it is now.
    void markProfilesValidated() const;
    bool initializesProfile() const;

    const WorkspaceStateStore& store_;
    const AutomaticUpdateProposal& proposal_;
    const std::shared_ptr<DesktopProfile> target_;
    const WorkspaceStateStore::KeyedWindows& windows_;
    const WorkspaceStateStore::TrackedWindows& trackedWindows_;
    const WorkspaceStateStore::ProfilesByID& profilesByID_;

    WorkspaceStateStore::ProfilesByID otherProfiles_;
    // The registries' change counts when the pre-validation passed.
    std::vector<std::uint64_t> validatedRegistryChanges_;
    std::optional<WorkspaceStateStore::ProfileMutationFingerprint> targetFingerprint_;
    std::map<std::string, WorkspaceStateStore::ProfileMutationFingerprint> otherFingerprints_;
    std::optional<WorkspaceStateStore::Memento> targetMemento_;
    std::map<std::string, WorkspaceStateStore::Memento> otherMementos_;
    // Per window object: two wrappers of one tracking id may carry
    // different evidence.
    std::vector<std::pair<std::shared_ptr<ManagedWindow>, KeyedEvidence>> keyedEvidence_;
    std::map<Uuid, Uuid> remap_;
    std::set<Uuid> detached_;
    std::vector<std::pair<std::shared_ptr<ManagedWindow>, std::int64_t>> enrolled_;
    std::vector<AutomaticMutation> frames_;
};

}  // namespace corvane
