/*
 * Builds the text entries that go with a trace about a closure transaction. The lease's values are
 * written first, then each optional argument adds its own entries only when present, so a missing
 * key means the value was not passed. A call with the lease alone gives ten entries; one with
 * every argument gives sixteen.
 */
#include "CorvaneCore/closure/WindowClosureTraceDetails.hpp"

#include <string>

namespace corvane {

namespace {

// A two-way choice: whatever is not exactWindowServerPresence gets the second name, so a third
// proof would need its own branch here.
std::string traceDetailsReadinessName(ClosureSuccessorReadinessProof proof) {
    return proof == ClosureSuccessorReadinessProof::exactWindowServerPresence ? "exactWindowServerPresence" : "singularActiveSpaceMembership";
}

}  // namespace

TraceDetails windowClosureTraceDetails(const WindowClosureLease& lease, const std::optional<WindowClosureTraceSuccessor>& successor,
                                       const std::optional<ClosureSuccessorReadinessProof>& readiness, const std::optional<int>& convergenceAttempt,
                                       const std::optional<WindowClosureFailureCode>& terminalReason) {
    TraceDetails details{
        {"transactionID", lease.transactionID.uuidString()},
        {"profileID", lease.profileID},
        {"profileRevision", lease.sourceProfileRevision.diagnosticValue()},
        {"focusOwner", "closureTransaction"},
        {"workAreaID", std::to_string(lease.workAreaID)},
        {"destroyedTrackingID", lease.destroyedTrackingID.uuidString()},
        {"destroyedPID", std::to_string(lease.destroyedNativeIdentity.process.pid)},
        {"destroyedWindowID", std::to_string(lease.destroyedNativeIdentity.windowID)},
        {"operationGeneration", std::to_string(lease.operationGeneration)},
        {"knownIntentRevision", std::to_string(lease.knownIntentRevision)},
    };
    if (successor) {
        details["successorTrackingID"] = successor->trackingID.uuidString();
        details["successorPID"] = std::to_string(successor->pid);
    }
    if (readiness) details["readinessProof"] = traceDetailsReadinessName(*readiness);
    if (convergenceAttempt) details["convergenceAttempt"] = std::to_string(*convergenceAttempt);
    // One code goes under two keys, so a reader of either terminalReason or failureCode finds it.
    if (terminalReason) {
        const std::string code(caseName(*terminalReason));
        details["terminalReason"] = code;
        details["failureCode"] = code;
    }
    return details;
}

}  // namespace corvane
