/*
 * Resolves callback handoffs, records that leave an observed focus callback to be committed by
 * someone else. callbackHandoff finds the record for an observation, completeCallbackHandoff
 * acknowledges it with the result, and expireCallbackHandoff erases it, settling it first if
 * nobody answered. Without a commit, both use settleHandoffDisplacement to start a terminal
 * reconciliation or release the waiting generic work. Handlers are gathered under the state lock
 * and run after it is released.
 */
#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

std::optional<WindowClosureObservationHandoff> WindowClosureFocusCoordinator::callbackHandoff(const NativeWindowIdentity& eventNativeIdentity,
                                                                                             double observedAtUptime, const std::string& profileID,
                                                                                             const WorkspaceProfileRevision& profileRevision,
                                                                                             std::uint64_t operationGeneration) {
    return state_.withLock([&](const State& state) -> std::optional<WindowClosureObservationHandoff> {
        if (state.isShuttingDown) return std::nullopt;
        std::optional<WindowClosureObservationHandoff> match;
        int matches = 0;
        for (const auto& [id, entry] : state.callbackHandoffsByID) {
            const auto& token = entry.token;
            // Exactly the handed-over callback: a later one for the same
            // window is another observation.
            if (!entry.acknowledged && token.callbackNativeIdentity == eventNativeIdentity && token.callbackObservedAtUptime == observedAtUptime &&
                token.profileID == profileID && token.profileRevision == profileRevision && token.operationGeneration == operationGeneration &&
                token.knownIntentRevision == state.knownIntentRevision) {
                ++matches;
                match = token;
            }
        }
        // Two records that fit the same observation are ambiguous, so neither is returned, just as
        // when none fits.
        if (matches != 1) return std::nullopt;
        return match;
    });
}

// Sets `release` only when no reconciliation starts; otherwise the release handler goes along with
// the reconciliation. The caller holds the lock and runs whichever handler comes out.
std::optional<WindowClosureFocusCoordinator::PendingTerminalReconciliationStart> WindowClosureFocusCoordinator::settleHandoffDisplacement(
    CallbackHandoffEntry& entry, std::function<void()>& release, State& state) {
    const auto owned = std::find_if(state.displacementsByTrackingID.begin(), state.displacementsByTrackingID.end(), [&](const auto& each) {
        return each.second.id == entry.displacementID && each.second.owner == FocusDisplacementOwner::callbackHandoff(entry.token.id);
    });
    if (owned == state.displacementsByTrackingID.end()) {
        release = std::move(entry.releaseGenericWork);
        return std::nullopt;
    }
    const FocusDisplacement displacement = owned->second;
    // The release handler is passed without a move because the refusal branch below still needs
    // it.
    auto start = createTerminalReconciliation(displacement, entry.destroyedNativeIdentity, std::nullopt, entry.token.operationGeneration, std::nullopt,
                                              std::nullopt, entry.releaseGenericWork, entry.beginTerminalReconciliation, state);
    if (!start) {
        state.displacementsByTrackingID.erase(displacement.previousTrackingID);
        release = std::move(entry.releaseGenericWork);
    }
    return start;
}

// Returns true only for the first valid answer under the current intent. The acknowledged entry
// stays in the map until it expires, so a repeated answer is recognised and refused.
bool WindowClosureFocusCoordinator::completeCallbackHandoff(const WindowClosureObservationHandoff& handoff, bool committed) {
    std::function<void()> release;
    std::optional<PendingTerminalReconciliationStart> start;
    const bool completed = state_.withLock([&](State& state) {
        const auto found = state.callbackHandoffsByID.find(handoff.id);
        if (found == state.callbackHandoffsByID.end() || found->second.acknowledged || found->second.token.id != handoff.id ||
            handoff.knownIntentRevision != state.knownIntentRevision) {
            return false;
        }
        CallbackHandoffEntry& entry = found->second;
        entry.acknowledged = true;
        if (committed) {
            // The observed focus is the model's now: nothing is left to
            // reconcile.
            std::erase_if(state.displacementsByTrackingID, [&](const auto& each) {
                return each.second.id == entry.displacementID && each.second.owner == FocusDisplacementOwner::callbackHandoff(handoff.id);
            });
            release = std::move(entry.releaseGenericWork);
            return true;
        }
        start = settleHandoffDisplacement(entry, release, state);
        return true;
    });
    // At most one of the two handlers is pending here. Both run outside the lock, so they can call
    // back into the coordinator.
    if (release) release();
    if (start && start->handler) start->handler(start->token);
    return completed;
}

void WindowClosureFocusCoordinator::expireCallbackHandoff(const Uuid& handoffID) {
    std::function<void()> release;
    std::optional<PendingTerminalReconciliationStart> start;
    state_.withLock([&](State& state) {
        const auto found = state.callbackHandoffsByID.find(handoffID);
        if (found == state.callbackHandoffsByID.end()) return;
        // Taken out of the map before it is settled, so it no longer counts as an active focus
        // owner. An acknowledged entry needs nothing more, since its completion already settled
        // it.
        CallbackHandoffEntry entry = std::move(found->second);
        state.callbackHandoffsByID.erase(found);
        if (entry.acknowledged) return;
        start = settleHandoffDisplacement(entry, release, state);
    });
    if (release) release();
    if (start && start->handler) start->handler(start->token);
}

}  // namespace corvane
