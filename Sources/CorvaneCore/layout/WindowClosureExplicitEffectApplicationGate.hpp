#pragma once

// The critical section around an explicit operation's effects, so that the
// authorisation, the effect and the check after it are one step that
// closure focus work cannot interleave with. Re-entrant: an effect body may
// call other gated operations on the same thread. Where the closure
// arbiter's state lock is also needed, it is taken inside the gate. Slow
// sections are traced under the gate name "explicit-effect".

#include "CorvaneCore/layout/CriticalSectionGate.hpp"

namespace corvane {

class WindowClosureExplicitEffectApplicationGate : public CriticalSectionGate {
public:
    static constexpr const char* kLockName = "corvane.effect-application-gate";

    WindowClosureExplicitEffectApplicationGate(Runtime& runtime, const AppLog& log)
        : CriticalSectionGate(runtime, log, kLockName, "explicit-effect", Reentrancy::reentrant) {}
};

}  // namespace corvane
