/*
 * Drives the controller's confirmed fast enrollment against a simulated model and coordinator, and
 * checks the traces, the state and the completion answers. An activation is noted, its token comes
 * back through a callback, and confirming that token arms an attempt. The first try records an
 * observation and a later one must agree before the coordinator's script decides on the commit.
 * Flags on the model choose what a try sees, so tests change them between two runs. The rule under
 * test throughout is that a confirmed activation gets exactly one answer, however its attempt
 * ends.
 */
#include <gtest/gtest.h>

#include "AutoTileWorld.hpp"

namespace corvane::testing {
namespace {

// Trace details and recorded model calls spell this number out as "412", so a new value has to be
// carried into those strings too.
constexpr std::int32_t kFastPID = 412;

// A started polling controller with the fast path on, an anchor for the
// activated application, and every completion recorded in order.
struct FastEnrollmentWorld : AutoTileWorld {
    // Settings and anchor are in place before started(), and the completion is installed after it,
    // since the controller is used only from then on. The callback captures this, so a world has
    // to stay where it was built.
    FastEnrollmentWorld() {
        configuration.eventDrivenAutoTileEnabled = false;
        configuration.confirmedFastEnrollmentEnabled = true;
        configuration.initialTickDelayOverride = 100;
        anchorFastPath(kFastPID, 501);
        started();
        controller->setFastEnrollmentCompletion([this](const AutomaticActivationToken& activation, bool succeeded) {
            completions.push_back({activation.id, succeeded});
        });
        run(0.01);
    }

    // An activation noted by the controller, then confirmed on this Desktop.
    AutomaticActivationToken activate() {
        // The callback writes into this local, so the short run has to deliver the token before it
        // is read. That run ends before the confirmation, which is why elapsed times in the traces
        // count from 0 at arming.
        std::optional<AutomaticActivationToken> token;
        controller->noteApplicationActivation([&token](std::optional<AutomaticActivationToken> issued) { token = issued; });
        run(0.001);
        EXPECT_TRUE(token);
        controller->noteConfirmedSameDesktopActivation(*token, kFastPID);
        return *token;
    }
    // Outcome and reason are separate: a timeout leaves an outcome with no reason, while a
    // withheld transaction sets both.
    std::optional<std::string> outcome() const { return controller->state().lastFastPathOutcome; }
    std::optional<std::string> reason() const { return controller->state().lastFastPathReason; }

    struct Completion {
        Uuid activationID;
        bool succeeded = false;
    };
    // Kept as a list rather than a last value, so that a second answer for the same activation
    // shows up as a wrong size.
    std::vector<Completion> completions;
};

// A returned message means the transaction committed, and the same text reappears as the log line.
// One sighting is not enough: the window is observed at 0 ms and confirmed when the retry at 120
// ms finds it again, well inside the 0.5 s run.
TEST(AutoTileFastEnrollment, aStableCandidateIsConfirmedCommittedAndReportedTrue) {
    FastEnrollmentWorld world;
    world.coordinator->setFastScript([] { return std::optional<std::string>("Fast-enrolled one focused window on Desktop 1."); });
    const auto activation = world.activate();
    world.run(0.5);
    const auto armed = world.traces("autotile.fast.armed");
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(traceDetail(armed[0], "activationID"), activation.id.uuidString());
    EXPECT_EQ(traceDetail(armed[0], "pid"), "412");
    EXPECT_EQ(traceDetail(armed[0], "spaceID"), "31");
    EXPECT_EQ(traceDetail(armed[0], "elapsedMs"), "0");
    EXPECT_EQ(world.traces("autotile.fast.first-observation").size(), 1u);
    const auto confirmed = world.traces("autotile.fast.confirmed");
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(traceDetail(confirmed[0], "windowID"), "501");
    EXPECT_EQ(traceDetail(confirmed[0], "elapsedMs"), "120") << "confirmed on the first retry";
    EXPECT_EQ(world.traces("autotile.fast.committed").size(), 1u);
    EXPECT_EQ(world.outcome(), "committed");
    EXPECT_EQ(world.coordinator->fastEnrollmentPIDs(), std::vector<std::int32_t>{kFastPID});
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_EQ(world.completions[0].activationID, activation.id);
    EXPECT_TRUE(world.completions[0].succeeded);
    EXPECT_EQ(world.autoTileLines(), std::vector<std::string>{"[autotile] Fast-enrolled one focused window on Desktop 1."});
    // Besides enrolling, the confirmation makes the model capture the intent for the application's
    // focused window.
    EXPECT_TRUE(world.model->calls.end() !=
                std::find(world.model->calls.begin(), world.model->calls.end(), "captureIntentNow focusedWindowChanged 412"));
}

// Here the window is confirmed but the script does not commit. An empty result keeps window 501 in
// the trace, whereas an exception is caught, traced as "error" and loses the window ID. Both share
// one outcome, so the reason is what tells them apart.
TEST(AutoTileFastEnrollment, theEnrollmentsOutcomeIsTracedAndReportedFalseUnlessCommitted) {
    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> script;
        std::string reason;
        std::string windowID;
    };
    const std::vector<Case> cases{
        {"withheld by the transaction", [] { return std::optional<std::string>(); }, "leaseOrBoundary", "501"},
        {"a thrown error", []() -> std::optional<std::string> { throw std::runtime_error("commit failed"); }, "error", "<absent>"},
    };
    for (const auto& c : cases) {
        FastEnrollmentWorld world;
        world.coordinator->setFastScript(c.script);
        world.activate();
        world.run(0.5);
        const auto withheld = world.traces("autotile.fast.transaction-withheld");
        ASSERT_EQ(withheld.size(), 1u) << c.name;
        EXPECT_EQ(traceDetail(withheld[0], "reason"), c.reason) << c.name;
        EXPECT_EQ(traceDetail(withheld[0], "windowID"), c.windowID) << c.name;
        EXPECT_EQ(world.outcome(), "transaction-withheld") << c.name;
        EXPECT_EQ(world.reason(), c.reason) << c.name;
        ASSERT_EQ(world.completions.size(), 1u) << c.name;
        EXPECT_FALSE(world.completions[0].succeeded) << c.name;
    }
}

// A rejected candidate is not final, unlike a focus change: the attempt stays armed and nothing is
// answered until the budget is spent.
TEST(AutoTileFastEnrollment, aRejectedCandidateIsRetriedEvery120msUntilTheOneSecondBudgetRunsOut) {
    FastEnrollmentWorld world;
    world.model->fastRejection = FastEnrollmentRejection::notVisible;
    world.activate();
    // Slightly more than one retry interval, so the tries at 0 and 120 ms fall inside and the one
    // at 240 ms does not.
    world.run(0.13);
    const auto rejected = world.traces("autotile.fast.candidate-rejected");
    ASSERT_EQ(rejected.size(), 2u) << "at once and 120 ms later";
    EXPECT_EQ(traceDetail(rejected[0], "reason"), "notVisible");
    EXPECT_EQ(traceDetail(rejected[1], "elapsedMs"), "120");
    EXPECT_EQ(world.reason(), "notVisible");
    EXPECT_TRUE(world.completions.empty()) << "the attempt stays";

    // The timeout clears the reason, so the notVisible seen above must not survive into the final
    // state.
    world.run(2);
    EXPECT_EQ(world.model->candidateQueries, 9) << "tries at 0, 0.12, ..., 0.96 s; the one at 1.08 s times out";
    EXPECT_EQ(world.outcome(), "timeout");
    EXPECT_EQ(world.reason(), std::nullopt);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_FALSE(world.completions[0].succeeded);
    EXPECT_FALSE(world.controller->state().fastAttempt);
}

// Losing focus between two tries ends the attempt at once instead of using up the retries. The
// trace is named aborted while the stored outcome reads "rejected".
TEST(AutoTileFastEnrollment, focusMovingAwayAbortsWithFocusChanged) {
    struct Case {
        const char* name;
        std::function<void(FastEnrollmentWorld&)> change;
        std::string windowID;
    };
    // The expected ID is the first observed window in each case. Even when the model now offers
    // 502, the abort is reported for 501.
    const std::vector<Case> cases{
        {"another window of the application", [](FastEnrollmentWorld& w) { w.model->fastWindowID = 502; }, "501"},
        {"focus left the first candidate", [](FastEnrollmentWorld& w) { w.model->focusMatchesCandidate = false; }, "501"},
        {"focus left the anchor", [](FastEnrollmentWorld& w) { w.model->anchorIsCurrent = false; }, "501"},
    };
    for (const auto& c : cases) {
        FastEnrollmentWorld world;
        world.activate();
        world.run(0.05);
        ASSERT_EQ(world.traces("autotile.fast.first-observation").size(), 1u) << c.name;
        // The change lands at about 50 ms, after the first observation and before the retry at 120
        // ms. The next run stops near 150 ms, so a single retry sees it.
        c.change(world);
        world.run(0.1);
        const auto aborted = world.traces("autotile.fast.aborted");
        ASSERT_EQ(aborted.size(), 1u) << c.name;
        EXPECT_EQ(traceDetail(aborted[0], "reason"), "focusChanged") << c.name;
        EXPECT_EQ(traceDetail(aborted[0], "windowID"), c.windowID) << c.name;
        EXPECT_EQ(world.outcome(), "rejected") << c.name;
        ASSERT_EQ(world.completions.size(), 1u) << c.name;
        EXPECT_FALSE(world.completions[0].succeeded) << c.name;
        // The abort must also reach the ownership coordinator, or its observation would still
        // count as in progress.
        EXPECT_EQ(world.model->ownership.fastObservationProgress(), AutomaticSpaceOwnershipCoordinator::FastObservationProgress::aborted) << c.name;
    }
}

// Whoever receives the new token must already have heard that the old attempt failed. Both
// callbacks write to one list, which makes their relative order visible.
TEST(AutoTileFastEnrollment, aNewActivationEndsTheAttemptInFlightBeforeItsTokenIsGiven) {
    FastEnrollmentWorld world;
    world.model->fastRejection = FastEnrollmentRejection::notVisible;
    const auto first = world.activate();
    world.run(0.05);
    std::vector<std::string> order;
    // Replaces the world's own recorder while the attempt is in flight; the handler installed when
    // the attempt ends is the one called.
    world.controller->setFastEnrollmentCompletion([&order](const AutomaticActivationToken&, bool succeeded) {
        order.push_back(succeeded ? "completion true" : "completion false");
    });
    world.controller->noteApplicationActivation([&order](std::optional<AutomaticActivationToken>) { order.push_back("token"); });
    world.run(0.01);
    EXPECT_EQ(order, (std::vector<std::string>{"completion false", "token"}));
    // No attempt is armed yet, because the new activation has been noted but not confirmed.
    EXPECT_FALSE(world.controller->state().fastAttempt);
    EXPECT_FALSE(world.model->ownership.isActivationCurrent(first));
}

// Uses the plain world, without the fast path settings. The activation is answered false straight
// away and goes to the coordinator as an applicationActivated hint, so it is not lost.
TEST(AutoTileFastEnrollment, eventDrivenModeNeverArmsAndSubmitsTheActivationInstead) {
    AutoTileWorld world;
    world.configuration.initialTickDelayOverride = 100;
    world.started();
    std::vector<bool> answers;
    world.controller->setFastEnrollmentCompletion([&answers](const AutomaticActivationToken&, bool succeeded) { answers.push_back(succeeded); });
    world.controller->noteConfirmedSameDesktopActivation(AutomaticActivationToken{}, kFastPID);
    world.run(0.5);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(world.traces("autotile.fast.armed").empty());
    const auto recorded = world.coordinator->recorded();
    EXPECT_TRUE(std::ranges::any_of(recorded, [](const auto& record) {
        return record.hint.event.kind == ManagedWindowEventKind::applicationActivated && record.hint.event.pid == kFastPID;
    }));
}

// The two passes isolate one cause each: the first removes the anchor from a running controller,
// the second stops a controller whose anchor is still there.
TEST(AutoTileFastEnrollment, withoutAnAnchorOrWhileStoppedTheActivationIsAnsweredFalse) {
    for (const bool stopped : {false, true}) {
        FastEnrollmentWorld world;
        if (stopped) {
            world.controller->stop(false);
        } else {
            world.model->fastAnchor = nullptr;
        }
        world.controller->noteConfirmedSameDesktopActivation(AutomaticActivationToken{}, kFastPID);
        world.run(0.2);
        ASSERT_EQ(world.completions.size(), 1u) << stopped;
        EXPECT_FALSE(world.completions[0].succeeded) << stopped;
        EXPECT_TRUE(world.traces("autotile.fast.armed").empty()) << stopped;
        EXPECT_EQ(world.model->count("captureIntentNow focusedWindowChanged 412"), 1u) << "the intent is captured either way";
    }
}

// The try at 0 is the single query. Without the stop, the remaining run would cover the retries at
// 120, 240, 360 and 480 ms.
TEST(AutoTileFastEnrollment, stoppingTheControllerEndsTheAttemptAsNotEnrolled) {
    FastEnrollmentWorld world;
    world.model->fastRejection = FastEnrollmentRejection::notVisible;
    world.activate();
    world.run(0.05);
    ASSERT_TRUE(world.controller->state().fastAttempt);
    world.controller->stop(false);
    world.run(0.5);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_FALSE(world.completions[0].succeeded);
    EXPECT_EQ(world.model->candidateQueries, 1) << "no retry after the stop";
}

// A Space transition on main ends the attempt (and answers it) while a
// retry waits for the model: the retry neither enrolls, aborts nor answers
// a second time.
TEST(AutoTileFastEnrollment, anAttemptEndedWhileItsRetryWaitsIsAnsweredOnlyOnce) {
    struct Case {
        const char* name;
        bool focusStays;
    };
    // Left alone, the first case would end in a confirmation and the second in an abort, so both
    // ways of finishing a retry are shown to be void.
    for (const Case& c : {Case{"the window is confirmed", true}, Case{"focus left the window", false}}) {
        FastEnrollmentWorld world;
        world.coordinator->setFastScript([] { return std::optional<std::string>("Fast-enrolled one focused window on Desktop 1."); });
        world.activate();
        world.run(0.05);
        ASSERT_EQ(world.traces("autotile.fast.first-observation").size(), 1u) << c.name;
        world.model->focusMatchesCandidate = c.focusStays;
        bool ended = false;
        // Installed after the first observation, so it strikes a retry. The exchange sets the flag
        // before the transition starts, which keeps the transition to one run even if the hook is
        // called again.
        world.model->whileTryWaits = [&world, &ended] {
            if (!std::exchange(ended, true)) world.controller->reconcileAutomaticSpaceTransition(true);
        };
        world.run(0.5);
        // Proves the hook ran; without it the empty traces below could pass for the wrong reason.
        ASSERT_TRUE(ended) << c.name;
        ASSERT_EQ(world.completions.size(), 1u) << c.name;
        EXPECT_FALSE(world.completions[0].succeeded) << c.name;
        EXPECT_TRUE(world.traces("autotile.fast.confirmed").empty()) << c.name;
        EXPECT_TRUE(world.traces("autotile.fast.aborted").empty()) << c.name;
        EXPECT_TRUE(world.coordinator->fastEnrollmentPIDs().empty()) << c.name;
    }
}

}  // namespace
}  // namespace corvane::testing
