/*
 * Decides which attempt holds a window and answers lookups about those claims. A claim is filed
 * three ways, by window address, by attempt to claim key and by attempt to window key, and these
 * change together under the state lock so that they stay in step. Lookups build the same kind of
 * key as claiming does and search one address bucket. Claiming collects the attempts it ends while
 * locked, then cancels their timers and runs the callbacks after unlocking.
 */
#include "CorvaneCore/autotile/WindowCandidateScheduler.hpp"

namespace corvane {

RestrictedCandidateClaimKey WindowCandidateScheduler::claimKeyFor(const AutomaticWindowKey& windowKey,
                                                                  const std::optional<NativeWindowIdentity>& nativeIdentity) {
    // The native identity wins whenever it is given. Otherwise a missing window id and one below 1
    // both become 0, so for pid 412 either gives the address {412, 0}.
    if (nativeIdentity) return RestrictedCandidateClaimKey::native(*nativeIdentity);
    const std::int64_t windowID = windowKey.windowID && *windowKey.windowID >= 1 ? *windowKey.windowID : 0;
    return RestrictedCandidateClaimKey::address({windowKey.pid, windowID});
}

// The attempt holding the window: the exact key first, then any key that
// names the same window in its other form.
std::optional<Uuid> WindowCandidateScheduler::claimHolder(const State& state, const RestrictedCandidateClaimKey& key) {
    const auto bucket = state.claimsByAddress.find(addressOf(key));
    if (bucket == state.claimsByAddress.end()) return std::nullopt;
    for (const Claim& claim : bucket->second) {
        if (claim.key == key) return claim.attemptID;
    }
    // Runs only after the whole bucket has failed the exact test, so an equal key late in the
    // bucket still beats another form of the window stored before it.
    for (const Claim& claim : bucket->second) {
        if (RestrictedCandidateClaimKey::claimsRepresentSameWindow(claim.key, key)) return claim.attemptID;
    }
    return std::nullopt;
}

std::optional<AutomaticWindowKey> WindowCandidateScheduler::claimedWindowKey(const Uuid& attemptID) const {
    return state_.withLock([&](const State& state) -> std::optional<AutomaticWindowKey> {
        const auto found = state.claimedWindowKeyByAttemptID.find(attemptID);
        if (found == state.claimedWindowKeyByAttemptID.end()) return std::nullopt;
        return found->second;
    });
}

std::optional<Uuid> WindowCandidateScheduler::windowHolder(const AutomaticWindowKey& windowKey,
                                                           const std::optional<NativeWindowIdentity>& nativeIdentity) const {
    const RestrictedCandidateClaimKey key = claimKeyFor(windowKey, nativeIdentity);
    return state_.withLock([&](const State& state) { return claimHolder(state, key); });
}

bool WindowCandidateScheduler::claim(const Uuid& attemptID, const AutomaticWindowKey& windowKey,
                                     const std::optional<NativeWindowIdentity>& nativeIdentity, const std::function<void()>& onReplacingClaim) {
    const RestrictedCandidateClaimKey key = claimKeyFor(windowKey, nativeIdentity);
    Effects effects;
    const bool allowed = state_.withLock([&](State& state) {
        const auto found = state.attemptsByID.find(attemptID);
        if (found == state.attemptsByID.end()) return false;
        const auto held = state.claimedClaimKeyByAttemptID.find(attemptID);
        // Claiming the same window again passes, even under its other form, and refreshes the
        // stored keys further down.
        if (held != state.claimedClaimKeyByAttemptID.end() && !RestrictedCandidateClaimKey::claimsRepresentSameWindow(held->second, key)) {
            // One attempt places one window: a second window ends it.
            removeAttempt(state, attemptID, effects);
            return false;
        }
        const std::optional<Uuid> holder = claimHolder(state, key);
        if (holder && *holder != attemptID) {
            const Pending& claimant = found->second;
            const auto other = state.attemptsByID.find(*holder);
            const ManagedWindowEvent& event = claimant.attempt.hint.event;
            // The claimant's own routing hint must name exactly the native identity being claimed,
            // and the holder's hint must carry none. Strength must be strictly greater, so a
            // creation never displaces another creation. A holder that has no stored attempt is
            // not replaced either.
            const bool takesOver = other != state.attemptsByID.end() && event.kind == ManagedWindowEventKind::windowCreated && nativeIdentity &&
                                   event.routingHint && event.routingHint->nativeIdentity() == nativeIdentity &&
                                   !(other->second.attempt.hint.event.routingHint && other->second.attempt.hint.event.routingHint->nativeIdentity()) &&
                                   triggerStrength(event.kind) > triggerStrength(other->second.attempt.hint.event.kind);
            if (!takesOver) {
                // A refused claim leaves nothing behind for a later claim to trip over.
                removeAttempt(state, attemptID, effects);
                return false;
            }
            // Erasing the holder leaves the claimant's entry in place, but `other` must not be
            // used after this.
            removeAttempt(state, *holder, effects);
        }
        // The old entry goes first; otherwise a repeated claim would leave two entries for one
        // attempt in the bucket.
        if (state.claimedClaimKeyByAttemptID.contains(attemptID)) removeClaims(state, attemptID);
        state.claimsByAddress[addressOf(key)].push_back(Claim{key, attemptID});
        state.claimedClaimKeyByAttemptID.insert_or_assign(attemptID, key);
        state.claimedWindowKeyByAttemptID.insert_or_assign(attemptID, windowKey);
        return true;
    });
    for (const CandidateRetryHandle& handle : effects.cancelled) handle.cancel();
    if (effects.ended.empty()) return allowed;
    // An allowed claim that ended something is always a takeover, and its callback runs before the
    // loser's outcome is reported.
    if (allowed && onReplacingClaim) onReplacingClaim();
    if (onOutcome_) {
        for (const Pending& pending : effects.ended) {
            onOutcome_(pending.attempt, AutomaticCandidateOutcome::superseded, allowed ? kClaimReplacedReason : kClaimRefusedReason);
        }
    }
    return allowed;
}

}  // namespace corvane
