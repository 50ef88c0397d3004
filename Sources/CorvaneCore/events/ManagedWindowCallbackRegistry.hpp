#pragma once

// How an Accessibility callback finds the observer context it belongs to.
// Callbacks carry no pointer to any object, only a small token: a token that
// was retired finds nothing and its callback is dropped, so callbacks may
// safely arrive after their observer was replaced or the event source
// stopped. Tokens start at 1 (a token read back as a pointer is never null)
// and are never reused. Safe from any thread.

#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <map>
#include <memory>

namespace corvane {

class ManagedWindowObserverContext;

class ManagedWindowCallbackRegistry {
public:
    // The process's registry.
    static ManagedWindowCallbackRegistry& shared();

    std::uint64_t registerContext(std::shared_ptr<ManagedWindowObserverContext> context);
    // Nothing for the null refcon (0) or a token that is not registered.
    std::shared_ptr<ManagedWindowObserverContext> context(std::uint64_t refcon) const;
    // The context is released after the lock is left.
    void retire(std::uint64_t token);

private:
    struct State {
        std::uint64_t nextToken = 1;
        std::map<std::uint64_t, std::shared_ptr<ManagedWindowObserverContext>> contexts;
    };
    StateLocked<State> state_{{}, "managed-window-callback-registry"};
};

}  // namespace corvane
