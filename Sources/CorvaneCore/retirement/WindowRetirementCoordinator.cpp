/*
 * Sets up the coordinator's lock and clock, answers two read-only questions about suspected
 * windows and writes traces to the log. Each query computes its whole answer inside one withLock
 * call and returns a plain value, so no reference into the state outlives the lock. Trace writing
 * works from its arguments and touches no state.
 */
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/ProductionLocks.hpp"

namespace corvane {

// The log is kept as a bare pointer, so it must outlive the coordinator.
WindowRetirementCoordinator::WindowRetirementCoordinator(Runtime& runtime, const AppLog& log, Parameters parameters,
                                                         std::function<double()> uptimeProvider, std::shared_ptr<UuidGenerator> uuids)
    : parameters_(parameters),
      uptimeProvider_(std::move(uptimeProvider)),
      uuids_(std::move(uuids)),
      log_(&log),
      state_(runtime.makeMutex(kStateLockName)) {}

WindowRetirementCoordinator::WindowRetirementCoordinator(std::function<double()> uptimeProvider)
    : uptimeProvider_(std::move(uptimeProvider)),
      uuids_(std::make_shared<RandomUuidGenerator>()),
      log_(nullptr),
      state_(std::make_shared<production::ProductionMutex>(kStateLockName, false)) {}

int WindowRetirementCoordinator::corroborationCount(const Uuid& trackingID) const {
    return state_.withLock([&](const State& state) {
        const auto suspected = state.suspectedByTrackingID.find(trackingID);
        return suspected == state.suspectedByTrackingID.end() ? 0 : suspected->second.corroboratedAbsenceCount;
    });
}

bool WindowRetirementCoordinator::requiresRetry() const {
    return state_.withLock([&](const State& state) {
        if (state.quarantine != WindowRetirementQuarantineState::normal) return false;
        for (const auto& [trackingID, suspected] : state.suspectedByTrackingID) {
            // Destruction evidence is keyed by native identity, so a suspected window without one
            // cannot ask for a retry.
            if (suspected.nativeIdentity && hasCurrentDestructionEvidence(*suspected.nativeIdentity, state)) return true;
        }
        return false;
    });
}

void WindowRetirementCoordinator::writeTraces(const std::vector<PendingTrace>& traces) const {
    // Null when the coordinator was built by the constructor that takes only a clock.
    if (log_ == nullptr) return;
    for (const auto& trace : traces) log_->trace(trace.event, {}, trace.details, log_->desktop());
}

void WindowRetirementCoordinator::traceQuarantineCleared(std::uint64_t transitionGeneration) const {
    writeTraces({{"system.wake.retirement-quarantine-cleared", {{"transitionGeneration", std::to_string(transitionGeneration)}}}});
}

}  // namespace corvane
