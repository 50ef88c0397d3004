/*
 * Replays a recorded update in stages: rebuild the proposal, apply its mutations to a copy of the
 * starting model, check the result, then play the frame writes into bookkeeping lists. replayEntry
 * drives this and reaches the frame writes only without violations. Inconsistencies are collected
 * as strings, and a rollback puts the starting model back. The model knows a window by its key,
 * its tracking id or both, joined through trackingIDByWindowKey. Focus and front checks look at
 * tracked placements alone, so a keyed change has to reach the bound id as well.
 */
#include "CorvaneCore/workspace/WorkspaceTraceReplay.hpp"

#include <algorithm>

#include "CorvaneCore/workspace/AutomaticUpdateEngine.hpp"
#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {
namespace {

using Context = std::optional<AutomaticProposalAssemblyContext>;
using ReplayViolations = std::vector<std::string>;
using M = AutomaticMutation;

// A window whose key has a placement but no bound tracking id counts as not assigned, because only
// the tracked placements are searched.
bool isAssignedIn(const AutomaticReplayModel& model, const Uuid& trackingID, std::int64_t workAreaID) {
    const auto found = model.trackedPlacements.find(trackingID);
    if (found == model.trackedPlacements.end()) return false;
    const auto* assigned = found->second.asAssigned();
    return assigned != nullptr && assigned->workAreaID == workAreaID;
}

// Returns a copy, so callers may erase the binding and go on using the id.
std::optional<Uuid> boundTrackingID(const AutomaticReplayModel& model, const AutomaticWindowKey& key) {
    const auto found = model.trackingIDByWindowKey.find(key);
    if (found == model.trackingIDByWindowKey.end()) return std::nullopt;
    return found->second;
}

void eraseFrontEntriesNaming(AutomaticReplayModel& model, const Uuid& trackingID) {
    std::erase_if(model.frontTrackingIDByWorkArea, [&](const auto& entry) { return entry.second == trackingID; });
}

// The key's placement, and the placement of the tracking id it is bound to.
void setKeyedPlacement(AutomaticReplayModel& model, const AutomaticWindowKey& key, const WindowPlacement& placement) {
    model.keyedPlacements.insert_or_assign(key, placement);
    if (auto trackingID = boundTrackingID(model, key)) model.trackedPlacements.insert_or_assign(*trackingID, placement);
}

// Placements into a Desktop or WorkArea the planner inputs do not know.
void checkAssignment(const Context& context, const std::string& profileID, std::int64_t workAreaID, ReplayViolations& violations) {
    // Without planner inputs there is nothing to compare with. The two checks are independent, so
    // one assignment can add two violations, and the callers record the placement regardless.
    if (!context) return;
    if (profileID != context->state.profileID) violations.emplace_back("assigned-profile-mismatch");
    if (!context->state.workAreaFrames.contains(workAreaID)) violations.emplace_back("assigned-work-area-missing");
}

// Takes a tracked window out of the model: its placement, its front entries,
// and one key bound to it with that key's placement.
void removeTrackedPlacement(const Uuid& trackingID, AutomaticReplayModel& model) {
    // trackingID must not refer to an element of the model's maps, as it is read again after this
    // erase.
    model.trackedPlacements.erase(trackingID);
    eraseFrontEntriesNaming(model, trackingID);
    const auto bound = std::find_if(model.trackingIDByWindowKey.begin(), model.trackingIDByWindowKey.end(),
                                    [&](const auto& entry) { return entry.second == trackingID; });
    if (bound == model.trackingIDByWindowKey.end()) return;
    // The erase invalidates bound, and the key is still needed to find the keyed placement.
    const AutomaticWindowKey key = bound->first;
    model.trackingIDByWindowKey.erase(bound);
    model.keyedPlacements.erase(key);
}

// A rejected focus leaves the previous focus and front entries as they were. An accepted one also
// makes the window the front of its WorkArea.
void applyFocus(const Uuid& trackingID, std::int64_t workAreaID, AutomaticReplayModel& model, ReplayViolations& violations) {
    if (!isAssignedIn(model, trackingID, workAreaID)) {
        violations.emplace_back("focused-window-not-assigned");
        return;
    }
    model.focusedTrackingID = trackingID;
    model.focusedWorkAreaID = workAreaID;
    model.frontTrackingIDByWorkArea.insert_or_assign(workAreaID, trackingID);
}

// std::visit needs a matching overload for each alternative, so a new mutation kind must be
// handled here, if only by an empty body, before the code compiles. The members are references,
// which is why const operators can change the model and why the applier must not outlive what it
// was built from.
struct MutationApplier {
    const Context& context;
    AutomaticReplayModel& model;
    ReplayViolations& violations;

    void operator()(const M::Place& m) const {
        checkAssignment(context, m.profileID, m.workAreaID, violations);
        setKeyedPlacement(model, {m.pid, m.windowID}, WindowPlacement::assigned(m.profileID, m.workAreaID));
    }
    void operator()(const M::PlaceTracked& m) const {
        checkAssignment(context, m.profileID, m.workAreaID, violations);
        model.trackedPlacements.insert_or_assign(m.trackingID, WindowPlacement::assigned(m.profileID, m.workAreaID));
    }
    void operator()(const M::SetPending& m) const {
        if (m.eventID == 0) violations.emplace_back("pending-event-zero");
        setKeyedPlacement(model, {m.pid, m.windowID}, WindowPlacement::pending(m.reason, m.eventID));
    }
    void operator()(const M::SetUnassigned& m) const { setKeyedPlacement(model, {m.pid, m.windowID}, WindowPlacement::unassigned(m.reason)); }
    void operator()(const M::SetTrackedUnassigned& m) const {
        model.trackedPlacements.insert_or_assign(m.trackingID, WindowPlacement::unassigned(m.reason));
    }
    // The bound id is read before its binding is erased, since the tracked placement and front
    // entries are found through it. An unbound key loses its keyed placement and nothing else.
    void operator()(const M::Remove& m) const {
        const AutomaticWindowKey key{m.pid, m.windowID};
        model.keyedPlacements.erase(key);
        const auto trackingID = boundTrackingID(model, key);
        if (!trackingID) return;
        model.trackingIDByWindowKey.erase(key);
        model.trackedPlacements.erase(*trackingID);
        eraseFrontEntriesNaming(model, *trackingID);
    }
    void operator()(const M::RemoveTracked& m) const { removeTrackedPlacement(m.trackingID, model); }
    void operator()(const M::Retire& m) const {
        const AutomaticWindowKey key{m.pid, m.windowID};
        model.keyedPlacements.erase(key);
        // The id bound to the key wins over the one in the authorization, which serves when the
        // key is unbound. As this binding is erased first, the search in removeTrackedPlacement
        // can only find another key bound to the same id.
        Uuid trackingID = m.authorization.trackingID;
        if (auto bound = boundTrackingID(model, key)) {
            trackingID = *bound;
            model.trackingIDByWindowKey.erase(key);
        }
        removeTrackedPlacement(trackingID, model);
    }
    void operator()(const M::RetireTracked& m) const { removeTrackedPlacement(m.authorization.trackingID, model); }
    // The window leaves the replayed layer's view.
    void operator()(const M::PlaceInLayer& m) const {
        const AutomaticWindowKey key{m.pid, m.windowID};
        model.keyedPlacements.erase(key);
        if (auto bound = boundTrackingID(model, key)) removeTrackedPlacement(*bound, model);
    }
    void operator()(const M::InitializeProfile& m) const { model.initializedProfiles.insert(m.profileID); }
    // Records the binding without copying a keyed placement made earlier. Place followed by
    // BindIdentity therefore gives the id no tracked placement, while the opposite order lets
    // Place write both.
    void operator()(const M::BindIdentity& m) const { model.trackingIDByWindowKey.insert_or_assign({m.pid, m.windowID}, m.trackingID); }
    void operator()(const M::SetFocused& m) const { applyFocus(m.trackingID, m.workAreaID, model, violations); }
    void operator()(const M::SetFocusedPreservingSelection& m) const { applyFocus(m.trackingID, m.workAreaID, model, violations); }
    void operator()(const M::SetWorkAreaFront& m) const {
        if (!isAssignedIn(model, m.trackingID, m.workAreaID)) {
            violations.emplace_back("front-window-not-assigned");
            return;
        }
        model.frontTrackingIDByWorkArea.insert_or_assign(m.workAreaID, m.trackingID);
    }
    // Frame writes, and a change to another Desktop's profile.
    void operator()(const M::WriteFrame&) const {}
    // Frame writes leave the model alone; replayFrameWrites plays them once the checks have
    // passed.
    void operator()(const M::WriteTrackedFrame&) const {}
    void operator()(const M::RemoveTrackedFromProfile&) const {}
};

void applyModelMutations(const std::vector<AutomaticMutation>& mutations, const Context& context, AutomaticReplayModel& model,
                         ReplayViolations& violations) {
    const MutationApplier applier{context, model, violations};
    // List order matters: a SetFocused is judged against the placements as the mutations before it
    // left them.
    for (const auto& mutation : mutations) std::visit(applier, mutation.value);
}

// Drops focus and front entries that later mutations outdated, without reporting them. Example: A
// is focused in WorkArea 2 and then placed in 3 through its bound key; the front entry for 2 goes
// and both focus fields are reset.
void normalizeFocus(AutomaticReplayModel& model) {
    std::erase_if(model.frontTrackingIDByWorkArea, [&](const auto& entry) { return !isAssignedIn(model, entry.second, entry.first); });
    const bool focusHolds =
        model.focusedTrackingID && model.focusedWorkAreaID && isAssignedIn(model, *model.focusedTrackingID, *model.focusedWorkAreaID);
    if (!focusHolds) {
        model.focusedTrackingID.reset();
        model.focusedWorkAreaID.reset();
    }
}

void placementViolations(const WindowPlacement& placement, const AutomaticProposalAssemblyContext& context, ReplayViolations& violations) {
    if (const auto* pending = placement.asPending()) {
        if (pending->eventID == 0) violations.emplace_back("pending-event-zero");
        return;
    }
    if (const auto* assigned = placement.asAssigned()) {
        if (assigned->profileID != context.state.profileID) violations.emplace_back("assigned-profile-mismatch");
        if (!context.state.workAreaFrames.contains(assigned->workAreaID)) violations.emplace_back("assigned-work-area-missing");
    }
}

// Sees the normalised model, or the untouched starting model if the proposal was withheld. After
// normalizeFocus the focus and front checks cannot fail, so they count for the withheld case. A
// bound key is visible through both placement maps, so one bad assignment can be listed twice
// here, on top of the entry from checkAssignment.
ReplayViolations modelViolations(const AutomaticReplayModel& model, const Context& context) {
    ReplayViolations violations;
    if (!context) return violations;
    for (const auto& [key, placement] : model.keyedPlacements) placementViolations(placement, *context, violations);
    for (const auto& [trackingID, placement] : model.trackedPlacements) placementViolations(placement, *context, violations);
    if (model.focusedTrackingID) {
        const auto found = model.trackedPlacements.find(*model.focusedTrackingID);
        if (found != model.trackedPlacements.end()) {
            const auto* assigned = found->second.asAssigned();
            // An absent focused WorkArea compares unequal too and is reported.
            if (assigned != nullptr && model.focusedWorkAreaID != assigned->workAreaID) violations.emplace_back("focused-area-mismatch");
        }
    }
    for (const auto& [workAreaID, trackingID] : model.frontTrackingIDByWorkArea) {
        if (!isAssignedIn(model, trackingID, workAreaID)) violations.emplace_back("front-area-mismatch");
    }
    return violations;
}

// Carries out the frame writes in order until the fault stops them; returns
// whether they were stopped.
bool replayFrameWrites(const std::vector<AutomaticMutation>& writes, const std::optional<AutomaticReplayFault>& fault,
                       AutomaticReplayEffectState& effects) {
    const auto* failure = fault ? std::get_if<AutomaticReplayFault::EffectFailure>(&fault->value) : nullptr;
    const auto* abort = fault ? std::get_if<AutomaticReplayFault::AbortBeforeEffect>(&fault->value) : nullptr;
    // With three writes, a failure at index 1 leaves two attempted and one succeeded, and the
    // failed write's frame is not recorded. An abort at index 1 leaves one attempted and one
    // succeeded.
    for (std::size_t index = 0; index < writes.size(); ++index) {
        if (abort != nullptr && abort->index == index) return true;
        const auto& write = writes[index];
        effects.attempted.push_back(write);
        if (failure != nullptr && failure->index == index) return true;
        if (const auto* keyed = write.as<M::WriteFrame>()) effects.keyedFrames.insert_or_assign({keyed->pid, keyed->windowID}, keyed->frame);
        if (const auto* tracked = write.as<M::WriteTrackedFrame>()) effects.trackedFrames.insert_or_assign(tracked->trackingID, tracked->frame);
        effects.succeeded.push_back(write);
    }
    // An abort index equal to the number of writes stops the replay after the last one: with three
    // writes and index 3, all three succeed and the result is still true. A failure index that
    // high has no effect.
    return abort != nullptr && abort->index == writes.size();
}

}  // namespace

AutomaticUpdateProposal WorkspaceTraceReplay::rebuild(const WorkspaceObservation& observation, const AutomaticUpdateProposal& recordedProposal,
                                                      const Context& context) const {
    // With planner inputs the proposal is assembled anew from the observation. Without them the
    // recorded proposal itself is validated, so a match then shows just that validation left it
    // unchanged.
    if (context) return assembler_->assemble(observation, *context);
    return AutomaticUpdateEngine{kMaximumWritesWithoutContext}.validate(recordedProposal, observation);
}

AutomaticTraceReplayResult WorkspaceTraceReplay::replayEntry(const WorkspaceObservation& observation,
                                                             const AutomaticUpdateProposal& recordedProposal, const Context& context,
                                                             const AutomaticReplayModel& initialModel,
                                                             const std::optional<AutomaticReplayFault>& fault) const {
    AutomaticTraceReplayResult result;
    result.rebuiltProposal = rebuild(observation, recordedProposal, context);
    result.recordedProposal = recordedProposal;
    result.modelBefore = initialModel;
    result.modelAfter = initialModel;

    const bool withheld = result.rebuiltProposal.withholdingReason.has_value();
    if (!withheld) {
        applyModelMutations(result.rebuiltProposal.mutations, context, result.modelAfter, result.violations);
        normalizeFocus(result.modelAfter);
    }
    // Runs for a withheld proposal as well, so a starting model that is already inconsistent is
    // reported.
    for (auto& violation : modelViolations(result.modelAfter, context)) result.violations.push_back(std::move(violation));

    if (withheld || !result.violations.empty()) {
        // A withheld proposal without violations is no rollback: its mutations were not applied,
        // so modelAfter still equals the starting model. In this branch no frame write is
        // attempted.
        result.modelRolledBack = !result.violations.empty();
    } else if (fault && std::holds_alternative<AutomaticReplayFault::CommitFailure>(fault->value)) {
        result.modelRolledBack = true;
    } else {
        // The effects keep the writes made before a stop, even though the model is rolled back
        // below.
        result.modelRolledBack = replayFrameWrites(result.rebuiltProposal.frameWrites(), fault, result.effects);
    }
    if (result.modelRolledBack) result.modelAfter = result.modelBefore;

    // Judged apart from the rollback: a proposal can match and still be rolled back, or differ and
    // go through.
    result.proposalMatches = result.rebuiltProposal == result.recordedProposal;
    return result;
}

std::vector<AutomaticTraceReplayResult> WorkspaceTraceReplay::replayTrace(const WorkspaceTrace& trace) const {
    std::vector<AutomaticTraceReplayResult> results;
    const std::size_t count = std::min(trace.observations.size(), trace.proposals.size());
    for (std::size_t index = 0; index < count; ++index) {
        // The context list may be shorter than the other two; an entry past its end is replayed as
        // one without planner inputs.
        const Context context = index < trace.assemblyContexts.size() ? trace.assemblyContexts[index] : std::nullopt;
        results.push_back(replayEntry(trace.observations[index], trace.proposals[index], context, AutomaticReplayModel::fromContext(context)));
    }
    return results;
}

Bytes WorkspaceTraceReplay::data(const std::vector<AutomaticTraceReplayResult>& results) {
    // nlohmann::json sorts object keys by default, so the order in which toJSON inserts them does
    // not affect the bytes.
    return bytesOf(jsonArray(results, [](const AutomaticTraceReplayResult& result) { return result.toJSON(); }).dump(2));
}

}  // namespace corvane
