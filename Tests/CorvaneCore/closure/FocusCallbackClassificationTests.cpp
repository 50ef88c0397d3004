// The classification of a focused-window callback during a closure, over a
// coordinator whose two answers the test scripts: what is traced, what
// follow-up work is scheduled, and what goes back to the focus model.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClosureCoordinatorWorld.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbacks.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Kind = WindowClosureFocusCallbackDisposition::Kind;
using PreflightKind = WindowClosurePreflightCallbackDisposition::Kind;

// Distinct IDs, so that one found in a trace line or a recorder shows which kind of object it came
// from.
const Uuid kPlanID = tracking(41);
const Uuid kReservationID = tracking(42);
const Uuid kDisplacementID = tracking(43);
const Uuid kTransactionID = tracking(44);

// A coordinator with closure work in flight whose answers the test sets.
class ScriptedCallbackCoordinator final : public WindowClosureFocusCoordinator {
public:
    using WindowClosureFocusCoordinator::WindowClosureFocusCoordinator;

    // Gates the whole classification: when this is false the callback is ordinary and neither
    // stage below is asked.
    bool hasFocusCallbackWork() const override { return work; }
    void expireCompletedDrains(std::optional<double>) override {}
    std::optional<WindowClosurePreflightFocusPlanToken> activePreflightFocusPlanToken(const std::optional<Uuid>&) const override { return plan; }
    std::optional<WindowClosureReservationCallbackCandidate> reservationCallbackCandidate(const std::optional<NativeWindowIdentity>&, double,
                                                                                        std::optional<std::uint64_t>, std::optional<double>) override {
        return candidate;
    }
    // Keeps the whole question, since tests check the eligibility answer and the budget that were
    // put into it.
    WindowClosurePreflightCallbackDisposition preflightCallbackDisposition(const WindowClosurePreflightCallback& callback) override {
        preflightAsked.push_back(callback);
        return preflightAnswer;
    }
    // The second stage, reached when preflight answers ordinary or cancels. Only the budget is
    // kept, and the number of entries doubles as the count of how often this stage was asked.
    WindowClosureFocusCallbackDisposition callbackDisposition(const std::optional<NativeWindowIdentity>&, const std::optional<NativeWindowIdentity>&,
                                                              std::optional<std::int32_t>, std::optional<std::uint64_t>, double, std::optional<double>,
                                                              double minimumCorrectionBudget) override {
        budgets.push_back(minimumCorrectionBudget);
        return transactionAnswer;
    }

    // By default there is closure work but no plan or candidate, and both stages answer ordinary,
    // so a test sets just the answers it examines.
    bool work = true;
    std::optional<WindowClosurePreflightFocusPlanToken> plan;
    std::optional<WindowClosureReservationCallbackCandidate> candidate;
    WindowClosurePreflightCallbackDisposition preflightAnswer = WindowClosurePreflightCallbackDisposition::ordinary();
    WindowClosureFocusCallbackDisposition transactionAnswer = WindowClosureFocusCallbackDisposition::ordinary();
    std::vector<WindowClosurePreflightCallback> preflightAsked;
    std::vector<double> budgets;
};

struct CallbackWorld : ClosureCoordinatorWorld {
    CallbackWorld() { runtime.advance(10); }

    // The process is taken from the event's identity, so a callback without a window also comes
    // without a PID. The observation time is an argument and does not move the clock.
    WindowClosureFocusCallbackDisposition callback(std::optional<NativeWindowIdentity> event = window(10), double observedAt = 10.2) {
        return callbacks->handleWindowClosureFocusCallback(event, event ? std::optional(event->process) : std::nullopt, observedAt);
    }
    // Follow-up work is queued, so the recorders are complete only after this. A failed
    // ASSERT_TRUE leaves this helper, not the calling test.
    void settle() { ASSERT_TRUE(runtime.runUntilIdle()); }

    // Has to stay above callbacks, as do operations and the queue: members are initialised in
    // declaration order, and the initialiser of callbacks uses them.
    std::shared_ptr<ScriptedCallbackCoordinator> scripted = std::make_shared<ScriptedCallbackCoordinator>(
        runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log), std::make_shared<FocusPresentationApplicationGate>(runtime, log),
        std::make_shared<SeededUuidGenerator>(5), Coordinator::Configuration{});
    WorkspaceOperationCoordinator operations;
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue("corvane.layout");
    // The counters and recorders from here on are filled by lambdas that capture this, so the
    // world must stay at one address while callbacks can still call them.
    int focusReads = 0;
    int eligibilityQuestions = 0;
    std::vector<Uuid> provisionalAttempts;
    std::vector<Uuid> corrections;
    std::vector<std::pair<Uuid, Uuid>> repairs;
    std::shared_ptr<WindowClosureFocusCallbacks> callbacks = std::make_shared<WindowClosureFocusCallbacks>(WindowClosureFocusCallbacks::Collaborators{
        .modelQueue = modelQueue,
        .closureFocus = scripted,
        .operations = operations,
        .focusedWindowIdentity =
            [this]() -> std::optional<NativeWindowIdentity> {
                ++focusReads;
                // The same window as the default event, so the event and the focus read agree
                // unless a test passes something else.
                return window(10);
            },
        .frontmostPID = [] { return std::optional<std::int32_t>(501); },
        .fallbackIsEligible =
            [this](const auto&, const auto&, const auto&) {
                ++eligibilityQuestions;
                return true;
            },
        .fallbackIsEligibleForCommit = [](const auto&, const auto&, const auto&, const DesktopProfile&) { return true; },
        .focusVerificationDeadlines = {0, 0.016, 0.05},
        .attemptProvisionalFocus = [this](const Uuid& planID) { provisionalAttempts.push_back(planID); },
        .attemptCorrection = [this](const Uuid& transactionID) { corrections.push_back(transactionID); },
        .repairReservationCollateralFront = [this](const Uuid& reservationID, const Uuid& displacementID) { repairs.emplace_back(reservationID, displacementID); },
        .log = log});
};

WindowClosurePreflightFocusPlanToken planDestroyedAt(double uptime) {
    WindowClosurePreflightFocusPlanToken token;
    token.id = kPlanID;
    token.profileID = kDesktopA;
    // The start of the close-to-fallback latency: 10.0 here and a callback at 10.25 give the 250
    // ms that the correction row expects.
    token.destructionObservedAtUptime = uptime;
    return token;
}

TEST(FocusCallbackClassification, WithoutClosureWorkEveryCallbackIsOrdinaryBeforeAnyRead) {
    CallbackWorld world;
    world.scripted->work = false;
    // A stale answer is scripted so that an ordinary result can only come from the early exit, not
    // from the transaction stage's default.
    world.scripted->transactionAnswer = WindowClosureFocusCallbackDisposition::of(Kind::stale);

    EXPECT_EQ(world.callback(), WindowClosureFocusCallbackDisposition::ordinary());
    EXPECT_EQ(world.focusReads, 0);
    EXPECT_THAT(world.scripted->preflightAsked, IsEmpty());
    EXPECT_THAT(world.traces(""), IsEmpty());
}

// Preflight is the first of two stages. Withheld and successor answers end the callback there; a
// hand-off or a cancellation is traced and lets it continue to the transaction.
TEST(FocusCallbackClassification, EachPreflightAnswerIsTracedAndScheduledAsItsPlanNeeds) {
    struct Case {
        const char* name;
        WindowClosurePreflightCallbackDisposition answer;
        std::optional<NativeWindowIdentity> event;
        Kind result;
        const char* trace;
        std::vector<std::string> details;
        int provisional;
        int repairs;
    };
    WindowClosureObservationHandoff handoff{.id = tracking(45), .profileRevision = revision(3)};
    // A withholding reservation schedules a repair, and a correction or a successor echo schedules
    // a provisional attempt. A fallback the plan already owns schedules nothing, so a repeated
    // callback doesn't start a second attempt. The two echo rows differ in their event: none gives
    // pid-only evidence, window 9 gives exact evidence.
    const std::vector<Case> cases{
        {"reservation withholds", WindowClosurePreflightCallbackDisposition::withholdReservation(kReservationID, kDisplacementID), window(10), Kind::withheld,
         "workspace.window-closure.reservation-fallback-withheld",
         {"focusOwner=reservation", "reservationID=" + kReservationID.uuidString(), "displacementID=" + kDisplacementID.uuidString(),
          "fallbackAccounting=withheld-by-reservation"},
         0, 1},
        {"plan already owns it", WindowClosurePreflightCallbackDisposition::ofPlan(PreflightKind::withhold, kPlanID), window(10), Kind::withheld,
         "workspace.window-closure.preflight-fallback-accounted", {"fallbackAccounting=already-owned"}, 0, 0},
        {"plan corrects", WindowClosurePreflightCallbackDisposition::correct(kPlanID, window(10)), window(10), Kind::withheld,
         "workspace.window-closure.preflight-fallback-accounted",
         {"fallbackAccounting=withheld-by-preflight-plan", "fallbackPID=501", "fallbackWindowID=10", "closeToFallbackLatencyMs=250"}, 1, 0},
        {"successor echo by pid", WindowClosurePreflightCallbackDisposition::ofPlan(PreflightKind::successorEvidence, kPlanID), std::nullopt,
         Kind::successorEvidence, "workspace.window-closure.preflight-successor-echo-withheld", {"evidence=pid-only"}, 1, 0},
        {"exact successor echo", WindowClosurePreflightCallbackDisposition::ofPlan(PreflightKind::successorEvidence, kPlanID), window(9),
         Kind::successorEvidence, "workspace.window-closure.preflight-successor-echo-withheld", {"evidence=exact-successor"}, 1, 0},
        {"hand-off created", WindowClosurePreflightCallbackDisposition::cancelReservationAndReconcile(handoff), window(10), Kind::ordinary,
         "workspace.window-closure.callback-handoff-created",
         {"handoffID=" + handoff.id.uuidString(), "profileRevision=" + revision(3).diagnosticValue(), "failureCode=verified-intent-supersession"}, 0, 0},
        {"plan cancelled", WindowClosurePreflightCallbackDisposition::ofPlan(PreflightKind::cancelAndReconcile, kPlanID), window(10), Kind::ordinary,
         "workspace.window-closure.provisional-focus-cancelled", {"cancellationReason=callback-unrelated-or-ambiguous"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackWorld world;
        // Set for every row, because the correction row needs the destruction time for its
        // latency.
        world.scripted->plan = planDestroyedAt(10.0);
        world.scripted->preflightAnswer = c.answer;

        // For the hand-off and cancelled rows, the ordinary result is the transaction stage's
        // default answer passed on.
        EXPECT_EQ(world.callback(c.event, 10.25).kind, c.result);
        world.settle();
        const auto traced = world.traces(c.trace);
        ASSERT_EQ(traced.size(), 1u);
        for (const auto& detail : c.details) EXPECT_THAT(traced.front(), HasSubstr(detail));
        EXPECT_EQ(world.provisionalAttempts.size(), static_cast<std::size_t>(c.provisional));
        EXPECT_EQ(world.repairs.size(), static_cast<std::size_t>(c.repairs));
        // Only the answers that let the callback go on ask the transaction.
        EXPECT_EQ(world.scripted->budgets.size(), c.result == Kind::ordinary ? 1u : 0u);
    }
}

TEST(FocusCallbackClassification, CorrectionLatencyIsTracedOnlyWithAnActivePlan) {
    CallbackWorld world;
    // The answer names the plan, but no active plan is scripted, so there is no destruction time
    // to measure from. ElementsAre below also requires exactly one such trace.
    world.scripted->preflightAnswer = WindowClosurePreflightCallbackDisposition::correct(kPlanID, window(10));

    EXPECT_EQ(world.callback().kind, Kind::withheld);
    EXPECT_THAT(world.traces("workspace.window-closure.preflight-fallback-accounted"), ElementsAre(Not(HasSubstr("closeToFallbackLatencyMs"))));
}

TEST(FocusCallbackClassification, EachTransactionAnswerIsTracedAndOnlyACorrectionIsScheduled) {
    // The detail is absent where the trace must hold nothing but the event name. Three of the
    // answers share one event, and only stale adds a reason to it.
    struct Case {
        WindowClosureFocusCallbackDisposition answer;
        const char* trace;
        std::optional<std::string> detail;
        std::size_t corrections;
    };
    const std::vector<Case> cases{
        {WindowClosureFocusCallbackDisposition::correctiveFocus(kTransactionID), "workspace.window-closure.correction-attempted",
         "transactionID=" + kTransactionID.uuidString(), 1},
        {WindowClosureFocusCallbackDisposition::of(Kind::withheld), "workspace.window-closure.fallback-withheld", std::nullopt, 0},
        {WindowClosureFocusCallbackDisposition::of(Kind::successorEvidence), "workspace.window-closure.fallback-withheld", std::nullopt, 0},
        {WindowClosureFocusCallbackDisposition::of(Kind::stale), "workspace.window-closure.fallback-withheld", "reason=stale", 0},
    };
    for (const auto& c : cases) {
        CallbackWorld world;
        // Preflight keeps its ordinary default and so hands the callback on to this answer.
        world.scripted->transactionAnswer = c.answer;

        EXPECT_EQ(world.callback(), c.answer);
        world.settle();
        const auto traced = world.traces(c.trace);
        ASSERT_EQ(traced.size(), 1u);
        if (c.detail) EXPECT_THAT(traced.front(), HasSubstr(*c.detail));
        else EXPECT_EQ(traced.front(), std::string("event=") + c.trace);
        // Successor evidence schedules nothing here, unlike at the preflight stage, where it leads
        // to a provisional attempt.
        EXPECT_EQ(world.corrections.size(), c.corrections);
    }
}

// A callback that is ordinary throughout passes both stages, which is why each has exactly one
// recorded question, and both must carry the same budget.
TEST(FocusCallbackClassification, TheTransactionIsAskedWithTheExecutorsCorrectionBudget) {
    CallbackWorld world;
    world.callback();
    // The executor's last deadline, its verdict wait and the slack: 0.05 + 0.5 + 0.05.
    ASSERT_THAT(world.scripted->budgets, ::testing::SizeIs(1));
    EXPECT_DOUBLE_EQ(world.scripted->budgets.front(), 0.6);
    ASSERT_THAT(world.scripted->preflightAsked, ::testing::SizeIs(1));
    EXPECT_DOUBLE_EQ(world.scripted->preflightAsked.front().minimumCorrectionBudget, 0.6);
}

TEST(FocusCallbackClassification, DuringShutdownACorrectionIsAnsweredButNotScheduled) {
    CallbackWorld world;
    world.scripted->transactionAnswer = WindowClosureFocusCallbackDisposition::correctiveFocus(kTransactionID);
    // Set on the scripted coordinator, the one callbacks was built with; the coordinator inherited
    // from the base world is another object.
    world.scripted->state().withLock([](CoordinatorState& state) { state.isShuttingDown = true; });

    EXPECT_EQ(world.callback(), WindowClosureFocusCallbackDisposition::correctiveFocus(kTransactionID));
    // Without draining the queue, a correction scheduled by mistake would go unnoticed.
    world.settle();
    EXPECT_THAT(world.corrections, IsEmpty());
}

TEST(FocusCallbackClassification, EligibilityIsAskedOnlyWithAPlanOrReservationAndAnIdentity) {
    CallbackWorld world;
    // An identity alone isn't enough: with neither plan nor candidate, preflight is asked without
    // an eligibility answer.
    world.callback();
    EXPECT_EQ(world.eligibilityQuestions, 0);
    ASSERT_FALSE(world.scripted->preflightAsked.back().fallbackIsEligible);

    world.scripted->plan = planDestroyedAt(10.0);
    // Now there is a plan, but the event has no window. The focus read would still return window
    // 10, yet that doesn't stand in for the missing identity.
    world.callback(std::nullopt);
    EXPECT_EQ(world.eligibilityQuestions, 0);

    // Plan and identity come together here, so the running total rises from 0 to 1 for this
    // callback alone.
    world.callback();
    EXPECT_EQ(world.eligibilityQuestions, 1);
    EXPECT_TRUE(world.scripted->preflightAsked.back().fallbackIsEligible);
}

}  // namespace
}  // namespace corvane::testing
