/*
 * Runs focus transitions through the controller and checks which waits end true, which end false,
 * and at what simulated time. A test begins a transition, sends a focus request under its ID and
 * then waits on that ID. Only the active transition may act, so a superseded, ended or unknown ID
 * has to be turned away without touching the desktop. Applications that never answer an activation
 * keep a request open, which gives a test time to end or replace it. The last test holds frame
 * writes to the same rule.
 */
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/system/FocusTestWorld.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using testing::FocusWorld;

// Only the order of these numbers matters: a higher ID is a newer transition, so 9 supersedes 7
// and 7 supersedes 5.
constexpr FocusTransitionID kTransitionFive{5};
constexpr FocusTransitionID kTransitionSeven{7};
constexpr FocusTransitionID kNine{9};

// What a request gets back when it is turned down. Tests compare the whole value, so an attempt
// that succeeded in part would not pass for a refusal.
const WindowFocusAttempt kRefused{false, AXError::failure, AXError::failure};

// Browser never answers an activation request: its requests stay open.
void silenceBrowserForTransition(FocusWorld& world) {
    // An empty delay means that no answer ever comes, unlike a long delay, which would still
    // confirm the request at some point.
    world.world().configureApplication(world.browser(), [](SimApplication& app) { app.activationDelay.reset(); });
}

TEST(FocusTransitions, AnOlderBeginIsRefusedAndTracedAndTheNewerTransitionStays) {
    FocusWorld world;
    auto& controller = world.makeFocusController();

    controller.beginFocusTransition(kNine);
    controller.beginFocusTransition(kTransitionSeven);
    // Beginning the active transition again changes nothing either.
    controller.beginFocusTransition(kNine);

    // Three calls leave one begin line and one rejection: 9 is taken, 7 is refused as older, and
    // the repeated 9 is traced as neither.
    EXPECT_EQ(world.traces("focus.begin"), std::vector<std::string>{"event=focus.begin transaction=9"});
    EXPECT_EQ(world.traces("focus.begin.rejected-stale"),
              std::vector<std::string>{"event=focus.begin.rejected-stale transaction=7 activeTransaction=9"});
    // A request under 9 still goes through, which shows that the refused begin did not displace
    // the active transition.
    EXPECT_TRUE(controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kNine).applicationActivated);
}

TEST(FocusTransitions, ANewerBeginEndsEveryOlderWaitAtOnce) {
    FocusWorld world;
    silenceBrowserForTransition(world);
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kTransitionFive);
    controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionFive);
    // Begun while the request of 5 is still open, so that two superseded requests exist by the end
    // and both can be checked.
    controller.beginFocusTransition(kTransitionSeven);
    controller.focus(world.recordOf("Mail"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);

    // A waiter of 7 is already waiting when 9 begins.
    StateLocked<std::optional<testing::FocusVerdict>> waited{std::nullopt, "waited"};
    world.runtime.makeSerialQueue("corvane.layout")->async([&] {
        const bool value = controller.waitForFocusTransition(kTransitionSeven, 0.5);
        waited.withLock([&](auto& result) { result = testing::FocusVerdict{value, world.runtime.uptime() - world.start}; });
    });
    // Gives the waiter time to start. Without it 9 might begin first, and the test would only
    // cover a wait that arrives too late.
    world.pass(0.01);
    controller.beginFocusTransition(kNine);
    world.pass(0.01);

    ASSERT_TRUE(waited.snapshot().has_value());
    EXPECT_FALSE(waited.snapshot()->value);
    // The waiter should come back at about 0.01 s, when 9 begins. The bound lies far below the 0.5
    // s at which a mere timeout would also give false.
    EXPECT_LT(waited.snapshot()->after, 0.05);
    // Both completions are gone: a later wait on either returns at once.
    const double before = world.runtime.uptime();
    // These waits can run on the test's own thread because nothing is left to wait for. The clock
    // does not move at all, hence the exact comparison below.
    EXPECT_FALSE(controller.waitForFocusTransition(kTransitionFive, 0.5));
    EXPECT_FALSE(controller.waitForFocusTransition(kTransitionSeven, 0.5));
    EXPECT_DOUBLE_EQ(world.runtime.uptime(), before);
}

// The focus executor waits for a verdict on the model queue, inside a hot
// key's sync, while the main thread ends that wait: the wait ends false at
// once, and never on a signal from the main thread, which ranks above both
// queues and may itself be waiting for them.
TEST(FocusTransitions, AWaitOnTheModelQueueEndedFromTheMainThreadEndsFalseAtOnce) {
    // Each case ends the same open wait by a different route. Browser stays silent throughout, so
    // a completed activation cannot be what ends it.
    const struct {
        const char* name;
        std::function<void(FocusWorld&, AccessibilityWindowController&)> endTheWait;
    } cases[] = {
        {"a newer transition begins", [](FocusWorld&, AccessibilityWindowController& c) { c.beginFocusTransition(kNine); }},
        {"the transition ends", [](FocusWorld&, AccessibilityWindowController& c) { c.endFocusTransition(kTransitionSeven); }},
        {"focus recovery is invalidated", [](FocusWorld&, AccessibilityWindowController& c) { c.invalidateFocusRecovery(); }},
        {"a second request replaces the first",
         [](FocusWorld& w, AccessibilityWindowController& c) {
             // Mail belongs to the silent Browser too, so the second request stays open and the
             // old wait can end only because it was replaced.
             c.focus(w.recordOf("Mail"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);
         }},
        {"a refused request follows",
         [](FocusWorld& w, AccessibilityWindowController& c) {
             // The rule changes only now. Had it applied from the start, the first request would
             // have been refused and there would be no wait to end.
             w.ruleDecides(WindowRulePolicy::Decision::exclude);
             c.focus(w.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        silenceBrowserForTransition(world);
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kTransitionSeven);
        controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);
        StateLocked<std::optional<testing::FocusVerdict>> waited{std::nullopt, "waited"};
        const auto modelQueue = world.runtime.makeSerialQueue("corvane.layout");
        world.runtime.makeSerialQueue("corvane.hotkeys.commands")->async([&] {
            modelQueue->sync([&] {
                const bool value = controller.waitForFocusTransition(kTransitionSeven, 0.5);
                waited.withLock([&](auto& result) { result = testing::FocusVerdict{value, world.runtime.uptime() - world.start}; });
            });
        });
        // Lets the queued blocks run as far as the wait without moving the clock, so the wait is
        // under way at time 0.
        world.runtime.advance(0);
        ASSERT_FALSE(waited.snapshot().has_value()) << "the wait has begun";

        // Posted to the main queue, so that the wait is ended from the main thread while the other
        // two queues are both occupied.
        world.runtime.mainQueue()->async([&] { testCase.endTheWait(world, controller); });
        world.pass(0.01);

        ASSERT_TRUE(waited.snapshot().has_value());
        EXPECT_FALSE(waited.snapshot()->value);
        // The ending runs before the clock moves, so the waiter reads 0 although the loop goes on
        // to 0.01.
        EXPECT_DOUBLE_EQ(waited.snapshot()->after, 0);
        // Timing alone would not reveal a signal sent the wrong way between threads, so the
        // runtime must have recorded no fault either.
        EXPECT_TRUE(world.runtime.faults().empty()) << ::testing::PrintToString(world.runtime.faults());
    }
}

TEST(FocusTransitions, EndingOrInvalidatingResolvesTheOpenRequestFalse) {
    for (const bool invalidates : {false, true}) {
        SCOPED_TRACE(invalidates ? "invalidated" : "ended");
        FocusWorld world;
        silenceBrowserForTransition(world);
        auto& controller = world.makeFocusController();
        controller.beginFocusTransition(kTransitionSeven);
        controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);

        if (invalidates) {
            controller.invalidateFocusRecovery();
        } else {
            controller.endFocusTransition(kTransitionSeven);
        }

        const auto verdict = world.verdict(kTransitionSeven);
        EXPECT_FALSE(verdict.value);
        EXPECT_DOUBLE_EQ(verdict.after, 0);
        // Only ending a transition writes this trace; invalidating must not report an end.
        EXPECT_EQ(world.traces("focus.end").size(), invalidates ? 0u : 1u);
        // Nothing is left to act on: the fallback of the old request finds
        // no pending focus and reports nothing.
        world.pass(0.5);
        EXPECT_TRUE(world.traces("app.activation.unconfirmed").empty());
        // An ended transition can no longer be focused.
        EXPECT_EQ(controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven), kRefused);
    }
}

TEST(FocusTransitions, ARequestOutsideTheActiveTransitionChangesNothing) {
    struct Case {
        std::string name;
        std::optional<FocusTransitionID> active;
    };
    // An ID can be inactive in two ways: no transition has begun, or another one has. Both must be
    // treated alike.
    for (const auto& testCase : std::vector<Case>{{"no transition", std::nullopt}, {"another transition", kTransitionSeven}}) {
        SCOPED_TRACE(testCase.name);
        FocusWorld world;
        auto& controller = world.makeFocusController();
        if (testCase.active) controller.beginFocusTransition(*testCase.active);
        // Effects from setting up the world could otherwise appear in the log that is expected to
        // be empty below.
        world.world().clearEffects();

        EXPECT_EQ(controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionFive), kRefused);
        EXPECT_EQ(controller.focusUnmanagedSearchWindow(world.recordOf("Docs"), kTransitionFive), kRefused);

        // One line for each of the two calls, so the search path is held to the active transition
        // just like the ordinary one.
        EXPECT_EQ(world.traces("focus.request.rejected-stale").size(), 2u);
        EXPECT_TRUE(world.effectLog().empty());
        const double before = world.runtime.uptime();
        EXPECT_FALSE(controller.waitForFocusTransition(kTransitionFive, 0.5));
        EXPECT_DOUBLE_EQ(world.runtime.uptime(), before);
        // A wait without a request behind it is not a failed wait: it gives false, takes no time
        // and leaves no failure trace.
        EXPECT_TRUE(world.traces("focus.wait.failed-or-timed-out").empty());
    }
}

TEST(FocusTransitions, AnExcludedWindowIsRefusedExceptOnTheSearchPath) {
    FocusWorld world;
    auto& controller = world.makeFocusController();
    world.ruleDecides(WindowRulePolicy::Decision::exclude);
    controller.beginFocusTransition(kTransitionSeven);

    // Transition 7 is active and Notes belongs to the frontmost application, so the rule alone
    // explains this refusal.
    EXPECT_EQ(controller.focus(world.recordOf("Notes"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven), kRefused);
    EXPECT_TRUE(controller.focusUnmanagedSearchWindow(world.recordOf("Notes"), kTransitionSeven).applicationActivated);
    // The earlier refusal must not stick to the transition: the verdict follows the later request,
    // which was accepted.
    EXPECT_TRUE(world.verdict(kTransitionSeven).value);
}

TEST(FocusTransitions, ARefusedRequestAfterASuccessfulOneWaitsFalse) {
    FocusWorld world;
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kTransitionSeven);
    controller.focus(world.recordOf("Notes"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);
    // A success has to be on record first, or the final check could not tell a replaced verdict
    // from one that was never there.
    ASSERT_TRUE(world.verdict(kTransitionSeven).value);

    world.ruleDecides(WindowRulePolicy::Decision::exclude);
    EXPECT_EQ(controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven), kRefused);

    // The verdict belongs to the latest request. If the old success survived, a caller would take
    // Draft for focused although the request for it was refused.
    EXPECT_FALSE(world.verdict(kTransitionSeven).value);
}

TEST(FocusTransitions, ASecondRequestEndsTheFirstAndItsWaitFollowsTheSecond) {
    FocusWorld world;
    silenceBrowserForTransition(world);
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kTransitionSeven);
    controller.focus(world.recordOf("Docs"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);
    // Stops short of the first request's fallback at 0.12 s, so its timer is still running when
    // the second request replaces it.
    world.pass(0.1);
    // Notes belongs to Editor, which is already in front, so this request can succeed although
    // Browser never answers.
    controller.focus(world.recordOf("Notes"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);

    const auto verdict = world.verdict(kTransitionSeven);
    EXPECT_TRUE(verdict.value);
    // The first request's fallback, due at 0.12 s, finds a pending focus of
    // another request and leaves it alone.
    world.pass(0.5);
    EXPECT_TRUE(world.traces("app.activation.unconfirmed").empty());
    // One completion for two requests: the replaced one must not report a completion later.
    EXPECT_EQ(world.traces("focus.execution.completed").size(), 1u);
}

TEST(FocusTransitions, AReplacedRequestsTimerDoesNotCutTheNextRequestShort) {
    FocusWorld world;
    // Viewer never answers an activation request; Editor, in the
    // background behind Browser, answers after 0.1 s.
    world.desktop.app("Viewer", "com.example.viewer").window("Photo", Rect(300, 300, 600, 400));
    world.world().configureApplication(world.desktop.pid("Viewer"), [](SimApplication& app) { app.activationDelay.reset(); });
    world.world().activateApplication(world.browser());
    world.world().configureApplication(world.editor(), [](SimApplication& app) { app.activationDelay = 0.1; });
    auto& controller = world.makeFocusController();
    controller.beginFocusTransition(kTransitionSeven);

    controller.focus(world.recordOf("Photo"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);
    // The second request starts at 0.05 s, so Editor answers at 0.05 + 0.1 = 0.15 s. The first
    // request's timer fires in between, at 0.12 s.
    world.pass(0.05);
    controller.focus(world.recordOf("Draft"), {}, WindowFocusRestoration::onApplicationActivation, kTransitionSeven);

    // The first request's fallback comes 0.07 s into the second request,
    // before Editor has activated; it must leave the second alone.
    const auto verdict = world.verdict(kTransitionSeven);
    EXPECT_TRUE(verdict.value);
    // Exactly when Editor answers. An end at 0.12 s would mean that the old timer had cut the wait
    // short. The tolerance allows for rounding in the sum.
    EXPECT_NEAR(verdict.after, 0.15, 1e-9);
    EXPECT_TRUE(world.traces("app.activation.unconfirmed").empty());
}

TEST(FocusTransitions, AFrameWriteRunsOnlyWithinItsTransitionAndForAManagedWindow) {
    FocusWorld world;
    auto& controller = world.makeFocusController();
    const auto draft = world.recordOf("Draft");
    const Rect target(300, 200, 700, 500);

    // With no transition active, a frame write is refused just as it is for a superseded one.
    EXPECT_THROW(controller.move(draft, target, kTransitionSeven), DesktopProfileError);
    controller.beginFocusTransition(kNine);
    try {
        controller.move(draft, target, kTransitionSeven);
        ADD_FAILURE() << "a superseded transition wrote a frame";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error.code(), DesktopProfileError::Code::focusTransitionSuperseded);
    }
    // A pending decision holds the window back like an exclusion and is reported as the same error
    // case.
    world.ruleDecides(WindowRulePolicy::Decision::pending);
    try {
        controller.move(draft, target, kNine);
        ADD_FAILURE() << "a window the rules hold back was moved";
    } catch (const WindowRuleError& error) {
        EXPECT_EQ(error.error(), WindowRuleError::Case::excluded);
    }
    // Three refused moves have left the original frame in place, so the checks come before any
    // write.
    EXPECT_EQ(world.world().accessibilityFrame(world.desktop.windowNumber("Draft")), Rect(100, 100, 800, 600));

    // Record, target and transition stay the same and only the decision changes, so the rules
    // alone were behind the last refusal.
    world.ruleDecides(WindowRulePolicy::Decision::manage);
    controller.move(draft, target, kNine);
    EXPECT_EQ(world.world().accessibilityFrame(world.desktop.windowNumber("Draft")), target);
}

}  // namespace
}  // namespace corvane
