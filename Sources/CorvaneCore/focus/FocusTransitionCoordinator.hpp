#pragma once

// Keeps exactly one focus transition current: issues the ids, holds the
// current transition (cause, Space descriptors, target, phase) with its
// presentation capability, and queues the work that waits until no
// transition is current.
//
// Every operation is one critical section of a ranked lock, the outermost
// of the focus locks. The begin and end hooks, revocation callbacks, idle
// callbacks and the body of `withCurrentTransition` run inside it, so none
// of them may call the coordinator again: the lock is not re-entrant and a
// second entry on the same thread is a RuntimeFault, never a hang. Work they
// want done afterwards goes to a queue.
//
// The current id is also published in an atomic, so a check made under a
// later lock reads it without nesting this one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class FocusTransitionCoordinator {
public:
    static constexpr const char* kLockName = "corvane.focus-transition-coordinator";

    using Callback = std::function<void()>;
    // Runs inside the begin's critical section with the new transition.
    using BeginHook = std::function<void(const FocusTransitionSnapshot&)>;

    explicit FocusTransitionCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> capabilityIDs = std::make_shared<RandomUuidGenerator>());
    FocusTransitionCoordinator(const FocusTransitionCoordinator&) = delete;
    FocusTransitionCoordinator& operator=(const FocusTransitionCoordinator&) = delete;

    std::optional<FocusTransitionSnapshot> currentSnapshot() const;
    // The current id from the published atomic, without the lock.
    std::optional<FocusTransitionID> currentTransitionID() const;
    // The last id issued, current or not, read under the lock; none before
    // the first.
    std::optional<FocusTransitionID> lastIssuedTransitionID() const;
    // None unless that id is current.
    std::optional<FocusTransitionPresentationAuthority> presentationAuthority(FocusTransitionID id) const;
    std::shared_ptr<FocusTransitionPresentationCapability> presentationCapability(FocusTransitionID id) const;

    // Only forward; false for an equal or earlier phase or another id.
    bool advance(FocusTransitionID id, FocusTransitionPhase phase);
    // Also keeps the capability's target tracking id in step.
    bool updateTarget(FocusTransitionID id, FocusTransitionTarget target);
    // Queued while a transition is current; false when idle, and the caller
    // then runs its work itself.
    bool registerIdleCallback(Callback callback);

    // Replaces whatever is current; the replaced transition's capability is
    // revoked and it gets no end hook.
    FocusTransitionSnapshot beginSuperseding(FocusTransitionCause cause, std::optional<std::string> sourceDescriptor,
                                             std::optional<std::string> destinationDescriptor, FocusTransitionTarget target,
                                             const BeginHook& inCriticalSection);
    // None, changing nothing, while a transition is current.
    std::optional<FocusTransitionSnapshot> beginWhenIdle(FocusTransitionCause cause, std::optional<std::string> sourceDescriptor,
                                                         std::optional<std::string> destinationDescriptor, FocusTransitionTarget target,
                                                         const BeginHook& inCriticalSection);
    // In order: the hook, revocation, idle, the idle callbacks. False, doing
    // nothing, unless that id is current.
    bool endTransition(FocusTransitionID id, const Callback& inCriticalSection);

    // Runs the body inside the critical section while that id is current and
    // answers true; false without running it otherwise. The body's error
    // propagates after the lock is released.
    template <class Body>
    bool withCurrentTransition(FocusTransitionID id, Body&& body) {
        return storage_.withLock([&](Storage& storage) {
            if (!storage.current || storage.current->snapshot.id != id) return false;
            std::forward<Body>(body)();
            return true;
        });
    }

private:
    struct TransitionState {
        FocusTransitionSnapshot snapshot;
        std::shared_ptr<FocusTransitionPresentationCapability> presentationCapability;
    };
    struct Storage {
        std::uint64_t lastIssuedRawValue = 0;
        std::optional<TransitionState> current{};
        std::vector<Callback> idleCallbacks{};
    };

    FocusTransitionSnapshot beginLocked(Storage& storage, FocusTransitionCause cause, std::optional<std::string> sourceDescriptor,
                                        std::optional<std::string> destinationDescriptor, FocusTransitionTarget target,
                                        const BeginHook& inCriticalSection);
    static FocusTransitionID issueID(Storage& storage);

    Locked<Storage> storage_;
    std::shared_ptr<UuidGenerator> capabilityIDs_;
    // Raw value of the current id, 0 when idle.
    std::atomic<std::uint64_t> publishedCurrentID_{0};
};

}  // namespace corvane
