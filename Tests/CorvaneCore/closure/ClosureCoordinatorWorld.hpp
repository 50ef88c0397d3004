/*
 * Gives closure tests one object in which state is seeded, time is moved and results are read.
 * Seeding helpers write records into the coordinator's state under its lock, whereas reservations
 * go through the coordinator's own call, so their deadlines and callbacks are real. Those
 * callbacks append to lists in the world, and snapshots return a copy of the state to compare. The
 * builders above the world derive identities from small numbers, so the same number names the same
 * window in seeded records, calls and expectations.
 */
#pragma once

// The closure focus coordinator as the start-up builds it (both gates, its
// queues, seeded ids) on a deterministic runtime, with the commit
// arbitration over it, a log the tests read, and the records a test seeds:
// accepted focus baselines, reservations that count their releases,
// displacements and suppressions.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/shell/UserInputMark.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

namespace corvane::testing {

using Coordinator = WindowClosureFocusCoordinator;
using CoordinatorState = WindowClosureFocusCoordinator::State;

// Two fixed incarnations, so that revisions can differ in incarnation whatever their sequence. The
// parse result is dereferenced unchecked, so these literals must stay well-formed.
inline const Uuid kIncarnation = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
inline const Uuid kOtherIncarnation = *Uuid::fromString("22222222-2222-4222-8222-222222222222");
inline const std::string kDesktopA = "display:any|space-uuid:AAAA";
inline const std::string kDesktopB = "display:any|space-uuid:BBBB";

inline WorkspaceProfileRevision revision(std::uint64_t sequence, const Uuid& incarnation = kIncarnation) { return {incarnation, sequence}; }
// Windows of process 501 unless another process is given.
inline NativeWindowIdentity window(std::int64_t windowID, std::int32_t pid = 501) {
    // The launch date follows from the process number, so process 501 is dated 1501 s and process
    // 888 is dated 1888 s. Equal arguments give equal identities, and a test that wants a
    // relaunched process must set another date itself.
    return {{pid, Date::fromSecondsSinceReferenceDate(1000 + pid)}, windowID};
}
// A tracking id per window number, so a test names windows by number.
inline Uuid tracking(std::int64_t windowID) {
    // Only the low byte of the number is kept. Numbers from 0 to 255 give distinct ids, but 256
    // would give the same id as 0. Transactions and displacements draw on this range too, so a
    // test must keep their numbers apart from its windows where the ids could be confused.
    Uuid::Bytes bytes{};
    bytes[0] = 0x7A;
    bytes[15] = static_cast<std::uint8_t>(windowID);
    return makeVersion4Uuid(bytes);
}

// The accepted focus of a Desktop: the focused window in WorkArea 1, with
// the windows the accepted focus knew as canonical.
inline WindowClosureFocusBaselineSnapshot focusBaseline(const std::string& profileID, const WorkspaceProfileRevision& profileRevision,
                                                        std::int64_t focusedWindowID, std::vector<NativeWindowIdentity> canonical = {},
                                                        std::int64_t workAreaID = 1) {
    WindowClosureFocusBaselineSnapshot baseline{.profileID = profileID,
                                                .profileRevision = profileRevision,
                                                .focusedTrackingID = tracking(focusedWindowID),
                                                .focusedNativeIdentity = window(focusedWindowID),
                                                .workAreaID = workAreaID};
    // The focused window is canonical even when the caller lists none: focus 8 with {9} gives 8
    // and 9.
    baseline.canonicalNativeIdentities.insert(window(focusedWindowID));
    for (const auto& identity : canonical) baseline.canonicalNativeIdentities.insert(identity);
    // Copied only after both inserts, so the known set starts out equal to the canonical one.
    baseline.knownCanonicalNativeIdentities = baseline.canonicalNativeIdentities;
    return baseline;
}

// The coordinator and the reservation callbacks keep a pointer to this object, so it has to stay
// in place for as long as they may run.
struct ClosureCoordinatorWorld {
    // A test that runs over many seeds passes its own; others take the seed of the test run.
    explicit ClosureCoordinatorWorld(std::uint64_t seed = testSeed()) : runtime(deterministicTestOptions(seed)) {}

    // Returned by value, so a snapshot held by a test does not follow later changes and must be
    // taken again after the next step.
    CoordinatorState snapshot() const { return coordinator.state().snapshot(); }
    template <class F>
    void change(F&& body) {
        // The body runs with the state lock held, so it should do no more than edit the state it
        // is given.
        coordinator.state().withLock([&](CoordinatorState& state) { body(state); });
    }
    double now() const { return runtime.uptime(); }
    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }

    void acceptFocus(const WindowClosureFocusBaselineSnapshot& baseline) {
        change([&](CoordinatorState& state) { state.focusBaseline = baseline; });
    }
    // Reserves the window's destruction now; its releases are counted by
    // window number.
    WindowClosureReservationClaim reserve(std::int64_t windowID, std::optional<double> destroyedAt = std::nullopt, bool processTermination = false) {
        // The generation 4 matches the one in the displacements below and in the tests' commits.
        // Each call of the release callback adds an entry, so work released twice shows up as the
        // window number appearing twice.
        return coordinator.reserveDestruction(
            window(windowID), processTermination, destroyedAt, 4, std::nullopt, [this, windowID] { released.push_back(windowID); },
            [this](const WindowClosureTerminalReconciliationToken& token) { terminalStarts.push_back(token); });
    }
    // The displacement of a closed window to a fallback, owned as given.
    static Coordinator::FocusDisplacement displacement(const std::string& profileID, std::int64_t closedWindowID, std::int64_t fallbackWindowID,
                                                       std::optional<FocusDisplacementOwner> owner,
                                                       std::optional<FocusDisplacementProvenance> provenance, std::uint64_t knownIntentRevision = 0) {
        // Only builds the record; it takes effect once seedDisplacement stores it. Its source is
        // fixed at revision 1, so tests that expect it to match accept their focus at that
        // revision.
        Coordinator::FocusDisplacement recorded{.profileID = profileID,
                                                .sourceProfileRevision = revision(1),
                                                .previousTrackingID = tracking(closedWindowID),
                                                .previousNativeIdentity = window(closedWindowID),
                                                .previousWorkAreaID = 1,
                                                .fallbackNativeIdentity = window(fallbackWindowID),
                                                .observedAtUptime = 0,
                                                .operationGeneration = 4};
        // The record's own id is offset by 100 to differ from the window's: closing window 8 gives
        // tracking(108), while the window itself is tracking(8).
        recorded.id = tracking(100 + closedWindowID);
        recorded.knownIntentRevision = knownIntentRevision;
        recorded.owner = owner;
        recorded.provenance = provenance;
        return recorded;
    }
    void seedDisplacement(const Coordinator::FocusDisplacement& recorded) {
        // Stored under the closed window's tracking id, so a second displacement of the same
        // window replaces the first.
        change([&](CoordinatorState& state) { state.displacementsByTrackingID[recorded.previousTrackingID] = recorded; });
    }
    void suppress(const std::string& profileID, std::int64_t fallbackWindowID, const WorkspaceProfileRevision& sourceRevision,
                  std::uint64_t admittedIntentRevision = 0) {
        change([&](CoordinatorState& state) {
            // There is one suppression per Desktop, and a new one replaces it. The destroyed
            // window is fixed at 90, so tests should not use that number for a window of their
            // own.
            state.passiveFallbackSuppressionsByProfileID[profileID] = PassiveFallbackSuppression{.fallbackNativeIdentity = window(fallbackWindowID),
                                                                                                 .destroyedNativeIdentity = window(90),
                                                                                                 .sourceProfileID = profileID,
                                                                                                 .sourceProfileRevision = sourceRevision,
                                                                                                 .sourceWorkAreaID = 1,
                                                                                                 .fallbackWorkAreaID = 1,
                                                                                                 .admittedIntentRevision = admittedIntentRevision};
        });
    }

    // The order of these members matters. The log needs the runtime's clock, the coordinator needs
    // the runtime and the log, and the arbitration needs the coordinator. Members are built from
    // top to bottom and destroyed in reverse, so moving one up would hand out a reference to
    // something not yet built.
    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{runtime.clock(), systemLog, health};
    // The user's key and button presses so far, as the input monitors count them.
    UserInputMark userInput;
    // The time is the caller's and is not compared with the clock, so a press can be placed before
    // or after a closure. The revision grows by one per press, even if two share the same time.
    void press(double happenedAtUptime) { userInput = {.revision = userInput.revision + 1, .latestInputUptime = happenedAtUptime}; }
    // The last argument reads the input mark at the moment it is called, so a press counts from
    // then on without the coordinator being told. The two gates are separate objects on the same
    // runtime and log.
    Coordinator coordinator{runtime,
                            std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log),
                            std::make_shared<FocusPresentationApplicationGate>(runtime, log),
                            std::make_shared<SeededUuidGenerator>(17),
                            Coordinator::Configuration{},
                            [this] { return userInput; }};
    // Lease ids come from their own generator with another seed than the coordinator's, so drawing
    // one does not shift the other's sequence.
    SeededUuidGenerator leaseIDs{7};
    ModelCommitArbitration arbitration{coordinator, log, leaseIDs};
    std::vector<std::int64_t> released;
    std::vector<WindowClosureTerminalReconciliationToken> terminalStarts;
};

}  // namespace corvane::testing
