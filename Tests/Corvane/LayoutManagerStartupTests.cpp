// The layout manager in the running program: built at start-up with the
// model it works through, the bootstrap that activates management, the
// system events that reach it, and its shutdown at quit.

#include "StartupHarness.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/enrollment/WindowRuleExamples.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/layout/DesktopProfileStatus.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/Notifications.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Call it before run(). It opens no window and launches no application, so tests that need them
// add their own afterwards; the Desktop's uuid is the one the window rule test expects back.
void stageOneDesktop(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "LAYOUT-MANAGER-DESKTOP"});
}

// Gives the position of the first equal line, or lines.size() when there is none: a line missing
// from three gives 3. A caller has to rule that value out before it uses the result as a position.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(LayoutManagerStartup, IsBuiltWithTheModelAndItsBootstrapRunsBeforeManagementIsActivated) {
    StartupHarness app;
    stageOneDesktop(app);
    // When management was activated, as the number of log lines by then.
    std::vector<std::size_t> activatedAt;
    // The handler is set when the session is built, ahead of the bootstrap, so an activation that
    // came too early would be recorded and not missed.
    app.whenBuilt([&](CorvaneAppSession& session) {
        session.components().managementRuntime->setChangeHandler([&] {
            // The handler hears of changes in general, so only those that leave management active
            // are counted. The number of lines logged so far serves as a time stamp that can be
            // compared with a line's position.
            if (app.session()->components().managementRuntime->isActive()) activatedAt.push_back(app.allMessages().size());
        });
    });
    std::optional<DesktopProfileStatus> status;
    std::optional<WindowRetirementDiagnostics> retirement;
    app.at(1, [&] {
        const CorvaneAppSession::Components& c = app.session()->components();
        // Inside a callback a failed assertion leaves only the callback. The test goes on, and the
        // checks after the run then fail because `status` and `retirement` were never filled.
        ASSERT_TRUE(c.layoutManager);
        status = c.layoutManager->desktopProfileStatus();
        const WorkspaceModelRuntime::Components& model = c.modelRuntime->components();
        // These compare pointers: the model has to work with the same store, reconciler and
        // coordinator the session holds, and equal but separate objects would not do.
        EXPECT_EQ(model.profileStore, c.profileStore);
        EXPECT_EQ(model.windowIdentityReconciler, c.identityReconciler);
        ASSERT_EQ(model.windowRetirementCoordinator, c.windowRetirement);
        retirement = model.windowRetirementCoordinator->diagnostics();
    });
    app.quitAt(2);

    app.run();

    EXPECT_EQ(status, (DesktopProfileStatus{1, true}));
    // A default-constructed value stands for a coordinator that has had nothing to do, which fits
    // a Desktop without windows.
    EXPECT_EQ(retirement, WindowRetirementDiagnostics{});
    const auto queues = app.createdQueues();
    EXPECT_TRUE(std::any_of(queues.begin(), queues.end(), [](const auto& queue) { return queue.label == "corvane.layer-activation"; }));

    const std::vector<std::string> lines = app.allMessages();
    // The visible Desktop gets its first model; the automatic update, with
    // no planned updates yet, withholds.
    const std::size_t bootstrapped =
        indexOf(lines, "Startup observation withheld; waiting for authoritative workspace state. Initialized 1 visible Desktop(s).");
    ASSERT_LT(bootstrapped, lines.size()) << ::testing::PrintToString(lines);
    // If the "Press Control-C" line were missing, indexOf would give lines.size(), which is
    // greater than `bootstrapped`, so this check fails for an absent line too.
    EXPECT_LT(indexOf(lines, "Press Control-C to stop."), bootstrapped) << "the bootstrap runs as the first workspace event, after start-up";
    EXPECT_EQ(app.traces("startup.bootstrap.begin").size(), 1u);
    EXPECT_EQ(app.traces("workspace.visible-desktop.initialized").size(), 1u);
    EXPECT_EQ(app.traces("startup.bootstrap.completed").size(), 1u);
    // Nobody had focus at launch: nothing to restore.
    EXPECT_EQ(app.traces("startup.focus-restoration.superseded").size(), 1u);
    // Has to be an assertion, since front() on an empty vector is undefined.
    ASSERT_EQ(activatedAt.size(), 1u) << "activated once";
    // With the bootstrap line at position 7, at least 8 lines exist once it has been logged, so a
    // greater count proves that the line came first.
    EXPECT_GT(activatedAt.front(), bootstrapped) << "activated after the bootstrap";
}

// Every WorkArea window of each Desktop's active layer by Desktop key, and
// the Desktop's unassigned windows, read on the model queue.
struct FirstModelWindows {
    // A Desktop gets an entry only when a window is found for it, so one without windows is absent
    // and not empty. Titles are kept in sets, so windows with equal titles would count once.
    std::map<std::string, std::set<std::string>> placedTitles;
    std::map<std::string, std::set<std::string>> unassignedTitles;
};

// Copies the titles out on the model queue and returns them by value, so the caller touches no
// model object once it is off that queue.
FirstModelWindows firstModelWindows(const CorvaneAppSession::Components& c) {
    return c.modelRuntime->queue()->syncResult([&] {
        FirstModelWindows found;
        for (const auto& [key, profile] : c.profileStore->profilesBySpaceID()) {
            for (const auto& [id, area] : profile->workAreas()) {
                for (const auto& window : area->windows()) found.placedTitles[key].insert(window->title());
            }
            for (const auto& window : profile->activeLayer()->unassignedWindows()) found.unassignedTitles[key].insert(window->title());
        }
        return found;
    });
}

TEST(LayoutManagerStartup, EachDisplaysDesktopGetsAFirstModelWithEveryWindowInAWorkArea) {
    StartupHarness app;
    const DisplayID left = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(left, {.uuid = "LEFT-DESKTOP"});
    const DisplayID right = app.world()->addDisplay({.bounds = Rect(1440, 0, 1440, 900)});
    app.world()->addSpace(right, {.uuid = "RIGHT-DESKTOP"});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    app.world()->openWindow({.pid = notes, .title = "Shopping", .frame = Rect(700, 200, 500, 400)});
    // The second display starts at x = 1440, so the windows at 1600 and 2300 lie on it, while
    // those at 100 and 700 lie on the first. Mail and Notes each have one window on either
    // display, so sorting by application would give the wrong sets.
    app.world()->openWindow({.pid = mail, .title = "Draft", .frame = Rect(1600, 100, 700, 600)});
    app.world()->openWindow({.pid = notes, .title = "Ideas", .frame = Rect(2300, 150, 500, 500)});
    std::optional<FirstModelWindows> windows;
    app.at(1, [&] { windows = firstModelWindows(app.session()->components()); });
    app.quitAt(2);

    app.run();

    const auto initialized = app.traces("workspace.visible-desktop.initialized");
    ASSERT_EQ(initialized.size(), 2u) << ::testing::PrintToString(app.allMessages());
    for (const auto& line : initialized) EXPECT_NE(line.find("windowCount=2"), std::string::npos) << line;
    ASSERT_TRUE(windows);
    // Finds a Desktop's key by its ending, so the test does not depend on what stands before the
    // uuid. When nothing matches it returns an empty string; looking that up adds an empty set,
    // which then fails the comparison with the expected titles.
    const auto keyOf = [&](const std::string& uuid) {
        const auto found = std::ranges::find_if(windows->placedTitles, [&](const auto& entry) { return entry.first.ends_with(uuid); });
        return found == windows->placedTitles.end() ? std::string() : found->first;
    };
    EXPECT_EQ(windows->placedTitles[keyOf("LEFT-DESKTOP")], (std::set<std::string>{"Inbox", "Shopping"}));
    EXPECT_EQ(windows->placedTitles[keyOf("RIGHT-DESKTOP")], (std::set<std::string>{"Draft", "Ideas"}));
    for (const auto& [key, titles] : windows->unassignedTitles) EXPECT_TRUE(titles.empty()) << key << ": " << ::testing::PrintToString(titles);
}

TEST(LayoutManagerStartup, DisplayChangesAndWakeAskForAnUpdateAndQuittingShutsTheManagerDown) {
    StartupHarness app;
    stageOneDesktop(app);
    std::vector<WorkspaceEventKind> requested;
    // Both pointers are kept outside the callback, so the two objects outlive the session and can
    // still be asked about their shutdown after run() has returned.
    std::shared_ptr<LayoutManager> layoutManager;
    std::shared_ptr<WindowClosureFocusCoordinator> closure;
    app.at(1, [&] {
        layoutManager = app.session()->components().layoutManager;
        closure = app.session()->components().windowClosureFocus;
        // Set before the two notices are given, since a request made earlier would not be
        // recorded. Start-up's own requests are over or go unrecorded, so the list begins with the
        // display change.
        layoutManager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { requested.push_back(kind); });
        app.platform().defaultNotifications->post(std::string(default_notification::kApplicationDidChangeScreenParameters));
        app.world()->systemDidWake();
    });
    // Once the manager is shut down, a new handler is ignored and nothing is asked for.
    bool checkedAfterShutdown = false;
    // Removing an observer serves as the sign that the shutdown is under way. std::exchange
    // returns the old value and sets the flag, so the first removal does the check and later ones
    // return at once.
    app.whenObserverRemoved([&](const std::string&) {
        if (std::exchange(checkedAfterShutdown, true)) return;
        const std::size_t before = requested.size();
        layoutManager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) { requested.push_back(kind); });
        // Asks for a retry directly, after offering a fresh handler. The size of `requested` stays
        // as it was only if the manager does not act on either call.
        layoutManager->retrySystemLayoutReconciliation(WorkspaceEventKind::displayChanged);
        EXPECT_EQ(requested.size(), before);
    });
    // The quit cuts the retries short: the last one would come 1.5 s after the wake, at 2.5 s, so
    // the list holds four wake requests and not five.
    app.quitAt(2);

    app.run();

    // The wake asks at once, then its retries before the quit (1.15, 1.4 and 1.8 s) ask again.
    EXPECT_EQ(requested, (std::vector<WorkspaceEventKind>{WorkspaceEventKind::displayChanged, WorkspaceEventKind::wake, WorkspaceEventKind::wake,
                                                          WorkspaceEventKind::wake, WorkspaceEventKind::wake}));
    EXPECT_TRUE(checkedAfterShutdown);
    EXPECT_TRUE(closure->state().snapshot().isShuttingDown);
    EXPECT_TRUE(layoutManager->effectiveManagementAvailability().as<EffectiveManagementAvailability::ShuttingDown>());
}

TEST(LayoutManagerStartup, AfterAWakeOrTheSessionsReturnTheReconciliationIsRetriedUntilTheQuit) {
    struct Case {
        const char* name;
        std::function<void(SimDesktop&)> post;
        double quitAfter;
        // Seconds after the notice at which an automatic update was asked for.
        std::vector<double> requestedAfter;
    };
    // The quit time is counted from the notice. With 0.2 s only the request at once and the retry
    // at 0.15 s fit, as the next is due at 0.4 s. A session becoming active has no request at 0,
    // only the four retries.
    const Case cases[] = {
        // The wake handler asks once itself, then the retries follow.
        {"wake", [](SimDesktop& world) { world.systemDidWake(); }, 2.0, {0, 0.15, 0.4, 0.8, 1.5}},
        {"quit 0.2 s after a wake", [](SimDesktop& world) { world.systemDidWake(); }, 0.2, {0, 0.15}},
        {"session became active", [](SimDesktop& world) { world.sessionDidBecomeActive(); }, 2.0, {0.15, 0.4, 0.8, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own harness, so no timer, handler or clock reading is carried over
        // from the case before.
        StartupHarness app;
        stageOneDesktop(app);
        std::vector<double> requestedAt;
        std::vector<WorkspaceEventKind> kinds;
        double postedAt = 0;
        app.at(1, [&] {
            app.session()->components().layoutManager->setAutomaticUpdateRequestHandler([&](WorkspaceEventKind kind) {
                requestedAt.push_back(app.runtime().clock().uptime());
                kinds.push_back(kind);
            });
            // Taken just before the notice is given, so the differences below are measured from
            // the notice and not from the start of the program.
            postedAt = app.runtime().clock().uptime();
            c.post(*app.world());
        });
        app.quitAt(1 + c.quitAfter);

        app.run();

        // The loop below indexes both lists with one counter, so their lengths have to agree
        // first.
        ASSERT_EQ(requestedAt.size(), c.requestedAfter.size()) << ::testing::PrintToString(requestedAt);
        // The difference of two clock readings is rarely exact in floating point: 1.15 - 1 is
        // slightly less than 0.15. The small tolerance absorbs that and is still far below the
        // gaps between retries.
        for (std::size_t i = 0; i < requestedAt.size(); ++i) EXPECT_NEAR(requestedAt[i] - postedAt, c.requestedAfter[i], 1e-6) << i;
        // Requests after the session's return carry the wake kind too, so a handler cannot tell
        // the two causes apart by the kind.
        EXPECT_EQ(kinds, std::vector<WorkspaceEventKind>(c.requestedAfter.size(), WorkspaceEventKind::wake));
        const auto queues = app.createdQueues();
        EXPECT_TRUE(std::any_of(queues.begin(), queues.end(), [](const auto& queue) { return queue.label == "corvane.wake-reconciliation"; }));
    }
}

// The automatic pass takes a window out of the model once a rule keeps it
// out, and leaves it where it is on the screen.
TEST(LayoutManagerStartup, AWindowWhoseTitleStartsMatchingADoNotManageRuleLeavesTheModel) {
    StartupHarness app;
    stageOneDesktop(app);
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = kMailBundle, .name = "Mail", .activates = true});
    const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    // The second window never matches the rule. It shows that the pass removes the one window and
    // does not empty the model.
    app.world()->openWindow({.pid = mail, .title = "Outbox", .frame = Rect(700, 100, 600, 500), .focused = false});
    std::set<std::string> before;
    app.at(1, [&] {
        before = app.modelWindowTitles();
        // Neither title contains "Private" at this point, so the rule takes nothing out yet; the
        // later change of title is what makes it match.
        app.session()->components().layoutManager->windowRules().replaceWindowRules({dontManageRule("Private", WindowRule::TitleMatch::contains)}, false,
                                                                       std::vector<WindowRule>{});
    });
    std::optional<Rect> frameWhenRenamed;
    app.at(2, [&] {
        // The frame is read just before the new title is set, since management may have moved the
        // window from where it was opened. Comparing with the opening frame would mix that move
        // with the effect of the rule.
        frameWhenRenamed = app.world()->snapshot().windows.at(inbox).frame;
        app.world()->setWindowTitle(inbox, "Private Inbox");
    });
    std::set<std::string> after;
    // Two seconds after the rename, so the automatic pass has had time to judge the window and
    // drop it.
    app.at(4, [&] { after = app.modelWindowTitles(); });
    app.quitAt(5);

    app.run();

    EXPECT_EQ(before, (std::set<std::string>{"Inbox", "Outbox"}));
    EXPECT_EQ(after, std::set<std::string>{"Outbox"});
    EXPECT_EQ(app.world()->snapshot().windows.at(inbox).frame, frameWhenRenamed);
    EXPECT_FALSE(app.world()->snapshot().windows.at(inbox).minimized);
}

// A retitle costs what it changes. Without any rule (and nothing showing
// titles) nothing is read or kept; under a rule that tests titles the
// tracked window takes the new title, and its candidate is judged again only
// when the rule answers otherwise for it: none of the titles the rule does
// not match is judged, the one it matches is, and the judgement takes the
// window out.
TEST(LayoutManagerStartup, ATitleChangeIsKeptOnlyUnderATitleRuleAndJudgedAgainOnlyWhenTheRuleAnswersOtherwise) {
    StartupHarness app;
    stageOneDesktop(app);
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = kMailBundle, .name = "Mail", .activates = true});
    const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
    app.world()->openWindow({.pid = mail, .title = "Outbox", .frame = Rect(700, 100, 600, 500), .focused = false});
    // The ID of the last judged candidate: if it is the same at two moments, no candidate was
    // judged in between. The tests below compare it only between neighbouring steps.
    const auto lastAttempt = [&] { return app.session()->components().autoTile->state().lastCandidateAttemptID; };
    // Sets fifty different titles in a row, ending with "(50)". A model that follows titles
    // therefore shows "Drafts (50)" after the second round.
    const auto retitle = [&](const std::string& prefix) {
        for (int count = 1; count <= 50; ++count) app.world()->setWindowTitle(inbox, prefix + " (" + std::to_string(count) + ")");
    };
    struct Step {
        std::set<std::string> titles;
        std::optional<Uuid> attempt;
    };
    std::vector<Step> steps;
    // Stores the model's titles and the last attempt together, so each step describes one moment.
    // The order of the calls decides the index used in the checks below.
    const auto record = [&] { steps.push_back({app.modelWindowTitles(), lastAttempt()}); };
    app.at(1, [&] {
        record();
        retitle("Inbox");
    });
    app.at(1.25, [&] {
        // Recorded before the rule is installed, so step 1 describes the fifty titles without any
        // rule.
        record();
        app.session()->components().layoutManager->windowRules().replaceWindowRules({dontManageRule("Private", WindowRule::TitleMatch::contains)}, false,
                                                                                   std::vector<WindowRule>{});
    });
    app.at(1.5, [&] {
        // A new baseline after the rule is in place. Whatever installing the rule sets off by now
        // belongs to step 2 and is not blamed on the titles that follow.
        record();
        retitle("Drafts");
    });
    app.at(1.75, [&] {
        // Recorded before the matching title is set, so step 3 covers only the fifty "Drafts"
        // titles.
        record();
        app.world()->setWindowTitle(inbox, "Private Inbox");
    });
    app.at(4, record);
    app.quitAt(5);

    app.run();

    ASSERT_EQ(steps.size(), 5U);
    // The world's title is "Inbox (50)" by now, while the model still shows the name from the
    // first step.
    EXPECT_EQ(steps[1].titles, (std::set<std::string>{"Inbox", "Outbox"})) << "without any rule no title is read";
    EXPECT_EQ(steps[1].attempt, steps[0].attempt) << "no candidate was judged for 50 titles without any rule";
    // Under the rule the model has followed the window to its last title, although the attempt ID
    // checked next is unchanged.
    EXPECT_EQ(steps[3].titles, (std::set<std::string>{"Drafts (50)", "Outbox"}));
    EXPECT_EQ(steps[3].attempt, steps[2].attempt) << "no candidate was judged for 50 titles the rule does not tell apart";
    EXPECT_NE(steps[4].attempt, steps[3].attempt) << "the title the rule matches is judged";
    EXPECT_EQ(steps[4].titles, std::set<std::string>{"Outbox"});
}

TEST(LayoutManagerStartup, ItsWindowRuleComponentsOfferTheDesktopsAndSaveTheEditedRules) {
    StartupHarness app;
    stageOneDesktop(app);
    std::vector<NativeSpaceInfo> desktops;
    std::optional<int> detached;
    std::size_t storedRules = 0;
    app.at(1, [&] {
        const CorvaneAppSession::Components& c = app.session()->components();
        desktops = c.layoutManager->windowRules().windowRuleDesktops();
        // There is no window on this Desktop, so the rule has nothing to detach and the answer is
        // 0.
        detached = c.layoutManager->windowRules().replaceWindowRules({dontManageRule("Inbox")}, false, std::vector<WindowRule>{});
        // Read in the same callback, right after the replacement, so the store has to hold the new
        // rule by the time the call returns.
        storedRules = c.windowRules->state().rules.size();
    });
    app.quitAt(2);

    app.run();

    // An assertion, because desktops[0] below needs an entry; a single one also means the Desktop
    // is offered once.
    ASSERT_EQ(desktops.size(), 1u);
    EXPECT_EQ(desktops[0].uuid, "LAYOUT-MANAGER-DESKTOP");
    EXPECT_EQ(detached, 0);
    EXPECT_EQ(storedRules, 1u);
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The layout manager's focus transitions reach the Accessibility controller:
// a transition begun and finished through the manager is traced by both,
// under one transaction.
TEST(LayoutManagerStartup, FocusTransitionsTellTheAccessibilityControllerWhenTheyBeginAndEnd) {
    StartupHarness app;
    stageOneDesktop(app);
    std::optional<FocusTransitionID> began;
    app.at(1, [&] {
        const auto& manager = app.session()->components().layoutManager;
        // Only the ID is kept; it is what finishes the transition on the next line and what finds
        // its traces after the run.
        began = manager->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt).id;
        manager->modelFocusTransitions().finishFocusTransition(*began);
    });
    app.quitAt(2);

    app.run();

    // Guards the access below: without a begun transition there is no ID to search for.
    ASSERT_TRUE(began);
    const std::string transaction = "transaction=" + began->traceText();
    for (const char* event : {"transition.begin", "focus.begin", "focus.end", "transition.completed"}) {
        const auto lines = app.traces(event);
        // Each event may have lines from other transitions, so one line with this transaction is
        // enough. The same ID in all four events is what ties the manager's traces to the
        // controller's.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(transaction) != std::string::npos; }))
            << event;
    }
}

}  // namespace
}  // namespace corvane::testing
