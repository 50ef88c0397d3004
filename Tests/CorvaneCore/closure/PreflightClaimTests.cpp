/*
 * Drives the preflight claim for a destroyed window from its entry gate to the end of its
 * reservation, on a simulated clock with scripted stages. An entry passes the gate, is prepared
 * and validated, reads the window's retirement evidence and observes a result, which starts a
 * restoration, declines, or waits for a retry. Tests replace single stages through world.stages
 * and then check the returned bool, the traces and the released windows. The bool tells the caller
 * whether the claim was taken on; after a true the claim has to resolve its reservation itself.
 * Reservations last 1.5 s from the close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "PreflightClaimWorld.hpp"

namespace corvane::testing {
namespace {

// Counts the equals signs and drops one that does not belong to a detail, so a line with seven of
// them has six details. A detail whose value contained an equals sign would count twice.
int detailCount(const std::string& traceEvent) { return static_cast<int>(std::count(traceEvent.begin(), traceEvent.end(), '=')) - 1; }
bool hasDetail(const std::string& traceEvent, const std::string& key, const std::string& value) {
    // The leading space ties the match to the start of a key, so a search for pid cannot succeed
    // on the tail of a longer key.
    return traceEvent.find(" " + key + "=" + value) != std::string::npos;
}

// The texts are spelled out because some differ from their case names: generationChanged traces as
// operation-generation-changed and placementChanged as work-area-placement-changed. The retirement
// reasons join a prefix to the text of the reason they carry. Renaming a case must leave these
// strings as they are.
TEST(WindowClosurePreflightDeclineReason, eachReasonTracesItsFixedTextNotItsCaseName) {
    using Reason = WindowClosurePreflightDeclineReason;
    const std::vector<std::pair<Reason, std::string>> cases{
        {Reason::retirementRecovered(WindowRetirementRecoveryReason::exactCGReappearedAfterAbsence),
         "retirement-recovered-exact-cg-reappeared-after-absence"},
        {Reason::retirementInvalidated(WindowRetirementInvalidationReason::destructionEvidenceUnavailable),
         "retirement-invalidated-destruction-evidence-unavailable"},
        {DeclineKind::generationChanged, "operation-generation-changed"},
        {DeclineKind::placementChanged, "work-area-placement-changed"},
        {DeclineKind::knownIntentChanged, "known-intent-changed"},
        {DeclineKind::onlyParkedSuccessors, "only-parked-successors"},
        {DeclineKind::leaseRejected, "lease-rejected"},
    };
    for (const auto& [reason, text] : cases) EXPECT_EQ(reason.diagnosticValue(), text);
}

TEST(WindowClosurePreflightClaim, theGateDeclinesInItsOrderAndTracesExactlySixDetails) {
    struct Case {
        std::string name;
        // Receives the four inputs of the entry by reference, after claim and reservation exist,
        // so a case can spoil one input or the world around it and leave the rest valid.
        std::function<void(PreflightClaimWorld&, ManagedWindowEvent&, WindowClosurePreflightReservation&, std::uint64_t&)> arrange;
        std::string reason;
        // False where the event has no routing hint. The window, process and epoch details must
        // then read unknown, but they are still traced, which keeps the count at six.
        bool knownIdentity = true;
    };
    // The cases follow the gate's order. Where two conditions hold at once the earlier check gives
    // the reason: an operation that has begun also moves the generation, so the stale generation
    // is reported before the active operation.
    const std::vector<Case> cases{
        {"another kind", [](auto&, auto& event, auto&, auto&) { event.kind = ManagedWindowEventKind::windowMoved; }, "invalid-destruction-event"},
        {"a time that is not finite", [](auto&, auto& event, auto&, auto&) { event.observedAtUptime = std::nan(""); }, "invalid-destruction-event"},
        {"no hint identity", [](auto&, auto& event, auto&, auto&) { event.routingHint.reset(); }, "invalid-destruction-event", false},
        {"a hint of another process", [](auto&, auto& event, auto&, auto&) { event.pid = 777; }, "invalid-destruction-event"},
        {"generation moved with an explicit operation active",
         [](PreflightClaimWorld& world, auto&, auto&, auto&) { world.operations.beginExplicitOperation(); }, "operation-generation-changed"},
        {"an explicit operation active",
         [](PreflightClaimWorld& world, auto&, auto&, std::uint64_t& generation) {
             // The generation is read after the operation began, so it matches again and the gate
             // gets as far as the active operation.
             world.operations.beginExplicitOperation();
             generation = world.operations.currentGeneration();
         },
         "explicit-operation-active"},
        {"a reservation of another window", [](auto&, auto&, auto& reservation, auto&) { reservation.nativeIdentity = window(9); },
         "reservation-unavailable"},
        {"a released reservation",
         [](PreflightClaimWorld& world, auto&, auto& reservation, auto&) {
             // The reservation value in the test stays intact while the coordinator no longer
             // holds it, so the gate has to ask the coordinator and cannot judge by the value.
             world.coordinator.resolveReservation(reservation, WindowClosureReservationResolution::declined);
         },
         "reservation-unavailable"},
        {"a reservation at its deadline", [](PreflightClaimWorld& world, auto&, auto&, auto&) { world.runtime.advance(1.5); }, "reservation-expired"},
        {"management paused", [](PreflightClaimWorld& world, auto&, auto&, auto&) { world.management.setPaused(true); }, "management-unavailable"},
        {"a safety pause", [](PreflightClaimWorld& world, auto&, auto&, auto&) { world.management.setSafetyPause("display", "gone"); },
         "management-unavailable"},
        {"shutting down", [](PreflightClaimWorld& world, auto&, auto&, auto&) { world.shuttingDown = true; }, "management-unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightClaimWorld world;
        // Moves the clock off zero before anything is stamped, so the times in the event and the
        // reservation are not zero.
        world.runtime.advance(10);
        auto claim = world.makeClaim();
        WindowClosurePreflightReservation reservation = world.reserve(8, world.now()).reservation;
        ManagedWindowEvent event = destructionEvent(window(8), world.now());
        // Has to equal the generation of a world in which no operation has begun; otherwise the
        // later cases would all stop at the generation check.
        std::uint64_t generation = 4;
        c.arrange(world, event, reservation, generation);

        EXPECT_FALSE(world.enter(*claim, event, reservation, generation));
        EXPECT_EQ(world.stages->preparations, 0) << "a declined gate never reaches the model";
        const auto declined = world.traces("workspace.window-closure.declined");
        // The decline is traced once, with the same text as terminalReason and as failureCode.
        ASSERT_EQ(declined.size(), 1u);
        EXPECT_EQ(detailCount(declined[0]), 6) << declined[0];
        EXPECT_TRUE(hasDetail(declined[0], "terminalReason", c.reason)) << declined[0];
        EXPECT_TRUE(hasDetail(declined[0], "failureCode", c.reason)) << declined[0];
        EXPECT_TRUE(hasDetail(declined[0], "operationGeneration", std::to_string(generation))) << declined[0];
        for (const std::string key : {"windowID", "pid", "processEpoch"}) {
            EXPECT_EQ(hasDetail(declined[0], key, "unknown"), !c.knownIdentity) << key << ": " << declined[0];
        }
    }
}

// Claimed, waiting and retired in the background count as taken on and return true; a decline
// returns false. A claim whose restoration does not begin also returns false, although the
// restoration was asked for once.
TEST(WindowClosurePreflightClaim, theEntryDispatchesEachOutcomeAndTracesItOnce) {
    struct Case {
        std::string name;
        std::function<ClaimResult(const WindowClosurePendingContext&)> outcome;
        bool restorationBegins;
        bool expected;
        int restorations;
        std::string trace;
    };
    // A lease with no promoted focus state. The first two cases share it, so they differ just in
    // whether the restoration begins.
    const auto lease = [](const WindowClosurePendingContext&) {
        WindowClosureLease lease;
        lease.transactionID = tracking(55);
        return ClaimResult{ClaimResult::Claimed{lease, std::nullopt}};
    };
    const std::vector<Case> cases{
        {"claimed, restoration begins", lease, true, true, 1, ""},
        {"claimed, restoration refused", lease, false, false, 1, ""},
        {"declined", [](const auto&) { return ClaimResult::declined(DeclineKind::leaseRejected); }, true, false, 0,
         "workspace.window-closure.declined"},
        {"awaiting provisional focus", [](const auto& context) { return ClaimResult{ClaimResult::AwaitingProvisionalFocus{context}}; }, true, true, 0,
         "workspace.window-closure.awaiting-provisional-focus"},
        {"retired in the background", [](const auto&) { return ClaimResult{ClaimResult::RetiredBackground{}}; }, true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightClaimWorld world;
        world.runtime.advance(10);
        auto claim = world.makeClaim();
        // Without a message the world's restoration reports that it did not begin.
        if (!c.restorationBegins) world.restorationMessage.reset();
        world.stages->observe = c.outcome;
        const auto reservation = world.reserve(8, world.now()).reservation;

        EXPECT_EQ(world.enter(*claim, destructionEvent(window(8), world.now()), reservation), c.expected);
        EXPECT_EQ(world.stages->offModelQueueCalls, 0) << "preparation, read request and observation run on the model queue";
        EXPECT_EQ(world.stages->readsOnModelQueue, 0) << "the read never blocks the model queue";
        ASSERT_EQ(static_cast<int>(world.restorations.size()), c.restorations);
        if (c.restorations) {
            // The restoration is given the reservation along with the lease, so that it can take
            // the reservation over.
            EXPECT_EQ(world.restorations[0].reservationID, std::optional(reservation.id));
        }
        // Admission is traced for each outcome, a decline included, because it comes before the
        // result is known. The wait is 0 ms since the simulated clock does not move between the
        // event and the commit.
        const auto admitted = world.traces("workspace.window-closure.retirement-commit-admitted");
        ASSERT_EQ(admitted.size(), 1u);
        EXPECT_TRUE(hasDetail(admitted[0], "queueWaitMs", "0")) << admitted[0];
        if (!c.trace.empty()) {
            const auto traced = world.traces(c.trace);
            ASSERT_EQ(traced.size(), 1u);
            // Counts the whole system log, so a second result trace under some other name would be
            // noticed as well.
            EXPECT_EQ(traceEvents(world.systemLog).size(), 2u) << "the admission and the one result trace";
        }
    }
}

// A claim whose Desktop moved on before its read is prepared once more
// while its reservation holds, and its end is traced once.
TEST(WindowClosurePreflightClaim, aClaimWhoseDesktopMovedOnIsPreparedAgainOnceWhileItsReservationHolds) {
    for (const bool reservationEnds : {false, true}) {
        SCOPED_TRACE(reservationEnds ? "the reservation ended meanwhile" : "the reservation holds");
        PreflightClaimWorld world;
        world.runtime.advance(10);
        auto claim = world.makeClaim();
        const auto reservation = world.reserve(8, world.now()).reservation;
        // Runs between the preparation and the read, and refuses with activeSpaceChanged each
        // time. In the second pass it first ends the reservation, which takes away the ground for
        // preparing again.
        world.stages->validation = [&](const WindowClosurePendingContext&) {
            if (reservationEnds) world.coordinator.resolveReservation(reservation, WindowClosureReservationResolution::expired);
            return std::variant<WindowClosureRetirementReadRequest, WindowClosurePreflightDeclineReason>(DeclineKind::activeSpaceChanged);
        };

        EXPECT_FALSE(world.enter(*claim, destructionEvent(window(8), world.now()), reservation));

        // With the reservation held, the second preparation is refused like the first and no third
        // follows. With the reservation gone, the first refusal is final. Either way a single
        // decline is traced, not one for each attempt.
        EXPECT_EQ(world.stages->preparations, reservationEnds ? 1 : 2);
        EXPECT_EQ(world.traces("workspace.window-closure.declined").size(), 1u);
    }
}

// A preparation can settle the claim on its own. A result it carries is final, so the retirement
// read is never asked for, and a parked successor that comes with a decline is still restored.
TEST(WindowClosurePreflightClaim, aPreparedEndRestoresTheParkedSuccessorAndStartsALaunchPlan) {
    PreflightClaimWorld world;
    world.runtime.advance(10);
    auto claim = world.makeClaim();
    // The decline and the parked successor are separate parts of the preparation: the claim
    // returns false for the first and still acts on the second.
    world.stages->preparation = [](const NativeWindowIdentity& destroyed, const auto&, bool) {
        WindowClosurePreflightPreparation preparation{ClaimResult::declined(DeclineKind::onlyParkedSuccessors)};
        preparation.parkedSuccessor = ParkedClosureSuccessor{kDesktopA, 1, tracking(3), destroyed};
        return preparation;
    };
    EXPECT_FALSE(world.enter(*claim, destructionEvent(window(8), world.now()), world.reserve(8, world.now()).reservation));
    ASSERT_EQ(world.parkedRestores.size(), 1u);
    EXPECT_EQ(world.parkedRestores[0], std::make_pair(tracking(3), 0.5));
    ASSERT_EQ(world.traces("workspace.window-closure.declined").size(), 1u);
    EXPECT_TRUE(hasDetail(world.traces("workspace.window-closure.declined")[0], "terminalReason", "only-parked-successors"));
    EXPECT_EQ(world.stages->reads, 0);

    world.stages->preparation = [](const auto&, const auto&, bool) {
        return WindowClosurePreflightPreparation{ClaimResult{ClaimResult::ProvisionalLaunch{}}};
    };
    // Windows 9 and 10 get reservations of their own, so these entries do not depend on how the
    // one for window 8 ended.
    EXPECT_TRUE(world.enter(*claim, destructionEvent(window(9), world.now()), world.reserve(9, world.now()).reservation));
    EXPECT_EQ(world.launchRestorations, 1);
    world.restorationMessage.reset();
    EXPECT_FALSE(world.enter(*claim, destructionEvent(window(10), world.now()), world.reserve(10, world.now()).reservation))
        << "a launch restoration that did not begin";
}

// A focused window is offered to the closure callbacks if it belongs to the closed window's
// process and is not the closed window itself. The offer alone traces nothing; the correlation is
// traced once the callbacks answer withheld.
TEST(WindowClosurePreflightClaim, aQuittingApplicationsFallbackIsCorrelatedOnlyWhenItsCallbackIsWithheld) {
    using Kind = WindowClosureFocusCallbackDisposition::Kind;
    struct Case {
        std::string name;
        Kind disposition;
        bool retirementOnly;
        std::optional<NativeWindowIdentity> focused;
        // Counts the offers made, and traces counts the correlations logged. The ordinary case has
        // one offer and no trace, which is what keeps the two numbers apart.
        std::size_t callbacks;
        std::size_t traces;
    };
    const std::vector<Case> cases{
        {"withheld", Kind::withheld, false, window(9), 1, 1},
        {"ordinary", Kind::ordinary, false, window(9), 1, 0},
        {"retirement only", Kind::withheld, true, window(9), 0, 0},
        {"the closed window itself", Kind::withheld, false, window(8), 0, 0},
        {"another application's window", Kind::withheld, false, window(9, 600), 0, 0},
        {"nothing focused", Kind::withheld, false, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightClaimWorld world;
        world.runtime.advance(10);
        auto claim = world.makeClaim();
        world.callbacks->disposition = WindowClosureFocusCallbackDisposition::of(c.disposition);
        world.focusedWindow = c.focused;
        const auto reservation = world.reserve(8, world.now(), true).reservation;
        world.claimOnce(*claim, destructionEvent(window(8), world.now()), reservation, c.retirementOnly);
        EXPECT_EQ(world.callbacks->callbacks.size(), c.callbacks);
        const auto correlated = world.traces("workspace.window-closure.termination-fallback-correlated");
        ASSERT_EQ(correlated.size(), c.traces);
        if (c.traces) {
            EXPECT_TRUE(hasDetail(correlated[0], "fallbackWindowID", "9")) << correlated[0];
            EXPECT_TRUE(hasDetail(correlated[0], "windowID", "8")) << correlated[0];
        }
    }
}

// Each unsettled claim arms the next retry, 0.11 s on. The thirteenth retry falls at 13 x 0.11 =
// 1.43 s and a fourteenth would fall at 1.54 s, past the deadline, so there are 14 claims with the
// first.
TEST(WindowClosurePreflightClaim, aClaimAwaitingCorroborationIsRetriedEvery110msUntilTheDeadline) {
    PreflightClaimWorld world;
    world.runtime.advance(10);
    const double start = world.now();
    auto claim = world.makeClaim();
    std::vector<double> claimedAt;
    world.stages->observe = [&](const WindowClosurePendingContext& context) {
        claimedAt.push_back(world.now() - start);
        return ClaimResult{ClaimResult::AwaitingCorroboration{context, WindowRetirementAwaitingReason::firstAbsenceSample}};
    };
    const auto reservation = world.reserve(8, world.now()).reservation;
    EXPECT_TRUE(world.enter(*claim, destructionEvent(window(8), world.now()), reservation));
    // Runs past the deadline and past the time of a fourteenth retry, so a claim made too late
    // would show up in the count.
    world.runtime.advance(2);

    ASSERT_EQ(claimedAt.size(), 14u) << "the first claim and a retry every 0.11 s before 1.5 s";
    // The times are sums of a binary fraction of 0.11, so they are compared with a small
    // tolerance.
    for (std::size_t i = 0; i < claimedAt.size(); ++i) EXPECT_NEAR(claimedAt[i], 0.11 * static_cast<double>(i), 1e-9);
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8})) << "released once, by its expiry, not by the retry";
    const auto awaiting = world.traces("workspace.window-closure.awaiting-retirement");
    ASSERT_EQ(awaiting.size(), 14u);
    EXPECT_EQ(detailCount(awaiting[0]), 14) << "the twelve pending details, the reason and the count";
    EXPECT_TRUE(hasDetail(awaiting[0], "reason", "first-absence-sample"));
    EXPECT_TRUE(hasDetail(awaiting[0], "corroborationCount", "2"));
    EXPECT_TRUE(hasDetail(awaiting[0], "reservationID", reservation.id.uuidString()));
    EXPECT_TRUE(world.traces("workspace.window-closure.declined").empty());
}

// An explicit operation under way as the window closes (the Desktop visit
// that focuses the window leaving full screen) is waited out while the
// Desktop's focus stays on the closed window: the claim is made once the
// operation ended, unless a newer operation began or the operation moved
// the focus elsewhere, which are the user's own choices.
TEST(WindowClosurePreflightClaim, aClaimWaitsOutTheExplicitOperationUnderWayUnlessTheUserChoseOtherwise) {
    enum class Then { operationEnds, newerOperationBegins, focusMovesElsewhere };
    const struct {
        const char* name;
        Then then;
        const char* declinedAs;
    } cases[] = {
        {"the operation ends", Then::operationEnds, nullptr},
        {"a newer operation begins", Then::newerOperationBegins, "operation-generation-changed"},
        {"the operation moves the focus to another window", Then::focusMovesElsewhere, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightClaimWorld world;
        world.runtime.advance(10);
        // Gives the desktop's focus to window 8 before it is destroyed. The gate test accepts no
        // such focus and sees an active operation declined at once, where this one is waited out.
        world.acceptFocus(focusBaseline("desktop", revision(1), 8));
        auto claim = world.makeClaim();
        const auto operation = world.operations.beginExplicitOperation();
        // Read after the operation began, so the entry carries the operation's own generation, and
        // a later difference can come just from a newer operation.
        const std::uint64_t generation = world.operations.currentGeneration();
        const auto reservation = world.reserve(8, world.now()).reservation;

        EXPECT_TRUE(world.enter(*claim, destructionEvent(window(8), world.now()), reservation, generation));
        world.runtime.advance(0.1);
        EXPECT_EQ(world.stages->preparations, 0) << "nothing is claimed while the operation runs";
        EXPECT_TRUE(world.traces("workspace.window-closure.declined").empty());

        // The focus moves while the operation is still running, as if by the operation itself, and
        // is already in place when its end lets the claim look again.
        if (c.then == Then::focusMovesElsewhere) world.acceptFocus(focusBaseline("desktop", revision(2), 9));
        world.operations.endExplicitOperation(*operation);
        // Begins before the clock moves on, so the waiting claim finds a newer generation when it
        // next runs, even though the operation it waited for has ended.
        if (c.then == Then::newerOperationBegins) world.operations.beginExplicitOperation();
        world.runtime.advance(0.1);

        EXPECT_EQ(world.stages->preparations, c.then == Then::operationEnds ? 1 : 0);
        // Both ways of giving up release window 8, but they are traced differently: the newer
        // operation is a decline with a reason, while the moved focus ends the claim without a
        // decline trace.
        EXPECT_EQ(world.released, c.then == Then::operationEnds ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{8})
            << "a claim given up lets the window's other work go";
        const auto declined = world.traces("workspace.window-closure.declined");
        ASSERT_EQ(declined.size(), c.declinedAs ? 1u : 0u);
        if (c.declinedAs) EXPECT_TRUE(hasDetail(declined[0], "terminalReason", c.declinedAs)) << declined[0];
    }
}

// The end of the closed window's process is the evidence a waiting claim
// needs; the window manager's fallback follows it at once, so the claim must
// not sit out the rest of its delay.
TEST(WindowClosurePreflightClaim, theEndOfTheClosedWindowsProcessRetriesItsWaitingClaimAtOnce) {
    struct Case {
        std::string name;
        // Compared as a whole identity, pid and start date together. The last case keeps the pid
        // and changes the date, and so does not wake the claim.
        ProcessInstanceIdentity ended;
        double claimedAt;
    };
    const std::vector<Case> cases{
        {"the closed window's process", window(8).process, 0.04},
        {"another process", window(9, 600).process, 0.11},
        {"a relaunch under the same pid", {501, Date::fromSecondsSinceReferenceDate(77)}, 0.11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightClaimWorld world;
        world.runtime.advance(10);
        const double start = world.now();
        auto claim = world.makeClaim();
        bool ended = false;
        std::vector<double> claimedAt;
        world.stages->observe = [&](const WindowClosurePendingContext& context) {
            claimedAt.push_back(world.now() - start);
            // Switches for each case, whichever process ended. A claim that is not woken therefore
            // gets its lease at the ordinary retry, and the cases differ in the time of the second
            // claim alone.
            if (!ended) return ClaimResult{ClaimResult::AwaitingCorroboration{context, WindowRetirementAwaitingReason::targetProcessEvidenceUnavailable}};
            WindowClosureLease lease;
            lease.transactionID = tracking(60);
            return ClaimResult{ClaimResult::Claimed{lease, std::nullopt}};
        };
        const auto reservation = world.reserve(8, world.now()).reservation;
        EXPECT_TRUE(world.enter(*claim, destructionEvent(window(8), world.now()), reservation));
        // Stops at 0.04 s, while the retry armed for 0.11 s is still pending, so an early second
        // claim can come just from the wake.
        world.runtime.advance(0.04);
        ended = true;
        world.coordinator.wakeReservationRetries(c.ended);
        // Runs well past 0.11 s so that the older timer also comes due. Had the wake left it in
        // force, a third claim would be counted.
        world.runtime.advance(1);

        ASSERT_EQ(claimedAt.size(), 2u) << "the first claim and one retry; the delay armed before the wake claims nothing";
        EXPECT_NEAR(claimedAt[1], c.claimedAt, 1e-9);
        ASSERT_EQ(world.restorations.size(), 1u);
        EXPECT_EQ(world.restorations[0].reservationID, std::optional(reservation.id));
    }
}

// A retry is tied to the generation, the operation state and the known intent its claim started
// from. If one of them has moved, the reservation is given up at once and not left to run to its
// deadline.
TEST(WindowClosurePreflightClaim, aRetryWhoseClaimMovedOnDeclinesTheReservationWithoutClaimingAgain) {
    struct Case {
        std::string name;
        std::function<void(PreflightClaimWorld&)> move;
    };
    // The first case begins and ends an operation, which moves the generation on and leaves none
    // active. The second leaves it running.
    const std::vector<Case> cases{
        {"generation", [](PreflightClaimWorld& world) { world.operations.endExplicitOperation(*world.operations.beginExplicitOperation()); }},
        {"explicit operation", [](PreflightClaimWorld& world) { world.operations.beginExplicitOperation(); }},
        {"known intent", [](PreflightClaimWorld& world) { world.change([](CoordinatorState& state) { ++state.knownIntentRevision; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightClaimWorld world;
        world.runtime.advance(10);
        auto claim = world.makeClaim();
        int claims = 0;
        world.stages->observe = [&](const WindowClosurePendingContext& context) {
            // The change is made inside the second claim, at 0.11 s, so that claim still runs and
            // the check before the next retry is the one that must notice it.
            if (++claims == 2) c.move(world);
            return ClaimResult{ClaimResult::AwaitingCorroboration{context, WindowRetirementAwaitingReason::captureEmpty}};
        };
        const auto reservation = world.reserve(8, world.now()).reservation;
        EXPECT_TRUE(world.enter(*claim, destructionEvent(window(8), world.now()), reservation));
        // Long enough for retries at 0.11, 0.22, 0.33 and 0.44 s; if the claim kept going, five
        // claims would be counted.
        world.runtime.advance(0.5);
        EXPECT_EQ(claims, 2) << "nothing is scheduled once the claim moved on";
        EXPECT_FALSE(world.coordinator.hasReservation(reservation));
        EXPECT_EQ(world.released, (std::vector<std::int64_t>{8})) << "resolved as declined at once";
    }
}

// The entry returned true long before the retry gets its result, so no caller is left to act on a
// failure. The retry has to decline the reservation by itself, or window 8 would stay held until
// the deadline.
TEST(WindowClosurePreflightClaim, aScheduledResultResolvesTheReservationItself) {
    PreflightClaimWorld world;
    world.runtime.advance(10);
    auto claim = world.makeClaim();
    int claims = 0;
    world.stages->observe = [&](const WindowClosurePendingContext& context) {
        if (++claims == 1) return ClaimResult{ClaimResult::AwaitingCorroboration{context, WindowRetirementAwaitingReason::captureEmpty}};
        WindowClosureLease lease;
        lease.transactionID = tracking(60);
        return ClaimResult{ClaimResult::Claimed{lease, std::nullopt}};
    };
    // Has no effect on the first claim, which just waits; it is the retry's restoration that is
    // refused.
    world.restorationMessage.reset();
    const auto reservation = world.reserve(8, world.now()).reservation;
    EXPECT_TRUE(world.enter(*claim, destructionEvent(window(8), world.now()), reservation));
    world.runtime.advance(0.2);
    ASSERT_EQ(world.restorations.size(), 1u);
    EXPECT_EQ(world.restorations[0].reservationID, std::optional(reservation.id));
    EXPECT_FALSE(world.coordinator.hasReservation(reservation)) << "a retried claim whose restoration did not begin is declined";
    EXPECT_EQ(world.released, (std::vector<std::int64_t>{8}));
}

// A wake is honoured just for a context that carries a reservation. Without one it neither traces
// nor observes, so a late wake cannot start work that nothing holds.
TEST(WindowClosurePreflightClaim, aWokenClaimWithoutReservationDoesNothing) {
    PreflightClaimWorld world;
    auto claim = world.makeClaim();
    WindowClosurePendingContext context = ScriptedClaimStages::context(window(8), std::nullopt, false);
    // The context is captured by reference, so the queue is run until idle before the context is
    // changed for the second wake.
    world.autotileQueue->async([&] { claim->resumeWindowClosurePreflightClaim(context, "provisional-focus-verified"); });
    world.runtime.runUntilIdle(0);
    EXPECT_TRUE(traceEvents(world.systemLog).empty());
    EXPECT_EQ(world.stages->observations, 0);

    const auto reservation = world.reserve(8, world.now()).reservation;
    context.reservation = reservation;
    world.autotileQueue->async([&] { claim->resumeWindowClosurePreflightClaim(context, "provisional-focus-verified"); });
    world.runtime.runUntilIdle(0);
    const auto woken = world.traces("workspace.window-closure.preflight-claim-woken");
    ASSERT_EQ(woken.size(), 1u);
    EXPECT_TRUE(hasDetail(woken[0], "wakeSource", "provisional-focus-verified"));
    EXPECT_EQ(world.stages->observations, 1);
}

// The entry returns a result that depends on work done on the model queue. Called from that serial
// queue it would wait for itself, so it faults before any preparation.
TEST(WindowClosurePreflightClaim, enteringOnTheModelQueueIsARuntimeFault) {
    PreflightClaimWorld world;
    auto claim = world.makeClaim();
    const auto reservation = world.reserve(8, world.now()).reservation;
    bool faulted = false;
    world.modelQueue->async([&] {
        // Caught inside the queued block so that the fault does not leave through the runtime. The
        // flag also shows that the block ran at all.
        try {
            claim->restoreReservedFocusAfterWindowDestroyed(destructionEvent(window(8), world.now()), 4, reservation);
        } catch (const RuntimeFault&) {
            faulted = true;
        }
    });
    world.runtime.runUntilIdle(0);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(world.stages->preparations, 0);
}


// Whatever the timing, a reservation must end exactly once: taken over by a restoration, or
// released through a decline or its expiry. A second end would free work that has a new owner, and
// none would leave it held.
TEST(WindowClosurePreflightClaim, claimsRetriesAnExplicitCommandAndTheDeadlineRacingEndEachReservationOnce) {
    forEachSeed(30, [](std::uint64_t seed) {
        PreflightClaimWorld world(seed);
        world.runtime.advance(10);
        auto claim = world.makeClaim();
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        // A claim can be made at most 14 times before the deadline, so the values 15 and 16 are
        // never reached and leave the end to the deadline or the command.
        const int claimAfter = std::uniform_int_distribution<int>(1, 16)(random);
        // Reaches past 1.5 s, so in some runs the command comes too late to matter.
        const double commandAt = std::uniform_real_distribution<double>(0, 1.6)(random);
        int claimsWon = 0;
        int claims = 0;
        world.stages->observe = [&](const WindowClosurePendingContext& context) {
            if (++claims < claimAfter) return ClaimResult{ClaimResult::AwaitingCorroboration{context, WindowRetirementAwaitingReason::captureEmpty}};
            WindowClosureLease lease;
            lease.transactionID = tracking(70);
            return ClaimResult{ClaimResult::Claimed{lease, std::nullopt}};
        };
        // The restoration takes the reservation over, as the transaction does.
        const auto reservation = world.reserve(8, world.now()).reservation;
        world.restorationMessage.reset();
        // Takes the reservation by resolving it as claimed, and counts a win just when the
        // coordinator accepts that. If the reservation has already ended, it returns nothing,
        // which the claim treats as a restoration that did not begin.
        auto takeOver = [&](const WindowClosureLease&, const std::optional<WindowClosurePreflightReservation>& held,
                            const std::optional<WindowClosurePromotedFocusState>&) -> std::optional<std::string> {
            if (!held || !world.coordinator.resolveReservation(*held, WindowClosureReservationResolution::claimed)) return std::nullopt;
            ++claimsWon;
            return std::string("restoring");
        };
        // Replaces the claim made above by one that uses takeOver. The pointer to the coordinator
        // shares no ownership, so the world has to outlive the claim; it does, since it is
        // declared first and destroyed last.
        claim = std::make_shared<WindowClosurePreflightClaim>(WindowClosurePreflightClaim::Collaborators{
            .modelQueue = world.modelQueue,
            .closureFocus = std::shared_ptr<Coordinator>(std::shared_ptr<void>{}, &world.coordinator),
            .operations = world.operations,
            .management = world.management,
            .isShuttingDown = [] { return false; },
            .focusedWindowIdentity = [] { return std::optional<NativeWindowIdentity>{}; },
            .closureCallbacks = world.callbacks,
            .corroborationCount = [](const Uuid&) { return 0; },
            .restoreParkedSuccessor = [](const ParkedClosureSuccessor&, double) {},
            .beginWindowClosureRestoration = takeOver,
            .beginProvisionalLaunchClosureRestoration = [](const WindowClosureProvisionalLaunchPlan&) { return std::optional<std::string>{}; },
            .stages = world.stages,
            .systemUptime = [&world] { return world.runtime.uptime(); },
            .log = world.log,
        });
        // The command has a queue of its own, so its order against claims and retries is left to
        // the seeded runtime.
        auto commandQueue = world.runtime.makeSerialQueue("corvane.commands");
        commandQueue->asyncAfter(commandAt, [&] { world.operations.beginExplicitOperation(); });
        // Empty until the entry has returned, which tells an entry that never finished from one
        // that returned false.
        std::optional<bool> entered;
        world.autotileQueue->async([&] {
            entered = claim->restoreReservedFocusAfterWindowDestroyed(destructionEvent(window(8), world.now()), 4, reservation);
            // After a false the caller still has the reservation and must decline it. After a true
            // the claim or its restoration sees to it.
            if (!*entered) world.coordinator.resolveReservation(reservation, WindowClosureReservationResolution::declined);
        });
        world.runtime.runUntilIdle();
        ASSERT_TRUE(entered.has_value());
        // A takeover is counted in claimsWon and not in released, so the sum is 1 however the race
        // went: 0 would be a lost reservation, 2 one that ended twice.
        EXPECT_EQ(static_cast<int>(world.released.size()) + claimsWon, 1)
            << "claims " << claims << ", claimed after " << claimAfter << ", command at " << commandAt;
        EXPECT_LE(claimsWon, 1);
    });
}

}  // namespace
}  // namespace corvane::testing
