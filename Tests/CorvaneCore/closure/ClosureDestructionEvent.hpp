/*
 * Builds a windowDestroyed event from one window identity and a time, so that the event's process
 * and its routing hint cannot disagree.
 */
#pragma once

// A window's destruction as the event source reports it, for the closure
// tests' worlds.

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane::testing {

inline ManagedWindowEvent destructionEvent(const NativeWindowIdentity& identity, double observedAtUptime) {
    ManagedWindowEvent event;
    event.kind = ManagedWindowEventKind::windowDestroyed;
    event.pid = identity.process.pid;
    event.observedAtUptime = observedAtUptime;
    // The pid stands in the hint and again in the address; both are read from the identity, so
    // they agree for any window.
    event.routingHint = WindowCandidateRoutingHint{.pid = identity.process.pid,
                                                   .process = identity.process,
                                                   .address = WindowServerAddress{identity.process.pid, identity.windowID},
                                                   .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
    return event;
}

}  // namespace corvane::testing
