/*
 * Builds a gate, a coordinator that shares it and an arbitration over that coordinator, all
 * writing to one recording system log that tests read back by event name. The harness keeps only a
 * reference to the caller's runtime, so the runtime must outlive it. Coordinator state is read as
 * a snapshot and edited under its lock.
 */
#pragma once

// The closure arbiter, its effect gate and the arbitration wired together on
// a deterministic runtime, with a log the tests read.

#include <memory>
#include <string>

#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {

// Dereferences the parse result without testing it, so pass only well-formed UUID text.
inline Uuid uuidOf(const char* text) { return *Uuid::fromString(text); }

inline const Uuid kIncarnation = uuidOf("11111111-1111-4111-8111-111111111111");
inline const Uuid kOtherIncarnation = uuidOf("22222222-2222-4222-8222-222222222222");

// Identities made here differ only in windowID.
inline NativeWindowIdentity windowIdentity(std::int64_t windowID) { return {{501, Date::fromSecondsSinceReferenceDate(1000)}, windowID}; }

struct ArbitrationHarness {
    explicit ArbitrationHarness(DeterministicRuntime& runtime)
        : runtime(runtime),
          log(runtime.clock(), systemLog, health),
          gate(std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log)),
          coordinator(runtime, gate),
          arbitration(coordinator, log, uuids) {}

    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }

    WindowClosureFocusCoordinator::State state() { return coordinator.state().snapshot(); }

    // The change runs while the lock is held, so it should edit the state it is given and not call
    // state() or changeState() again.
    template <class F>
    void changeState(F&& change) {
        coordinator.state().withLock([&](WindowClosureFocusCoordinator::State& state) { change(state); });
    }

    // Members are initialised in this order, so each must stay below the ones its initialiser
    // uses.
    DeterministicRuntime& runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log;
    std::shared_ptr<WindowClosureExplicitEffectApplicationGate> gate;
    FakeWindowClosureFocusCoordinator coordinator;
    SeededUuidGenerator uuids{7};
    ModelCommitArbitration arbitration;
};

}  // namespace corvane::testing
