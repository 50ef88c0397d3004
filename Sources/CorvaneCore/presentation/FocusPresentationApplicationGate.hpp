#pragma once

// The critical section in which a focus presentation is applied on the main
// thread, and in which the closure focus coordinator runs the presentation
// steps of its own, so the two never interleave. Not re-entrant. Taken
// inside the overlay's presentation epoch lock and before the locks the
// currency checks read; the coordinator never enters it holding its state
// lock. Slow sections are traced under the gate name "presentation".

#include "CorvaneCore/layout/CriticalSectionGate.hpp"

namespace corvane {

class FocusPresentationApplicationGate : public CriticalSectionGate {
public:
    static constexpr const char* kLockName = "corvane.presentation-application-gate";

    FocusPresentationApplicationGate(Runtime& runtime, const AppLog& log)
        : CriticalSectionGate(runtime, log, kLockName, "presentation", Reentrancy::nonReentrant) {}
};

}  // namespace corvane
