/*
 * Plays the removal check from a set of identities: setGone replaces the set, confirm logs the
 * batch and returns the part of it found in the set, and requests hands back the log. The set and
 * the log sit under one lock, so a batch is logged and answered against the same set.
 */
#pragma once

// A removal verification that records the candidates it is asked about and
// confirms those whose identity the test named gone.

#include "CorvaneCore/retirement/WindowRemovalVerification.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <vector>

namespace corvane::testing {

class RecordingWindowRemovalVerification final : public WindowRemovalVerification {
public:
    void setGone(std::unordered_set<NativeWindowIdentity> gone) {
        state_.withLock([&](State& state) { state.gone = std::move(gone); });
    }

    std::unordered_set<NativeWindowIdentity> confirm(const std::vector<ObservedWindowRemovalCandidate>& candidates) override {
        return state_.withLock([&](State& state) {
            // Logged before the answer is worked out, so an empty batch or one with nothing gone
            // still counts as a request.
            state.requests.push_back(candidates);
            std::unordered_set<NativeWindowIdentity> confirmed;
            for (const auto& candidate : candidates) {
                if (state.gone.contains(candidate.identity)) confirmed.insert(candidate.identity);
            }
            return confirmed;
        });
    }

    // Returns a copy, which later confirm calls don't change.
    std::vector<std::vector<ObservedWindowRemovalCandidate>> requests() const { return state_.snapshot().requests; }

private:
    struct State {
        std::unordered_set<NativeWindowIdentity> gone;
        std::vector<std::vector<ObservedWindowRemovalCandidate>> requests;
    };
    StateLocked<State> state_{{}, "recording-window-removal-verification"};
};

}  // namespace corvane::testing
