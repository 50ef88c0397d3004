/*
 * Drives the auto tile controller through AutoTileWorld in simulated time and checks when it
 * updates the model, what it logs, and when it makes, starts, stops or restarts its event source.
 * Configuration is set before build() or started(); the fake model's answers may change between
 * runs. Ticks come from the timer, an event, a notification or an ownership retry, and where an
 * update follows, its time is recorded under the kind timer or windowServer. Observer changes that
 * start and stop ask for are queued, so a test lets the queue run, even for 0 seconds, before it
 * looks at the source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "AutoTileWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"

namespace corvane::testing {
namespace {

using Kind = ManagedWindowEventKind;

// Gives one gap fewer than there are times, and none for fewer than two times. Rounding to
// milliseconds takes out the remainder that subtracting uptimes leaves.
std::vector<double> roundedGaps(const std::vector<double>& times) {
    std::vector<double> gaps;
    for (std::size_t index = 1; index < times.size(); ++index) gaps.push_back(std::round((times[index] - times[index - 1]) * 1000) / 1000);
    return gaps;
}

TEST(AutoTileController, startAndStopAnswerTheirMessagesAndOneTimerRuns) {
    AutoTileWorld world;
    world.build();
    EXPECT_EQ(world.controller->stop(true), "Auto tile is already disabled.");
    EXPECT_EQ(world.controller->start(), "Auto tile enabled.");
    EXPECT_EQ(world.controller->start(), "Auto tile is already enabled.");
    EXPECT_TRUE(world.controller->isEnabled());
    // Long enough for 4 ticks; a second timer from the repeated start would raise the count.
    world.run(10);
    EXPECT_EQ(world.model->count("refreshNativeSpaceCapability"), 4u) << "one timer: ticks at 0.1, 3.1, 6.1 and 9.1 s";
    EXPECT_EQ(world.updateTimes(WorkspaceEventKind::timer).front(), 0.1) << "the first tick is forced";
    EXPECT_EQ(world.controller->stop(false), "Auto tile disabled.");
    world.run(10);
    EXPECT_EQ(world.model->count("refreshNativeSpaceCapability"), 4u) << "stopped, nothing ticks";
    EXPECT_EQ(world.model->count("clearAllIntents"), 1u);
    EXPECT_EQ(world.model->count("invalidateFastPath"), 1u);
}

TEST(AutoTileController, aPreservingStopKeepsTheEventSourceAndAFullStopRemovesIt) {
    AutoTileWorld world;
    world.started();
    // Start only asks for the source; running for 0 s lets the queued reconciliation make it.
    world.run(0);
    ASSERT_EQ(world.sources.made.size(), 1u);
    EXPECT_FALSE(world.sources.exactModes[0]) << "event-driven mode takes every event";
    EXPECT_EQ(world.sources.current()->starts, 1);

    // The argument true ends the ticking but keeps the source, so the next start finds it and
    // makes no second one.
    world.controller->stop(true);
    world.run(0);
    EXPECT_EQ(world.sources.current()->stops, 0);
    world.controller->start();
    world.run(0);
    EXPECT_EQ(world.sources.made.size(), 1u) << "the running source is kept";

    world.controller->stop(false);
    world.run(0);
    EXPECT_EQ(world.sources.current()->stops, 1);
    // A permission change restarts a source only while one is running; here the full stop has just
    // removed it.
    world.controller->accessibilityPermissionDidChange();
    EXPECT_EQ(world.sources.current()->starts, 1) << "a dropped source is not restarted";
    EXPECT_EQ(world.launcherPanelClears, 1);
}

TEST(AutoTileController, onlyTheNewestObserverReconciliationActs) {
    AutoTileWorld world;
    world.build();
    // These three calls ask for reconciliations with no run in between. If the older ones acted
    // too, extra sources, starts or stops could show; the outcome must be one source started once.
    world.controller->start();
    world.controller->stop(false);
    world.controller->start();
    world.run(0);
    ASSERT_EQ(world.sources.made.size(), 1u);
    EXPECT_EQ(world.sources.current()->starts, 1);
    EXPECT_EQ(world.sources.current()->stops, 0);

    // Checked without a run in between: the restart takes place inside the call, as one stop and
    // one start.
    world.controller->accessibilityPermissionDidChange();
    EXPECT_EQ(world.sources.current()->stops, 1);
    EXPECT_EQ(world.sources.current()->starts, 2) << "a running source restarts after a permission change";
}

TEST(AutoTileController, inPollingModeAnApplicationNotificationBringsATickForward) {
    AutoTileWorld world;
    world.configuration.eventDrivenAutoTileEnabled = false;
    world.started();
    world.run(0.2);
    EXPECT_TRUE(world.sources.exactModes.at(0)) << "polling mode takes only exact lifecycle evidence";
    // Moves on to 0.5 s, so the tick 0.12 s after the notification, at 0.62 s, comes ahead of the
    // timer's at 0.7 s.
    world.runtime.runMainLoopFor(0.3);
    const double posted = world.runtime.uptime();
    world.centers.workspace->post(std::string(workspace_notification::kApplicationDidActivate),
                                  {{std::string(workspace_notification::kApplicationKey), std::shared_ptr<RunningApplication>(std::make_shared<FakeRunningApplication>(40, "com.example.editor"))}});
    world.run(0.5);
    const std::vector<double> forward = world.updateTimes(WorkspaceEventKind::windowServer);
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_NEAR(forward[0] - posted, 0.12, 1e-9);
    EXPECT_EQ(world.updateTimes(WorkspaceEventKind::timer).front(), 0.7) << "the polling timer first fires after 0.7 s";
}

TEST(AutoTileController, anUnforcedTickSoonAfterASuccessfulUpdateDoesNothing) {
    AutoTileWorld world;
    world.started();
    world.run(0.2);
    // Asked for at 0.2 s and run at 0.32 s. From there the tick at 3.1 s is too soon, but the one
    // at 6.1 s is 5.78 s later and gets its update.
    world.controller->scheduleEventTick();
    world.run(6.5);
    EXPECT_EQ(world.updateTimes(WorkspaceEventKind::timer), (std::vector<double>{0.1, 6.1}))
        << "the timer tick at 3.1 s came 2.78 s after the forced update";
    EXPECT_EQ(world.updateTimes(WorkspaceEventKind::windowServer).size(), 1u);
}

TEST(AutoTileController, aLongerSpacingAtRestWaitsOnlyAfterAnUpdateThatFoundNothingAndNeverForAForcedOne) {
    AutoTileWorld world;
    world.configuration.unforcedUpdateSpacingAtRest = 30;
    // A message stands for an update that did something, so the 30 s spacing must not apply yet
    // although it is configured.
    world.model->updateMessage = "Committed automatic event 1.";
    world.started();
    world.run(10);
    const std::vector<double> committing = world.updateTimes(WorkspaceEventKind::timer);
    ASSERT_GE(committing.size(), 3u);
    for (const double gap : roundedGaps(committing)) EXPECT_LE(gap, 6.0) << "while updates commit, the Parts' spacing holds";

    world.model->updateMessage.reset();
    world.run(40);
    const std::vector<double> times = world.updateTimes(WorkspaceEventKind::timer);
    ASSERT_EQ(times.size(), committing.size() + 2) << "one update finds nothing, the next waits 30 s";
    const double quiet = times[committing.size()];
    EXPECT_LE(quiet - committing.back(), 6.0);
    // The update waits for a timer tick after the 30 s are over, and ticks are 3 s apart, so it
    // may come up to 3 s late.
    EXPECT_NEAR(times.back() - quiet, 30, 3.0);
    // Ticks run from 0.1 s to 48.1 s within the 50 s so far: 48 / 3 + 1 = 17.
    EXPECT_EQ(world.model->count("refreshNativeSpaceCapability"), 17u) << "the timer still ticks every 3 s";

    // A process-less event leaves its window to the next tick, which is
    // forced and comes at the timer's period.
    world.submit(autoTileEvent(ManagedWindowEventKind::windowMoved, 0, world.runtime.uptime()));
    // The event was sent at 50 s. The tick at 51.1 s is still inside the 30 s spacing, so it
    // updates only because it is forced.
    world.run(3);
    EXPECT_NEAR(world.updateTimes(WorkspaceEventKind::timer).back(), 51.1, 1e-9) << "forced, at the next tick";
    world.controller->scheduleEventTick();
    world.run(0.2);
    EXPECT_EQ(world.updateTimes(WorkspaceEventKind::windowServer).size(), 1u) << "an event tick runs its update at once";
}

TEST(AutoTileController, aWithheldAvailabilityBecomesTheStatusWithoutAnUpdate) {
    const std::vector<std::pair<EffectiveManagementAvailability, std::string>> cases{
        {EffectiveManagementAvailability::DesktopUnmanaged{}, "Active Desktop is unmanaged"},
        {EffectiveManagementAvailability::SafetyPaused{"layouts"}, "Safety pause: layouts"},
        {EffectiveManagementAvailability::GloballyPaused{}, "Global management paused"},
    };
    for (const auto& [availability, text] : cases) {
        SCOPED_TRACE(text);
        AutoTileWorld world;
        world.model->availability = availability;
        world.started();
        // Covers the forced first tick at 0.1 s: even that one makes no update while management is
        // withheld, and the reason goes into the state's message.
        world.run(0.5);
        EXPECT_TRUE(world.model->updates.empty());
        EXPECT_EQ(world.controller->state().lastMessage, text);
    }
}

TEST(AutoTileController, ownershipRetriesFollowTheOfferedDelayAndStopAfterTwelve) {
    // An offer of 5 s is cut to 3 s and a negative one raised to 0; 0.02 s comes on top, which
    // gives 3.02 and 0.02.
    const std::vector<std::pair<double, double>> cases{{5.0, 3.02}, {-1.0, 0.02}};
    for (const auto& [offered, spacing] : cases) {
        SCOPED_TRACE(offered);
        AutoTileWorld world;
        world.model->ownershipRequiresRetry = true;
        world.model->ownershipRetryDelay = offered;
        world.started();
        // At 3.02 s apart the twelfth retry comes at 0.1 + 36.24 = 36.34 s, so over 20 s remain in
        // which a thirteenth would show.
        world.run(60);
        const std::vector<double> retries = world.updateTimes(WorkspaceEventKind::windowServer);
        ASSERT_EQ(retries.size(), 12u);
        EXPECT_NEAR(retries.front() - 0.1, spacing, 1e-9);
        for (const double gap : roundedGaps(retries)) EXPECT_NEAR(gap, spacing, 1e-9);
        EXPECT_TRUE(world.controller->state().forceFullScan) << "an update that still needs a retry keeps the next one forced";
        world.controller->stop(false);
    }
}

TEST(AutoTileController, aChangedPlaceholderTokenRefreshesTheOverlayAndTheFirstIsAdoptedSilently) {
    AutoTileWorld world;
    world.started();
    // In place before the tick at 0.1 s, so that tick finds no earlier token to compare with and
    // takes this one over without a refresh.
    world.model->placeholderToken = "A";
    world.run(0.2);
    EXPECT_EQ(world.controller->state().lastOverlayVisibilityToken, "A");
    EXPECT_TRUE(world.autoTileLines().empty());
    world.controller->scheduleEventTick();
    world.run(0.5);
    EXPECT_TRUE(world.autoTileLines().empty()) << "the same token refreshes nothing";
    world.model->placeholderToken = "B";
    world.controller->scheduleEventTick();
    world.run(0.5);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] Layout overlay refreshed after visible windows changed."}));
    EXPECT_EQ(world.feedback->shown(), (std::vector<std::string>{"layout"}));
}

TEST(AutoTileController, anUpdateErrorIsLoggedOncePerIntervalAndKeepsTheTickForced) {
    AutoTileWorld world;
    world.model->updateError = std::make_exception_ptr(std::runtime_error("The model is busy."));
    world.started();
    world.run(0.2);
    for (int tick = 0; tick < 3; ++tick) {
        world.controller->scheduleEventTick();
        world.run(0.5);
    }
    EXPECT_EQ(world.model->updates.size(), 4u);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] The model is busy."}));
    EXPECT_EQ(world.controller->state().lastMessage, "The model is busy.");
    EXPECT_TRUE(world.controller->state().forceFullScan);
    // Reaches 13.7 s. Timer ticks at 3.1, 6.1 and 9.1 s fall within 10 s of the first line at 0.1
    // s; the one at 12.1 s falls outside and writes the second line.
    world.run(12);
    EXPECT_EQ(world.autoTileLines().size(), 2u) << "the same error is logged again after 10 s";
}

// Work that newer work took over, that a pause stopped, or whose window
// closed or did not answer meanwhile, is told as information; a failure is
// an error.
TEST(AutoTileController, anUpdateTheNextPassCarriesOnIsLoggedAsInformation) {
    // The three cannotMoveWindow rows show that the level hangs on the accessibility error and not
    // on the exception's type, and that an error of the position or of the size can decide it.
    const struct {
        std::exception_ptr error;
        LogLevel level;
    } cases[] = {
        {std::make_exception_ptr(AutomaticEffectExecutor::Failure(AutomaticEffectExecutor::ExecutionError::leaseChanged)), LogLevel::info},
        {std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded()), LogLevel::info},
        {std::make_exception_ptr(WindowError::cannotMoveWindow({.windowName = "XTerm - cat", .positionError = AXError::invalidUIElement})), LogLevel::info},
        {std::make_exception_ptr(WindowError::cannotMoveWindow({.windowName = "XTerm - cat", .sizeError = AXError::cannotComplete})), LogLevel::info},
        {std::make_exception_ptr(WindowError::cannotMoveWindow({.windowName = "XTerm - cat", .positionError = AXError::failure})), LogLevel::error},
        {std::make_exception_ptr(std::runtime_error("The model is busy.")), LogLevel::error},
    };
    for (const auto& row : cases) {
        AutoTileWorld world;
        world.model->updateError = row.error;
        world.started();
        world.run(0.2);
        const auto entries = world.systemLog.entries();
        const auto logged = std::find_if(entries.begin(), entries.end(), [](const LogEntry& entry) { return entry.category == "autotile"; });
        ASSERT_NE(logged, entries.end());
        SCOPED_TRACE(logged->message);
        EXPECT_EQ(logged->level, row.level);
    }
}

// A failure names the Desktops in the platform's words, as every line a
// user reads does.
TEST(AutoTileController, anUpdateFailureNamesTheDesktopsInThePlatformsWords) {
    AutoTileWorld world;
    world.configuration.desktopWords = {.desktopQualifier = "window manager",
                                        .unresolvedCurrentSpace = "The window manager did not say which workspace is shown.",
                                        .shownDesktopChangedDuringObservation = "The shown workspace changed while its windows were being read."};
    // The error is made without any wording; the logged text is the configured
    // shownDesktopChangedDuringObservation phrase behind the log's tag.
    world.model->updateError = std::make_exception_ptr(DesktopProfileError::activeSpaceChangedDuringObservation());
    world.started();
    world.run(0.2);
    EXPECT_EQ(world.autoTileLines(), (std::vector<std::string>{"[autotile] The shown workspace changed while its windows were being read."}));
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A pause keeps the source; the quit's full stop that follows must still
// remove it, or its observers outlive the program.
TEST(AutoTileController, aFullStopAfterAPauseStillRemovesTheEventSource) {
    AutoTileWorld world;
    world.started();
    world.run(0);
    world.controller->stop(true);
    // The answer is the one for a controller that was off already, yet the call still has to mark
    // the kept source for removal.
    EXPECT_EQ(world.controller->stop(false), "Auto tile is already disabled.");
    // Reconciles within the call, so the stop can be checked before any time passes; the
    // reconciliation that stop() queued is left for the run below.
    world.controller->reconcileObserverLifecycleNow();
    ASSERT_EQ(world.sources.made.size(), 1u);
    EXPECT_EQ(world.sources.current()->stops, 1);
    world.run(1);
    EXPECT_EQ(world.sources.current()->stops, 1) << "the requested reconciliation finds nothing left to do";
}

// How many events the workspace loop was given while `seconds` passed.
std::uint64_t workspaceSubmissionsDuring(AutoTileWorld& world, double seconds) {
    // Reading the next ID uses one up, hence the minus one: with 7 read first and no submissions,
    // the second read gives 8, and 8 - 7 - 1 = 0.
    const std::uint64_t first = world.loop->sequencer().nextEventID();
    world.run(seconds);
    return world.loop->sequencer().nextEventID() - first - 1;
}

// A tick armed before a stop that fires after it must not reach the
// workspace loop: its job there holds the controller while it waits for the
// controller's queue, and at quit it was left the controller's last owner,
// off the main thread, after the session had let go.
TEST(AutoTileController, aTickArmedBeforeAStopSubmitsNoWorkAfterIt) {
    struct Case {
        const char* name;
        std::function<void(AutoTileWorld&)> arm;
    };
    const std::vector<Case> cases{
        {"an event tick", [](AutoTileWorld& world) { world.controller->scheduleEventTick(); }},
        {"a management-resume tick", [](AutoTileWorld& world) { world.controller->noteManagementResumed(nullptr); }},
        {"an ownership retry",
         [](AutoTileWorld& world) {
             world.model->ownershipRequiresRetry = true;
             // A 1 s delay keeps the retry pending after the 0.2 s run, so the stop below meets it
             // while armed.
             world.model->ownershipRetryDelay = 1.0;
             world.controller->scheduleEventTick();
             world.run(0.2);
             ASSERT_TRUE(world.controller->state().ownershipRetryScheduled) << "the forced tick's update asked for a retry";
         }},
    };
    for (const auto& [name, arm] : cases) {
        SCOPED_TRACE(name);
        AutoTileWorld world;
        // Puts the timer's own first tick 100 s away, out of reach of the test, so that it cannot
        // be mistaken for the armed one.
        world.configuration.initialTickDelayOverride = 100;
        world.started();
        world.run(0.05);
        arm(world);
        // A failed ASSERT inside the lambda leaves just the lambda, so the test has to end here
        // itself.
        if (::testing::Test::HasFatalFailure()) return;
        world.controller->stop(false);
        // 5 s is well past the retry's delay of about 1 s, so a retry that survived the stop would
        // have fired and been counted.
        EXPECT_EQ(workspaceSubmissionsDuring(world, 5), 0u);
    }
}

}  // namespace
}  // namespace corvane::testing
