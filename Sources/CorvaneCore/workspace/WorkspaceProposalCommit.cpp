#include "CorvaneCore/workspace/WorkspaceProposalCommit.hpp"

#include <algorithm>

#include "CorvaneCore/identity/RegistryAgreementStamp.hpp"
#include "CorvaneCore/model/ProfileModelStamp.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

using CommitError = WorkspaceStateStore::CommitError;

void appendTo(WorkspaceStateStore::Violations& list, WorkspaceStateStore::Violations more) {
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::optional<Uuid> retiredTrackingID(const AutomaticMutation& mutation) {
    if (const auto* retire = mutation.as<AutomaticMutation::Retire>()) return retire->authorization.trackingID;
    if (const auto* retire = mutation.as<AutomaticMutation::RetireTracked>()) return retire->authorization.trackingID;
    return std::nullopt;
}

std::optional<WindowRetirementAuthorization> retirementAuthorization(const AutomaticMutation& mutation) {
    if (const auto* retire = mutation.as<AutomaticMutation::Retire>()) return retire->authorization;
    if (const auto* retire = mutation.as<AutomaticMutation::RetireTracked>()) return retire->authorization;
    return std::nullopt;
}

// A profile found valid and unchanged since needs no second walk over its
// windows: the check would find nothing again.
WorkspaceStateStore::Violations violationsUnlessKnownValid(const DesktopProfile& profile) {
    const auto& validated = profile.lastValidatedModel();
    if (validated && *validated == ProfileModelStamp::of(profile)) return {};
    return WorkspaceInvariantValidator::violations(profile);
}

}  // namespace

WorkspaceProposalCommit::WorkspaceProposalCommit(const WorkspaceStateStore& store, const AutomaticUpdateProposal& proposal,
                                                 std::shared_ptr<DesktopProfile> target, const WorkspaceStateStore::KeyedWindows& windows,
                                                 const WorkspaceStateStore::TrackedWindows& trackedWindows,
                                                 const WorkspaceStateStore::ProfilesByID& profilesByID)
    : store_(store), proposal_(proposal), target_(std::move(target)), windows_(windows), trackedWindows_(trackedWindows), profilesByID_(profilesByID) {}

std::vector<AutomaticMutation> WorkspaceProposalCommit::run(bool publishesRevision, bool clearsAcceptedFocus) {
    refuseWithoutRegistryToEnforce();
    collectOtherProfiles();
    // Validated before the fingerprints are taken: a fingerprint needs the
    // active layer, which only a valid model is sure to have.
    preValidate();
    validatedRegistryChanges_ = registryChangeCounts();
    targetFingerprint_ = WorkspaceStateStore::mutationFingerprint(*target_);
    for (const auto& [profileID, profile] : otherProfiles_) otherFingerprints_.emplace(profileID, WorkspaceStateStore::mutationFingerprint(*profile));
    capture();
    try {
        refuseRepeatedRetirements();
        removeFromOtherProfiles();
        synchronizeBeforeMutations();
        applyMutations();
        if (clearsAcceptedFocus) clearAcceptedFocus();
        settleCanonicalRetirement();
        restoreSavedPlacements();
        normalizeAll();
        postValidate();
    } catch (...) {
        rollback();
        throw;
    }
    if (publishesRevision) publish();
    reportEnrolledWindows();
    return std::move(frames_);
}

// MARK: Steps

void WorkspaceProposalCommit::refuseWithoutRegistryToEnforce() const {
    if (store_.enforceCanonicalIdentity() && !store_.canonicalRegistry()) throw CommitError::canonicalIdentityFailure("canonical-registry-unavailable");
}

void WorkspaceProposalCommit::collectOtherProfiles() {
    for (const auto& [profileID, profile] : profilesByID_) {
        if (profileID != target_->nativeSpaceID()) otherProfiles_.emplace(profileID, profile);
    }
}

void WorkspaceProposalCommit::preValidate() const {
    auto violations = violationsUnlessKnownValid(*target_);
    for (const auto& [profileID, profile] : otherProfiles_) appendTo(violations, violationsUnlessKnownValid(*profile));
    if (!violations.empty()) throw CommitError::invariantViolation(std::move(violations));
    markProfilesValidated();
}

void WorkspaceProposalCommit::capture() {
    std::vector<std::shared_ptr<ManagedWindow>> additional;
    for (const auto& [key, window] : windows_) additional.push_back(window);
    for (const auto& [trackingID, window] : trackedWindows_) additional.push_back(window);
    targetMemento_ = store_.capture(*target_, additional);
    for (const auto& [profileID, profile] : otherProfiles_) otherMementos_.emplace(profileID, store_.capture(*profile, {}));
    for (const auto& [key, window] : windows_) keyedEvidence_.emplace_back(window, KeyedEvidence{window->cgBinding(), window->cgIdentityMismatch()});
}

// The retirement step keys authorizations by tracking id; two for the same
// window would leave it undecided which one retires the record.
void WorkspaceProposalCommit::refuseRepeatedRetirements() const {
    std::set<Uuid> retired;
    for (const auto& mutation : proposal_.mutations) {
        const auto trackingID = retiredTrackingID(mutation);
        if (trackingID && !retired.insert(*trackingID).second) throw CommitError::invariantViolation({"duplicate-retirement-tracking-id"});
    }
}

// Windows leave other Desktops before anything else happens, so that a
// placement anywhere in the list finds them free to move.
void WorkspaceProposalCommit::removeFromOtherProfiles() {
    for (const auto& mutation : proposal_.mutations) {
        const auto* removal = mutation.as<AutomaticMutation::RemoveTrackedFromProfile>();
        if (!removal) continue;
        const auto refuse = [] { return CommitError::invariantViolation({"unresolved-foreign-tracking-id"}); };
        if (removal->profileID == target_->nativeSpaceID()) throw refuse();
        const auto owner = otherProfiles_.find(removal->profileID);
        const auto window = trackedWindows_.find(removal->trackingID);
        if (owner == otherProfiles_.end() || window == trackedWindows_.end()) throw refuse();
        auto& profile = *owner->second;
        const auto layer = profile.layerContaining(removal->trackingID);
        if (!layer || !layer->runtimeWindowRegistry()->placementsByID().contains(removal->trackingID)) throw refuse();
        profile.detachFromOwningLayer(window->second);
        WorkspaceStateStore::normalize(profile);
        detached_.insert(removal->trackingID);
    }
}

void WorkspaceProposalCommit::synchronizeBeforeMutations() {
    if (!store_.identityIsEnforced()) return;
    auto& registry = *store_.canonicalRegistry();
    const auto profiles = allProfiles();
    // Where the registry last agreed with these very profiles, all valid,
    // and nothing either reads changed since, every window already is its
    // record's wrapper with its identity bound: the synchronisation would
    // change nothing and the check find nothing, and both walk every window.
    if (agreesAsLastFound(profiles)) return;
    store_.synchronizeCanonicalRecords(profiles, registry, proposal_.eventID);
    // Between the pre-validation and here only the removals and the
    // synchronisation can change the profiles, the first only by detaching
    // and the second only inside the layers' registries: when neither did,
    // each profile's own check would find what the pre-validation found,
    // nothing, and it walks every window they hold.
    const bool unchangedSinceValidation = detached_.empty() && registryChangeCounts() == validatedRegistryChanges_;
    const auto agreement = RegistryAgreementStamp::of(profiles, registry);
    auto violations = unchangedSinceValidation ? WorkspaceInvariantValidator::registryAgreementViolations(profiles, registry, false)
                                               : WorkspaceInvariantValidator::violations(profiles, registry, false);
    if (!violations.empty()) throw CommitError::invariantViolation(std::move(violations));
    registry.setLastAgreedModel(agreement);
}

void WorkspaceProposalCommit::applyMutations() {
    for (const auto& mutation : proposal_.mutations) apply(mutation);
}

void WorkspaceProposalCommit::clearAcceptedFocus() {
    const auto& active = target_->activeLayer();
    if (const auto focusedWorkArea = active->focusedWorkAreaID()) active->setRestorationState(WorkAreaRestorationState::none, *focusedWorkArea);
    active->setFocusedWorkAreaID(std::nullopt);
    target_->setFocusedWindowTrackingID(std::nullopt);
}

// A window detached here and held by no profile any more is gone for good:
// its canonical record goes with it, but only on a retirement mutation's
// authority. A window that only moved between profiles keeps its record.
void WorkspaceProposalCommit::settleCanonicalRetirement() {
    // Nothing detached, nothing to settle: the windows held are not walked.
    if (!store_.identityIsEnforced() || detached_.empty()) return;
    std::set<Uuid> held;
    for (const auto& profile : allProfiles()) {
        for (const auto& window : profile->allRuntimeWindows()) held.insert(window->trackingID());
    }
    std::map<Uuid, WindowRetirementAuthorization> authorizations;
    for (const auto& mutation : proposal_.mutations) {
        if (auto authorization = retirementAuthorization(mutation)) authorizations.insert_or_assign(authorization->trackingID, std::move(*authorization));
    }
    for (const auto& trackingID : detached_) {
        if (held.contains(trackingID)) continue;
        const auto authorization = authorizations.find(trackingID);
        if (authorization == authorizations.end()) throw CommitError::canonicalIdentityFailure("canonical-retirement-authorization-missing");
        store_.canonicalRegistry()->retire(trackingID, authorization->second);
    }
}

void WorkspaceProposalCommit::restoreSavedPlacements() {
    if (!initializesProfile()) return;
    if (const auto& restorer = target_->savedPlacementRestorer()) restorer(*target_);
}

void WorkspaceProposalCommit::normalizeAll() {
    WorkspaceStateStore::normalize(*target_);
    for (const auto& [profileID, profile] : otherProfiles_) WorkspaceStateStore::normalize(*profile);
}

// The profiles the transaction left alone are known valid since the
// pre-validation; only those it changed are walked again.
void WorkspaceProposalCommit::postValidate() const {
    auto violations = violationsUnlessKnownValid(*target_);
    for (const auto& [profileID, profile] : otherProfiles_) appendTo(violations, violationsUnlessKnownValid(*profile));
    if (!violations.empty()) throw CommitError::invariantViolation(std::move(violations));
    markProfilesValidated();
    if (!store_.identityIsEnforced()) return;
    const auto profiles = allProfiles();
    if (agreesAsLastFound(profiles)) return;
    auto& registry = *store_.canonicalRegistry();
    const auto agreement = RegistryAgreementStamp::of(profiles, registry);
    // The profiles were all found valid just now, with nothing changed since.
    auto canonicalViolations = WorkspaceInvariantValidator::registryAgreementViolations(profiles, registry, false);
    if (!canonicalViolations.empty()) throw CommitError::invariantViolation(std::move(canonicalViolations));
    registry.setLastAgreedModel(agreement);
}

void WorkspaceProposalCommit::publish() {
    store_.publishIfChanged(*target_, *targetFingerprint_);
    for (const auto& [profileID, fingerprint] : otherFingerprints_) store_.publishIfChanged(*otherProfiles_.at(profileID), fingerprint);
}

// Enrolment hooks see only committed windows; a first initialisation places
// its windows without reporting each of them.
void WorkspaceProposalCommit::reportEnrolledWindows() {
    if (initializesProfile()) return;
    const auto& hook = target_->onWindowEnrolled();
    if (!hook) return;
    for (const auto& [window, workAreaID] : enrolled_) hook(window, workAreaID);
}

void WorkspaceProposalCommit::rollback() {
    store_.restore(*targetMemento_, *target_);
    for (const auto& [profileID, memento] : otherMementos_) store_.restore(memento, *otherProfiles_.at(profileID));
    for (const auto& [window, evidence] : keyedEvidence_) window->restoreIdentityEvidence(evidence.binding, evidence.mismatch);
    // The other profiles' mementos restored the registry too; the target's
    // snapshot is the one the transaction started from.
    store_.restoreCanonicalRegistry(*targetMemento_);
}

// MARK: Shared lookups

WorkspaceStateStore::Profiles WorkspaceProposalCommit::allProfiles() const {
    WorkspaceStateStore::Profiles profiles{target_};
    for (const auto& [profileID, profile] : otherProfiles_) profiles.push_back(profile);
    return profiles;
}

std::vector<std::uint64_t> WorkspaceProposalCommit::registryChangeCounts() const {
    std::vector<std::uint64_t> counts;
    for (const auto& profile : allProfiles()) {
        for (const auto& layer : profile->layers()) counts.push_back(layer->runtimeWindowRegistry()->changeCount());
    }
    return counts;
}

bool WorkspaceProposalCommit::agreesAsLastFound(const WorkspaceStateStore::Profiles& profiles) const {
    const auto& registry = *store_.canonicalRegistry();
    const auto& agreed = registry.lastAgreedModel();
    return agreed && *agreed == RegistryAgreementStamp::of(profiles, registry);
}

void WorkspaceProposalCommit::markProfilesValidated() const {
    for (const auto& profile : allProfiles()) profile->setLastValidatedModel(ProfileModelStamp::of(*profile));
}

bool WorkspaceProposalCommit::initializesProfile() const {
    return std::ranges::any_of(proposal_.mutations, [](const auto& mutation) { return mutation.template as<AutomaticMutation::InitializeProfile>() != nullptr; });
}

}  // namespace corvane
