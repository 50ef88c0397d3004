/*
 * Ends closure transactions through terminalWindowClosure and checks what each end leaves behind:
 * its trace, the finished focus transition, the repair of the model's focus state, and a
 * reconciliation or a clear handed on. The worlds start with one claimed lease, and a test edits
 * the coordinator's stored record where a case needs a state of its own. It then ends the
 * transaction and lets the runtime go idle before reading the effects. The transaction's id is the
 * key throughout, so a repeated or competing end looks for the same record and has to find it
 * gone.
 */
#include <gtest/gtest.h>

#include "ClosureRestorationWorld.hpp"

namespace corvane::testing {
namespace {

using TerminalTestCode = WindowClosureFailureCode;

// A registered transaction of window 8 under a transition of its own,
// its removal committed unless said otherwise.
struct TerminalWorld : ClosureRestorationWorld {
    // The transition must exist before the registration that names it, and the record before the
    // flag can be written into it. The flag goes straight into the stored record, so a case can
    // have the removal committed or not without running a commit. EXPECT is used because gtest's
    // ASSERT macros cannot return from a constructor.
    explicit TerminalWorld(bool removalCommitted = true, std::uint64_t seed = testSeed()) : ClosureRestorationWorld(seed) {
        transition = otherTransition()->id;
        lease = claim();
        EXPECT_TRUE(coordinator.registerTransaction(lease, transition, [](WindowClosureTerminalReason) {}));
        change([&](CoordinatorState& state) { state.transactionsByID.at(lease.transactionID).removalCommitted = removalCommitted; });
    }
    // Waits for the runtime to go idle, so that work queued by the end has run before a test reads
    // traces or model calls.
    void end(std::optional<TerminalTestCode> reason) {
        restoration->terminalWindowClosure(lease.transactionID, reason);
        runtime.runUntilIdle(0);
    }
    FocusTransitionID transition{};
    WindowClosureLease lease;
};

// Window 8's transaction took over the fallback window 10 its reservation
// withheld; its successor is known by tracking id only, so finishing it
// leaves a passive suppression of the fallback and no reconciliation.
struct SuppressingWorld : ClosureRestorationWorld {
    SuppressingWorld() {
        const auto reservation = reserveWindow();
        // The report comes before the authorization is drawn up, so that the claim takes over the
        // withheld fallback along with the closed window.
        EXPECT_EQ(report(kFallback, now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        lease = *coordinator.claimLeaseInternal(leaseRequest(reservation, authorize(reservation)));
        EXPECT_TRUE(coordinator.registerTransaction(lease, otherTransition()->id, [](WindowClosureTerminalReason) {}));
        coordinator.setSuccessor(lease.transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        // setSuccessor is given a native identity too, so the identity is erased only afterwards;
        // the tracking id and the pid stay.
        change([&](CoordinatorState& state) {
            auto& record = state.transactionsByID.at(lease.transactionID);
            record.successorNativeIdentity.reset();
            record.requiresBroadReconciliation = true;
        });
    }
    // Binds a supersession check that accepts whatever it is asked. An authorization without such
    // a check is turned down when it is consumed, as the visible case further down shows.
    static DesktopPresentationAuthorization activeDesktop(DesktopPresentationScope scope = DesktopPresentationScope::ActiveDesktop{}) {
        return DesktopPresentationAuthorization{.nativeSpaceID = kDesktopA, .scope = std::move(scope)}.bindingSupersessionValidation(
            [](const DesktopPresentationAuthorization&) { return true; }, tracking(60));
    }
    WindowClosureLease lease;
};

TEST(WindowClosureTerminal, eachReasonEndsTheTransactionOnceWithItsOwnTrace) {
    struct Case {
        // Empty for a verified end, whose trace then carries no failureCode.
        std::optional<TerminalTestCode> reason;
        const char* event;
    };
    const Case cases[] = {
        {std::nullopt, "workspace.window-closure.focus-verified"},
        {TerminalTestCode::expired, "workspace.window-closure.expired"},
        {TerminalTestCode::superseded, "workspace.window-closure.superseded"},
        {TerminalTestCode::focusNotVerified, "workspace.window-closure.failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        TerminalWorld world;
        world.end(c.reason);
        // The same end again, with the record already gone: it may add neither a trace nor a
        // second finished transition.
        world.end(c.reason);
        const auto traced = world.traces(c.event);
        ASSERT_EQ(traced.size(), 1u) << "the second call finds nothing";
        EXPECT_NE(traced[0].find("transactionID=" + world.lease.transactionID.uuidString()), std::string::npos);
        EXPECT_EQ(traced[0].find("failureCode") != std::string::npos, c.reason.has_value());
        EXPECT_EQ(world.finishedTransitions, std::vector<FocusTransitionID>{world.transition});
        EXPECT_FALSE(world.coordinator.transactionLease(world.lease.transactionID));
    }
}

// A repair needs three things at once: a failure code other than superseded, a committed removal,
// and a lease that is still the latest. The first two rows meet them all and expect one repair;
// each other row breaks a single condition and expects none.
TEST(WindowClosureTerminal, theFocusStateIsRepairedOnlyForAFailedClosureThatRemovedTheWindowUnderTheLatestLease) {
    struct Case {
        const char* name;
        std::optional<TerminalTestCode> reason;
        bool removalCommitted;
        bool newerLease;
        bool repaired;
    };
    const Case cases[] = {
        {"expired", TerminalTestCode::expired, true, false, true},
        {"another failure", TerminalTestCode::successorUnavailable, true, false, true},
        {"superseded never touches the model", TerminalTestCode::superseded, true, false, false},
        {"a verified end", std::nullopt, true, false, false},
        {"the removal never committed", TerminalTestCode::expired, false, false, false},
        {"a newer lease holds the WorkArea", TerminalTestCode::expired, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalWorld world(c.removalCommitted);
        world.coordinator.setSuccessor(world.lease.transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        // Only the side effect matters here: the claim takes the latest place from the world's own
        // lease. The superseded record stays stored, so the end below still finds it and has to
        // skip the repair because of the lease alone.
        if (c.newerLease) world.coordinator.claimLeaseInternal(world.leaseRequest(std::nullopt, std::nullopt));
        world.end(c.reason);
        EXPECT_EQ(world.model->failedStateSuccessors.size(), c.repaired ? 1u : 0u);
        if (c.repaired) {
            EXPECT_EQ(world.model->failedStateSuccessors[0], tracking(kSuccessor));
        }
    }

    // The model can answer the repair in three ways. The loop above covers the plain success;
    // false asks for one windowServer update and stops before the trace, while an empty answer
    // leaves the repair out and still reaches the trace.
    TerminalWorld refused;
    refused.model->failedFocusState = false;
    refused.end(TerminalTestCode::expired);
    EXPECT_EQ(refused.model->automaticUpdates, std::vector<WorkspaceEventKind>{WorkspaceEventKind::windowServer});
    EXPECT_TRUE(refused.traces("workspace.window-closure.expired").empty()) << "a refused repair ends the settle step";

    TerminalWorld remade;
    remade.model->failedFocusState.reset();
    remade.end(TerminalTestCode::expired);
    EXPECT_EQ(remade.traces("workspace.window-closure.expired").size(), 1u) << "a Desktop made anew skips the repair and goes on";
}

TEST(WindowClosureTerminal, aNewerTransitionKeepsRunning) {
    TerminalWorld world;
    // The first transition is completed and another begun while the transaction's record still
    // names the first. The end has to compare the ids: finishing whatever transition is current
    // would cut off the newer one.
    world.focus.complete(world.transition, false);
    const auto newer = world.otherTransition();
    world.end(TerminalTestCode::expired);
    EXPECT_TRUE(world.finishedTransitions.empty());
    EXPECT_EQ(world.focus.currentTransitionID(), newer->id);
}

TEST(WindowClosureTerminal, anExpiredClosureWithAReconciliationTokenHandsItOverBroadlyAndSettlesNothingItself) {
    SuppressingWorld world;
    world.change([&](CoordinatorState& state) {
        auto& record = state.transactionsByID.at(world.lease.transactionID);
        // Without tracking id and pid the record knows nothing of a successor, and the end hands
        // over a reconciliation instead of the passive clear that this world otherwise leads to.
        record.successorTrackingID.reset();
        record.successorPID.reset();
        // Turned off so that the broad flag expected below can come only from the failure.
        record.requiresBroadReconciliation = false;
        record.removalCommitted = true;
    });
    world.restoration->terminalWindowClosure(world.lease.transactionID, TerminalTestCode::expired);
    world.runtime.runUntilIdle(0);
    ASSERT_EQ(world.reconciliations.size(), 1u);
    EXPECT_TRUE(world.reconciliations[0].second) << "broad after every failure";
    EXPECT_TRUE(world.traces("workspace.window-closure.expired").empty()) << "the reconciliation settles instead";
    // An expired closure with a committed removal and the latest lease would otherwise repair the
    // focus state, so the empty list shows that the hand-over replaces the repair as well.
    EXPECT_TRUE(world.model->failedStateSuccessors.empty());
}

TEST(WindowClosureTerminal, aPassiveSuppressionsClearIsWithheldOrAbandonedButTheBroadRequestAndTheEndTraceStillFollow) {
    struct Case {
        const char* name;
        std::optional<DesktopPresentationAuthorization> authorization;
        const char* withheld;
    };
    // The two rows stop at different steps. With no authorization the receipt is not issued at
    // all; the visible one gets past that step and fails when it is to be consumed.
    const Case cases[] = {
        {"management unavailable: no active Desktop", std::nullopt, "receipt-issuance-rejected"},
        {"a visible authorization without its supersession check cannot be consumed",
         DesktopPresentationAuthorization{.nativeSpaceID = kDesktopA,
                                          .scope = DesktopPresentationScope::VisibleAcceptedFocus{VisibleTargetPresentationAuthority{
                                              .claim = VisibleTargetPresentationClaim::AcceptedFocusClear{1},
                                              .owner = VisibleTargetPresentationOwner::TerminalReconciliation{}}}},
         "application-consume-rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuppressingWorld world;
        world.model->revisionNow = revision(2);
        world.model->activeAuthorization = c.authorization;
        world.restoration->terminalWindowClosure(world.lease.transactionID, TerminalTestCode::focusNotVerified);
        world.runtime.runUntilIdle(0);
        ASSERT_TRUE(world.reconciliations.empty());
        const auto withheld = world.traces("focus.presentation.terminal-clear-withheld");
        ASSERT_EQ(withheld.size(), 1u);
        EXPECT_NE(withheld[0].find(std::string("reason=") + c.withheld), std::string::npos);
        EXPECT_TRUE(world.model->terminalClears.empty());
        // Giving up the clear does not drop the record's requiresBroadReconciliation: the model is
        // still asked for one accessibility update.
        EXPECT_EQ(world.model->automaticUpdates, std::vector<WorkspaceEventKind>{WorkspaceEventKind::accessibility});
        EXPECT_EQ(world.traces("workspace.window-closure.failed").size(), 1u);
    }

    SuppressingWorld delivered;
    delivered.model->activeAuthorization = SuppressingWorld::activeDesktop();
    // The Desktop's accepted focus was cleared: its highlight may go.
    delivered.change([](CoordinatorState& state) { state.focusBaseline.reset(); });
    delivered.restoration->terminalWindowClosure(delivered.lease.transactionID, TerminalTestCode::focusNotVerified);
    delivered.runtime.runUntilIdle(0);
    ASSERT_EQ(delivered.model->terminalClears.size(), 1u);
    EXPECT_TRUE(delivered.traces("focus.presentation.terminal-clear-withheld").empty());
    // The model keeps the clear's completion handler, and the test plays the presentation by
    // calling it. The outcome passed in here is the one the trace has to report.
    delivered.model->terminalClears[0](FocusPresentationOutcome::applied);
    const auto cleared = delivered.traces("focus.presentation.terminal-clear");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_NE(cleared[0].find("presentationOutcome=applied"), std::string::npos);
    EXPECT_NE(cleared[0].find("terminalID=" + delivered.lease.transactionID.uuidString()), std::string::npos);
    EXPECT_EQ(delivered.traces("workspace.window-closure.failed").size(), 1u);
}

TEST(WindowClosureTerminal, theWatchdogASampleAndACorrectionRacingToEndATransactionFinishItOnce) {
    // The seed is varied to try different orders of the work that falls due together, and the
    // scoped trace names the seed of a failing run.
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        ClosureRestorationWorld world(seed);
        // The successor stays unready, so no sample can end the closure as verified and every
        // contender ends it as a failure.
        world.model->resolve = [](const WindowClosureLease&) {
            return WindowClosureSuccessorResolution{WindowClosureSuccessorResolution::Unready{nullptr}};
        };
        const auto lease = world.claim();
        ASSERT_TRUE(world.begin(lease));
        // A correction gives up just as the watchdog and the last sample end it.
        const auto correction = world.runtime.makeSerialQueue("closure-correction");
        correction->asyncAfter(lease.deadlineUptime - world.now(),
                               [&] { world.restoration->terminalWindowClosure(lease.transactionID, TerminalTestCode::focusNotVerified); });
        // A quarter of a second after the start this correction is due, well ahead of the one at
        // the deadline. Whoever ends the transaction here, the later call must find nothing.
        correction->asyncAfter(lease.startedAtUptime + 0.25 - world.now(),
                               [&] { world.restoration->terminalWindowClosure(lease.transactionID, TerminalTestCode::zOrderNotVerified); });
        ASSERT_TRUE(world.runtime.runUntilIdle());
        // Which contender wins is left open, so both possible traces are added up and only the sum
        // is fixed.
        const std::size_t ends = world.traces("workspace.window-closure.failed").size() + world.traces("workspace.window-closure.expired").size();
        EXPECT_EQ(ends, 1u);
        EXPECT_EQ(world.model->failedStateSuccessors.size(), 1u);
        EXPECT_EQ(world.finishedTransitions.size(), 1u);
    }
}

}  // namespace
}  // namespace corvane::testing
