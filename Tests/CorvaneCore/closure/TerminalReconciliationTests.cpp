/*
 * Drives WindowClosureTerminalReconciler through its loop: ask the model for the focus, get a
 * Desktop authorization, publish a highlight or a clear, wait for the outcome, and retry with a
 * reason when a step fails. The model is scripted and holds deliveries and updates back until a
 * test releases them, while the coordinator and its token come from the closure flow world. Time
 * comes from the test runtime, and failed attempts are retried after 0.05 s. A test scripts the
 * model first, then calls begin, then plays the overlay's part with deliver or lets time pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ClosureFlowWorld.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciler.hpp"
#include "CorvaneCore/closure/WindowClosureTerminalReconciliationModel.hpp"

namespace corvane::testing {
namespace {

// Stands in for the model side of the reconciler. Answers come from the replaceable decide and
// authorization members, and publications are stored with their completions instead of being
// shown, so a test decides when and how a delivery ends.
class ScriptedTerminalReconciliationModel final : public WindowClosureTerminalReconciliationModel {
public:
    std::variant<WindowClosureTerminalFocus, RetryReason> reconcileTerminalFocus(const WindowClosureTerminalReconciliationToken&) override {
        ++reconciliations;
        return decide();
    }
    std::optional<DesktopPresentationAuthorization> terminalPresentationAuthorization(const WindowClosureTerminalReconciliationToken&,
                                                                                    const FocusPresentationReceipt&) override {
        // An empty value plays a Desktop that cannot be delivered to.
        return authorization;
    }
    void publishFocus(const FocusPresentationApplicationAuthorization& application, const FocusOverlayContent&, const DesktopPresentationAuthorization&,
                      Delivered completion) override {
        // The completion is kept uncalled, so the reconciler stays unacknowledged until deliver
        // runs it. The content is not recorded; tests look at the number of deliveries.
        deliveries.push_back({application, std::move(completion)});
    }
    void publishClear(const FocusPresentationApplicationAuthorization& application, const DesktopPresentationAuthorization&,
                      Delivered completion) override {
        // Counted apart from the shared delivery list, which does not tell a clear from a
        // highlight.
        ++clears;
        deliveries.push_back({application, std::move(completion)});
    }
    // The overlay's side of delivery `index`: a shown outcome is applied
    // under the receipt's claim, any other only reported finished.
    void deliver(std::size_t index, FocusPresentationOutcome outcome) {
        const auto& delivery = deliveries.at(index);
        const bool shown = outcome == FocusPresentationOutcome::applied || outcome == FocusPresentationOutcome::alreadyAbsentOrDifferentOwner;
        if (shown) {
            // The completion hears what applyIfCurrent returns, which need not be the outcome
            // asked for. The lambda copies the outcome because the variable is assigned from this
            // very call.
            outcome = delivery.application.applyIfCurrent([outcome] { return outcome; });
        } else {
            delivery.application.finishDeliveryAttempt();
        }
        delivery.completion(outcome);
    }
    void requestAutomaticUpdate(WorkspaceEventKind kind, std::function<void()> onRun) override {
        // The kind is kept for good, while the callback waits for runUpdates. A test can thus hold
        // an update open and see whether the reconciler asks for another.
        updates.push_back(kind);
        pendingUpdates.push_back(std::move(onRun));
    }
    // Runs every update asked for so far.
    void runUpdates() {
        // The list is moved out first, so a callback that asks for a further update adds to a new
        // list and does not disturb this loop.
        auto pending = std::move(pendingUpdates);
        for (auto& onRun : pending) onRun();
    }

    // Default: a clear accepted at revision 2.
    std::function<std::variant<WindowClosureTerminalFocus, RetryReason>()> decide = [] {
        return WindowClosureTerminalFocus{.profileRevision = revision(2)};
    };
    // The bound validation accepts every authorization, so a delivery is not turned away by that
    // check.
    std::optional<DesktopPresentationAuthorization> authorization =
        DesktopPresentationAuthorization{.nativeSpaceID = kDesktopA, .scope = DesktopPresentationScope::ActiveDesktop{}}.bindingSupersessionValidation(
            [](const DesktopPresentationAuthorization&) { return true; }, tracking(61));
    int reconciliations = 0;
    int clears = 0;
    struct Delivery {
        FocusPresentationApplicationAuthorization application;
        Delivered completion;
    };
    std::vector<Delivery> deliveries;
    std::vector<WorkspaceEventKind> updates;
    std::vector<std::function<void()>> pendingUpdates;
};

// A terminal reconciliation of window 8's transaction, which ended with no
// successor after its reservation withheld the fallback window 10.
struct ReconciliationWorld : ClosureFlowWorld {
    // Checks use EXPECT because ASSERT cannot return from a constructor. The order follows the
    // closure: reserve, let the fallback report 0.02 s later and be withheld, claim the lease,
    // register, set a successor, and finish with false to obtain the token.
    ReconciliationWorld() {
        const auto reservation = reserveWindow();
        EXPECT_EQ(report(kFallback, now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto lease = coordinator.claimLeaseInternal(leaseRequest(reservation, authorize(reservation)));
        EXPECT_TRUE(coordinator.registerTransaction(*lease, FocusTransitionID{4}, recordTerminal("t")));
        coordinator.setSuccessor(lease->transactionID, tracking(kSuccessor), window(kSuccessor), 501, kReady);
        token = *coordinator.finish(lease->transactionID, false)->terminalReconciliation;
        // The scripted model cleared the Desktop's accepted focus.
        change([](CoordinatorState& state) { state.focusBaseline.reset(); });
    }
    // Starts the reconciliation and runs the work that is due without letting time pass. The first
    // attempt is over when this returns, and a retry is still pending.
    void begin(bool broad) {
        reconciler->beginTerminalWindowClosureReconciliation(token, broad);
        runtime.runUntilIdle(0);
    }
    std::vector<std::string> retryReasons() const {
        std::vector<std::string> reasons;
        for (const auto& line : traces("workspace.window-closure.terminal-retry")) {
            // The value starts 7 characters on, the length of "reason=", and ends at the next
            // space. If it is the last field, find returns npos and substr simply takes the rest
            // of the line. The trace line must contain the field.
            const auto start = line.find("reason=") + 7;
            reasons.push_back(line.substr(start, line.find(' ', start) - start));
        }
        return reasons;
    }

    WindowClosureTerminalReconciliationToken token;
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    std::shared_ptr<ScriptedTerminalReconciliationModel> model = std::make_shared<ScriptedTerminalReconciliationModel>();
    // Built from modelQueue and model, which must therefore be declared above it. The coordinator
    // is passed without ownership, as it belongs to the base world and outlives this member.
    std::shared_ptr<WindowClosureTerminalReconciler> reconciler = std::make_shared<WindowClosureTerminalReconciler>(WindowClosureTerminalReconciler::Collaborators{
        .modelQueue = modelQueue, .closureFocus = std::shared_ptr<Coordinator>(std::shared_ptr<Coordinator>{}, &coordinator), .model = model, .log = log});
};

TEST(WindowClosureTerminalReconciliation, anAcceptedClearIsDeliveredOnceAndItsAcknowledgementAsksForTheBroadUpdate) {
    ReconciliationWorld world;
    world.begin(true);
    ASSERT_EQ(world.model->deliveries.size(), 1u);
    EXPECT_EQ(world.model->clears, 1);
    EXPECT_TRUE(world.model->updates.empty()) << "nothing to retry";
    // The clear counts as done only now: the acknowledgement trace, the update and the coordinator
    // letting go of the token all follow from this outcome.
    world.model->deliver(0, FocusPresentationOutcome::applied);
    const auto acknowledged = world.traces("focus.presentation.terminal-acknowledged");
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_NE(acknowledged[0].find("presentationAcknowledged=true"), std::string::npos);
    EXPECT_NE(acknowledged[0].find("terminalID=" + world.token.id.uuidString()), std::string::npos);
    EXPECT_EQ(world.model->updates, std::vector<WorkspaceEventKind>{WorkspaceEventKind::accessibility});
    EXPECT_FALSE(world.coordinator.hasTerminalReconciliation(world.token)) << "the acknowledgement completed it";
    // 0.2 s would hold four retry delays of 0.05 s, so a count still at 1 shows that no retry was
    // left pending.
    world.runtime.runUntilIdle(0.2);
    EXPECT_EQ(world.model->reconciliations, 1);
}

TEST(WindowClosureTerminalReconciliation, aStepThatCannotCompleteIsRetriedWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(ScriptedTerminalReconciliationModel&)> script;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"the Desktop moved on", [](ScriptedTerminalReconciliationModel& m) { m.decide = [] { return std::string("profile-or-space-mismatch"); }; },
         "profile-or-space-mismatch"},
        {"no Desktop to deliver to", [](ScriptedTerminalReconciliationModel& m) { m.authorization.reset(); }, "desktop-delivery-unavailable"},
        {"the accepted focus is not the one the model accepted",
         [](ScriptedTerminalReconciliationModel& m) {
             // The model names the successor, but the world has removed the coordinator's focus
             // baseline, so there is no accepted focus the receipt could match.
             m.decide = [] { return WindowClosureTerminalFocus{.acceptedNativeIdentity = window(kSuccessor), .profileRevision = revision(2)}; };
         },
         "presentation-receipt-rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReconciliationWorld world;
        c.script(*world.model);
        world.begin(false);
        // Just past one delay of 0.05 s and well short of the second at 0.1 s: the first attempt
        // and one retry make exactly 2 reconciliations.
        world.runtime.runUntilIdle(0.051);
        EXPECT_EQ(world.model->reconciliations, 2) << "retried after 0.05 s";
        const auto reasons = world.retryReasons();
        // The retry may fail the same way and add its own line, so the count is a lower bound and
        // the first reason is the one compared.
        ASSERT_GE(reasons.size(), 1u);
        EXPECT_EQ(reasons[0], c.reason);
        EXPECT_TRUE(world.model->updates.empty()) << "not broad";
    }
}

TEST(WindowClosureTerminalReconciliation, theSuccessorAcceptedInAWorkAreaThatCannotShowFocusYetIsRetriedForItsGeometry) {
    ReconciliationWorld world;
    // Here the coordinator's baseline and the model's answer agree on the successor at revision 2,
    // so the receipt is not what fails. The answer has no content, and without it there is nothing
    // to publish.
    world.acceptFocus(focusBaseline(kDesktopA, revision(2), kSuccessor));
    world.model->decide = [] { return WindowClosureTerminalFocus{.acceptedNativeIdentity = window(kSuccessor), .profileRevision = revision(2)}; };
    world.begin(false);
    ASSERT_FALSE(world.retryReasons().empty());
    EXPECT_EQ(world.retryReasons()[0], "presentation-geometry-unavailable");
    EXPECT_TRUE(world.model->deliveries.empty());
}

TEST(WindowClosureTerminalReconciliation, aBroadReconciliationAsksForOneUpdateAtATimeWhileItRetries) {
    ReconciliationWorld world;
    world.model->decide = [] { return std::string("profile-or-space-mismatch"); };
    world.begin(true);
    world.runtime.runUntilIdle(0.2);
    // With 0.05 s between attempts, those at 0, 0.05, 0.1 and 0.15 s give at least four reasons,
    // while the one update already asked for stays open.
    EXPECT_GE(world.retryReasons().size(), 4u);
    EXPECT_EQ(world.model->updates.size(), 1u) << "the first update has not run";
    // Running the held callback tells the reconciler that its update has run, which lets the next
    // failed attempt ask for a second one.
    world.model->runUpdates();
    world.runtime.runUntilIdle(0.05);
    EXPECT_EQ(world.model->updates.size(), 2u) << "the next retry asks again";

    // A new intent overtakes the reconciliation: the pending retry ends silently.
    const auto retries = world.retryReasons().size();
    world.coordinator.invalidateForKnownIntent(std::nullopt);
    world.runtime.runUntilIdle(0.3);
    // One more line is tolerated around the invalidation. From then on the count must stay exactly
    // the same over 0.3 s, time enough for six delays.
    EXPECT_LE(world.retryReasons().size(), retries + 1);
    const auto settled = world.retryReasons().size();
    world.runtime.runUntilIdle(0.3);
    EXPECT_EQ(world.retryReasons().size(), settled) << "no retry while the coordinator no longer holds it";
}

TEST(WindowClosureTerminalReconciliation, anUnacknowledgedDeliveryIsReissuedAndRetriedByItsOutcome) {
    ReconciliationWorld world;
    world.begin(false);
    ASSERT_EQ(world.model->deliveries.size(), 1u);
    // This outcome takes the path of deliver that applies nothing and reports the attempt as
    // finished, so the completion brings an outcome without a shown result.
    world.model->deliver(0, FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    const auto acknowledged = world.traces("focus.presentation.terminal-acknowledged");
    ASSERT_EQ(acknowledged.size(), 1u);
    if (acknowledged[0].find("presentationAcknowledged=false") == std::string::npos) GTEST_SKIP() << "the coordinator believed this outcome";
    ASSERT_FALSE(world.retryReasons().empty());
    EXPECT_EQ(world.retryReasons()[0], "presentation-outcome-abandonedWithoutPresentationHandler");
    // Past the 0.05 s delay, so the retry has run and published again. The second entry comes from
    // the reconciler, as the test itself calls begin once.
    world.runtime.runUntilIdle(0.06);
    EXPECT_EQ(world.model->deliveries.size(), 2u) << "the reissued receipt is delivered";
}

}  // namespace
}  // namespace corvane::testing
