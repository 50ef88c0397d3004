/*
 * Keeps what is known about a process's window elements so that a later callback can still be
 * matched to a window. Entries enter through cacheIdentity, which filters the hint first, and are
 * read by cachedIdentity, which leaves them in place, or consumeCachedIdentity, which takes them
 * out. Storing and reading both depend on isProcessStillCurrent, so a reused pid gets no answer
 * from old entries. The map is touched only under its lock, while the process resolver is called
 * outside it.
 */
#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"

namespace corvane {

WindowCandidateRoutingHint CachedObservedWindowIdentity::routingHint() const {
    // Taking the pid from the process identity keeps all three fields in agreement: pid 412 with
    // window 77 gives the address {412, 77}.
    const std::int32_t pid = nativeIdentity.process.pid;
    return WindowCandidateRoutingHint{
        .pid = pid,
        .process = nativeIdentity.process,
        .address = WindowServerAddress{pid, nativeIdentity.windowID},
        .evidence = evidence,
    };
}

void ObservedWindowIdentityCache::set(const AXElement& element, const CachedObservedWindowIdentity& identity) {
    // A second call for the same element replaces both identity and evidence; a plain insert would
    // keep the old entry.
    values_.withLock([&](auto& values) { values.insert_or_assign(element, identity); });
}

std::optional<CachedObservedWindowIdentity> ObservedWindowIdentityCache::remove(const AXElement& element) {
    return values_.withLock([&](auto& values) -> std::optional<CachedObservedWindowIdentity> {
        const auto found = values.find(element);
        if (found == values.end()) return std::nullopt;
        // Copied first, because erase invalidates the iterator.
        auto removed = found->second;
        values.erase(found);
        return removed;
    });
}

std::optional<CachedObservedWindowIdentity> ObservedWindowIdentityCache::value(const AXElement& element) const {
    return values_.withLock([&](const auto& values) -> std::optional<CachedObservedWindowIdentity> {
        const auto found = values.find(element);
        if (found == values.end()) return std::nullopt;
        return found->second;
    });
}

void ObservedWindowIdentityCache::removeAll() {
    values_.withLock([](auto& values) { values.clear(); });
}

// The weak owner does not keep the event source alive. The clock must not be null, since
// monotonicClock() dereferences it.
ManagedWindowObserverContext::ManagedWindowObserverContext(std::weak_ptr<ManagedWindowEventSource> owner, std::int32_t pid,
                                                           std::uint64_t observerGeneration, std::uint64_t lifecycleGeneration,
                                                           std::optional<ProcessInstanceIdentity> processInstanceIdentity,
                                                           AXWindowRoutingHintResolver routingHintResolver,
                                                           std::shared_ptr<const AutomaticMonotonicClock> monotonicClock)
    : owner_(std::move(owner)),
      pid_(pid),
      observerGeneration_(observerGeneration),
      lifecycleGeneration_(lifecycleGeneration),
      processInstanceIdentity_(std::move(processInstanceIdentity)),
      routingHintResolver_(std::move(routingHintResolver)),
      monotonicClock_(std::move(monotonicClock)) {}

// Compares optionals: if an instance was recorded and the resolver now finds none, or a different
// one, the answer is false.
bool ManagedWindowObserverContext::isProcessStillCurrent() const {
    // Asked outside the cache lock: the resolver reads the kernel.
    return routingHintResolver_.processResolver()(pid_) == processInstanceIdentity_;
}

void ManagedWindowObserverContext::cacheIdentity(const WindowCandidateRoutingHint& hint, const AXElement& element) {
    if (!hint.isValid()) return;
    if (!isProcessStillCurrent()) return;
    if (hint.process != processInstanceIdentity_) return;
    const auto identity = hint.nativeIdentity();
    if (!identity) return;
    // An absent instance can pass isProcessStillCurrent when the resolver finds none either, but
    // it is turned away here at the latest.
    if (!processInstanceIdentity_ || *processInstanceIdentity_ != identity->process) return;
    cachedIdentities_.set(element, CachedObservedWindowIdentity{*identity, hint.evidence});
}

std::optional<CachedObservedWindowIdentity> ManagedWindowObserverContext::consumeCachedIdentity(const AXElement& element) {
    // Removed before the process check, because returning first would leave the entry in the map.
    auto removed = cachedIdentities_.remove(element);
    if (!isProcessStillCurrent()) return std::nullopt;
    return removed;
}

std::optional<CachedObservedWindowIdentity> ManagedWindowObserverContext::cachedIdentity(const AXElement& element) const {
    // Callers cannot tell this from a missing entry; handleFocused treats both as a window not yet
    // observed.
    if (!isProcessStillCurrent()) return std::nullopt;
    return cachedIdentities_.value(element);
}

// Needs no process check, so it also empties the cache after the process has gone.
void ManagedWindowObserverContext::clearCachedIdentities() { cachedIdentities_.removeAll(); }

}  // namespace corvane
