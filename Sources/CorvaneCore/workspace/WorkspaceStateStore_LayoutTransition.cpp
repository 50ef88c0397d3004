// Prepared arrangements installed as one validated transaction: new layout
// states for several Desktops at once, and a new layer set of one Desktop
// with its model state. A memento does not cover the layer list or the
// WorkArea geometry, so both keep their own copy of what they replace.

#include <set>

#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"

namespace corvane {
namespace {

using CommitError = WorkspaceStateStore::CommitError;

constexpr const char* kInvalidTransition = "invalid-multi-profile-layout-transition";

// Runs before anything is captured or changed, so a refusal needs no rollback. The profiles may
// outnumber the transitions: with profiles A and B a transition for A alone is accepted, while one
// for C is refused, as is an empty set.
void refuseUnusableTransitions(const std::map<std::string, DesktopProfile::LayoutState>& transitions, const WorkspaceStateStore::Profiles& profiles) {
    std::set<std::string> profileIDs;
    for (const auto& profile : profiles) {
        // The commit looks profiles up by this id, so a second profile with the same id would be
        // hidden behind the first.
        if (!profileIDs.insert(profile->nativeSpaceID()).second) throw CommitError::invariantViolation({kInvalidTransition});
    }
    if (transitions.empty()) throw CommitError::invariantViolation({kInvalidTransition});
    for (const auto& [profileID, state] : transitions) {
        if (!profileIDs.contains(profileID)) throw CommitError::invariantViolation({kInvalidTransition});
    }
}

// What a layer list must be for the profile to take it. Prepared sets
// always are; one that is not is refused before anything changes rather
// than stopping the process.
WorkspaceStateStore::Violations installabilityViolations(const DesktopProfile::LayersState& layers) {
    // Returns at once, because the next check reads the first element, which an empty list does
    // not have.
    if (layers.layers.empty()) return {"layers-empty"};
    WorkspaceStateStore::Violations violations;
    if (!layers.layers.front().isMain) violations.push_back("first-layer-not-main");
    // Starts at 1 because the first layer has its own check. The break keeps the text from being
    // listed once per extra main layer.
    for (std::size_t index = 1; index < layers.layers.size(); ++index) {
        if (layers.layers[index].isMain) {
            violations.push_back("multiple-main-layers");
            break;
        }
    }
    std::set<Uuid> ids;
    std::set<std::string> names;
    bool duplicateID = false;
    bool duplicateName = false;
    for (const auto& layer : layers.layers) {
        duplicateID |= !ids.insert(layer.id).second;
        // Names are compared in lower case, so "Work" and "work" count as duplicates. The loop
        // runs to the end, so a repeated id does not hide a repeated name.
        duplicateName |= !names.insert(lowercased(layer.name)).second;
    }
    if (duplicateID) violations.push_back("duplicate-layer-id");
    if (duplicateName) violations.push_back("duplicate-layer-name");
    if (!ids.contains(layers.activeLayerID)) violations.push_back("active-layer-missing:" + layers.activeLayerID.uuidString());
    return violations;
}

}  // namespace

// Installs the new layouts on the live profiles, checks the result as a whole and publishes last.
// One failing Desktop rolls back every profile in the list, not only its own.
void WorkspaceStateStore::commitLayoutTransitions(const std::map<std::string, DesktopProfile::LayoutState>& transitions,
                                                  const Profiles& profiles) const {
    refuseUnusableTransitions(transitions, profiles);
    ProfilesByID profilesByID;
    std::vector<ProfileMutationFingerprint> fingerprints;
    std::vector<DesktopProfile::LayoutState> priorLayouts;
    std::vector<Memento> mementos;
    // Everything is captured before the first profile changes. The three vectors share the index
    // order of profiles, and the rollback and the publication rely on that.
    for (const auto& profile : profiles) {
        profilesByID.emplace(profile->nativeSpaceID(), profile);
        fingerprints.push_back(mutationFingerprint(*profile));
        priorLayouts.push_back(profile->activeLayer()->captureLayoutState(profile->focusedWindowTrackingID()));
        mementos.push_back(capture(*profile, {}));
    }
    const auto registrySnapshot = canonicalRegistry_ ? std::optional(canonicalRegistry_->snapshot()) : std::nullopt;
    // The layouts go back first and the mementos after them, so focus, selection and restoration
    // states end as captured whatever the layout restore left in them.
    const auto rollback = [&] {
        for (std::size_t index = 0; index < profiles.size(); ++index) profiles[index]->restoreLayoutState(priorLayouts[index]);
        for (std::size_t index = 0; index < profiles.size(); ++index) restore(mementos[index], *profiles[index]);
        if (registrySnapshot) canonicalRegistry_->restore(*registrySnapshot);
    };

    Violations violations;
    try {
        // After a geometry change, an undo or an import, no WorkArea counts
        // as verified-focused or awaiting a successor until focus is
        // committed again.
        for (const auto& [profileID, state] : transitions) {
            const auto& profile = profilesByID.at(profileID);
            profile->restoreLayoutState(state);
            // Must follow restoreLayoutState, so that the map is empty whatever that call did to
            // it.
            profile->setRestorationStateByWorkAreaID({});
        }
        if (!enforceCanonicalIdentity_) {
            // Profiles without a transition are checked too, so a violation already present in one
            // of them also refuses the commit.
            for (const auto& profile : profiles) {
                auto texts = WorkspaceInvariantValidator::violations(*profile);
                violations.insert(violations.end(), texts.begin(), texts.end());
            }
        } else if (!canonicalRegistry_) {
            // Recorded rather than thrown, so it takes the same rollback path as other violations;
            // by now the layouts are already installed.
            violations = {"canonical-registry-unavailable"};
        } else {
            synchronizeCanonicalRecords(profiles, *canonicalRegistry_, 0);
            violations = WorkspaceInvariantValidator::violations(profiles, *canonicalRegistry_, false);
        }
    } catch (...) {
        rollback();
        throw;
    }
    if (!violations.empty()) {
        rollback();
        throw CommitError::invariantViolation(std::move(violations));
    }
    // Reached only when every profile has passed. Each one is compared with its own fingerprint,
    // so a Desktop whose state did not change gets no new revision.
    for (std::size_t index = 0; index < profiles.size(); ++index) publishIfChanged(*profiles[index], fingerprints[index]);
}

// Takes the layer list and the model state as a pair: the list decides which layers exist, the
// memento fills them. An unusable list is refused before anything is captured.
void WorkspaceStateStore::commitPreparedLayerMutation(const DesktopProfile::LayersState& layers, const Snapshot& model,
                                                      const std::shared_ptr<DesktopProfile>& profile) const {
    if (auto refused = installabilityViolations(layers); !refused.empty()) throw CommitError::invariantViolation(std::move(refused));
    const auto before = mutationFingerprint(*profile);
    const auto previousLayers = profile->captureLayersState();
    const auto rollback = capture(*profile, {});
    const auto registrySnapshot = canonicalRegistry_ ? std::optional(canonicalRegistry_->snapshot()) : std::nullopt;
    const auto undo = [&] {
        // The old layers must be back before the memento is applied, since restore finds layers by
        // id and skips those the profile does not have.
        profile->restoreLayersState(previousLayers, true);
        restore(rollback, *profile);
        if (registrySnapshot) canonicalRegistry_->restore(*registrySnapshot);
    };

    Violations violations;
    try {
        // The same order as in the undo: the memento's registries and states reach only layers
        // that are already installed, so restoring the model first would lose the state of new
        // layers.
        profile->restoreLayersState(layers, true);
        restore(model.memento, *profile);
        if (identityIsEnforced()) synchronizeCanonicalRecords({profile}, *canonicalRegistry_, 0);
        violations = profileViolations(profile);
    } catch (...) {
        undo();
        throw;
    }
    if (!violations.empty()) {
        undo();
        throw CommitError::invariantViolation(std::move(violations));
    }
    // The fingerprint holds layer ids and names in order, so renaming or reordering layers is
    // enough to publish.
    publishIfChanged(*profile, before);
}

}  // namespace corvane
