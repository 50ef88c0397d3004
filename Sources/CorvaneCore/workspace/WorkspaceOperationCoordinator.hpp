#pragma once

// Arbitrates user-initiated (explicit) operations against automatic updates
// with one generation number. Beginning an explicit operation moves the
// generation on; an automatic update may start only while no explicit
// operation is active and keeps the generation it started under as its
// lease, which stays current only while the generation is unchanged and no
// explicit operation is active. So a user's command always wins over
// automatic work already running, even one that begins and ends while the
// update is between two steps. Shutting down moves the generation too and
// refuses new explicit operations and leases.
//
// Every operation is one short critical section; the lock is never held
// across other work and no other lock is taken inside it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct ExplicitWorkspaceOperationAuthority;
struct AutomaticWorkspaceOperationLease;

class WorkspaceOperationCoordinator {
public:
    struct ExplicitOperationToken {
        std::uint64_t rawValue = 0;
        friend bool operator==(const ExplicitOperationToken&, const ExplicitOperationToken&) = default;
    };

    struct TokenHash {
        std::size_t operator()(const ExplicitOperationToken& token) const noexcept { return std::hash<std::uint64_t>{}(token.rawValue); }
    };

    struct State {
        std::uint64_t generation = 0;
        // The raw value of the last token issued.
        std::uint64_t nextExplicitToken = 0;
        bool isShuttingDown = false;
        std::unordered_set<ExplicitOperationToken, TokenHash> activeExplicitOperations{};
    };

    // None while shutting down; otherwise a new token, active until it is
    // ended, and a new generation.
    std::optional<ExplicitOperationToken> beginExplicitOperation();
    // Ending a token that is not active is a programming error.
    void endExplicitOperation(ExplicitOperationToken token);

    // The token with the current generation while the token is active.
    std::optional<ExplicitWorkspaceOperationAuthority> explicitAuthority(ExplicitOperationToken token) const;

    // None while shutting down or while an explicit operation is active.
    std::optional<AutomaticWorkspaceOperationLease> automaticOperationLease() const;
    // True only while not shutting down, no explicit operation is active and
    // the generation is the lease's.
    bool isCurrent(const AutomaticWorkspaceOperationLease& lease) const;
    // True only while not shutting down, the generation is the authority's
    // and its token is still active.
    bool isCurrent(const ExplicitWorkspaceOperationAuthority& authority) const;

    // The generation, with no other condition: automatic work compares it
    // with the generation it expected when it was scheduled.
    std::uint64_t currentGeneration() const;

    void beginShutdown();

    // Focus effects: the whole state in one critical section, for authority
    // tests that read several fields together.
    State stateSnapshot() const { return state_.snapshot(); }

private:
    StateLocked<State> state_{State{}, "workspace-operation-coordinator"};
};

// The proof that an explicit operation holds the workspace: its token and
// the generation read right after it began.
struct ExplicitWorkspaceOperationAuthority {
    WorkspaceOperationCoordinator::ExplicitOperationToken token{};
    std::uint64_t generation = 0;
    friend bool operator==(const ExplicitWorkspaceOperationAuthority&, const ExplicitWorkspaceOperationAuthority&) = default;
};

// What the explicit-operation gate and the automatic coordinator share, held
// by the layout manager.
class WindowFrameEffectBoundary;
class ExplicitLayoutController;
class ModelAutomaticTransactions;

struct WorkspaceOperationControllers {
    std::shared_ptr<WorkspaceOperationCoordinator> operations;
    std::shared_ptr<WindowFrameEffectBoundary> frameEffects;
    std::shared_ptr<ExplicitLayoutController> explicitController;
    std::shared_ptr<ModelAutomaticTransactions> automatic;
};

// The generation an automatic update started under.
struct AutomaticWorkspaceOperationLease {
    std::uint64_t generation = 0;
    friend bool operator==(const AutomaticWorkspaceOperationLease&, const AutomaticWorkspaceOperationLease&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::ExplicitWorkspaceOperationAuthority> {
    std::size_t operator()(const corvane::ExplicitWorkspaceOperationAuthority& authority) const noexcept {
        return std::hash<std::uint64_t>{}(authority.token.rawValue) * 31 + std::hash<std::uint64_t>{}(authority.generation);
    }
};

template <>
struct std::hash<corvane::AutomaticWorkspaceOperationLease> {
    std::size_t operator()(const corvane::AutomaticWorkspaceOperationLease& lease) const noexcept {
        return std::hash<std::uint64_t>{}(lease.generation);
    }
};
