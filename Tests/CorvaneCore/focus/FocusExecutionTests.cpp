/*
 * Runs WorkspaceFocusExecutor against a scripted model, fake accessibility and a virtual clock,
 * and checks what it does and how it fails. A test builds an ExecutionWorld, sets the fields that
 * script the model's answers, and calls execute, which hands target, profile and request to the
 * executor. The model records plans, phases, waits and publications, while trace and info lines
 * collect in the system log. The executor sleeps by advancing the same clock it reads, so elapsed
 * time can be checked exactly. Errors caught by failureOf are told apart by isSuperseded and
 * notConfirmedText.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneCore/focus/ScriptedFocusExecutionModel.hpp"
#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/system/FakeAccessibility.hpp"
#include "Support/system/FakeApplications.hpp"
#include "Support/TestClock.hpp"

namespace corvane {
namespace {

// One target window ("Editor - Draft", process 100) of Desktop 1, an
// executor paced by the production deadlines in virtual time, and a model
// in which the target is not yet focused and its application frontmost.
struct ExecutionWorld {
    // Members are initialized before this body runs, so other already exists. Process 100
    // frontmost means no activation is needed, and focus on other means a focus request has to be
    // sent. Tests change these two fields to reach the other plans.
    ExecutionWorld() {
        model.frontmost = 100;
        model.focused = other;
    }

    // Exceptions from the executor pass straight through, so a test that expects one wraps this
    // call in failureOf. The transition id and owner mode are fixed; a transition that goes stale
    // is scripted through the model's transitionCurrent and ownerAuthorized instead.
    void execute(WorkspaceFocusExecutor::FocusRequest request = defaultRequest()) {
        executor.executeFocus(target, profile, request, FocusTransitionID{1}, FocusTransitionOwnerMode::ordinaryObservation(),
                              static_cast<WorkspaceFocusExecutionModel&>(model));
    }
    // Tests take this request and change the field under test. The context text reappears word for
    // word in the "[focus]" info lines, so changing it here breaks their expected strings. With
    // executeEffect left empty the effect still runs; a test that sets it takes over the decision
    // to run it.
    static WorkspaceFocusExecutor::FocusRequest defaultRequest() {
        return {.snapshots = {},
                .context = "focus active WorkArea 2",
                .restoration = WindowFocusRestoration::onApplicationActivation,
                .presentationKind = FocusPresentationKind::workAreaFocus,
                .publishesPresentation = true,
                .requiresActionableTarget = true,
                .forcesFocusEffect = false,
                .allowsCorrectionEffect = true,
                .executeEffect = {}};
    }
    std::vector<std::string> traces(std::string_view event) const { return testing::traceEvents(systemLog, event); }
    // Keeps only info entries that start with "[focus]", in recorded order. The expectation inside
    // means that a test reading these lines also checks that they are marked private; a line that
    // is not fails the test but is still returned.
    std::vector<std::string> infoLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : systemLog.entries()) {
            if (entry.level == LogLevel::info && entry.message.starts_with("[focus]")) {
                EXPECT_TRUE(entry.isPrivate) << "window titles stay private";
                lines.push_back(entry.message);
            }
        }
        return lines;
    }

    // Declaration order matters from here down, because members are initialized in that order: log
    // is built from clock, systemLog and health, model from log, readers from accessibility and
    // applications, and executor from readers. Moving one above something it is built from would
    // pass on an object that is not yet constructed.
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log{clock, systemLog, health};
    testing::ScriptedFocusExecutionModel model{log};
    // Answers nothing unless a test sets a window's title: the windows
    // show the titles their records keep.
    testing::FakeAccessibility accessibility;
    testing::FakeApplicationWorkspace applications;
    AccessibilityWindowReaders readers{accessibility, applications};
    // The three deadlines are in seconds, and one round of checks up to the last of them moves the
    // clock by 0.05. Both lambdas capture this, so a copied or moved world would still drive the
    // clock of the world it came from.
    WorkspaceFocusExecutor executor{{0.0, 0.016, 0.05}, [this](double seconds) { clock.advance(seconds); }, [this] { return clock.uptime(); }, readers};
    std::shared_ptr<DesktopProfile> profile = DesktopProfile::make(1, "SPACE-1", "UUID-1", "D1");
    // The spec gives no process, so process 100 comes from the test support's defaults and has to
    // agree with the frontmost value set in the constructor. The application name and title form
    // the "Editor - Draft" of the expected messages.
    std::shared_ptr<ManagedWindow> target =
        testing::makeWindow(testing::WindowSpec{.number = 1, .windowID = 1001, .appName = "Editor", .title = "Draft"});
    std::shared_ptr<ManagedWindow> other = testing::makeWindow(testing::WindowSpec{.number = 2, .windowID = 1002, .appName = "Editor", .title = "Notes"});
    // A window besides the target that also belongs in front. Tests put it in the model's
    // immediateFront, to be kept in front from the start, or in a FocusZOrderDelta, as the window
    // that is still out of order.
    std::shared_ptr<ManagedWindow> frontOfOtherWorkArea = testing::makeWindow(testing::WindowSpec{.number = 3, .windowID = 1003});
};

// Rethrows the stored error because its type can only be examined in a catch clause. Another code
// of DesktopProfileError, or another error type, gives false. The pointer must not be null, as
// std::rethrow_exception requires; the Desktop visit test checks that first, since some of its
// cases end without an error.
bool isSuperseded(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DesktopProfileError& profileError) {
        return profileError.code() == DesktopProfileError::Code::focusTransitionSuperseded;
    } catch (...) {
        return false;
    }
}

// Gives the message of a WindowError and an empty string for another error type, so comparing the
// result with an expected message checks type and text at once. Like isSuperseded, it needs a
// pointer that is not null.
std::string notConfirmedText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const WindowError& windowError) {
        return windowError.what();
    } catch (...) {
        return "";
    }
}

// Turns a throw into a value that can be examined after the call; the returned pointer keeps the
// exception alive beyond the catch block. A null result means that run returned normally.
std::exception_ptr failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

constexpr const char* kExecutionDraftNotConfirmed = "Could not confirm focused-window and front-order convergence for Editor - Draft.";

// Being already focused decides whether a request is needed, and forcing overrides only that
// decision. Unforced, the phases go straight to verifying and the no-op trace is written. Forced,
// there is one focus plan, one wait with a timeout of 0.5 and one verification.
TEST(FocusExecution, AWindowAlreadyFocusedAndInFrontIsOnlyRememberedUnlessForced) {
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced" : "not forced");
        ExecutionWorld world;
        world.model.focused = world.target;
        auto request = ExecutionWorld::defaultRequest();
        request.forcesFocusEffect = forced;

        world.execute(request);

        EXPECT_EQ(world.model.rememberedPlans.size(), 1u) << "the target is remembered either way";
        if (!forced) {
            EXPECT_TRUE(world.model.focusPlans.empty()) << "no focus request is sent";
            EXPECT_TRUE(world.model.waitTimeouts.empty());
            EXPECT_EQ(world.model.phases, std::vector<FocusTransitionPhase>{FocusTransitionPhase::verifying});
            EXPECT_EQ(world.traces("focus.plan.no-op").size(), 1u);
            EXPECT_TRUE(world.model.publications.empty()) << "nothing is published";
        } else {
            EXPECT_EQ(world.model.focusPlans.size(), 1u);
            EXPECT_EQ(world.model.waitTimeouts, std::vector<double>{0.5});
            EXPECT_EQ(world.model.phases,
                      (std::vector<FocusTransitionPhase>{FocusTransitionPhase::applyingWindowFocus, FocusTransitionPhase::verifying}));
            EXPECT_TRUE(world.traces("focus.plan.no-op").empty());
            EXPECT_EQ(world.traces("focus.verify").size(), 1u);
        }
        // These checks hold for both values of forced: the plan trace reports the state that was
        // found, so a forced run still says targetAlreadyFocused=true although it goes on to send
        // a request.
        const auto plan = world.traces("focus.plan");
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_NE(plan[0].find("targetAlreadyFocused=true"), std::string::npos) << plan[0];
        EXPECT_NE(plan[0].find("activationRequired=false"), std::string::npos) << plan[0];
    }
}

// An unreported frontmost application is treated like a foreign one: activation is required. The
// activation phase then takes the place of applyingWindowFocus, and restoringFrontWindows appears
// only in the case where a front window is kept.
TEST(FocusExecution, PlansActivationAndFrontWindowsFromWhatTheSystemShows) {
    const struct {
        const char* name;
        std::optional<std::int32_t> frontmost;
        bool keepsAFrontWindow;
        std::vector<FocusTransitionPhase> phases;
    } cases[] = {
        {"the frontmost application is not reported", std::nullopt, false,
         {FocusTransitionPhase::awaitingApplicationActivation, FocusTransitionPhase::verifying}},
        {"another application is frontmost", 200, false, {FocusTransitionPhase::awaitingApplicationActivation, FocusTransitionPhase::verifying}},
        {"the target's application is frontmost, a front window kept", 100, true,
         {FocusTransitionPhase::applyingWindowFocus, FocusTransitionPhase::restoringFrontWindows, FocusTransitionPhase::verifying}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExecutionWorld world;
        world.model.frontmost = testCase.frontmost;
        if (testCase.keepsAFrontWindow) world.model.immediateFront = {world.frontOfOtherWorkArea};

        world.execute();

        EXPECT_EQ(world.model.phases, testCase.phases);
        ASSERT_EQ(world.model.focusPlans.size(), 1u);
        EXPECT_EQ(world.model.focusPlans[0].immediateFrontWindows.size(), testCase.keepsAFrontWindow ? 1u : 0u);
        const auto plan = world.traces("focus.plan");
        ASSERT_EQ(plan.size(), 1u);
        // An empty optional never equals a value, so the unreported case compares unequal to 100
        // and expects activationRequired=true, just as process 200 does.
        EXPECT_NE(plan[0].find(std::string("activationRequired=") + (testCase.frontmost == 100 ? "false" : "true")), std::string::npos) << plan[0];
        EXPECT_EQ(world.model.waitsUnderLease, 0) << "the wait holds no lease";
    }
}

// The window manager focused the saved front itself on the switch; the
// user clicked another window of that Desktop at once. Only a visit gives
// way to the click, and then before it remembers or writes anything.
TEST(FocusExecution, ADesktopVisitYieldsToTheUsersClickEvenWhenItsFrontIsAlreadyFocused) {
    // The target is already focused in each case, so without a yield the run ends as a no-op. Only
    // the first case combines a visit with a click elsewhere; the other two each lack one of these
    // conditions and must finish normally.
    const struct {
        const char* name;
        WindowFocusRestoration restoration;
        bool clickedElsewhere;
        bool yields;
    } cases[] = {
        {"a visit after a click elsewhere", WindowFocusRestoration::desktopVisit, true, true},
        {"a visit without a click", WindowFocusRestoration::desktopVisit, false, false},
        {"a WorkArea focus after a click elsewhere", WindowFocusRestoration::onApplicationActivation, true, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ExecutionWorld world;
        world.model.focused = world.target;
        world.model.userClickedElsewhere = example.clickedElsewhere;
        auto request = ExecutionWorld::defaultRequest();
        request.restoration = example.restoration;

        const auto error = failureOf([&] { world.execute(request); });

        // The null check comes first because the cases that do not yield leave no error, and
        // isSuperseded must not be given a null pointer.
        EXPECT_EQ(error != nullptr && isSuperseded(error), example.yields);
        EXPECT_EQ(world.model.rememberedPlans.empty(), example.yields) << "a visit that yields remembers no target";
        EXPECT_TRUE(world.model.focusPlans.empty()) << "no focus request either way";
        EXPECT_EQ(world.traces("focus.plan.no-op").size(), example.yields ? 0u : 1u);
        // The model is asked about a click exactly once for a visit, whatever it answers, and not
        // at all for a WorkArea focus, even though the click is scripted there too.
        EXPECT_EQ(world.model.visitYieldQuestions, example.restoration == WindowFocusRestoration::desktopVisit ? 1 : 0);
    }
}

TEST(FocusExecution, EndsWithoutEffectOrWaitWhenTheTargetIsElsewhereOrTheEffectDidNotRun) {
    {
        SCOPED_TRACE("the target is on another Desktop");
        ExecutionWorld world;
        // The default request sets requiresActionableTarget, so a target that is not actionable
        // stops the run before it is remembered. The result is a not-confirmed WindowError with an
        // info line, not a supersession.
        world.model.actionable = false;
        const auto error = failureOf([&] { world.execute(); });
        EXPECT_EQ(notConfirmedText(error), kExecutionDraftNotConfirmed);
        EXPECT_FALSE(isSuperseded(error));
        EXPECT_EQ(world.infoLines(),
                  std::vector<std::string>{"[focus] Skipped Editor - Draft during focus active WorkArea 2: window is not visible on the current Desktop."});
        EXPECT_TRUE(world.model.rememberedPlans.empty());
    }
    {
        SCOPED_TRACE("the caller's wrapper declines the effect");
        ExecutionWorld world;
        auto request = ExecutionWorld::defaultRequest();
        // This wrapper drops the function it is given, so the effect never runs. The executor has
        // to notice that and report a supersession at once; waiting for a focus change that nobody
        // requested would only use up time.
        request.executeEffect = [](const std::function<void()>&) {};
        const double before = world.clock.uptime();
        EXPECT_TRUE(isSuperseded(failureOf([&] { world.execute(request); })));
        EXPECT_TRUE(world.model.focusPlans.empty());
        EXPECT_TRUE(world.model.waitTimeouts.empty()) << "no wait";
        EXPECT_EQ(world.clock.uptime(), before) << "no time passes";
    }
    {
        SCOPED_TRACE("the owner lost its authority");
        ExecutionWorld world;
        world.model.ownerAuthorized = false;
        EXPECT_TRUE(isSuperseded(failureOf([&] { world.execute(); })));
        EXPECT_TRUE(world.model.focusPlans.empty());
    }
}

// The model records "if-confirmed" for the attempt right after the effect. When that attempt
// confirms, nothing more is published; otherwise "observed" follows once verification is done. A
// logical launch must leave the list empty even though the model would confirm at once.
TEST(FocusExecution, PublishesTheObservedFocusOnceAndNeverForALogicalLaunch) {
    const struct {
        const char* name;
        FocusPresentationKind kind;
        bool confirmsAtOnce;
        std::vector<std::string> publications;
    } cases[] = {
        {"confirmed right after the effect", FocusPresentationKind::workAreaFocus, true, {"if-confirmed"}},
        {"published after verification", FocusPresentationKind::stackCycle, false, {"if-confirmed", "observed"}},
        {"a logical launch", FocusPresentationKind::logicalLaunch, true, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExecutionWorld world;
        world.model.confirmsPresentation = testCase.confirmsAtOnce;
        auto request = ExecutionWorld::defaultRequest();
        request.presentationKind = testCase.kind;
        world.execute(request);
        EXPECT_EQ(world.model.publications, testCase.publications);
    }
    // Here focus stays where it was after the effect, so the run ends in a WindowError. The text
    // check proves that the failing path was really taken before the empty publication list is
    // judged.
    ExecutionWorld failing;
    auto request = ExecutionWorld::defaultRequest();
    request.presentationKind = FocusPresentationKind::logicalLaunch;
    failing.model.focusFollowsEffect = false;
    EXPECT_FALSE(notConfirmedText(failureOf([&] { failing.execute(request); })).empty());
    EXPECT_TRUE(failing.model.publications.empty()) << "not on a failing path either";
}

// Separates the two ways an execution can end without success. A transition that is still current
// gives a not-confirmed WindowError, while one replaced by a newer transition or by the user's
// choice gives a superseded error and leaves no info line. Callers can tell the two apart by error
// type.
TEST(FocusExecution, AnUnfinishedFocusRequestIsNotConfirmedOrSupersededByANewerTransitionOrTheUsersChoice) {
    {
        SCOPED_TRACE("still current");
        ExecutionWorld world;
        // The verdicts are the results of successive waits, so {false} makes the first wait end
        // unfinished. Where no verdicts are set, the wait completes.
        world.model.verdicts = {false};
        // The attempt supplies the details of the log line. An absent focusedWindowError is
        // written as "not-settable", which keeps it distinct from the "success" of a call that was
        // made and worked.
        world.model.attempt = WindowFocusAttempt{.applicationActivated = false, .focusedWindowError = std::nullopt, .raiseError = AXError::success};
        EXPECT_EQ(notConfirmedText(failureOf([&] { world.execute(); })), kExecutionDraftNotConfirmed);
        EXPECT_EQ(world.infoLines(),
                  std::vector<std::string>{"[focus] Focus execution did not complete for Editor - Draft during focus active WorkArea 2; activated=false, "
                                           "focusedWindowError=not-settable, raiseError=success."});
    }
    {
        SCOPED_TRACE("a newer transition began during the wait");
        ExecutionWorld world;
        world.model.verdicts = {false};
        // The hook runs while the executor is waiting, so the transition is current when the
        // effect is sent and stale when the wait returns. Staleness must win over the unfinished
        // verdict, or the caller would see a not-confirmed error for work that was simply
        // replaced.
        world.model.onWait = [&] { world.model.transitionCurrent = false; };
        EXPECT_TRUE(isSuperseded(failureOf([&] { world.execute(); })));
        EXPECT_TRUE(world.infoLines().empty());
    }
    {
        SCOPED_TRACE("a newer transition began and the request still completed");
        ExecutionWorld world;
        world.model.onWait = [&] { world.model.transitionCurrent = false; };
        EXPECT_TRUE(isSuperseded(failureOf([&] { world.execute(); }))) << "the lease check after the wait catches it";
    }
    {
        SCOPED_TRACE("a Desktop visit gave way to the window the user chose during the wait");
        ExecutionWorld world;
        world.model.verdicts = {false};
        world.model.waitYieldedToUserChoice = true;
        auto request = ExecutionWorld::defaultRequest();
        request.restoration = WindowFocusRestoration::desktopVisit;
        EXPECT_TRUE(isSuperseded(failureOf([&] { world.execute(request); })));
        EXPECT_TRUE(world.infoLines().empty());
    }
    {
        SCOPED_TRACE("another window holds focus after completion");
        ExecutionWorld world;
        // The wait itself completes here, and only the later look at the focused window fails. The
        // unfinished-request line therefore must not appear, though the error is the same
        // not-confirmed one.
        world.model.focusFollowsEffect = false;
        EXPECT_EQ(notConfirmedText(failureOf([&] { world.execute(); })), kExecutionDraftNotConfirmed);
        EXPECT_TRUE(world.infoLines().empty()) << "no log";
    }
}

// The front window of another WorkArea settles after `settlesAt` seconds
// of virtual time (never when absent).
std::function<FocusZOrderDelta()> settlingFrontOrder(ExecutionWorld& world, std::optional<double> settlesAt) {
    // Time counts from the call that builds this function, not from its first use, so build it
    // just before execute. It holds the world by reference and must not outlive it.
    const double start = world.clock.uptime();
    return [&world, settlesAt, start] {
        // An empty delta means that the front order is as wanted. The delta below instead names
        // one window still to be raised, which the verify trace counts as remainingFrontRepairs=1.
        if (settlesAt && world.clock.uptime() - start >= *settlesAt) return FocusZOrderDelta{};
        return FocusZOrderDelta{{world.frontOfOtherWorkArea}, false};
    };
}

// Covers the checks at 0, 0.016 and 0.05 seconds and the single correction that may follow them. A
// round ends early once the order is right; if it is still wrong at the last deadline, a second
// effect raises the remaining windows and a new round starts.
TEST(FocusExecution, VerifiesTheFrontOrderAtItsDeadlinesAndCorrectsItOnce) {
    {
        SCOPED_TRACE("settles at 0.03 s");
        ExecutionWorld world;
        // At 0 and 0.016 seconds the window is still out of order, since both lie before 0.03. The
        // next check is at 0.05, so the pass is seen there and not at the moment the order
        // settles.
        world.model.frontOrder = settlingFrontOrder(world, 0.03);
        world.execute();
        EXPECT_DOUBLE_EQ(world.clock.uptime(), 0.05) << "passes at the 0.05 s check";
        EXPECT_EQ(world.model.focusPlans.size(), 1u) << "no correction";
        const auto verify = world.traces("focus.verify");
        ASSERT_EQ(verify.size(), 1u);
        EXPECT_NE(verify[0].find("remainingFrontRepairs=0"), std::string::npos) << verify[0];
    }
    {
        SCOPED_TRACE("never settles");
        ExecutionWorld world;
        world.model.frontOrder = settlingFrontOrder(world, std::nullopt);
        EXPECT_EQ(notConfirmedText(failureOf([&] { world.execute(); })), kExecutionDraftNotConfirmed);
        // ASSERT rather than EXPECT, because the next check indexes focusPlans[1] and would read
        // past the end if no correction had been sent.
        ASSERT_EQ(world.model.focusPlans.size(), 2u) << "one correction, never a third effect";
        EXPECT_EQ(world.model.focusPlans[1].immediateFrontWindows, std::vector<std::shared_ptr<ManagedWindow>>{world.frontOfOtherWorkArea})
            << "the correction raises what remained";
        const auto verify = world.traces("focus.verify");
        ASSERT_EQ(verify.size(), 2u);
        EXPECT_NE(verify[0].find("pass=initial"), std::string::npos) << verify[0];
        EXPECT_NE(verify[0].find("remainingFrontRepairs=1"), std::string::npos) << verify[0];
        EXPECT_NE(verify[1].find("pass=bounded-correction"), std::string::npos) << verify[1];
        // The first round ends at 0.05 and the correction's round takes another 0.05.
        // EXPECT_DOUBLE_EQ allows for the rounding that comes from adding up the single steps.
        EXPECT_DOUBLE_EQ(world.clock.uptime(), 0.1) << "two waits of 0.05 s";
    }
    {
        SCOPED_TRACE("never settles, correction not allowed");
        ExecutionWorld world;
        world.model.frontOrder = settlingFrontOrder(world, std::nullopt);
        auto request = ExecutionWorld::defaultRequest();
        request.allowsCorrectionEffect = false;
        EXPECT_EQ(notConfirmedText(failureOf([&] { world.execute(request); })), kExecutionDraftNotConfirmed);
        EXPECT_EQ(world.model.focusPlans.size(), 1u);
    }
    {
        SCOPED_TRACE("the correction's request does not complete");
        ExecutionWorld world;
        world.model.frontOrder = settlingFrontOrder(world, std::nullopt);
        // The initial request completes and the correction's does not. Verification follows only a
        // completed request, so a single focus.verify trace remains: the one of the initial pass.
        world.model.verdicts = {true, false};
        EXPECT_EQ(notConfirmedText(failureOf([&] { world.execute(); })), kExecutionDraftNotConfirmed);
        EXPECT_EQ(world.traces("focus.verify").size(), 1u);
    }
}

// The record of a tracked window keeps the title it had while nothing
// shows titles; the log line and the error name the one it shows now.
TEST(FocusExecution, TheSkippedLineAndTheErrorNameTheTitleTheTargetShowsNow) {
    ExecutionWorld world;
    // The title is set after the target was built, so its record still says "Draft" while the
    // accessibility fake now answers "vim notes". Both expected texts must come from the fresh
    // reading.
    world.accessibility.setAttribute(world.target->element(), "AXTitle", PlistValue("vim notes"));
    world.model.actionable = false;

    const auto error = failureOf([&] { world.execute(); });

    EXPECT_EQ(notConfirmedText(error), "Could not confirm focused-window and front-order convergence for Editor - vim notes.");
    EXPECT_EQ(world.infoLines(),
              std::vector<std::string>{"[focus] Skipped Editor - vim notes during focus active WorkArea 2: window is not visible on the current Desktop."});
}

// With an empty deadline list there is no time at which a wrong order counts as final. The order
// is looked at once, and although a window remains out of place, there is neither a correction nor
// an error: executeFocus is called without failureOf, so a throw would fail the test.
TEST(FocusExecution, WithoutDeadlinesTheFrontOrderIsCheckedOnceAndLeftAsItIs) {
    ExecutionWorld world;
    // A second executor, because pacing is given at construction. It shares the world's clock and
    // readers, so the final uptime of 0.0 shows that it never slept.
    WorkspaceFocusExecutor executor{{}, [&](double seconds) { world.clock.advance(seconds); }, [&] { return world.clock.uptime(); }, world.readers};
    int checks = 0;
    world.model.frontOrder = [&] {
        ++checks;
        return FocusZOrderDelta{{world.frontOfOtherWorkArea}, true};
    };
    executor.executeFocus(world.target, world.profile, ExecutionWorld::defaultRequest(), FocusTransitionID{1},
                          FocusTransitionOwnerMode::ordinaryObservation(), static_cast<WorkspaceFocusExecutionModel&>(world.model));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(world.model.focusPlans.size(), 1u) << "never corrected";
    EXPECT_EQ(world.clock.uptime(), 0.0);
}

// From the six inputs, -1, NaN and infinity are dropped and 0, 0.016 and 0.05 remain, sorted; zero
// is a valid deadline. NaN has to go before any sort, since it breaks the ordering that std::sort
// relies on. The sleep and clock functions are empty, so construction must not call them.
TEST(FocusExecution, KeepsOnlyFiniteNonNegativeDeadlinesInAscendingOrder) {
    const ExecutionWorld world;
    const WorkspaceFocusExecutor executor{{0.05, -1, 0.016, std::nan(""), 0, std::numeric_limits<double>::infinity()}, {}, {}, world.readers};
    EXPECT_EQ(executor.pacing().deadlines, (std::vector<double>{0, 0.016, 0.05}));
}

}  // namespace
}  // namespace corvane
