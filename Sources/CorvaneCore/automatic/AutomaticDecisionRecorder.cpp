/*
 * Turns the end of a transaction into a journal decision and a trace entry. Both draw on the
 * details the coordinator holds, provided these belong to the same event; the proposal in them is
 * then shared between the two stores. Without matching details the decision goes out with fewer
 * fields, and the trace gets an observation put together from the current state.
 */
#include "CorvaneCore/automatic/AutomaticDecisionRecorder.hpp"

#include "CorvaneCore/automatic/AutomaticProposalAssembler.hpp"
#include "CorvaneCore/layout/AppKitRectangleText.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceReplay.hpp"

namespace corvane {
namespace {

std::vector<std::string> decisionFrameWrites(const std::vector<AutomaticEffectRecord>& effects) {
    std::vector<std::string> writes;
    for (const auto& effect : effects) {
        // Effects that write no frame are left out, so this list can be shorter than the list of
        // effects; each entry joins the outcome's name and the rectangle with a colon.
        if (auto frame = effect.mutation.frameWriteTarget()) writes.push_back(std::string(caseName(effect.outcome)) + ":" + appKitRectangleText(*frame));
    }
    return writes;
}

}  // namespace

void AutomaticDecisionRecorder::record(const WorkspaceEvent& event, const std::string& outcome, const std::optional<std::string>& reason,
                                       const std::optional<std::string>& proposedMutation, const std::optional<std::string>& modelBefore) const {
    const bool authoritative = !collaborators_.geometryGate.isLatched();
    const auto spaceDescriptor = collaborators_.selectedSpaceDescriptor();
    auto details = collaborators_.coordinator.details();
    // The coordinator's details may stem from another event. Keeping them would credit this
    // decision with mutations and effects that are not its own.
    if (details && details->eventID != event.id) details.reset();

    AutomaticDecision decision;
    decision.date = Date::fromSecondsSince1970(collaborators_.clock.wallClockSeconds());
    decision.eventID = event.id;
    decision.spaceGeneration = collaborators_.ownership.currentGeneration();
    decision.activationGeneration = collaborators_.ownership.currentGeneration();
    decision.geometryAuthority = authoritative ? "authoritative" : "ambiguous";
    decision.candidate = collaborators_.coordinator.candidateSignature();
    decision.proposedMutation = proposedMutation;
    decision.outcome = outcome;
    decision.reason = reason;
    // The journal and the trace store hold the one copy of the proposal.
    const auto sharedProposal = details ? std::make_shared<const AutomaticUpdateProposal>(details->proposal) : nullptr;
    if (details) {
        decision.committedMutations = details->committedMutations;
        decision.effects = details->effects;
        decision.frameWrites = decisionFrameWrites(details->effects);
    }
    // The second signature is read now, so the caller must have taken modelBefore ahead of its
    // changes. Without modelBefore no signature is read and the diffs stay unset.
    if (modelBefore) decision.modelDiffs = {*modelBefore, collaborators_.modelSignature()};
    collaborators_.coordinator.decisionJournal().record(std::move(decision), sharedProposal);

    // With details the trace stores the observation and assembly context the transaction itself
    // used, not the state at the time of recording.
    if (details) {
        collaborators_.coordinator.traceStore().record(details->observation, sharedProposal, details->assemblyContext);
        return;
    }
    // This observation reflects the moment of recording: the generation, windows and Space are the
    // current ones, and an unknown Space is written as "unknown" in the proposal.
    WorkspaceObservation observation;
    observation.event = event;
    observation.spaceDescriptor = spaceDescriptor;
    observation.activationGeneration = collaborators_.ownership.currentGeneration();
    observation.geometryIsAuthoritative = authoritative;
    observation.windows = collaborators_.coordinator.contextObservationWindows();
    AutomaticUpdateProposal proposal{event.id, spaceDescriptor.value_or("unknown"), {}, std::nullopt};
    // Only a withheld outcome puts its reason into the proposal; for other outcomes the reason
    // stands in the journal decision alone.
    if (outcome == "withheld") proposal.withholdingReason = reason;
    collaborators_.coordinator.traceStore().record(std::move(observation), std::move(proposal), std::nullopt);
}

// Needs no recorder: it builds its own assembler and takes its input from the store's trace.
Bytes AutomaticDecisionRecorder::traceReplayData(const WorkspaceTraceStore& traceStore) {
    const AutomaticProposalAssembler assembler;
    const WorkspaceTraceReplay replay(assembler);
    return WorkspaceTraceReplay::data(replay.replayTrace(traceStore.trace()));
}

}  // namespace corvane
