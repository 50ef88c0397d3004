/*
 * Keeps one lock-guarded state that says whether a transition may still present, which window it
 * aims at, and which callbacks wait for its withdrawal. Callbacks are moved out under the lock and
 * run after it is released, either by revoke() or by the publication that finishes last. Once the
 * state stops being current, nothing here makes it current again.
 */
#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"

#include <cstdlib>
#include <limits>
#include <utility>

namespace corvane {

FocusTransitionPresentationCapability::FocusTransitionPresentationCapability(FocusTransitionPresentationAuthority authority,
                                                                             std::optional<Uuid> targetTrackingID)
    : authority_(authority), state_(State{.targetTrackingID = targetTrackingID}, "focus-transition-presentation-capability") {}

// An unset target equals no tracking id, so this form fails until a target is known, while the
// form without an id ignores the target.
bool FocusTransitionPresentationCapability::authorizes(const FocusTransitionPresentationAuthority& authority, const Uuid& targetTrackingID) const {
    return state_.withLock([&](const State& state) {
        return state.isCurrent && authority == authority_ && state.targetTrackingID == targetTrackingID;
    });
}

bool FocusTransitionPresentationCapability::authorizes(const FocusTransitionPresentationAuthority& authority) const {
    return state_.withLock([&](const State& state) { return state.isCurrent && authority == authority_; });
}

bool FocusTransitionPresentationCapability::registerRevocationCallback(Callback callback) {
    return state_.withLock([&](State& state) {
        if (!state.isCurrent) return false;
        state.revocationCallbacks.push_back(std::move(callback));
        return true;
    });
}

bool FocusTransitionPresentationCapability::registerRevocationCallback(Callback callback, const std::function<void()>& publication) {
    const bool registered = state_.withLock([&](State& state) {
        if (!state.isCurrent) return false;
        // Counting more publications than an int64 holds cannot happen in a
        // running process; it is a broken invariant, not an outcome.
        if (state.pendingPublications == std::numeric_limits<std::int64_t>::max()) std::abort();
        // The callback and the count change under one lock hold, so revoke() sees either both or
        // neither.
        state.revocationCallbacks.push_back(std::move(callback));
        state.pendingPublications += 1;
        return true;
    });
    if (!registered) return false;
    // A publication that throws still ends, so a pending revocation is not lost.
    struct EndingPublication {
        FocusTransitionPresentationCapability& capability;
        ~EndingPublication() {
            // With two publications in flight at revocation, the first to end lowers the count
            // from 2 to 1 and takes nothing; the second reaches 0, clears the pending flag and
            // takes the callbacks.
            const auto taken = capability.state_.withLock([](State& state) {
                state.pendingPublications -= 1;
                std::vector<Callback> callbacks;
                if (state.pendingPublications == 0 && state.revocationPending) {
                    state.revocationPending = false;
                    callbacks.swap(state.revocationCallbacks);
                }
                return callbacks;
            });
            runAll(taken);
        }
    } ending{*this};
    publication();
    // True says the publication ran, even when a revocation arrived during it.
    return true;
}

void FocusTransitionPresentationCapability::revoke() {
    const auto taken = state_.withLock([](State& state) {
        std::vector<Callback> callbacks;
        // A repeated call takes nothing, so the callbacks cannot run twice.
        if (!state.isCurrent) return callbacks;
        state.isCurrent = false;
        if (state.pendingPublications > 0) {
            state.revocationPending = true;
        } else {
            callbacks.swap(state.revocationCallbacks);
        }
        return callbacks;
    });
    runAll(taken);
}

void FocusTransitionPresentationCapability::setTargetTrackingID(std::optional<Uuid> trackingID) {
    state_.withLock([&](State& state) {
        if (state.isCurrent) state.targetTrackingID = trackingID;
    });
}

// Callers invoke this without holding the state lock, so a callback can use the capability again
// without blocking on itself.
void FocusTransitionPresentationCapability::runAll(const std::vector<Callback>& callbacks) {
    for (const auto& callback : callbacks) callback();
}

}  // namespace corvane
