#pragma once

// The one external activation window claim a layout manager holds, with a
// generation that every registration raises: a check acts on a claim only
// while the generation it read is still current, so a newer registration
// always wins over an older polling chain. Off (`schedulesPolling` false),
// registration starts no polling and a claim is examined only when checked.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/launch/ExternalActivationWindowClaim.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class ExternalActivationClaimStore {
public:
    struct Held {
        ExternalActivationWindowClaim claim;
        std::uint64_t generation = 0;
    };

    ExternalActivationClaimStore(std::function<std::uint64_t()> inputRevisionProvider, bool schedulesPolling)
        : inputRevisionProvider_(std::move(inputRevisionProvider)), schedulesPolling_(schedulesPolling) {}

    std::uint64_t inputRevision() const { return inputRevisionProvider_ ? inputRevisionProvider_() : 0; }
    bool schedulesPolling() const { return schedulesPolling_; }

    // Replaces any earlier claim; the new generation.
    std::uint64_t replace(ExternalActivationWindowClaim claim) {
        return state_.withLock([&](State& state) {
            ++state.generation;  // wraps at the largest value
            state.claim = std::move(claim);
            return state.generation;
        });
    }
    std::optional<Held> current() const {
        return state_.withLock([](const State& state) -> std::optional<Held> {
            if (!state.claim) return std::nullopt;
            return Held{*state.claim, state.generation};
        });
    }
    // Removes the claim while that generation is still current; whether it did.
    bool removeIfCurrent(std::uint64_t generation) {
        return state_.withLock([&](State& state) {
            if (state.generation != generation || !state.claim) return false;
            state.claim.reset();
            return true;
        });
    }

private:
    struct State {
        std::optional<ExternalActivationWindowClaim> claim{};
        std::uint64_t generation = 0;
    };

    std::function<std::uint64_t()> inputRevisionProvider_;
    bool schedulesPolling_;
    StateLocked<State> state_{State{}, "external-activation-claims"};
};

}  // namespace corvane
