#pragma once

// The critical section around an explicit operation's effects, so that the
// authorisation, the effect and the check after it are one step that
// closure focus work cannot interleave with. Re-entrant: an effect body may
// call other gated operations on the same thread. Where the closure
// arbiter's state lock is also needed, it is taken inside the gate.
//
// A main-thread caller that waited at least 2 ms for the gate, and any other
// caller that held it at least 25 ms, is traced after the gate is released.

#include <memory>
#include <utility>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class WindowClosureExplicitEffectApplicationGate {
public:
    static constexpr const char* kLockName = "corvane.effect-application-gate";
    static constexpr double kMainThreadWaitThreshold = 0.002;
    static constexpr double kHoldThreshold = 0.025;

    WindowClosureExplicitEffectApplicationGate(Runtime& runtime, const AppLog& log)
        : runtime_(&runtime), log_(&log), lock_(runtime.makeRecursiveMutex(kLockName)) {}

    // Runs the body under the gate and returns its result or rethrows its
    // error.
    template <class Body>
    decltype(auto) withCriticalSection(Body&& body) {
        Section section(*this);
        return std::forward<Body>(body)();
    }

private:
    // Takes the gate when made; releases it and traces slow sections when
    // the body leaves, by result or error.
    class Section {
    public:
        explicit Section(WindowClosureExplicitEffectApplicationGate& gate);
        ~Section();
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        WindowClosureExplicitEffectApplicationGate& gate_;
        bool isMainThread_;
        double requestedAt_;
        double acquiredAt_;
    };

    Runtime* runtime_;
    const AppLog* log_;
    std::shared_ptr<Mutex> lock_;
};

}  // namespace corvane
