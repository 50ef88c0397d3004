#pragma once

// One scheduled candidate attempt: the window event it came from, the
// planner's key of the window when it has one, and the generations and
// enrollment intent it was scheduled under. Declared here as the value
// record the automatic capture request is derived from.

#include <cstdint>
#include <optional>

#include "CorvaneCore/enrollment/WindowCandidateCoalescingKey.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/identity/WindowCandidateScopeKey.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowCandidateHint {
    ManagedWindowEvent event{};
    std::optional<AutomaticWindowKey> key{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t operationGeneration = 0;
    std::optional<Uuid> enrollmentIntentID{};

    friend bool operator==(const WindowCandidateHint&, const WindowCandidateHint&) = default;

    // The routing hint's own scope, else the window key's address, else the
    // event's process id (0 for none or a negative one).
    WindowCandidateScopeKey scopeKey() const {
        if (event.routingHint) {
            if (auto scope = event.routingHint->scopeKey()) return *scope;
        }
        if (key && key->windowID && *key->windowID >= 1) return WindowCandidateScopeKey::address({key->pid, *key->windowID});
        return WindowCandidateScopeKey::pid(event.pid < 1 ? 0 : event.pid);
    }

    WindowCandidateCoalescingKey typedCoalescingKey() const {
        WindowCandidateCoalescingKey coalescing{spaceGeneration, operationGeneration, scopeKey(), std::nullopt, std::nullopt};
        if (event.launchContext) {
            coalescing.launchSessionID = event.launchContext->sessionID;
            coalescing.launchDestinationRevision = event.launchContext->destinationRevision;
        }
        return coalescing;
    }
};

}  // namespace corvane
