#pragma once

// What the callbacks of one installed Accessibility observer (one observed
// process) need: the event source that installed it, the generations that
// tell a stale callback, the process instance it was installed for, the
// resolver and clock of the source, and the observed-identity cache.
//
// The cache keeps, for each observed window element, the native identity
// the window was learned with while its element was alive, so that a later
// callback about the element (above all its destruction, when it can no
// longer be read) still names the exact window. It answers only while the
// observed process is still the instance the observer was installed for.
// The cache is used from the callback resolution queue and the main thread;
// everything else in the context is immutable.

#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/identity/AXWindowRoutingHintResolver.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace corvane {

class ManagedWindowEventSource;

struct CachedObservedWindowIdentity {
    NativeWindowIdentity nativeIdentity{};
    // The grade of the hint the identity came from.
    WindowCandidateRoutingEvidence evidence = WindowCandidateRoutingEvidence::pidOnly;

    // The routing hint rebuilt from the entry: its process, its window
    // address and the cached evidence.
    WindowCandidateRoutingHint routingHint() const;

    friend bool operator==(const CachedObservedWindowIdentity&, const CachedObservedWindowIdentity&) = default;
};

// No size limit and no expiry: an entry lives until it is consumed or the
// whole cache is emptied (observer removed, source stopped).
class ObservedWindowIdentityCache {
public:
    void set(const AXElement& element, const CachedObservedWindowIdentity& identity);
    std::optional<CachedObservedWindowIdentity> remove(const AXElement& element);
    std::optional<CachedObservedWindowIdentity> value(const AXElement& element) const;
    void removeAll();

private:
    StateLocked<std::unordered_map<AXElement, CachedObservedWindowIdentity>> values_{{}, "observed-window-identity-cache"};
};

class ManagedWindowObserverContext {
public:
    ManagedWindowObserverContext(std::weak_ptr<ManagedWindowEventSource> owner, std::int32_t pid, std::uint64_t observerGeneration,
                                 std::uint64_t lifecycleGeneration, std::optional<ProcessInstanceIdentity> processInstanceIdentity,
                                 AXWindowRoutingHintResolver routingHintResolver, std::shared_ptr<const AutomaticMonotonicClock> monotonicClock);

    const std::weak_ptr<ManagedWindowEventSource>& owner() const { return owner_; }
    std::int32_t pid() const { return pid_; }
    std::uint64_t observerGeneration() const { return observerGeneration_; }
    std::uint64_t lifecycleGeneration() const { return lifecycleGeneration_; }
    const std::optional<ProcessInstanceIdentity>& processInstanceIdentity() const { return processInstanceIdentity_; }
    const AXWindowRoutingHintResolver& routingHintResolver() const { return routingHintResolver_; }
    const AutomaticMonotonicClock& monotonicClock() const { return *monotonicClock_; }

    // Whether the pid still runs the instance the observer was installed for
    // (two absent instances count as the same). Asks the process resolver.
    bool isProcessStillCurrent() const;

    // Remembers the hint's native identity for the element, but only for a
    // valid hint naming a window of exactly this context's process instance
    // while that instance still runs.
    void cacheIdentity(const WindowCandidateRoutingHint& hint, const AXElement& element);
    // Removes the element's entry in every case; answers it only while the
    // process is still current.
    std::optional<CachedObservedWindowIdentity> consumeCachedIdentity(const AXElement& element);
    // The element's entry, only while the process is still current.
    std::optional<CachedObservedWindowIdentity> cachedIdentity(const AXElement& element) const;
    void clearCachedIdentities();

private:
    const std::weak_ptr<ManagedWindowEventSource> owner_;
    const std::int32_t pid_;
    const std::uint64_t observerGeneration_;
    const std::uint64_t lifecycleGeneration_;
    const std::optional<ProcessInstanceIdentity> processInstanceIdentity_;
    const AXWindowRoutingHintResolver routingHintResolver_;
    const std::shared_ptr<const AutomaticMonotonicClock> monotonicClock_;
    ObservedWindowIdentityCache cachedIdentities_;
};

}  // namespace corvane
