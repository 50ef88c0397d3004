/*
 * Carries a focus transition from its begin to its end or replacement. Both begin methods go
 * through beginLocked, which issues the id, stores the state and publishes the id; advance and
 * updateTarget then edit that state, and endTransition clears it and runs the queued callbacks.
 * Methods that take an id compare it with the current one under the lock, so a late caller of a
 * replaced transition changes nothing.
 */
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"

#include <cstdlib>
#include <limits>

namespace corvane {

FocusTransitionCoordinator::FocusTransitionCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> capabilityIDs)
    : storage_(runtime.makeMutex(kLockName)), capabilityIDs_(std::move(capabilityIDs)) {}

// Gives a copy, which does not follow a later advance or updateTarget.
std::optional<FocusTransitionSnapshot> FocusTransitionCoordinator::currentSnapshot() const {
    return storage_.withLock([](const Storage& storage) -> std::optional<FocusTransitionSnapshot> {
        if (!storage.current) return std::nullopt;
        return storage.current->snapshot;
    });
}

std::optional<FocusTransitionID> FocusTransitionCoordinator::lastIssuedTransitionID() const {
    return storage_.withLock([](const Storage& storage) -> std::optional<FocusTransitionID> {
        if (storage.lastIssuedRawValue == 0) return std::nullopt;
        return FocusTransitionID{storage.lastIssuedRawValue};
    });
}

// The acquire load pairs with the release stores in beginLocked and endTransition. Zero can mean
// idle because issueID starts at 1. The answer may be outdated as soon as it returns; work that
// needs the id to stay current belongs in withCurrentTransition.
std::optional<FocusTransitionID> FocusTransitionCoordinator::currentTransitionID() const {
    const std::uint64_t raw = publishedCurrentID_.load(std::memory_order_acquire);
    if (raw == 0) return std::nullopt;
    return FocusTransitionID{raw};
}

std::optional<FocusTransitionPresentationAuthority> FocusTransitionCoordinator::presentationAuthority(FocusTransitionID id) const {
    return storage_.withLock([&](const Storage& storage) -> std::optional<FocusTransitionPresentationAuthority> {
        if (!storage.current || storage.current->snapshot.id != id) return std::nullopt;
        return storage.current->presentationCapability->authority();
    });
}

// The caller shares the object the coordinator holds and may keep it past the transition's end.
// Ending or superseding the transition revokes that same object, so the revocation reaches every
// holder.
std::shared_ptr<FocusTransitionPresentationCapability> FocusTransitionCoordinator::presentationCapability(FocusTransitionID id) const {
    return storage_.withLock([&](const Storage& storage) -> std::shared_ptr<FocusTransitionPresentationCapability> {
        if (!storage.current || storage.current->snapshot.id != id) return nullptr;
        return storage.current->presentationCapability;
    });
}

bool FocusTransitionCoordinator::advance(FocusTransitionID id, FocusTransitionPhase phase) {
    return storage_.withLock([&](Storage& storage) {
        if (!storage.current || storage.current->snapshot.id != id) return false;
        // The order of the enumerators in FocusTransitionPhase decides what counts as forward.
        // Phases may be skipped, but repeating the current one answers false.
        if (static_cast<int>(phase) <= static_cast<int>(storage.current->snapshot.phase)) return false;
        storage.current->snapshot.phase = phase;
        return true;
    });
}

bool FocusTransitionCoordinator::updateTarget(FocusTransitionID id, FocusTransitionTarget target) {
    return storage_.withLock([&](Storage& storage) {
        if (!storage.current || storage.current->snapshot.id != id) return false;
        // The tracking id must be read before the next line moves the target away.
        storage.current->presentationCapability->setTargetTrackingID(target.trackingID);
        storage.current->snapshot.target = std::move(target);
        return true;
    });
}

// The idle check and the push share one critical section with the drain in endTransition.
// Otherwise a transition could end between them and leave the callback waiting for a later one.
bool FocusTransitionCoordinator::registerIdleCallback(Callback callback) {
    return storage_.withLock([&](Storage& storage) {
        if (!storage.current) return false;
        storage.idleCallbacks.push_back(std::move(callback));
        return true;
    });
}

FocusTransitionSnapshot FocusTransitionCoordinator::beginSuperseding(FocusTransitionCause cause, std::optional<std::string> sourceDescriptor,
                                                                     std::optional<std::string> destinationDescriptor, FocusTransitionTarget target,
                                                                     const BeginHook& inCriticalSection) {
    return storage_.withLock([&](Storage& storage) {
        // The replaced transition gets no end notification; its queued idle
        // callbacks wait for the next time the coordinator is idle.
        if (storage.current) storage.current->presentationCapability->revoke();
        return beginLocked(storage, std::move(cause), std::move(sourceDescriptor), std::move(destinationDescriptor), std::move(target),
                           inCriticalSection);
    });
}

std::optional<FocusTransitionSnapshot> FocusTransitionCoordinator::beginWhenIdle(FocusTransitionCause cause,
                                                                                 std::optional<std::string> sourceDescriptor,
                                                                                 std::optional<std::string> destinationDescriptor,
                                                                                 FocusTransitionTarget target, const BeginHook& inCriticalSection) {
    return storage_.withLock([&](Storage& storage) -> std::optional<FocusTransitionSnapshot> {
        // Testing and beginning under one lock keeps two callers from both finding the coordinator
        // idle.
        if (storage.current) return std::nullopt;
        return beginLocked(storage, std::move(cause), std::move(sourceDescriptor), std::move(destinationDescriptor), std::move(target),
                           inCriticalSection);
    });
}

// A second end for the same id finds no match and answers false, so the hook and the callbacks do
// not run twice.
bool FocusTransitionCoordinator::endTransition(FocusTransitionID id, const Callback& inCriticalSection) {
    return storage_.withLock([&](Storage& storage) {
        if (!storage.current || storage.current->snapshot.id != id) return false;
        // The hook still sees the transition as current: its id is published and its capability
        // not yet revoked.
        if (inCriticalSection) inCriticalSection();
        storage.current->presentationCapability->revoke();
        storage.current.reset();
        publishedCurrentID_.store(0, std::memory_order_release);
        std::vector<Callback> idle;
        // The swap empties the queue before any callback runs, and they run in the order they were
        // registered. By then currentTransitionID, which takes no lock, already answers none.
        idle.swap(storage.idleCallbacks);
        for (const auto& callback : idle) callback();
        return true;
    });
}

// Must be called with the lock held. Suppose 4 is current and is superseded: the new id is 5,
// currentTransitionID answers none during the hook and 5 afterwards, and a late endTransition(4)
// returns false. If the hook throws, nothing becomes current and the id stays used up.
FocusTransitionSnapshot FocusTransitionCoordinator::beginLocked(Storage& storage, FocusTransitionCause cause,
                                                                std::optional<std::string> sourceDescriptor,
                                                                std::optional<std::string> destinationDescriptor, FocusTransitionTarget target,
                                                                const BeginHook& inCriticalSection) {
    const FocusTransitionID id = issueID(storage);
    // Built before the snapshot because target is moved into it below, and the capability needs
    // its tracking id.
    auto capability = std::make_shared<FocusTransitionPresentationCapability>(FocusTransitionPresentationAuthority{id, capabilityIDs_->makeUuid()},
                                                                              target.trackingID);
    FocusTransitionSnapshot snapshot{.id = id,
                                     .cause = std::move(cause),
                                     .sourceDescriptor = std::move(sourceDescriptor),
                                     .destinationDescriptor = std::move(destinationDescriptor),
                                     .target = std::move(target),
                                     .phase = FocusTransitionPhase::requested};
    // The replaced transition is already gone for everyone who asks while
    // the hook runs: its id is no longer published.
    storage.current.reset();
    publishedCurrentID_.store(0, std::memory_order_release);
    if (inCriticalSection) inCriticalSection(snapshot);
    // The snapshot is copied here, not moved, because it is also the return value.
    storage.current = TransitionState{snapshot, std::move(capability)};
    publishedCurrentID_.store(id.rawValue, std::memory_order_release);
    return snapshot;
}

FocusTransitionID FocusTransitionCoordinator::issueID(Storage& storage) {
    // Ids are never reused; running out of 64 bits cannot happen in practice.
    if (storage.lastIssuedRawValue == std::numeric_limits<std::uint64_t>::max()) std::abort();
    // Incrementing before use makes the first id 1 and keeps 0 free to mean none. Wrapping past
    // the maximum would produce that 0, which the check above rules out.
    storage.lastIssuedRawValue += 1;
    return FocusTransitionID{storage.lastIssuedRawValue};
}

}  // namespace corvane
