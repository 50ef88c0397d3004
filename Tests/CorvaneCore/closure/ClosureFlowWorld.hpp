/*
 * Gives a coordinator test ready-made requests for the steps of a closure and keeps what the
 * coordinator reports back. A test reserves the destroyed window, may report a focus callback,
 * then arms a plan and verifies it, or claims a lease and registers a transaction. The requests
 * share one Desktop and operation generation 4 and start from the focus accepted in the
 * constructor at revision 1, so a test changes just the part it is about. The recording callbacks
 * hold a pointer to the world, which must therefore outlive the calls made to them.
 */
#pragma once

// One closure as the closure driver runs it, over the coordinator world:
// window 8 of Desktop A is the accepted focus and closes; 9 is its
// successor in the same WorkArea; 10 is another window of the same process
// the system may fall back to; 30 belongs to an unrelated process. Plan
// terminals, transaction terminals and releases are recorded in one order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"

namespace corvane::testing {

inline constexpr std::int64_t kClosed = 8;
inline constexpr std::int64_t kSuccessor = 9;
inline constexpr std::int64_t kFallback = 10;
inline constexpr std::int64_t kUnrelated = 30;
inline constexpr std::int32_t kUnrelatedPID = 777;
// The readiness proof tests compare with; armRequest and verifyPlan name the same enumerator.
inline constexpr auto kReady = ClosureSuccessorReadinessProof::exactWindowServerPresence;

// What onTerminal received, kept whole so that a test can check the token and the outcome as well
// as the reason.
struct PlanTerminal {
    WindowClosurePreflightFocusPlanToken token;
    WindowClosurePreflightTerminalOutcome outcome;
    WindowClosureFailureCode reason;
};

struct ClosureFlowWorld : ClosureCoordinatorWorld {
    explicit ClosureFlowWorld(std::uint64_t seed = testSeed()) : ClosureCoordinatorWorld(seed) {
        // The clock moves on by 10 before the focus is accepted, so a test may date a destruction
        // a little before now() and still stay inside this world's run.
        runtime.advance(10);
        // Revision 1 is also what callbackFor reports as its profile revision and what verifyPlan
        // names as the source of its commit; a change here has to be made there too.
        acceptFocus(focusBaseline(kDesktopA, revision(1), kClosed, {window(kSuccessor), window(kFallback)}));
    }

    // Window 30 alone gets PID 777. The other numbers keep the process that window() gives by
    // default, so 8, 9 and 10 share one process.
    static NativeWindowIdentity identity(std::int64_t windowID) { return windowID == kUnrelated ? window(kUnrelated, kUnrelatedPID) : window(windowID); }

    // Reserves window `windowID` destroyed at `destroyedAt` (now when absent).
    WindowClosurePreflightReservation reserveWindow(std::int64_t windowID = kClosed, std::optional<double> destroyedAt = std::nullopt) {
        // The 4 matches the operationGeneration that callbacks, arm requests and lease requests
        // carry. An absent destroyedAt becomes the clock's value at this call, not at a later
        // step.
        const auto claim = coordinator.reserveDestruction(
            identity(windowID), false, destroyedAt.value_or(now()), 4, std::nullopt,
            [this, windowID] {
                // The number is captured by value, so a release that runs long after this call
                // still names its own window.
                released.push_back(windowID);
                order.push_back("release:" + std::to_string(windowID));
            },
            [this](const WindowClosureTerminalReconciliationToken& token) { terminalStarts.push_back(token); });
        return claim.reservation;
    }

    // The focus callback of a window the system focused and brought to the
    // front, as the driver reports it for that reservation.
    WindowClosurePreflightCallback callbackFor(std::int64_t windowID, double observedAt, const WindowClosurePreflightReservation& reservation) const {
        return callbackFor(identity(windowID), observedAt, reservation);
    }
    WindowClosurePreflightCallback callbackFor(const NativeWindowIdentity& focused, double observedAt,
                                               const WindowClosurePreflightReservation& reservation) const {
        // The event, the fresh global focus and the frontmost process all name the same window. A
        // test that needs them to disagree can change the fields of the returned value.
        return {.eventNativeIdentity = focused,
                .eventProcessIdentity = focused.process,
                .freshGlobalNativeIdentity = focused,
                .freshFrontmostPID = focused.process.pid,
                .operationGeneration = 4,
                .observedAtUptime = observedAt,
                .fallbackIsEligible = true,
                .reservationCandidateID = reservation.id,
                .callbackProfileRevision = revision(1)};
    }
    WindowClosurePreflightCallbackDisposition report(std::int64_t windowID, double observedAt, const WindowClosurePreflightReservation& reservation) {
        return coordinator.preflightCallbackDisposition(callbackFor(windowID, observedAt, reservation));
    }

    std::optional<WindowClosureFocusAuthorization> authorize(const WindowClosurePreflightReservation& reservation, bool wasGloballyFocused = true) {
        // Asks with the reservation's own destruction time, not now(), so the question stays the
        // same when the clock has moved on since the close.
        return coordinator.authorization(tracking(reservation.nativeIdentity.windowID), reservation.nativeIdentity, kDesktopA, 1, wasGloballyFocused,
                                         reservation.destructionObservedAtUptime, 4);
    }

    // What concerns the closed window is read from the reservation, so request and reservation
    // agree. The fallbacks allowed for the destroyed process are 10 and 9, whichever successor is
    // asked for.
    WindowClosurePreflightArmRequest armRequest(const WindowClosurePreflightReservation& reservation, const WindowClosureFocusAuthorization& authorization,
                                                std::int64_t successorID = kSuccessor, bool successorIsCurrent = false) {
        // Closing 8 gives WorkArea 1, and another window gives a WorkArea numbered like itself:
        // closing 10 gives 10. Plans for 8 and for 10 thus name different WorkAreas.
        const std::int64_t closed = reservation.nativeIdentity.windowID;
        return {.reservation = reservation,
                .profileID = kDesktopA,
                .workAreaID = closed == kClosed ? 1 : closed,
                .operationGeneration = 4,
                .authorization = authorization,
                .destroyedTrackingID = tracking(closed),
                .destroyedNativeIdentity = reservation.nativeIdentity,
                .destructionObservedAtUptime = reservation.destructionObservedAtUptime,
                .returnCandidateTrackingIDs = {tracking(successorID)},
                .allowedDestroyedProcessFallbackIdentities = {window(kFallback), window(kSuccessor)},
                .successorTrackingID = tracking(successorID),
                .successorNativeIdentity = identity(successorID),
                .successorPID = identity(successorID).process.pid,
                .readiness = ClosureSuccessorReadinessProof::exactWindowServerPresence,
                .successorIsCurrent = successorIsCurrent,
                .onTerminal = [this](const WindowClosurePreflightFocusPlanToken& token, const WindowClosurePreflightTerminalOutcome& outcome,
                                     WindowClosureFailureCode reason) {
                    // One terminal goes into both lists: the typed record for its details, the
                    // string for its place among releases and transaction ends.
                    planTerminals.push_back({token, outcome, reason});
                    order.push_back("plan:" + std::string(caseName(reason)));
                }};
    }
    WindowClosurePreflightArmResult arm(const WindowClosurePreflightReservation& reservation, std::int64_t successorID = kSuccessor,
                                        bool successorIsCurrent = false) {
        const auto granted = authorize(reservation);
        // Without an authorization the result is declined at once, and the coordinator never sees
        // an arm request.
        if (!granted) return WindowClosurePreflightArmResult::declined();
        return coordinator.armPreflightFocusPlan(armRequest(reservation, *granted, successorID, successorIsCurrent));
    }
    // A plan armed before any fallback: reserved now, authorised by the
    // closed window's own focus.
    WindowClosurePreflightFocusPlanToken armedPlan(const WindowClosurePreflightReservation& reservation) {
        // Expects that no fallback was reported for this reservation yet; after one, arming
        // answers correctNow, as in claimedPlan.
        const auto armed = arm(reservation);
        EXPECT_EQ(armed.kind, WindowClosurePreflightArmResult::Kind::waitingForFallback);
        return *armed.token;
    }
    // A plan whose fallback came first: `correctNow` with window 10.
    WindowClosurePreflightFocusPlanToken claimedPlan(const WindowClosurePreflightReservation& reservation) {
        // The fallback is reported 0.02 after the destruction, so a window destroyed at 10 gets
        // its callback at 10.02. The coordinator withholds it, and the later arm then asks for
        // correction at once instead of waiting for a fallback.
        EXPECT_EQ(report(kFallback, reservation.destructionObservedAtUptime + 0.02, reservation).kind,
                  WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto armed = arm(reservation);
        EXPECT_EQ(armed.kind, WindowClosurePreflightArmResult::Kind::correctNow);
        return *armed.token;
    }
    // Claims, binds to `transition` and commits the successor's focus at
    // revision 2.
    WindowClosureVerifiedCommitResult verifyPlan(const WindowClosurePreflightFocusPlanToken& token, std::uint64_t transition = 77) {
        // The plan is claimed, then bound to a transition, then committed under that same
        // transition. The two checks do not stop the function, so the commit is attempted even
        // when one of them fails.
        EXPECT_TRUE(coordinator.claimPreflightFocusExecution(token.id));
        EXPECT_TRUE(coordinator.bindPreflightFocusTransition(token.id, FocusTransitionID{transition}));
        return coordinator.commitPreflightFocusIfCurrent(token.id, FocusTransitionID{transition}, 4, ClosureSuccessorReadinessProof::exactWindowServerPresence,
                                                         std::nullopt, focusCommit(revision(1), revision(2), kSuccessor));
    }

    // A verified commit box from `source` whose model then reports window
    // `focusedID` focused at `reported`; it counts its runs in `counts`.
    WindowClosureVerifiedCommitOperation focusCommit(const WorkspaceProfileRevision& source, const WorkspaceProfileRevision& reported,
                                                     std::int64_t focusedID, std::optional<WindowClosureFailureCode> failure = std::nullopt) {
        // focusedID is used twice, for the baseline the provider reports and for the identity
        // expected after the commit, so the two agree by construction.
        return {.validation = [] { return true; },
                .operation = [this, failure] {
                    // Counted before the result is known, so a test can tell a commit that ran and
                    // failed from one that did not run. An empty failure means success.
                    ++commitRuns;
                    return failure;
                },
                .rollbackOperation = [this] { ++rollbacks; },
                .sourceProfileRevision = source,
                .postCommitBaselineProvider = [reported, focusedID] { return std::optional(focusBaseline(kDesktopA, reported, focusedID)); },
                .expectedFocusedNativeIdentity = window(focusedID)};
    }
    // A commit that leaves the model's focus alone.
    WindowClosureVerifiedCommitOperation plainCommit() {
        // This box sets neither a baseline provider nor an expected identity, which is how it
        // differs from focusCommit.
        return {.validation = [] { return true; }, .operation = [this]() -> std::optional<WindowClosureFailureCode> {
                    ++commitRuns;
                    return std::nullopt;
                }};
    }

    WindowClosureLeaseClaimRequest leaseRequest(std::optional<WindowClosurePreflightReservation> reservation,
                                                std::optional<WindowClosureFocusAuthorization> authorization, std::int64_t workAreaID = 1) {
        // Without a reservation the request is about window 8 and has no start time. With one,
        // both come from the reservation, and the start is the moment of destruction.
        const std::int64_t closed = reservation ? reservation->nativeIdentity.windowID : kClosed;
        return {.profileID = kDesktopA,
                .workAreaID = workAreaID,
                .operationGeneration = 4,
                .authorization = std::move(authorization),
                .reservation = reservation,
                .destroyedTrackingID = tracking(closed),
                .destroyedNativeIdentity = window(closed),
                .returnCandidateTrackingIDs = {tracking(kSuccessor)},
                .startedAtUptime = reservation ? std::optional(reservation->destructionObservedAtUptime) : std::nullopt};
    }
    std::function<void(WindowClosureTerminalReason)> recordTerminal(std::string label) {
        return [this, label = std::move(label)](WindowClosureTerminalReason reason) {
            // The label is copied into the record and not moved out, so a second call would be
            // recorded under the same name and show up as a duplicate.
            transactionTerminals.push_back({label, reason});
            order.push_back("transaction:" + label);
        };
    }
    // A registered transaction over WorkArea `workAreaID`, started now.
    WindowClosureLease transaction(std::string label, std::int64_t workAreaID = 1, std::uint64_t transition = 91) {
        // The lease is claimed without reservation or authorization. The default transition 91
        // differs from verifyPlan's 77, so a plan and a transaction in one test do not share a
        // transition unless the test asks for it.
        const auto lease = coordinator.claimLeaseInternal(leaseRequest(std::nullopt, std::nullopt, workAreaID));
        EXPECT_TRUE(lease);
        EXPECT_TRUE(coordinator.registerTransaction(*lease, FocusTransitionID{transition}, recordTerminal(std::move(label))));
        return *lease;
    }

    std::vector<PlanTerminal> planTerminals;
    std::vector<std::pair<std::string, WindowClosureTerminalReason>> transactionTerminals;
    // Holds strings such as release:8 in the order the callbacks ran; the typed lists cannot show
    // how their entries interleave.
    std::vector<std::string> order;
    // Counts the runs of both kinds of commit box, failed ones included.
    int commitRuns = 0;
    int rollbacks = 0;
};

}  // namespace corvane::testing
