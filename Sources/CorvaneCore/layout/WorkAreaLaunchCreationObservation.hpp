#pragma once

// A window the launched application created while a launch reservation or
// session was pending, as the arbiter recorded it; and the recovery handed
// to closure focus when such a window vanished again before it was claimed.

#include <cstdint>

#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct WorkAreaLaunchCreationObservation {
    // The session the creation belongs to, with the creation's own time.
    WorkAreaLaunchEventContext context{};
    NativeWindowIdentity nativeIdentity{};
    std::int32_t processIdentifier = 0;
    WindowCandidateRoutingHint routingHint{};
    // The only field that changes once recorded: a second report of the
    // same window that was standard makes it standard.
    bool standardWindowAtCreation = false;

    friend bool operator==(const WorkAreaLaunchCreationObservation&, const WorkAreaLaunchCreationObservation&) = default;
};

struct WorkAreaLaunchDestroyedCreationRecovery {
    WorkAreaLaunchDestination destination{};
    WorkAreaLaunchCreationObservation observation{};

    friend bool operator==(const WorkAreaLaunchDestroyedCreationRecovery&, const WorkAreaLaunchDestroyedCreationRecovery&) = default;
};

}  // namespace corvane
