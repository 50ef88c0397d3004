/*
 * Watches the system's focus for a short while after an application was activated from outside,
 * and checks what the model makes of it. The adoption observes the focus at a series of deadlines
 * and adopts a window that the last two agree on. If none qualifies, it may focus the
 * application's one tracked window, unless another application has taken over, or claim a window
 * still to come. All waiting is virtual: the adoption sleeps on the model queue while a second
 * queue changes the system's focus.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/focus/LayoutManagerFocusAdoption.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane {
namespace {

// Zero is put in front when missing and not repeated when given, and 0.24 is appended when the
// delays end before it. Delays reaching 0.3 get no extra deadline.
TEST(ObservedFocusAdoption, DeadlinesStartAtZeroAndEndNoEarlierThanAQuarterSecond) {
    const struct {
        std::vector<double> delays;
        std::vector<double> deadlines;
    } cases[] = {
        {{}, {0, 0.24}},
        {{0.05}, {0, 0.05, 0.24}},
        {{0.0, 0.03, 0.08, 0.16}, {0, 0.03, 0.08, 0.16, 0.24}},
        {{0.0, 0.1, 0.3}, {0, 0.1, 0.3}},
    };
    for (const auto& testCase : cases) {
        // Compares doubles exactly, so the delays have to appear unchanged among the deadlines.
        EXPECT_EQ(LayoutManagerFocusAdoption::observedFocusAdoptionDeadlines(testCase.delays), testCase.deadlines) << ::testing::PrintToString(testCase.delays);
    }
}

// "Editor - Draft" in WorkArea 1 and "Mail - Inbox" (focused by the system
// and the model) in WorkArea 2; Editor was activated from outside. The
// adoption waits in virtual time on the model queue; the system's focus
// changes on a queue of its own meanwhile.
struct AdoptionWorld : testing::FocusModelWorld {
    AdoptionWorld() {
        draft = open("Editor", "Draft", Rect(40, 100, 400, 300));
        inbox = open("Mail", "Inbox", Rect(760, 100, 400, 300));
        stack(1, {draft});
        stack(2, {inbox});
        profile->setInitialized(true);
        // The model and the system both start on Inbox, so any move to Draft is the work of the
        // adoption or of a scheduled change.
        focusInModel(2);
        world().focusWindow(windowNumbers.at("Inbox"));
        // The adoption runs under this transition, and one test makes a newer one current to have
        // its commit refused.
        transition = makeFocusTransitionCurrent(1);
        // With 0.24 appended, these delays give five deadlines: 0, 0.03, 0.08, 0.16 and 0.24.
        // Waiter and clock come from the same runtime, so a sleep moves the uptime the adoption
        // reads and lets the focus queue run in between.
        model->focusAdoption().setFocusAdoptionServices({.externalFocusObservationDelays = {0.0, 0.03, 0.08, 0.16},
                                                         .externalFocusObservationWaiter = [this](double seconds) { runtime.sleep(seconds); },
                                                         .externalFocusObservationUptimeProvider = [this] { return runtime.uptime(); },
                                                         .registerExternalActivationWindowClaim =
                                                             [this](const ExternalActivationIntent& intent, const DesktopProfile&, FocusTransitionID) {
                                                                 // Only the process is recorded. The intent must have
                                                                 // one, as it is dereferenced without a check.
                                                                 claims.push_back(*intent.targetProcessIdentifier);
                                                             }});
        // Cleared last, so the traces counted in the tests come from the adoption and not from the
        // setup.
        systemLog.clear();
    }
    void focusInModel(std::int64_t workAreaID) {
        profile->setFocusedWorkAreaID(workAreaID);
        profile->setFocusedWindowTrackingID((workAreaID == 1 ? draft : inbox)->trackingID());
    }
    // Names the application and not a window. Which window was meant is what the adoption has to
    // find out.
    ExternalActivationIntent intentFor(const std::shared_ptr<ManagedWindow>& window) const {
        ExternalActivationIntent intent;
        intent.targetProcessIdentifier = window->pid();
        intent.targetBundleIdentifier = window->bundleIdentifier();
        return intent;
    }
    // The system focuses the window `seconds` after now.
    void systemFocusesAt(double seconds, const std::string& title) {
        // The title is captured by value because the closure runs later, when the caller's string
        // may be gone.
        systemQueue->asyncAfter(seconds, [this, title] { world().focusWindow(windowNumbers.at(title)); });
    }
    std::optional<std::string> adopt(WindowFocusRestoration restoration = WindowFocusRestoration::desktopVisit) { return adopt(intentFor(draft), restoration); }
    std::optional<std::string> adopt(const ExternalActivationIntent& intent, WindowFocusRestoration restoration) {
        // The calling thread only hands over the work; the adoption and its sleeps run on the
        // model queue, and its result or error comes back here.
        return onModelQueue([&] {
            return model->focusAdoption().adoptObservedFocusOnVisit(profile, intent, transition, restoration, FocusTransitionOwnerMode::ordinaryObservation());
        });
    }
    // The adoption's error text, "" when it returned.
    std::string failureOf(WindowFocusRestoration restoration = WindowFocusRestoration::desktopVisit) {
        try {
            // The returned value is dropped, so an empty string means only that nothing was
            // thrown, whether or not a window was adopted.
            adopt(restoration);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    // Initialized from the runtime of the base class, which is complete before the members of this
    // struct are set up.
    std::shared_ptr<DispatchQueue> systemQueue = runtime.makeSerialQueue("test.system-focus", QualityOfService::userInteractive);
    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> inbox;
    FocusTransitionID transition{};
    std::vector<std::int32_t> claims;
};

TEST(ObservedFocusAdoption, AWindowFocusedAtTheLastTwoDeadlinesIsAdoptedAndCommitted) {
    AdoptionWorld world;
    // The change at 0.1 falls between 0.08 and 0.16, so Draft is seen at 0.16 and 0.24, the two
    // agreeing observations that adoption needs.
    world.systemFocusesAt(0.1, "Draft");
    const double start = world.runtime.uptime();

    EXPECT_EQ(world.adopt(), "Focused Desktop 1, WorkArea 1: Editor - Draft.");

    // The watch runs to its last deadline even though Draft was in front earlier. The small
    // tolerance absorbs rounding from adding up the sleeps.
    EXPECT_GE(world.runtime.uptime() - start, 0.24 - 1e-9);
    EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.draft->trackingID());
    ASSERT_EQ(world.executor->executions.size(), 1u);
    EXPECT_EQ(world.executor->executions[0].context, "adopt external focus on Desktop visit");
    const auto committed = world.traces("model.focus.committed");
    ASSERT_EQ(committed.size(), 1u);
    // The trailing space matters: without it the text would also match
    // external-activation-unique-destination, the cause of the fallback.
    EXPECT_NE(committed[0].find("cause=external-activation "), std::string::npos) << committed[0];
    // One observation per deadline: Inbox until 0.08, then Draft twice.
    const auto observed = world.traces("external-focus.observed");
    ASSERT_EQ(observed.size(), 5u);
    EXPECT_NE(observed[0].find("deadline=0.000 observedPID=" + std::to_string(world.inbox->pid())), std::string::npos) << observed[0];
    EXPECT_NE(observed[4].find("deadline=0.240 observedPID=" + std::to_string(world.draft->pid())), std::string::npos) << observed[4];
}

TEST(ObservedFocusAdoption, AWindowSeenOnlyAtTheLastDeadlineIsNotStable) {
    AdoptionWorld world;
    // At 0.2 the change misses the deadline at 0.16, so only the one at 0.24 sees Draft.
    world.systemFocusesAt(0.2, "Draft");

    // Nothing adopted: the application's one tracked window is focused as its unique destination.
    EXPECT_EQ(world.adopt(), "Focused Desktop 1, WorkArea 1: Editor - Draft.");
    ASSERT_EQ(world.executor->executions.size(), 1u);
    // The returned text is the same as for an adopted window; the context and the cause in the
    // trace are what tell the fallback apart.
    EXPECT_EQ(world.executor->executions[0].context, "adopt unique external focus target on Desktop visit");
    // The application already has a tracked window, so no claim on a coming one is made.
    EXPECT_EQ(world.traces("external-activation.claim.not-needed").size(), 1u);
    EXPECT_EQ(world.traces("external-focus.unique-destination-fallback").size(), 1u);
    const auto committed = world.traces("model.focus.committed");
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_NE(committed[0].find("cause=external-activation-unique-destination"), std::string::npos) << committed[0];
}

// Editor's activation is watched when a newly opened window of another
// application takes the focus: Editor's one window is not brought back
// over it, for either restoration.
TEST(ObservedFocusAdoption, AnotherApplicationInFrontAtTheEndKeepsTheFocusOverTheUniqueDestination) {
    for (const auto restoration : {WindowFocusRestoration::desktopVisit, WindowFocusRestoration::onApplicationActivation}) {
        AdoptionWorld world;
        // Mail's window has the focus from the start and gets it again at 0.1, so Editor is never
        // seen in front and Mail is frontmost when the watch ends.
        world.systemFocusesAt(0.1, "Inbox");

        EXPECT_EQ(world.adopt(world.intentFor(world.draft), restoration), std::nullopt);
        EXPECT_TRUE(world.executor->executions.empty());
        EXPECT_TRUE(world.traces("external-focus.unique-destination-fallback").empty());
        const auto superseded = world.traces("external-focus.unique-destination-superseded");
        ASSERT_EQ(superseded.size(), 1u);
        // The trace names the application that kept the focus, here found as the frontmost one.
        EXPECT_NE(superseded[0].find("frontmostPID=" + std::to_string(world.inbox->pid())), std::string::npos) << superseded[0];
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
    }
}

// The window manager's own activation of Editor (its pick once a window
// closed) is watched when a terminal opened in full screen takes the
// focus; this program was held up meanwhile, so the system's focus already
// names the terminal's window, tracked nowhere yet, while the frontmost
// application's notice still names Editor. Editor's one window is not
// brought back over the newer window, whether the watch saw Editor focused
// first or never.
TEST(ObservedFocusAdoption, AWindowOfAnotherApplicationFocusedBeforeItsNoticeKeepsTheFocusOverTheUniqueDestination) {
    // At 0.0 the terminal takes over as the watch begins. At 0.2 the deadlines up to 0.16 have
    // passed with Draft focused, and only the last one sees the change.
    for (const double takenAt : {0.0, 0.05, 0.2}) {
        SCOPED_TRACE("the terminal takes the focus at " + std::to_string(takenAt) + " s");
        AdoptionWorld world;
        world.world().focusWindow(world.windowNumbers.at("Draft"));
        const auto terminal = world.world().launchApplication({.bundleIdentifier = "org.example.terminal", .name = "Terminal"});
        world.world().openWindow({.pid = terminal, .title = "opened in full screen", .fullScreen = true});
        world.systemQueue->asyncAfter(takenAt, [&] {
            // Changes only which application the system reports as focused. The trace accordingly
            // names the terminal as focusedPID, where the previous test expects frontmostPID. The
            // references stay valid because the adoption below waits past the latest of these
            // times.
            world.world().configure([&](SimDesktopState& state) { state.axFocusedApplicationOverride = terminal; });
        });

        EXPECT_EQ(world.adopt(world.intentFor(world.draft), WindowFocusRestoration::onApplicationActivation), std::nullopt);
        EXPECT_TRUE(world.executor->executions.empty());
        EXPECT_TRUE(world.traces("external-focus.unique-destination-fallback").empty());
        const auto superseded = world.traces("external-focus.unique-destination-superseded");
        ASSERT_EQ(superseded.size(), 1u);
        EXPECT_NE(superseded[0].find("focusedPID=" + std::to_string(terminal)), std::string::npos) << superseded[0];
        EXPECT_TRUE(world.traces("model.focus.committed").empty());
    }
}

TEST(ObservedFocusAdoption, WithoutATrackedWindowAVisitClaimsTheWindowToComeAndAnActivationDoesNot) {
    for (const auto restoration : {WindowFocusRestoration::desktopVisit, WindowFocusRestoration::onApplicationActivation}) {
        AdoptionWorld world;
        ExternalActivationIntent notes;
        // The application is launched without a window, so there is neither a focus to adopt nor a
        // unique destination to fall back on.
        notes.targetProcessIdentifier = world.world().launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        notes.targetBundleIdentifier = "com.example.notes";

        EXPECT_EQ(world.adopt(notes, restoration), std::nullopt);
        const bool visit = restoration == WindowFocusRestoration::desktopVisit;
        // Only a Desktop visit registers the claim, and does so once. An activation returns empty
        // without one, and in neither case is a focus effect run.
        EXPECT_EQ(world.claims.size(), visit ? 1u : 0u);
        EXPECT_TRUE(world.traces("external-activation.claim.not-needed").empty());
        EXPECT_TRUE(world.executor->executions.empty());
    }
}

TEST(ObservedFocusAdoption, AnUnconfirmedFocusAdoptsNothingAndARefusedCommitIsSuperseded) {
    {
        AdoptionWorld world;
        // Draft is stable at the last two deadlines, so the adoption gets as far as the focus
        // effect, which then fails.
        world.systemFocusesAt(0.1, "Draft");
        world.executor->error = std::make_exception_ptr(WindowError::focusNotConfirmed("Editor - Draft"));
        // The error of the effect does not reach the caller: the result is empty, the model stays
        // on Inbox and nothing is committed.
        EXPECT_EQ(world.adopt(), std::nullopt);
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
        EXPECT_TRUE(world.traces("model.focus.committed").empty());
    }
    {
        AdoptionWorld world;
        world.systemFocusesAt(0.1, "Draft");
        // A newer transition begins while the focus effect runs.
        world.executor->onExecute = [&](const ManagedWindow&) { world.makeFocusTransitionCurrent(2); };
        // Transition 2 becomes current between the focus effect and the commit, so the commit
        // under transition 1 is refused. Unlike the unconfirmed focus above, this error is thrown
        // to the caller, and the model still keeps Inbox.
        EXPECT_EQ(world.failureOf(), DesktopProfileError::focusTransitionSuperseded().what());
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.inbox->trackingID());
    }
}

TEST(ObservedFocusAdoption, WithoutAnIntentNothingIsWatched) {
    AdoptionWorld world;
    const double start = world.runtime.uptime();
    EXPECT_EQ(world.onModelQueue([&] {
        return world.model->focusAdoption().adoptObservedFocusOnVisit(world.profile, std::nullopt, world.transition, WindowFocusRestoration::desktopVisit,
                                                                      FocusTransitionOwnerMode::ordinaryObservation());
    }),
              std::nullopt);
    // Exact equality holds because not a single sleep took place, so the virtual clock never
    // moved.
    EXPECT_EQ(world.runtime.uptime(), start);
    EXPECT_TRUE(world.traces("external-focus.observed").empty());
}

}  // namespace
}  // namespace corvane
