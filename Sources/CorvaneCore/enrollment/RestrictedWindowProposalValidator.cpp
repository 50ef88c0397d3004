/*
 * Checks a proposal against the one candidate it was made for and either withholds it with a
 * reason or hands it to the general engine. The first two checks tie proposal, candidate and
 * observation together. Then one of three rule sets applies, for a frame repair, an ownership-only
 * change or a full enrollment, and it also settles how many writes the engine is created with. The
 * helpers return an empty optional when they have no objection and the reason text otherwise.
 */
#include "CorvaneCore/enrollment/RestrictedWindowProposalValidator.hpp"

#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"

namespace corvane {

namespace {

using RestrictedRefusal = std::optional<std::string>;

// All three records must name the same Space, and the proposal must stem from the observed event.
// An observation that says nothing about the workspace operation counts as current; only an
// explicit false refuses.
bool restrictedObservationBelongs(const AutomaticUpdateProposal& proposal, const RestrictedWindowCandidate& candidate,
                                  const WorkspaceObservation& observation) {
    return proposal.eventID == observation.event.id && candidate.activeSpaceDescriptor == proposal.spaceDescriptor &&
           observation.spaceDescriptor == candidate.activeSpaceDescriptor && observation.geometryIsAuthoritative &&
           observation.workspaceOperationIsCurrent.value_or(true);
}

// A candidate without a native identity has nothing to compare and passes. With one, the window
// must be present in the observation: not finding it is a mismatch.
bool restrictedObservedIdentityMatches(const RestrictedWindowCandidate& candidate, const WorkspaceObservation& observation) {
    if (!candidate.nativeIdentity) return true;
    for (const auto& window : observation.windows) {
        // The first entry with the same process and window number decides; later ones are not
        // looked at.
        if (window.pid != candidate.key.pid || window.windowID != candidate.key.windowID) continue;
        return window.nativeIdentity == candidate.nativeIdentity;
    }
    return false;
}

// The profile and the id must match as a pair: an id recorded under one profile does not permit a
// removal from another.
bool restrictedIsForeignConflict(const RestrictedWindowCandidate& candidate, const std::string& profileID, const Uuid& trackingID) {
    const auto found = candidate.foreignConflictTrackingIDsByProfile.find(profileID);
    return found != candidate.foreignConflictTrackingIDsByProfile.end() && found->second.contains(trackingID);
}

// Merges the sets of all profiles; an id listed under two of them appears once.
std::set<Uuid> restrictedAllForeignConflicts(const RestrictedWindowCandidate& candidate) {
    std::set<Uuid> all;
    for (const auto& [profileID, ids] : candidate.foreignConflictTrackingIDsByProfile) all.insert(ids.begin(), ids.end());
    return all;
}

// A repair leaves ownership alone, so a candidate that still has conflicting records or needs a
// binding is refused before its mutations are read.
RestrictedRefusal restrictedFrameRepairRefusal(const AutomaticUpdateProposal& proposal, const RestrictedWindowCandidate& candidate) {
    if (!candidate.activeConflictTrackingIDs.empty() || !candidate.foreignConflictTrackingIDsByProfile.empty() || candidate.requiresIdentityBinding) {
        return "restricted frame-repair candidate mismatch";
    }
    // The count is exact. A focused spaceTransferRepair needs two mutations, while a focused
    // frameRepair needs one, so a focus change added to the latter is refused.
    const std::size_t expected = candidate.repairsTransferredFocus() ? 2 : 1;
    // The frame write must come first. An empty list gives a null pointer here instead of reading
    // element 0, and is refused below.
    const auto* write = proposal.mutations.empty() ? nullptr : std::get_if<AutomaticMutation::WriteTrackedFrame>(&proposal.mutations[0].value);
    if (proposal.mutations.size() != expected || !write || write->trackingID != candidate.trackingID || write->frame != candidate.targetFrame) {
        return "restricted frame-repair mutation";
    }
    // The count check above has made sure that the second element exists.
    if (candidate.repairsTransferredFocus() &&
        proposal.mutations[1] != AutomaticMutation::setFocused(candidate.trackingID, candidate.destinationWorkAreaID)) {
        return "restricted transfer focus mismatch";
    }
    return std::nullopt;
}

// Needs at least one record in another Desktop and none in the destination; otherwise there is
// nothing for this kind of change to do, or too much.
RestrictedRefusal restrictedOwnershipOnlyRefusal(const AutomaticUpdateProposal& proposal, const RestrictedWindowCandidate& candidate) {
    if (!candidate.activeConflictTrackingIDs.empty() || candidate.foreignConflictTrackingIDsByProfile.empty()) {
        return "restricted ownership-only candidate mismatch";
    }
    // A set, so naming the same id twice counts once.
    std::set<Uuid> removed;
    for (const auto& mutation : proposal.mutations) {
        const auto* removal = std::get_if<AutomaticMutation::RemoveTrackedFromProfile>(&mutation.value);
        if (!removal || !restrictedIsForeignConflict(candidate, removal->profileID, removal->trackingID)) return "restricted ownership-only mutation";
        removed.insert(removal->trackingID);
    }
    // Each removal was allowed singly above; this makes sure none was left out. With ids A and B
    // to remove, a proposal that removes only A is refused.
    if (removed != restrictedAllForeignConflicts(candidate)) return "restricted ownership-only transfer incomplete";
    return std::nullopt;
}

// What an enrollment's mutations add up to while each passes its own rule.
struct RestrictedEnrollmentTally {
    int placements = 0;
    int frameWrites = 0;
    int focusChanges = 0;
    int frontChanges = 0;
    std::set<Uuid> removed;
};

// Tests one mutation against the candidate and counts it only once it has passed. A kind with no
// branch here is refused, so a new kind of mutation stays forbidden until a rule is written for
// it.
RestrictedRefusal restrictedEnrollmentMutationRefusal(const AutomaticMutation& mutation, const RestrictedWindowCandidate& candidate,
                                                      RestrictedEnrollmentTally& tally) {
    using M = AutomaticMutation;
    const auto& c = candidate;
    if (const auto* place = std::get_if<M::Place>(&mutation.value)) {
        if (place->pid != c.key.pid || place->windowID != c.key.windowID || place->profileID != c.activeSpaceDescriptor ||
            place->workAreaID != c.destinationWorkAreaID) {
            return "restricted unrelated placement";
        }
        // Placing by window and placing by tracking id share this counter, so a proposal with one
        // of each reaches 2 and is refused by the caller.
        ++tally.placements;
    } else if (const auto* placeTracked = std::get_if<M::PlaceTracked>(&mutation.value)) {
        if (placeTracked->trackingID != c.trackingID || placeTracked->profileID != c.activeSpaceDescriptor ||
            placeTracked->workAreaID != c.destinationWorkAreaID) {
            return "restricted unrelated tracked placement";
        }
        ++tally.placements;
    } else if (const auto* write = std::get_if<M::WriteFrame>(&mutation.value)) {
        if (write->pid != c.key.pid || write->windowID != c.key.windowID || write->frame != c.targetFrame) return "restricted unrelated frame";
        ++tally.frameWrites;
    } else if (const auto* removal = std::get_if<M::RemoveTracked>(&mutation.value)) {
        if (!c.activeConflictTrackingIDs.contains(removal->trackingID)) return "restricted unrelated active removal";
        tally.removed.insert(removal->trackingID);
    } else if (const auto* foreign = std::get_if<M::RemoveTrackedFromProfile>(&mutation.value)) {
        if (!restrictedIsForeignConflict(c, foreign->profileID, foreign->trackingID)) return "restricted unrelated foreign removal";
        tally.removed.insert(foreign->trackingID);
    } else if (const auto* bind = std::get_if<M::BindIdentity>(&mutation.value)) {
        // The candidate's window number is optional, and an absent one equals no number, so such a
        // candidate cannot be bound.
        if (!c.requiresIdentityBinding || bind->trackingID != c.trackingID || bind->pid != c.key.pid || c.key.windowID != bind->windowID) {
            return "restricted unrelated identity";
        }
    } else if (const auto* focus = std::get_if<M::SetFocused>(&mutation.value)) {
        // Focus may be set only for a window that has it in the candidate. One that had it merely
        // when the intent was captured may be brought to the front of its work area, which is the
        // next branch.
        if (!c.isFocused || focus->trackingID != c.trackingID || focus->workAreaID != c.destinationWorkAreaID) return "restricted unrelated focus";
        ++tally.focusChanges;
    } else if (const auto* front = std::get_if<M::SetWorkAreaFront>(&mutation.value)) {
        if (c.isFocused || !c.wasFocusedWhenIntentCaptured || front->trackingID != c.trackingID || front->workAreaID != c.destinationWorkAreaID) {
            return "restricted unrelated local front";
        }
        ++tally.frontChanges;
    } else {
        return "restricted mutation is not permitted";
    }
    return std::nullopt;
}

// Works in two passes: each mutation by itself first, then the totals. The first objection wins,
// so an unrelated mutation is reported before a missing placement.
RestrictedRefusal restrictedEnrollmentRefusal(const AutomaticUpdateProposal& proposal, const RestrictedWindowCandidate& candidate) {
    constexpr const char* kPlaceAndWrite = "restricted enrollment must place and write one window";
    if (proposal.mutations.empty()) return kPlaceAndWrite;
    RestrictedEnrollmentTally tally;
    for (const auto& mutation : proposal.mutations) {
        if (auto refusal = restrictedEnrollmentMutationRefusal(mutation, candidate, tally)) return refusal;
    }
    if (tally.placements != 1 || tally.frameWrites != 1) return kPlaceAndWrite;
    // Only completeness is left to check, since removals outside the candidate's conflicts were
    // refused in the loop.
    for (const auto& id : candidate.activeConflictTrackingIDs) {
        if (!tally.removed.contains(id)) return "restricted ownership transfer is incomplete";
    }
    for (const auto& id : restrictedAllForeignConflicts(candidate)) {
        if (!tally.removed.contains(id)) return "restricted ownership transfer is incomplete";
    }
    // The three cases exclude each other: focused now needs one focus change and no front change,
    // focused only at capture needs the reverse, and neither needs none of both. Leaving out a
    // required change is refused just like adding one.
    bool focusMatches = false;
    if (candidate.isFocused) {
        focusMatches = tally.focusChanges == 1 && tally.frontChanges == 0;
    } else if (candidate.wasFocusedWhenIntentCaptured) {
        focusMatches = tally.focusChanges == 0 && tally.frontChanges == 1;
    } else {
        focusMatches = tally.focusChanges == 0 && tally.frontChanges == 0;
    }
    if (!focusMatches) return "restricted focus policy mismatch";
    return std::nullopt;
}

}  // namespace

AutomaticUpdateProposal RestrictedWindowProposalValidator::validate(const AutomaticUpdateProposal& proposal, const RestrictedWindowCandidate& candidate,
                                                                    const WorkspaceObservation& observation) const {
    if (!restrictedObservationBelongs(proposal, candidate, observation)) return proposal.withheld("restricted observation mismatch");
    if (!restrictedObservedIdentityMatches(candidate, observation)) return proposal.withheld("restricted native identity mismatch");
    RestrictedRefusal refusal;
    std::int64_t writeLimit = 1;
    // The repair test comes first, so a candidate that is both a repair and ownership-only is
    // judged as a repair.
    if (candidate.isFrameRepair()) {
        refusal = restrictedFrameRepairRefusal(proposal, candidate);
    } else if (candidate.ownershipOnly) {
        refusal = restrictedOwnershipOnlyRefusal(proposal, candidate);
        // Removing records moves no window, so the engine gets a limit of zero instead of one.
        writeLimit = 0;
    } else {
        refusal = restrictedEnrollmentRefusal(proposal, candidate);
    }
    if (refusal) return proposal.withheld(*refusal);
    // Passing the narrow rules is not enough: the engine's verdict on the same proposal is the one
    // returned.
    return AutomaticUpdateEngine{writeLimit}.validate(proposal, observation);
}

}  // namespace corvane
