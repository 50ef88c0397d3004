#pragma once

// Launch records for the arbiter's tests: processes and windows by pid and
// window number, a valid destination, reservations and observations, and
// an arbiter over a fixed clock with reproducible identifiers.

#include <cstdio>
#include <memory>
#include <string>

#include "CorvaneCore/events/AutomaticMonotonicClock.hpp"
#include "CorvaneCore/launch/WorkAreaLaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherInteractionReservation.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherReservationUpgradeResult.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchCreationObservation.hpp"

namespace corvane::testing {

class FixedLaunchClock final : public AutomaticMonotonicClock {
public:
    double now() const override { return 0; }
};

inline ProcessInstanceIdentity launchProcess(std::int32_t pid, double launchedAt = 1000) {
    return {pid, Date::fromSecondsSince1970(launchedAt)};
}
inline NativeWindowIdentity launchWindow(std::int32_t pid, std::int64_t windowID, double launchedAt = 1000) {
    return {launchProcess(pid, launchedAt), windowID};
}
inline Uuid launchUuid(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::fromString(text);
}

// The editor (pid 40) had window 7 focused in WorkArea 2 of Desktop "D1".
inline WorkAreaLaunchDestination launchDestination(const Uuid& revision, double createdAtUptime,
                                                   const NativeWindowIdentity& source = launchWindow(40, 7)) {
    return WorkAreaLaunchDestination{.revision = revision,
                                     .nativeSpaceID = "display:any|space-uuid:D1",
                                     .displayIdentifier = "display-a",
                                     .workAreaID = 2,
                                     .sourceProcessIdentity = source.process,
                                     .sourceWindowIdentity = source,
                                     .createdAtUptime = createdAtUptime,
                                     .sourceBundleIdentifier = "com.example.editor"};
}

// A window created under a context, reported with a routing hint that names it.
inline WorkAreaLaunchCreationObservation launchCreation(const WorkAreaLaunchEventContext& context, const NativeWindowIdentity& window,
                                                        double observedAtUptime, bool standard = true) {
    WorkAreaLaunchEventContext stamped = context;
    stamped.eventObservedAtUptime = observedAtUptime;
    WindowCandidateRoutingHint hint;
    hint.pid = window.process.pid;
    hint.process = window.process;
    hint.address = WindowServerAddress{window.process.pid, window.windowID};
    hint.evidence = WindowCandidateRoutingEvidence::axWindowNumber;
    return {.context = stamped, .nativeIdentity = window, .processIdentifier = window.process.pid, .routingHint = hint, .standardWindowAtCreation = standard};
}

// A window created in a session, enrolled as a new window and staged then.
inline WorkAreaLaunchCandidateEvidence launchCandidate(const Uuid& sessionID, const Uuid& revision, const NativeWindowIdentity& window,
                                                       double eventAt, double stagedAt, std::string bundleIdentifier, bool focused = false) {
    WindowCandidateRoutingHint hint;
    hint.pid = window.process.pid;
    hint.process = window.process;
    hint.address = WindowServerAddress{window.process.pid, window.windowID};
    hint.evidence = WindowCandidateRoutingEvidence::axWindowNumber;
    return {.sessionID = sessionID,
            .destinationRevision = revision,
            .eventObservedAtUptime = eventAt,
            .key = {window.process.pid, window.windowID},
            .stagedAtUptime = stagedAt,
            .trackingID = launchUuid(static_cast<int>(500 + window.windowID)),
            .enrollmentNativeSpaceID = "display:any|space-uuid:D1",
            .enrollmentWorkAreaID = 2,
            .nativeIdentity = window,
            .bundleIdentifier = std::move(bundleIdentifier),
            .processIdentifier = window.process.pid,
            .wasFocusedAtCommit = focused,
            .eventKind = ManagedWindowEventKind::windowCreated,
            .routingHint = hint,
            .classification = RestrictedCandidateCommitClassification::newOwnership};
}

// A session of the destination that started at `startedAt` and lasts 3 s.
inline LaunchSession launchSession(const Uuid& id, const Uuid& revision, double startedAt,
                                   WorkAreaLauncherSessionProvenance provenance = WorkAreaLauncherSessionProvenance::launcherReturn) {
    return {.id = id, .destinationRevision = revision, .startedAtUptime = startedAt, .deadlineUptime = startedAt + 3.0, .provenance = provenance};
}

// A state holding the destination and the session, counters at 5.
inline LaunchArbiterState launchStateWith(const WorkAreaLaunchDestination& destination, std::optional<LaunchSession> session) {
    LaunchArbiterState state;
    state.destination = destination;
    state.session = std::move(session);
    state.authorityEpoch = 5;
    state.stateRevision = 5;
    return state;
}

inline std::unique_ptr<WorkAreaLaunchArbiter> makeLaunchArbiter(LaunchArbiterState initial = {}) {
    return std::make_unique<WorkAreaLaunchArbiter>(std::make_shared<FixedLaunchClock>(), std::make_shared<SeededUuidGenerator>(7), std::move(initial));
}

}  // namespace corvane::testing
