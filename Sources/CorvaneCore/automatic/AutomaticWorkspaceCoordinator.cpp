/*
 * Runs an automatic update from admission to a recorded decision, and keeps what other code may
 * ask about it. After the checks and the capture, the captured rows are published as the running
 * context, the model plans and commits, and the outcome is read from its message, its exception or
 * the recorded transaction details. The context lasts for one transaction, while details and
 * capture diagnostics stay until the next ones replace them. These three have separate locks, so
 * reading one does not wait for the transaction lock, but two reads may not belong to the same
 * transaction.
 */
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"

namespace corvane {
namespace {

// Shared by the check after the capture and the one after planning, so both report an intervening
// operation in the same words.
constexpr const char* kSupersededReason = "explicit workspace operation superseded observation";

// No reason means available: performSerializedUpdate then reads the lease of the available case
// without a further check. A new unavailable case therefore needs its own line here.
std::optional<std::string> unavailabilityReason(const EffectiveManagementAvailability& availability) {
    using A = EffectiveManagementAvailability;
    if (const auto* paused = availability.as<A::SafetyPaused>()) return "safety pause: " + paused->reason;
    if (availability.as<A::DesktopUnmanaged>()) return "active Desktop unmanaged";
    if (availability.as<A::DesktopResumePending>()) return "active Desktop resume pending";
    if (availability.as<A::StableIdentityUnavailable>()) return "stable identity unavailable";
    if (availability.as<A::ShuttingDown>()) return "shutting down";
    if (availability.as<A::GloballyPaused>()) return "global pause";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AutomaticWorkspaceCoordinator::failedEffectText(const AutomaticTransactionDetails& details) {
    for (const auto& effect : details.effects) {
        if (effect.outcome == AutomaticEffectRecord::Outcome::failed || effect.outcome == AutomaticEffectRecord::Outcome::aborted) {
            // A failed effect without an error text yields an empty string, not nothing, because
            // the caller takes nothing to mean that no effect failed.
            return effect.error.value_or("");
        }
    }
    return std::nullopt;
}

// The log is kept by reference and must outlive the coordinator, while the operations and the
// observation factory are shared.
AutomaticWorkspaceCoordinator::AutomaticWorkspaceCoordinator(Collaborators collaborators)
    : log_(collaborators.log),
      operations_(std::move(collaborators.operations)),
      transactionLock_(collaborators.runtime.makeMutex(kTransactionLockName)),
      observationFactory_(std::move(collaborators.observationFactory)),
      candidateScopedCaptureEnabled_(collaborators.candidateScopedCaptureEnabled) {}

std::optional<std::string> AutomaticWorkspaceCoordinator::performAutomaticUpdate(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                                                 const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                                 const std::optional<DesktopManagementLease>& desktopResumeLease) {
    // Done before the lock and the admission checks, so it takes place even when the update is
    // then withheld.
    if (event.kind == WorkspaceEventKind::displayChanged || event.kind == WorkspaceEventKind::wake) {
        model.wakeFullScreenReturnIfMatching(std::nullopt);
    }
    // Read before waiting for the lock, so the planned update receives the revision from the time
    // of the request. If it is 7 now and becomes 8 during the wait, 7 is still what gets passed
    // on.
    const std::uint64_t expectedKnownIntentRevision = model.knownIntentRevision();
    std::lock_guard<Mutex> transaction(*transactionLock_);
    return performSerializedUpdate(event, model, expectedKnownIntentRevision, ignoringSafetyPauseSource, desktopResumeLease);
}

std::optional<std::string> AutomaticWorkspaceCoordinator::performSerializedUpdate(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                                                  std::uint64_t expectedKnownIntentRevision,
                                                                                  const std::optional<std::string>& ignoringSafetyPauseSource,
                                                                                  const std::optional<DesktopManagementLease>& desktopResumeLease) {
    // Ends a refused transaction: the reason goes to the decision record and the caller gets no
    // message, which is not an error.
    const auto withhold = [&](const std::string& reason) -> std::optional<std::string> {
        recordWithheld(event, model, reason);
        return std::nullopt;
    };
    const auto availability = model.effectiveManagementAvailability(ignoringSafetyPauseSource, desktopResumeLease);
    if (auto reason = unavailabilityReason(availability)) return withhold(*reason);
    const auto desktopLease = availability.as<EffectiveManagementAvailability::Available>()->lease;
    if (model.isFocusTransitionCurrent()) return withhold("explicit focus transition active");
    // Taken before the capture on purpose: an explicit operation that starts while the capture
    // runs makes this lease stale, and the check after the capture sees it. A lease taken later
    // would miss that operation.
    const auto lease = operations_->automaticOperationLease();
    if (!lease) return withhold("explicit workspace operation active");

    const auto trackedWindows = model.automaticTrackedWindows();
    auto capture = observationFactory_->captureBroad(event, trackedWindows);
    recordCaptureDiagnostics(capture.diagnostics);
    const AutomaticWindowObservation windowObservation{capture.focusedWindow, capture.visibleWindows};
    // The context gets its own copies of the rows and the window observation, so both stay
    // readable after the capture is moved into the planned update.
    context_.withLock([&](TransactionContext& context) { context = {event.id, capture.snapshots, windowObservation}; });
    // From here on every path, a thrown one included, ends with the context
    // cleared, after its decision has been recorded.
    struct ContextClearing {
        AutomaticWorkspaceCoordinator& coordinator;
        // Runs before performAutomaticUpdate releases the transaction lock, so it cannot wipe the
        // context of the next update waiting there.
        ~ContextClearing() { coordinator.clearContext(); }
    } clearing{*this};
    if (!operations_->isCurrent(*lease)) return recordSupersededObservation(event, model, capture);

    // Taken before planning, since the update may change the model. The committed and failed
    // decisions below both carry this earlier signature.
    const std::string modelBefore = model.automaticModelSignature();
    // A capture that is not broad is never planned from; it falls through to the withheld decision
    // at the end.
    if (capture.scope.isBroad()) {
        std::optional<std::string> message;
        try {
            // Handed over, not copied: nothing reads the capture after the
            // planned update, which would otherwise hold a second copy of
            // every window's snapshot, frame and identity while it runs.
            message = model.executePlannedAutomaticUpdate({event, std::move(capture), windowObservation, *lease, expectedKnownIntentRevision,
                                                           desktopLease, desktopResumeLease.has_value(), ignoringSafetyPauseSource});
        } catch (...) {
            // Held so that the same exception reaches the caller once the failure is recorded. The
            // context is cleared as it leaves.
            const auto failure = std::current_exception();
            model.recordAutomaticDecision(event, "failed", describeError(failure), std::nullopt, modelBefore);
            std::rethrow_exception(failure);
        }
        // Without a message nothing is decided yet: the recorded details must tell a failed effect
        // from a plan that was withheld.
        if (message) {
            model.recordAutomaticDecision(event, "committed", std::nullopt, message, modelBefore);
            return message;
        }
    }
    const auto latest = details_.snapshot();
    // The newest details may still be those of an earlier event, so the id must match before they
    // count. Details with a withholding reason are left to the withheld path below.
    if (latest && latest->eventID == event.id && !latest->proposal.withholdingReason) {
        if (auto failed = failedEffectText(*latest)) {
            // A commit whose effects did not all run is a failure, never "no mutation".
            model.recordAutomaticDecision(event, "failed", *failed, std::nullopt, std::nullopt);
            return std::nullopt;
        }
    }
    recordWithheld(event, model, withheldAfterPlanningReason(event, model, *lease));
    return std::nullopt;
}

// Leaves out the message and the earlier model signature, as a withheld update has neither to
// report.
void AutomaticWorkspaceCoordinator::recordWithheld(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model, const std::string& reason) const {
    model.recordAutomaticDecision(event, "withheld", reason, std::nullopt, std::nullopt);
    // The start-up's own message tells only that it waits: the log keeps why,
    // as a withheld start leaves every window untiled until it is asked again.
    if (event.kind == WorkspaceEventKind::startup) log_.autoTile().info("Start-up pass withheld: " + reason);
}

// Planning never ran, so the details are put together here from the captured rows, with a proposal
// that carries the superseded reason. They are recorded before the decision, so whoever reacts to
// the decision finds details of the same event.
std::optional<std::string> AutomaticWorkspaceCoordinator::recordSupersededObservation(const WorkspaceEvent& event,
                                                                                     AutomaticWorkspaceModelAdapter& model,
                                                                                     const AutomaticWorkspaceCapture& capture) {
    const std::string descriptor = model.selectedSpaceDescriptor().value_or("unknown");
    WorkspaceObservation observation;
    observation.event = event;
    observation.spaceDescriptor = descriptor;
    observation.activationGeneration = model.automaticSpaceOwnershipGeneration();
    // The record holds the opposite of the model's answer: latched geometry is noted as not
    // authoritative.
    observation.geometryIsAuthoritative = !model.automaticGeometryIsLatched();
    for (const auto& snapshot : capture.snapshots) {
        observation.windows.push_back({static_cast<std::int32_t>(snapshot.ownerPID), snapshot.windowID, snapshot.bounds.rect(), std::nullopt});
    }
    observation.simultaneousGeometryChanges = 0;
    observation.workspaceOperationIsCurrent = false;
    record({event.id, std::move(observation), std::nullopt, AutomaticUpdateProposal{event.id, descriptor, {}, kSupersededReason}, {}, {}});
    recordWithheld(event, model, kSupersededReason);
    return std::nullopt;
}

// The most specific reason wins: first the one the plan recorded for this event, then an
// intervening operation, then missing ownership, and last the plain absence of a mutation. If a
// plan gave its own reason and an operation also intervened, the plan's reason is reported.
std::string AutomaticWorkspaceCoordinator::withheldAfterPlanningReason(const WorkspaceEvent& event, AutomaticWorkspaceModelAdapter& model,
                                                                       const AutomaticWorkspaceOperationLease& lease) const {
    const auto latest = details_.snapshot();
    if (latest && latest->eventID == event.id && latest->proposal.withholdingReason) return *latest->proposal.withholdingReason;
    if (!operations_->isCurrent(lease)) return kSupersededReason;
    return model.automaticOwnershipRequiresRetry() ? "lease or geometry authority unavailable" : "no mutation proposed";
}

void AutomaticWorkspaceCoordinator::clearContext() {
    context_.withLock([](TransactionContext& context) { context = {}; });
}

void AutomaticWorkspaceCoordinator::record(AutomaticTransactionDetails details) {
    // Built outside the lock, which then covers only a pointer swap. A reader that already holds
    // the former details keeps them alive and unchanged.
    auto shared = std::make_shared<const AutomaticTransactionDetails>(std::move(details));
    details_.withLock([&](std::shared_ptr<const AutomaticTransactionDetails>& stored) { stored = std::move(shared); });
}

std::optional<std::uint64_t> AutomaticWorkspaceCoordinator::contextEventID() const {
    return context_.withLock([](const TransactionContext& context) { return context.eventID; });
}

std::optional<AutomaticWindowObservation> AutomaticWorkspaceCoordinator::currentWindowObservation() const {
    return context_.withLock([](const TransactionContext& context) { return context.windowObservation; });
}

std::vector<WorkspaceObservation::Window> AutomaticWorkspaceCoordinator::contextObservationWindows() const {
    return context_.withLock([](const TransactionContext& context) { return observationWindows(context.snapshots); });
}

std::vector<WorkspaceObservation::Window> AutomaticWorkspaceCoordinator::observationWindows(
    const std::optional<std::vector<DebugWindowSnapshot>>& snapshots) {
    std::vector<WorkspaceObservation::Window> windows;
    // Missing rows and an empty list give the same result, an empty list of windows.
    if (!snapshots) return windows;
    windows.reserve(snapshots->size());
    for (const auto& snapshot : *snapshots) {
        windows.push_back({static_cast<std::int32_t>(snapshot.ownerPID), snapshot.windowID, snapshot.bounds.rect(), std::nullopt});
    }
    return windows;
}

std::optional<std::string> AutomaticWorkspaceCoordinator::candidateSignature() const {
    // Only the first rows' two numbers are read: the rows are not copied out.
    return context_.withLock([](const TransactionContext& context) -> std::optional<std::string> {
        const auto& snapshots = context.snapshots;
        if (!snapshots || snapshots->empty()) return std::nullopt;
        std::string signature;
        // Rows count in capture order, unsorted. Process 41 with windows 7 and 9 gives
        // "pid:41/window:7,pid:41/window:9"; the same rows reversed give another text, and a
        // change from the seventeenth row on gives none.
        for (std::size_t index = 0; index < snapshots->size() && index < kCandidateSignatureLimit; ++index) {
            if (index > 0) signature += ",";
            signature += "pid:" + std::to_string((*snapshots)[index].ownerPID) + "/window:" + std::to_string((*snapshots)[index].windowID);
        }
        return signature;
    });
}

void AutomaticWorkspaceCoordinator::recordCaptureDiagnostics(const AutomaticCaptureDiagnostics& diagnostics) {
    // Stored before the trace is written, and replaced as a whole, so a reader never sees the
    // figures of two captures mixed.
    latestCaptureDiagnostics_.withLock([&](std::optional<AutomaticCaptureDiagnostics>& stored) { stored = diagnostics; });
    TraceDetails details{
        {"captureScope", diagnostics.captureScope},
        {"captureDurationMs", std::to_string(static_cast<std::int64_t>(diagnostics.captureDurationMs))},
        {"fullSnapshotCount", std::to_string(diagnostics.fullSnapshotCount)},
        {"scopedSnapshotCount", std::to_string(diagnostics.scopedSnapshotCount)},
        {"enumeratedPIDCount", std::to_string(diagnostics.enumeratedPIDCount)},
        {"visibleAXWindowCount", std::to_string(diagnostics.visibleAXWindowCount)},
        {"frameReadCount", std::to_string(diagnostics.frameReadCount)},
        {"manageabilityReadCount", std::to_string(diagnostics.manageabilityReadCount)},
        {"livenessReadCount", std::to_string(diagnostics.livenessReadCount)},
        {"identityEngineCohortCount", std::to_string(diagnostics.identityEngineCohortCount)},
    };
    // Optional entries are added only when they have a value, so a missing routingHintMatched
    // means that no answer was given, which differs from "false".
    if (diagnostics.routingHintEvidence) details["routingHintEvidence"] = *diagnostics.routingHintEvidence;
    if (diagnostics.routingHintMatched) details["routingHintMatched"] = *diagnostics.routingHintMatched ? "true" : "false";
    if (diagnostics.fallbackReason) details["fallbackReason"] = *diagnostics.fallbackReason;
    log_.trace("autotile.capture", {}, details, log_.autoTile());
}

}  // namespace corvane
