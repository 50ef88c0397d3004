#pragma once

// A focus callback while a destruction reservation or a preflight plan is in
// flight, and what the coordinator made of it: the callback as the closure
// driver observed it, and the disposition it acts on.

#include <cstdint>
#include <optional>

#include "CorvaneCore/layout/WindowClosureObservationHandoff.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowClosurePreflightCallback {
    // The window the callback names.
    std::optional<NativeWindowIdentity> eventNativeIdentity{};
    std::optional<ProcessInstanceIdentity> eventProcessIdentity{};
    // The window the system reports focused, and the frontmost process, as
    // the callback is handled.
    std::optional<NativeWindowIdentity> freshGlobalNativeIdentity{};
    std::optional<std::int32_t> freshFrontmostPID{};
    std::optional<std::uint64_t> operationGeneration{};
    double observedAtUptime = 0;
    // The driver judged the window eligible to be the closure's fallback.
    bool fallbackIsEligible = false;
    // The reservation callback candidate, when there is one.
    std::optional<Uuid> reservationCandidateID{};
    std::optional<WorkspaceProfileRevision> callbackProfileRevision{};
    // Absent: the coordinator's clock.
    std::optional<double> now{};
    // The time one corrective focus needs.
    double minimumCorrectionBudget = 0.55;
};

struct WindowClosurePreflightCallbackDisposition {
    enum class Kind {
        // The fallback a live reservation withholds, recorded as that displacement.
        withholdReservation,
        // The reservation or plan gave up; reconcile this callback under the hand-off.
        cancelReservationAndReconcile,
        // A fallback the plan already accounted for.
        withhold,
        // The plan's fallback: correct focus to the successor.
        correct,
        // The plan's successor is already focused.
        successorEvidence,
        // The plan ended as superseded; reconcile ordinarily.
        cancelAndReconcile,
        ordinary,
    };

    Kind kind = Kind::ordinary;
    std::optional<Uuid> reservationID{};
    std::optional<Uuid> displacementID{};
    std::optional<WindowClosureObservationHandoff> handoff{};
    std::optional<Uuid> planID{};
    std::optional<NativeWindowIdentity> fallbackNativeIdentity{};

    static WindowClosurePreflightCallbackDisposition ordinary() { return {}; }
    static WindowClosurePreflightCallbackDisposition withholdReservation(const Uuid& reservationID, const Uuid& displacementID) {
        return {.kind = Kind::withholdReservation, .reservationID = reservationID, .displacementID = displacementID};
    }
    static WindowClosurePreflightCallbackDisposition cancelReservationAndReconcile(WindowClosureObservationHandoff handoff) {
        return {.kind = Kind::cancelReservationAndReconcile, .handoff = std::move(handoff)};
    }
    static WindowClosurePreflightCallbackDisposition ofPlan(Kind kind, const Uuid& planID) { return {.kind = kind, .planID = planID}; }
    static WindowClosurePreflightCallbackDisposition correct(const Uuid& planID, const NativeWindowIdentity& fallback) {
        return {.kind = Kind::correct, .planID = planID, .fallbackNativeIdentity = fallback};
    }

    friend bool operator==(const WindowClosurePreflightCallbackDisposition&, const WindowClosurePreflightCallbackDisposition&) = default;
};

}  // namespace corvane
