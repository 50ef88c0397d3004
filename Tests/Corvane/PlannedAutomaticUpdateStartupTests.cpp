// Planned automatic updates in the running program: the start-up bootstrap
// and the full updates after it keep the managed Desktop's windows in their
// WorkAreas, putting back a window that drifted and enrolling a new one.

#include "StartupHarness.hpp"

#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

bool anyLineContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::ranges::any_of(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(PlannedAutomaticUpdateStartup, ADriftedWindowIsPutBackAndANewWindowIsEnrolledIntoTheActiveWorkArea) {
    // With event-driven enrollment off, the periodic full update enrols the new window itself.
    for (const bool eventDriven : {true, false}) {
        StartupHarness app({.environment = {{"CORVANE_EVENT_DRIVEN_AUTOTILE", eventDriven ? "1" : "0"}}});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "PLANNED-DESKTOP"});
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
        app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
        const WindowNumber inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(200, 120, 600, 500)});
        // The one WorkArea of the Desktop: the visible frame below the menu
        // bar, inset by the window gap.
        const Rect workArea(8, 32, 1424, 860);
        Rect settled;
        WindowNumber second = 0;
        app.at(2, [&] {
            settled = app.world()->accessibilityFrame(inbox);
            app.world()->moveWindow(inbox, Rect(workArea.minX() + 3, workArea.minY(), workArea.width(), workArea.height()));
        });
        app.at(12, [&] { second = app.world()->openWindow({.pid = notes, .title = "Second", .frame = Rect(300, 150, 600, 500)}); });
        app.quitAt(24);

        app.run();

        const auto lines = app.allMessages();
        EXPECT_EQ(settled, workArea) << "the bootstrap enrolled the window";
        EXPECT_TRUE(anyLineContains(lines, "Repaired frame drift for 1 window(s) on Desktop 1.")) << ::testing::PrintToString(lines);
        EXPECT_EQ(app.world()->accessibilityFrame(inbox), workArea);
        EXPECT_EQ(app.world()->accessibilityFrame(second), workArea) << eventDriven;
        if (!eventDriven) {
            EXPECT_TRUE(anyLineContains(lines, ": 1 enrollment(s), ")) << ::testing::PrintToString(lines);
        }
        EXPECT_FALSE(anyLineContains(lines, "Automatic reconciliation failed"));
    }
}

// One automatic transaction writes at most eight frames; a start with more
// windows open than that still puts every one of them into its WorkArea.
// Each pass that spends its budget asks for the next while the windows' own
// events bring passes too: a start-up pass asked for while one still waits
// to run is not queued a second time (here three asked for at once, long
// after the start: one runs, and ends the start-up once more).
TEST(PlannedAutomaticUpdateStartup, EveryWindowOpenAtStartIsPutIntoItsWorkAreaHoweverManyThereAre) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "CROWDED-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    std::vector<WindowNumber> windows;
    for (int index = 0; index < 40; ++index) {
        windows.push_back(app.world()->openWindow(
            {.pid = notes, .title = "Note " + std::to_string(index), .frame = Rect(40 + 10 * index, 60 + 7 * index, 500, 400)}));
    }
    const Rect workArea(8, 32, 1424, 860);
    std::size_t endedBeforeRequests = 0;
    app.at(15, [&] {
        endedBeforeRequests = app.traces("startup.automatic-passes.ended").size();
        // Asked from the workspace events queue itself, so that none of the
        // passes can begin before the last request.
        const auto& components = app.session()->components();
        components.workspaceEventLoop->asynchronousQueue()->async([manager = components.layoutManager] {
            for (int request = 0; request < 3; ++request) manager->requestAutomaticUpdate(WorkspaceEventKind::startup);
        });
    });
    app.quitAt(20);

    app.run();

    for (const WindowNumber window : windows) EXPECT_EQ(app.world()->accessibilityFrame(window), workArea) << "window " << window;
    EXPECT_FALSE(anyLineContains(app.allMessages(), "Automatic reconciliation failed"));
    EXPECT_EQ(endedBeforeRequests, 1u);
    EXPECT_EQ(app.traces("startup.automatic-passes.ended").size(), 2u);
}

// The system rearranged its displays just as an automatic pass wrote its
// first frame, as a user's click at start changes the pass's leases: the
// pass gives way, which is said as information, and the next pass puts the
// drifted windows back. A real failure of a pass stays an error (the
// failure log's own tests tell the two apart).
TEST(PlannedAutomaticUpdateStartup, APassWhoseLeaseChangedMidwayGivesWayWithoutAnErrorAndTheNextPassRepairs) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "LEASED-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    const WindowNumber first = app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
    const Rect workArea(8, 32, 1424, 860);
    auto armed = std::make_shared<std::atomic<bool>>(false);
    app.world()->observeEffects([&app, armed, first](const SimEffect& effect) {
        const bool frameWrite = effect.kind == SimEffectKind::attributeWrite && (effect.name == "AXPosition" || effect.name == "AXSize");
        if (!frameWrite || effect.window != first || !armed->exchange(false)) return;
        app.session()->components().geometryGate->latchSystemLayoutChange();
    });
    app.at(2, [&] {
        app.world()->moveWindow(first, Rect(workArea.minX() + 40, workArea.minY() + 30, 700, 500));
        // Asked from the workspace events queue itself, so that the pass
        // that meets the lease change is this one.
        const auto& components = app.session()->components();
        components.workspaceEventLoop->asynchronousQueue()->async([manager = components.layoutManager, armed] {
            armed->store(true);
            manager->requestAutomaticUpdate(WorkspaceEventKind::timer);
        });
    });
    app.quitAt(8);

    app.run();

    const auto layout = app.logEntries("layout");
    const auto gaveWay = std::ranges::find_if(layout, [](const LogEntry& entry) { return entry.message.find("lease changed") != std::string::npos; });
    ASSERT_NE(gaveWay, layout.end()) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(gaveWay->level, LogLevel::info) << gaveWay->message;
    EXPECT_FALSE(anyLineContains(app.allMessages(), "Automatic reconciliation failed")) << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(app.world()->accessibilityFrame(first), workArea);
}

// The window manager brought a terminal to the front just as the start-up
// pass was about to look, so that pass found the focus transition the
// activation began still running and was withheld. The next start-up pass
// follows as soon as the transitions end, not at the first safety scan at
// about 3.4 s, and the window list must then be seen stable twice, 0.1 s
// apart, the second look following the first at once: the windows are in
// place before that safety scan.
TEST(PlannedAutomaticUpdateStartup, AStartUpPassWithheldByAnActivationStillSettlingIsFollowedOnceItHasSettled) {
    for (const std::uint64_t seed : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        StartupHarness app({.seed = seed});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "SETTLING-DESKTOP"});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        const ProcessID terminal = app.world()->launchApplication({.bundleIdentifier = "com.example.terminal", .name = "Terminal"});
        std::vector<WindowNumber> windows{app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)})};
        for (int index = 0; index < 3; ++index) {
            windows.push_back(app.world()->openWindow(
                {.pid = terminal, .title = "Shell " + std::to_string(index), .frame = Rect(300 + 20 * index, 150 + 15 * index, 500, 400)}));
        }
        // The start-up pass runs only after the activation has come in.
        auto gate = app.runtime().makeSemaphore(0);
        app.whenBuilt([gate](CorvaneAppSession& session) {
            session.components().workspaceEventLoop->submit(WorkspaceEventKind::timer, [gate](const WorkspaceEvent&) { gate->wait(0.3); });
        });
        app.at(0.1, [&] { app.world()->activateApplication(terminal); });
        const Rect workArea(8, 32, 1424, 860);
        std::vector<Rect> framesBeforeTheFirstSafetyScan;
        app.at(3.2, [&] {
            for (const WindowNumber window : windows) framesBeforeTheFirstSafetyScan.push_back(app.world()->accessibilityFrame(window));
        });
        app.quitAt(4);

        app.run();

        ASSERT_TRUE(anyLineContains(app.messages("app"), "Startup observation withheld; waiting for authoritative workspace state."))
            << ::testing::PrintToString(app.messages("app"));
        // The log tells why, and when the next pass may be granted its lease.
        const auto autoTile = app.messages("autotile");
        EXPECT_TRUE(anyLineContains(autoTile, "Start-up pass withheld: ")) << ::testing::PrintToString(autoTile);
        EXPECT_TRUE(anyLineContains(autoTile, "Start-up pass asked for again in ")) << ::testing::PrintToString(autoTile);
        ASSERT_EQ(framesBeforeTheFirstSafetyScan.size(), windows.size());
        for (std::size_t index = 0; index < windows.size(); ++index) {
            EXPECT_EQ(framesBeforeTheFirstSafetyScan[index], workArea) << "window " << windows[index];
        }
    }
}

// Under load a window does not take the frames written at start in time:
// the start-up pass's write and the start-up focus's after it are refused,
// the start says its observation was withheld and the passes after it plan
// nothing while the refusals hold the window back. Where the platform
// reports every window change (X11), nothing would look again before the
// periodic pass at 30 s; the window is written again when the second
// refusal's 3 s back-off ends.
TEST(PlannedAutomaticUpdateStartup, AWindowThatRefusedItsFramesAtTheStartIsWrittenAgainWhenItsBackOffEnds) {
    StartupHarness app;
    app.platform().reportsEveryWindowChange = true;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = "REFUSING-DESKTOP"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
    const WindowNumber refusing = app.world()->openWindow({.pid = notes, .title = "Slow", .frame = Rect(100, 100, 600, 500)});
    // Two frame writes, each of a position and a size.
    for (const char* attribute : {"AXPosition", "AXSize"}) {
        app.world()->injectWindowFault(refusing, {.call = AXCall::write, .name = std::string(attribute), .remainingUses = 4});
    }
    const Rect workArea(8, 32, 1424, 860);
    std::optional<double> writtenAt;
    app.atFirst(0.1, 40, [&] { return app.world()->accessibilityFrame(refusing) == workArea; }, [&] { writtenAt = app.runtime().uptime(); });
    app.quitAt(41);

    app.run();

    EXPECT_TRUE(anyLineContains(app.messages("app"), "Startup observation withheld; waiting for authoritative workspace state."))
        << ::testing::PrintToString(app.allMessages());
    EXPECT_EQ(app.traces("automatic-frame-rejection.recorded").size(), 2u) << ::testing::PrintToString(app.allMessages());
    ASSERT_TRUE(writtenAt.has_value()) << ::testing::PrintToString(app.allMessages());
    EXPECT_LT(*writtenAt, 4.0) << "the back-off ended at 3 s";
    EXPECT_TRUE(anyLineContains(app.allMessages(), "Repaired frame drift for 1 window(s) on Desktop 1."));
}

// After a wake the user is shown where focus is: each wake update
// reconciles the focused window, or shows the layout overlay when there is
// none; a display change shows the layout once, and reconciles no focus.
TEST(PlannedAutomaticUpdateStartup, AWakeUpdatePresentsFocusOrTheLayoutAndADisplayChangeShowsTheLayoutOnce) {
    struct Case {
        const char* name;
        bool withWindow;
        const char* presentation;
    };
    for (const Case& c : {Case{"a focused window", true, "workspace.focused-window-change.reconciled"}, Case{"no window", false, "overlay.update"}}) {
        SCOPED_TRACE(c.name);
        StartupHarness app;
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "PLANNED-DESKTOP"});
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        if (c.withWindow) app.world()->openWindow({.pid = notes, .title = "First", .frame = Rect(100, 100, 600, 500)});
        std::size_t beforeDisplayChange = 0;
        std::size_t beforeWake = 0;
        app.at(2, [&] {
            beforeDisplayChange = app.traces(c.presentation).size();
            app.world()->setDisplayFrames(display, Rect(0, 0, 1440, 900), Rect(0, 30, 1440, 870));
        });
        app.at(4, [&] {
            beforeWake = app.traces(c.presentation).size();
            app.world()->systemDidWake();
        });
        app.quitAt(7);

        app.run();

        EXPECT_EQ(beforeWake, beforeDisplayChange + (c.withWindow ? 0 : 1)) << ::testing::PrintToString(app.allMessages());
        // The wake's own update and its four retries each present, unless
        // launch arbitration holds a reconciliation of the focused window
        // back as belonging to the destination the wake just published.
        const std::size_t withheld = c.withWindow ? app.traces("workspace.logical-launch-handoff.focus-reconciliation-withheld").size() : 0;
        EXPECT_EQ(app.traces(c.presentation).size() - beforeWake + withheld, 5u) << ::testing::PrintToString(app.traces(c.presentation));
        EXPECT_FALSE(anyLineContains(app.allMessages(), "Automatic reconciliation failed"));
    }
}

}  // namespace
}  // namespace corvane::testing
