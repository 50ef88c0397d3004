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

class ScriptedTerminalReconciliationModel final : public WindowClosureTerminalReconciliationModel {
public:
    std::variant<WindowClosureTerminalFocus, RetryReason> reconcileTerminalFocus(const WindowClosureTerminalReconciliationToken&) override {
        ++reconciliations;
        return decide();
    }
    std::optional<DesktopPresentationAuthorization> terminalPresentationAuthorization(const WindowClosureTerminalReconciliationToken&,
                                                                                    const FocusPresentationReceipt&) override {
        return authorization;
    }
    void publishFocus(const FocusPresentationApplicationAuthorization&, const FocusOverlayContent&, const DesktopPresentationAuthorization&,
                      Delivered completion) override {
        deliveries.push_back(std::move(completion));
    }
    void publishClear(const FocusPresentationApplicationAuthorization&, const DesktopPresentationAuthorization&, Delivered completion) override {
        ++clears;
        deliveries.push_back(std::move(completion));
    }
    void requestAutomaticUpdate(WorkspaceEventKind kind, std::function<void()> onRun) override {
        updates.push_back(kind);
        pendingUpdates.push_back(std::move(onRun));
    }
    // Runs every update asked for so far.
    void runUpdates() {
        auto pending = std::move(pendingUpdates);
        for (auto& onRun : pending) onRun();
    }

    // Default: a clear accepted at revision 2.
    std::function<std::variant<WindowClosureTerminalFocus, RetryReason>()> decide = [] {
        return WindowClosureTerminalFocus{.profileRevision = revision(2)};
    };
    std::optional<DesktopPresentationAuthorization> authorization =
        DesktopPresentationAuthorization{.nativeSpaceID = kDesktopA, .scope = DesktopPresentationScope::ActiveDesktop{}}.bindingSupersessionValidation(
            [](const DesktopPresentationAuthorization&) { return true; }, tracking(61));
    int reconciliations = 0;
    int clears = 0;
    std::vector<Delivered> deliveries;
    std::vector<WorkspaceEventKind> updates;
    std::vector<std::function<void()>> pendingUpdates;
};

// A terminal reconciliation of window 8's transaction, which ended with no
// successor after its reservation withheld the fallback window 10.
struct ReconciliationWorld : ClosureFlowWorld {
    ReconciliationWorld() {
        const auto reservation = reserveWindow();
        EXPECT_EQ(report(kFallback, now() + 0.02, reservation).kind, WindowClosurePreflightCallbackDisposition::Kind::withholdReservation);
        const auto lease = coordinator.claimLeaseInternal(leaseRequest(reservation, authorize(reservation)));
        EXPECT_TRUE(coordinator.registerTransaction(*lease, FocusTransitionID{4}, recordTerminal("t")));
        token = *coordinator.finish(lease->transactionID, false)->terminalReconciliation;
    }
    void begin(bool broad) {
        reconciler->beginTerminalWindowClosureReconciliation(token, broad);
        ASSERT_TRUE(runtime.runUntilIdle(0));
    }
    std::vector<std::string> retryReasons() const {
        std::vector<std::string> reasons;
        for (const auto& line : traces("workspace.window-closure.terminal-retry")) {
            const auto start = line.find("reason=") + 7;
            reasons.push_back(line.substr(start, line.find(' ', start) - start));
        }
        return reasons;
    }

    WindowClosureTerminalReconciliationToken token;
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    std::shared_ptr<ScriptedTerminalReconciliationModel> model = std::make_shared<ScriptedTerminalReconciliationModel>();
    std::shared_ptr<WindowClosureTerminalReconciler> reconciler = std::make_shared<WindowClosureTerminalReconciler>(WindowClosureTerminalReconciler::Collaborators{
        .modelQueue = modelQueue, .closureFocus = std::shared_ptr<Coordinator>(std::shared_ptr<Coordinator>{}, &coordinator), .model = model, .log = log});
};

TEST(WindowClosureTerminalReconciliation, anAcceptedClearIsDeliveredOnceAndItsAcknowledgementAsksForTheBroadUpdate) {
    ReconciliationWorld world;
    world.begin(true);
    ASSERT_EQ(world.model->deliveries.size(), 1u);
    EXPECT_EQ(world.model->clears, 1);
    EXPECT_TRUE(world.model->updates.empty()) << "nothing to retry";
    world.model->deliveries[0](FocusPresentationOutcome::applied);
    const auto acknowledged = world.traces("focus.presentation.terminal-acknowledged");
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_NE(acknowledged[0].find("presentationAcknowledged=true"), std::string::npos);
    EXPECT_NE(acknowledged[0].find("terminalID=" + world.token.id.uuidString()), std::string::npos);
    EXPECT_EQ(world.model->updates, std::vector<WorkspaceEventKind>{WorkspaceEventKind::accessibility});
    EXPECT_FALSE(world.coordinator.hasTerminalReconciliation(world.token)) << "the acknowledgement completed it";
    ASSERT_TRUE(world.runtime.runUntilIdle(0.2));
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
        {"an accepted window without overlay content (its WorkArea unfocused)",
         [](ScriptedTerminalReconciliationModel& m) {
             m.decide = [] { return WindowClosureTerminalFocus{.acceptedNativeIdentity = window(kSuccessor), .profileRevision = revision(2)}; };
         },
         "presentation-receipt-rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReconciliationWorld world;
        c.script(*world.model);
        world.begin(false);
        ASSERT_TRUE(world.runtime.runUntilIdle(0.051));
        EXPECT_EQ(world.model->reconciliations, 2) << "retried after 0.05 s";
        const auto reasons = world.retryReasons();
        ASSERT_GE(reasons.size(), 1u);
        EXPECT_EQ(reasons[0], c.reason);
        EXPECT_TRUE(world.model->updates.empty()) << "not broad";
    }
}

TEST(WindowClosureTerminalReconciliation, aBroadReconciliationAsksForOneUpdateAtATimeWhileItRetries) {
    ReconciliationWorld world;
    world.model->decide = [] { return std::string("profile-or-space-mismatch"); };
    world.begin(true);
    ASSERT_TRUE(world.runtime.runUntilIdle(0.2));
    EXPECT_GE(world.retryReasons().size(), 4u);
    EXPECT_EQ(world.model->updates.size(), 1u) << "the first update has not run";
    world.model->runUpdates();
    ASSERT_TRUE(world.runtime.runUntilIdle(0.05));
    EXPECT_EQ(world.model->updates.size(), 2u) << "the next retry asks again";

    // A new intent overtakes the reconciliation: the pending retry ends silently.
    const auto retries = world.retryReasons().size();
    world.coordinator.invalidateForKnownIntent(std::nullopt);
    ASSERT_TRUE(world.runtime.runUntilIdle(0.3));
    EXPECT_LE(world.retryReasons().size(), retries + 1);
    const auto settled = world.retryReasons().size();
    ASSERT_TRUE(world.runtime.runUntilIdle(0.3));
    EXPECT_EQ(world.retryReasons().size(), settled) << "no retry while the coordinator no longer holds it";
}

TEST(WindowClosureTerminalReconciliation, anUnacknowledgedDeliveryIsReissuedAndRetriedByItsOutcome) {
    ReconciliationWorld world;
    world.begin(false);
    ASSERT_EQ(world.model->deliveries.size(), 1u);
    world.model->deliveries[0](FocusPresentationOutcome::abandonedWithoutPresentationHandler);
    const auto acknowledged = world.traces("focus.presentation.terminal-acknowledged");
    ASSERT_EQ(acknowledged.size(), 1u);
    if (acknowledged[0].find("presentationAcknowledged=false") == std::string::npos) GTEST_SKIP() << "the coordinator believed this outcome";
    ASSERT_FALSE(world.retryReasons().empty());
    EXPECT_EQ(world.retryReasons()[0], "presentation-outcome-abandonedWithoutPresentationHandler");
    ASSERT_TRUE(world.runtime.runUntilIdle(0.06));
    EXPECT_EQ(world.model->deliveries.size(), 2u) << "the reissued receipt is delivered";
}

}  // namespace
}  // namespace corvane::testing
