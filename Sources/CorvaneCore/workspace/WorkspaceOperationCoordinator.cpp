/*
 * Answers, under one lock, whether work begun earlier may still go on. Beginning an explicit
 * operation issues a token and moves the generation; leases and authorities are copies of the
 * generation at the time they are asked for, and the isCurrent overloads compare such a copy with
 * the state later. An answer holds only for the moment of the call.
 */
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

#include <limits>

#include "CorvaneCore/shell/Precondition.hpp"

namespace corvane {
namespace {

constexpr auto kLargestValue = std::numeric_limits<std::uint64_t>::max();

// Reads several fields together, so the caller must hold the state lock.
bool leaseIsCurrent(const WorkspaceOperationCoordinator::State& state, std::uint64_t generation) {
    return !state.isShuttingDown && state.activeExplicitOperations.empty() && state.generation == generation;
}

}  // namespace

std::optional<WorkspaceOperationCoordinator::ExplicitOperationToken> WorkspaceOperationCoordinator::beginExplicitOperation() {
    return state_.withLock([](State& state) -> std::optional<ExplicitOperationToken> {
        if (state.isShuttingDown) return std::nullopt;
        // A wrapped generation would make a stale lease current again.
        CORVANE_PRECONDITION(state.generation < kLargestValue, "workspace operation generation overflow");
        CORVANE_PRECONDITION(state.nextExplicitToken < kLargestValue, "explicit operation token overflow");
        // From a fresh state the first call gives generation 1 and token 1. A second, overlapping
        // call gives 2 and 2, and an authority of token 1 with generation 1 is then no longer
        // current, though its token is still active.
        ++state.generation;
        // Incrementing first means 0 is never issued, so a default-constructed token matches no
        // active operation.
        const ExplicitOperationToken token{++state.nextExplicitToken};
        state.activeExplicitOperations.insert(token);
        return token;
    });
}

void WorkspaceOperationCoordinator::endExplicitOperation(ExplicitOperationToken token) {
    // The generation stays as it is: a lease from generation 4 is stale after an operation moved
    // it to 5, even once that operation has ended.
    const bool wasActive = state_.withLock([&](State& state) { return state.activeExplicitOperations.erase(token) == 1; });
    CORVANE_PRECONDITION(wasActive, "ending an explicit operation that is not active");
}

std::optional<ExplicitWorkspaceOperationAuthority> WorkspaceOperationCoordinator::explicitAuthority(ExplicitOperationToken token) const {
    return state_.withLock([&](const State& state) -> std::optional<ExplicitWorkspaceOperationAuthority> {
        if (!state.activeExplicitOperations.contains(token)) return std::nullopt;
        return ExplicitWorkspaceOperationAuthority{token, state.generation};
    });
}

std::optional<AutomaticWorkspaceOperationLease> WorkspaceOperationCoordinator::automaticOperationLease() const {
    return state_.withLock([](const State& state) -> std::optional<AutomaticWorkspaceOperationLease> {
        // Comparing the generation with itself always succeeds, which leaves the shutdown and
        // active-operation tests to decide.
        if (!leaseIsCurrent(state, state.generation)) return std::nullopt;
        return AutomaticWorkspaceOperationLease{state.generation};
    });
}

bool WorkspaceOperationCoordinator::isCurrent(const AutomaticWorkspaceOperationLease& lease) const {
    return state_.withLock([&](const State& state) { return leaseIsCurrent(state, lease.generation); });
}

bool WorkspaceOperationCoordinator::isCurrent(const ExplicitWorkspaceOperationAuthority& authority) const {
    return state_.withLock([&](const State& state) {
        return !state.isShuttingDown && state.generation == authority.generation && state.activeExplicitOperations.contains(authority.token);
    });
}

std::uint64_t WorkspaceOperationCoordinator::currentGeneration() const {
    return state_.withLock([](const State& state) { return state.generation; });
}

void WorkspaceOperationCoordinator::beginShutdown() {
    state_.withLock([](State& state) {
        // Active tokens stay in the set, so operations still running can end without failing the
        // precondition.
        state.isShuttingDown = true;
        // Shutdown happens once; a generation at its limit must still not
        // wrap back to a value an old lease holds.
        if (state.generation < kLargestValue) ++state.generation;
    });
}

}  // namespace corvane
