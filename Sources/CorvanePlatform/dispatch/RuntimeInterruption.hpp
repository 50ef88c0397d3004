#pragma once

// What the runtime itself throws through the code it runs: a RuntimeFault it
// detected (a deadlock, a lock or queue rank violation, a fault handed on
// from another thread) or the unwinding of a thread it stops. Neither is a
// failure of the operation that happened to be running, so a catch-all that
// rolls back and carries on must let it pass once its cleanup is done;
// swallowed, a fault would read as an ordinary refusal and the thread would
// go on running after the runtime gave up on it.

#include <exception>

namespace corvane {

bool isRuntimeInterruption(const std::exception_ptr& error);

// For a catch-all after its cleanup: rethrows `error` when it is the
// runtime's own, and returns otherwise.
void rethrowIfRuntimeInterruption(const std::exception_ptr& error);

}  // namespace corvane
