// The record of one full-screen focus return: which operations each of its
// states admits, the generations that make stale attempts harmless, and
// which cancellations wait for a focus effect under the application gate.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FullScreenFocusReturnCoordinator.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Disposition = FullScreenFocusReturnDisposition::Kind;

// One number fills both numeric ids and the uuid, so 9 gives "SPACE-9". A desktop gets index 1 and
// any other kind gets 0. Both Spaces below take the default display and so share it.
NativeSpaceInfo returnSpace(std::uint64_t id, NativeSpaceKind kind, std::string display = "DISPLAY-1") {
    return NativeSpaceInfo{.id64 = id, .managedSpaceID = id, .uuid = "SPACE-" + std::to_string(id), .displayIdentifier = std::move(display),
                           .desktopIndex = kind.isDesktop() ? 1 : 0, .kind = kind};
}

const NativeSpaceInfo kDesktop = returnSpace(1, NativeSpaceKind::desktop());
const NativeSpaceInfo kFullScreen = returnSpace(9, NativeSpaceKind::fullScreen());
// A process is identified by its pid together with its launch date, and the window by its number
// within that. The tests vary one part at a time: window 8 of the same process, or pid 42 with the
// same date and window number.
const NativeWindowIdentity kWindow{{.pid = 41, .launchDate = Date{100}}, 7};

// A window event of the reserved process instance (or another) with an exact hint.
ManagedWindowEvent windowEvent(ManagedWindowEventKind kind, const NativeWindowIdentity& identity = kWindow) {
    // The pid, process and address all come from the one identity, so the hint never contradicts
    // the event. An event that is turned down is turned down for its process or for the state of
    // the return.
    return ManagedWindowEvent{.kind = kind,
                              .pid = identity.process.pid,
                              .routingHint = WindowCandidateRoutingHint{.pid = identity.process.pid,
                                                                        .process = identity.process,
                                                                        .address = WindowServerAddress{identity.process.pid, identity.windowID},
                                                                        .evidence = WindowCandidateRoutingEvidence::axWindowNumber}};
}

struct ReturnFixture {
    explicit ReturnFixture(DeterministicRuntime& runtime) : runtime(runtime) {}

    // Passes the same arguments each time, so two reservations can be told apart by nothing but
    // the id and generation the coordinator gives them. The result is empty when the coordinator
    // refuses.
    std::optional<FullScreenFocusReturnReservation> reserve() {
        return coordinator.reserve(kDesktop, kFullScreen, kDesktop.key(), {}, 1, testing::trackingIDNumber(1), kWindow, std::nullopt);
    }
    // Both callbacks write into calls, which lets a test show that the coordinator drops them
    // without calling them.
    FullScreenFocusReturnCoordinator::Completion recordingCompletion() {
        return {[this](bool value) { calls.push_back(std::string("reconciled ") + (value ? "true" : "false")); },
                [this](bool value) { calls.push_back(std::string("completed ") + (value ? "true" : "false")); }};
    }
    // The Spaces are in the opposite order from reserve(): the reservation is made going from the
    // Desktop to full screen, the return goes from full screen to the Desktop.
    bool bind(FocusTransitionID transition) { return coordinator.beginReturn(kFullScreen, kDesktop, transition, recordingCompletion()).has_value(); }
    // Uses whatever reservation is current at the time of the call, and needs one to exist, since
    // the optional is dereferenced unchecked. A test of a stale reservation has to call
    // beginAttempt itself.
    FullScreenFocusReturnDisposition attempt(FullScreenFocusReturnReadiness readiness) {
        return coordinator.beginAttempt(*coordinator.snapshot().reservation, transition, readiness);
    }

    // Must stay declared before the coordinator, whose initializer uses it. Members are
    // initialized in the order of their declaration.
    DeterministicRuntime& runtime;
    FullScreenFocusReturnCoordinator coordinator{runtime, std::make_shared<SeededUuidGenerator>(3)};
    // The state table begins its own return with transition 6, so a return already bound to 5 is
    // asked to take a different one.
    FocusTransitionID transition{5};
    std::vector<std::string> calls;
};

// The seven states, each built on a fresh coordinator; "cancelling" holds
// the application gate in an effect while an invalidation waits for it,
// and runs the probe inside that effect.
enum class ReturnState { idle, reserved, awaiting, attempting, claimed, cancelling, shutDown };

// Walks a new coordinator forward step by step: reserve, bind, event attempt, claim, and stops at
// the state asked for. A failed ASSERT leaves this function without running the probe, and the
// test carries on with its next call.
void inState(DeterministicRuntime& runtime, ReturnState state, const std::function<void(ReturnFixture&)>& probe) {
    ReturnFixture fixture(runtime);
    if (state == ReturnState::shutDown) fixture.coordinator.shutdown();
    if (state != ReturnState::idle && state != ReturnState::shutDown) {
        ASSERT_TRUE(fixture.reserve());
    }
    // Relies on the order of the enumerators: awaiting and all after it need a bound transition.
    // shutDown comes last and would pass the comparison too, so it is excluded by name.
    if (state >= ReturnState::awaiting && state != ReturnState::shutDown) {
        ASSERT_TRUE(fixture.bind(fixture.transition));
    }
    if (state == ReturnState::attempting || state == ReturnState::claimed || state == ReturnState::cancelling) {
        ASSERT_TRUE(fixture.coordinator.reserveEventAttempt(std::nullopt));
    }
    if (state == ReturnState::claimed || state == ReturnState::cancelling) {
        const auto claimed = fixture.attempt(FullScreenFocusReturnReadiness::ready());
        ASSERT_EQ(claimed.kind, Disposition::claimed);
        if (state == ReturnState::cancelling) {
            const auto reservation = *fixture.coordinator.snapshot().reservation;
            // The effect holds the gate for as long as this closure runs. The probe has to run in
            // here, because once the effect ends the waiting invalidation finishes and the
            // cancelling state is gone.
            fixture.coordinator.performEffectIfCurrent(*claimed.claim, [&] {
                // Runs on a queue of its own, because the invalidation returns only after the
                // effect and the effect could not wait for it here.
                runtime.makeSerialQueue("cancel")->async([&] { fixture.coordinator.invalidateActiveReturnIfCurrent(reservation, "test"); });
                // Lets the other queue run up to the point where it blocks on the gate, without
                // moving the clock. The next line makes sure it got there before the probe relies
                // on it.
                runtime.advance(0);
                ASSERT_TRUE(fixture.coordinator.snapshot().cancellationPending);
                probe(fixture);
            });
            // The queued invalidation refers to the fixture and the reservation on this stack, so
            // it has to finish before the function returns.
            runtime.runUntilIdle();
            return;
        }
    }
    probe(fixture);
}

TEST(FullScreenFocusReturnCoordinator, EachStateAdmitsOnlyItsOperations) {
    struct Case {
        ReturnState state;
        const char* name;
        bool beginsReturn;
        bool admitsEventAttempt;
        bool admitsMaterializationEvent;
        // The result for an attempt whose window is ready. Awaiting gives a claim just as
        // attempting does, so an attempt can be claimed without an event attempt having been
        // reserved first.
        Disposition readyAttempt;
        // False for a mere reservation: revoking ends an active return, and a return is active
        // once a transition is bound to it.
        bool revokes;
    };
    // Two borders matter in this table. Binding a transition opens the return to events, attempts
    // and revocation. A claim closes it to a new transition, to events and to further attempts,
    // while revocation remains possible.
    const std::vector<Case> cases{
        {ReturnState::idle, "idle", false, false, false, Disposition::notReserved, false},
        {ReturnState::reserved, "reserved", true, false, false, Disposition::notReserved, false},
        {ReturnState::awaiting, "awaiting", true, true, true, Disposition::claimed, true},
        {ReturnState::attempting, "attempting", true, false, false, Disposition::claimed, true},
        {ReturnState::claimed, "claimed", false, false, false, Disposition::notReserved, true},
        {ReturnState::cancelling, "cancelling", false, false, false, Disposition::notReserved, false},
        {ReturnState::shutDown, "shut down", false, false, false, Disposition::notReserved, false},
    };
    DeterministicRuntime runtime{deterministicTestOptions()};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each operation is tried on a coordinator of its own, since one that succeeds changes the
        // state and would spoil the next check of the same row.
        inState(runtime, row.state, [&](ReturnFixture& fixture) {
            EXPECT_EQ(fixture.coordinator.beginReturn(kFullScreen, kDesktop, FocusTransitionID{6}, {}).has_value(), row.beginsReturn);
        });
        inState(runtime, row.state,
                [&](ReturnFixture& fixture) { EXPECT_EQ(fixture.coordinator.reserveEventAttempt(std::nullopt).has_value(), row.admitsEventAttempt); });
        // The event is for the reserved window itself, so a refusal can come from the state alone
        // and not from a mismatch of the process.
        inState(runtime, row.state, [&](ReturnFixture& fixture) {
            EXPECT_EQ(fixture.coordinator.reserveMaterializationEventAttempt(windowEvent(ManagedWindowEventKind::windowMoved)).has_value(),
                      row.admitsMaterializationEvent);
        });
        inState(runtime, row.state, [&](ReturnFixture& fixture) {
            const auto reservation = fixture.coordinator.snapshot().reservation;
            // Without a reservation, as when idle or shut down, the fixture's helper would
            // dereference an empty optional. An empty reservation is passed instead, and it must
            // be answered with notReserved.
            const auto disposition = reservation ? fixture.attempt(FullScreenFocusReturnReadiness::ready())
                                                 : fixture.coordinator.beginAttempt({}, fixture.transition, FullScreenFocusReturnReadiness::ready());
            EXPECT_EQ(disposition.kind, row.readyAttempt);
        });
        inState(runtime, row.state, [&](ReturnFixture& fixture) {
            const auto reservation = fixture.coordinator.snapshot().reservation;
            // A state without a reservation counts as not revoking, because there is nothing to
            // pass to the call.
            EXPECT_EQ(reservation && fixture.coordinator.revokeActiveReturnIfCurrent(*reservation, "test"), row.revokes);
        });
        if (row.state != ReturnState::cancelling) {
            inState(runtime, row.state, [&](ReturnFixture& fixture) {
                // A reservation that has no transition yet may be replaced by a newer one, so
                // reserved admits as well as idle. From awaiting on, the bound return keeps others
                // out.
                const bool admits = row.state == ReturnState::idle || row.state == ReturnState::reserved;
                EXPECT_EQ(fixture.reserve().has_value(), admits) << "a new reservation only while no transition is bound";
            });
        }
    }
}

TEST(FullScreenFocusReturnCoordinator, ASecondReservationMakesTheFirstOnesAttemptNotReserved) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    ReturnFixture fixture(runtime);
    const auto first = fixture.reserve();
    const auto second = fixture.reserve();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id, second->id);
    // The generation moves on by exactly one per reservation, so anything holding the first one is
    // recognisably out of date even though both name the same window and Spaces.
    EXPECT_EQ(second->generation, first->generation + 1);
    ASSERT_TRUE(fixture.bind(fixture.transition));
    // The stale attempt goes first on purpose: it must not use up or disturb the return, which the
    // claim for the second reservation on the next line shows.
    EXPECT_EQ(fixture.coordinator.beginAttempt(*first, fixture.transition, FullScreenFocusReturnReadiness::ready()).kind, Disposition::notReserved);
    EXPECT_EQ(fixture.coordinator.beginAttempt(*second, fixture.transition, FullScreenFocusReturnReadiness::ready()).kind, Disposition::claimed);
}

TEST(FullScreenFocusReturnCoordinator, AMaterializationEventDuringAnAttemptMakesAWaitingAttemptRetry) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    ReturnFixture fixture(runtime);
    ASSERT_TRUE(fixture.reserve() && fixture.bind(fixture.transition));
    // Puts an attempt in flight. From here on an event cannot start another attempt, and is
    // remembered as a pending wake instead.
    ASSERT_TRUE(fixture.coordinator.reserveEventAttempt(std::nullopt));
    const NativeWindowIdentity otherWindowOfTheProcess{kWindow.process, 8};
    const NativeWindowIdentity otherProcess{{.pid = 42, .launchDate = Date{100}}, 7};
    // Refused events look the same by their result whether they matched or not, so the pending
    // wake in the snapshot is what separates the two cases. This process differs by its pid alone.
    EXPECT_FALSE(fixture.coordinator.reserveMaterializationEventAttempt(windowEvent(ManagedWindowEventKind::windowCreated, otherProcess)));
    EXPECT_FALSE(fixture.coordinator.snapshot().materializationWakePending) << "another process wakes nothing";
    // Window 8 is not the reserved window 7, but it belongs to the same process, and that is
    // enough to leave a wake behind.
    EXPECT_FALSE(fixture.coordinator.reserveMaterializationEventAttempt(windowEvent(ManagedWindowEventKind::windowCreated, otherWindowOfTheProcess)));
    EXPECT_TRUE(fixture.coordinator.snapshot().materializationWakePending);

    // Waiting would normally end the attempt. The event that came in meanwhile may have changed
    // what was read, so the attempt stays in flight for another look, and no wake-up is lost in
    // between.
    const auto retry = fixture.attempt(FullScreenFocusReturnReadiness::waiting("window-server-not-materialized"));
    EXPECT_EQ(retry.kind, Disposition::retryingAfterMaterializationEvent);
    EXPECT_EQ(retry.reason, "window-server-not-materialized");
    EXPECT_TRUE(fixture.coordinator.snapshot().attemptInFlight);
    // The first retry used up the wake. With none pending, the same readiness now ends the attempt
    // and leaves the return awaiting the next event.
    const auto wait = fixture.attempt(FullScreenFocusReturnReadiness::waiting("window-server-not-materialized"));
    EXPECT_EQ(wait.kind, Disposition::awaitingMaterialization);
    EXPECT_FALSE(fixture.coordinator.snapshot().attemptInFlight);
}

TEST(FullScreenFocusReturnCoordinator, AClaimIsCurrentUntilTheFinalOperationClearsTheReturnAndDropsItsCallbacks) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    ReturnFixture fixture(runtime);
    ASSERT_TRUE(fixture.reserve() && fixture.bind(fixture.transition));
    // Readiness that asks for a repair is claimed just like a ready window; the claim then covers
    // the repair as well as the final operation.
    const auto claim = *fixture.attempt(FullScreenFocusReturnReadiness::needsFocusRepair("global-ax-focus-unavailable")).claim;
    // The exception reaches the caller unchanged and the claim is kept, so the final operation can
    // be run again with the same claim, as happens below with the one that returns 7.
    EXPECT_THROW(fixture.coordinator.performAndCompleteIfCurrent<int>(claim, []() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
    EXPECT_TRUE(fixture.coordinator.isCurrent(claim)) << "a throwing final operation changes nothing";
    EXPECT_EQ(fixture.coordinator.performAndCompleteIfCurrent<int>(claim, [] { return 7; }), 7);
    EXPECT_FALSE(fixture.coordinator.isCurrent(claim));
    EXPECT_FALSE(fixture.coordinator.snapshot().reservation);
    EXPECT_TRUE(fixture.calls.empty()) << "the coordinator never calls the callbacks";
    // Guards against a claim matched by window or transition alone: the new reservation has the
    // same arguments as the old one, and the old claim must still be refused.
    ASSERT_TRUE(fixture.reserve());
    EXPECT_FALSE(fixture.coordinator.isCurrent(claim)) << "not even after a new reservation";
}

// A claimed return whose transition is cancelled by a new full-screen entry
// keeps its claim, which keeps the next reservation out until the one after
// removes it.
TEST(FullScreenFocusReturnCoordinator, AClaimLeftByACancellationIsRemovedByTheNextOne) {
    DeterministicRuntime runtime{deterministicTestOptions()};
    ReturnFixture fixture(runtime);
    ASSERT_TRUE(fixture.reserve() && fixture.bind(fixture.transition));
    ASSERT_EQ(fixture.attempt(FullScreenFocusReturnReadiness::ready()).kind, Disposition::claimed);
    // Ends the active part of the return and hands back its transition, so that the caller can
    // finish it. The claim stays in the snapshot.
    const auto ended = fixture.coordinator.invalidateActiveReturn("entry");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->transitionID, fixture.transition);
    EXPECT_TRUE(fixture.coordinator.snapshot().claim);
    EXPECT_FALSE(fixture.reserve());
    // Nothing is active any more, so the same call has nothing left to end and does not remove the
    // claim either. The wider invalidate() on the next line does, and reserving works again.
    EXPECT_FALSE(fixture.coordinator.invalidateActiveReturn("entry"));
    EXPECT_TRUE(fixture.coordinator.invalidate("entry"));
    EXPECT_TRUE(fixture.reserve());
}

// An effect holds the application gate: a revoking cancellation takes the
// return at once and the effect's closing test fails; a waiting one returns
// only after the effect.
TEST(FullScreenFocusReturnCoordinator, RevokingReturnsWhileAnEffectHoldsTheGateAndInvalidatingOnlyAfterIt) {
    for (const bool revokes : {true, false}) {
        SCOPED_TRACE(revokes ? "revoke" : "invalidate");
        // The expectations are the same for each of the 24 seeds, so none of them may depend on
        // which queue the runtime happens to run first.
        forEachSeed(24, [&](DeterministicRuntime& runtime, std::uint64_t) {
            ReturnFixture fixture(runtime);
            ASSERT_TRUE(fixture.reserve() && fixture.bind(fixture.transition));
            const auto claim = *fixture.attempt(FullScreenFocusReturnReadiness::ready()).claim;
            const auto reservation = claim.reservation;
            // Signalled from inside the effect. The cancelling queue waits for it, otherwise it
            // could cancel before the gate is taken and the effect would not run at all.
            const auto started = runtime.makeSemaphore(0);
            std::atomic<bool> effectEnded{false};
            // Optional, so that a closure that never ran leaves it empty and fails the comparison,
            // where a plain bool would pass as false.
            std::optional<bool> effectEndedWhenCancelReturned;
            std::optional<bool> stillCurrentAfterEffect;
            runtime.makeSerialQueue("corvane.layout")->async([&] {
                stillCurrentAfterEffect = fixture.coordinator.performEffectIfCurrent(claim, [&] {
                    started->signal();
                    // Nobody signals this semaphore, so the wait is a pause of 0.2 on the
                    // runtime's clock with the gate held. It gives the cancellation time to return
                    // early if it is able to.
                    runtime.makeSemaphore(0)->wait(0.2);
                    effectEnded = true;
                });
            });
            runtime.makeSerialQueue("corvane.autotile")->async([&] {
                started->wait();
                const auto ended = revokes ? fixture.coordinator.revokeActiveReturnIfCurrent(reservation, "test")
                                           : fixture.coordinator.invalidateActiveReturnIfCurrent(reservation, "test");
                EXPECT_TRUE(ended);
                // Read right after the cancellation returned. A revocation comes back during the
                // pause and finds false; an invalidation has waited for the gate and finds true.
                effectEndedWhenCancelReturned = effectEnded.load();
            });
            runtime.runUntilIdle();
            EXPECT_EQ(effectEndedWhenCancelReturned, !revokes);
            // False in both cases. The waiting invalidation has not finished when the effect ends,
            // but it is already pending, and that is enough for the closing test to fail.
            EXPECT_EQ(stillCurrentAfterEffect, false);
            EXPECT_FALSE(fixture.coordinator.snapshot().reservation);
        });
    }
}

}  // namespace
}  // namespace corvane
