/*
 * Keeps observer contexts in a token-keyed map behind one lock, so that a callback holding only a
 * number can reach its context. Registration issues the token, lookup returns a shared owner that
 * keeps the context alive even if the token is retired meanwhile, and retirement drops the
 * registry's own share.
 */
#include "CorvaneCore/events/ManagedWindowCallbackRegistry.hpp"

#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"

namespace corvane {

ManagedWindowCallbackRegistry& ManagedWindowCallbackRegistry::shared() {
    static ManagedWindowCallbackRegistry registry;
    return registry;
}

std::uint64_t ManagedWindowCallbackRegistry::registerContext(std::shared_ptr<ManagedWindowObserverContext> context) {
    return state_.withLock([&](State& state) {
        // Erasing an entry never lowers the counter: after tokens 1 and 2 are retired, the next is
        // still 3.
        const std::uint64_t token = state.nextToken++;
        state.contexts[token] = std::move(context);
        return token;
    });
}

std::shared_ptr<ManagedWindowObserverContext> ManagedWindowCallbackRegistry::context(std::uint64_t refcon) const {
    if (refcon == 0) return nullptr;
    return state_.withLock([&](const State& state) -> std::shared_ptr<ManagedWindowObserverContext> {
        const auto found = state.contexts.find(refcon);
        return found == state.contexts.end() ? nullptr : found->second;
    });
}

void ManagedWindowCallbackRegistry::retire(std::uint64_t token) {
    // The pointer is moved out of the map and through the lock's return value, so a last reference
    // dies at the end of this function. An unknown or already retired token changes nothing.
    std::shared_ptr<ManagedWindowObserverContext> released = state_.withLock([&](State& state) -> std::shared_ptr<ManagedWindowObserverContext> {
        const auto found = state.contexts.find(token);
        if (found == state.contexts.end()) return nullptr;
        auto context = std::move(found->second);
        state.contexts.erase(found);
        return context;
    });
}

}  // namespace corvane
