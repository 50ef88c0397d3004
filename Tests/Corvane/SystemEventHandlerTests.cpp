// The system event observers the start-up registers, and the callbacks that
// connect components across threads.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppCallbacks.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceDump.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// Tests stage simulated Desktops, schedule changes to the simulated world with at(), bound the run
// with quitAt() and then call run(), which plays the schedule through the started program. Results
// come from traces, or from values a scheduled callback saved while the session was still up, and
// are checked after the run. The last test leaves the harness out and drives a
// DeterministicRuntime itself.
const std::string kFirstUUID = "6F1C1A2E-0000-4000-8000-00000000D001";
const std::string kSecondUUID = "6F1C1A2E-0000-4000-8000-00000000D002";
const std::string kThirdUUID = "6F1C1A2E-0000-4000-8000-00000000D003";
const Rect kDisplayBounds(0, 0, 1440, 900);

struct StagedDesktops {
    DisplayID display;
    std::vector<SpaceID> spaces;
};

StagedDesktops stageDesktops(StartupHarness& app, const std::vector<std::string>& uuids) {
    StagedDesktops staged{app.world()->addDisplay({.bounds = kDisplayBounds}), {}};
    for (const std::string& uuid : uuids) staged.spaces.push_back(app.world()->addSpace(staged.display, {.uuid = uuid}));
    return staged;
}

std::string desktopKey(const std::string& uuid) { return "display:any|space-uuid:" + uuid; }

// The quoted value of `name` in a trace line, or empty.
std::string traceValue(const std::string& line, const std::string& name) {
    // The leading space and the ="" part tie the match to a complete field name. For "current" the
    // opening is 10 characters long, so a match at 30 puts the value at 40.
    const std::string opening = " " + name + "=\"";
    const auto from = line.find(opening);
    if (from == std::string::npos) return {};
    const auto start = from + opening.size();
    // With no closing quote, find returns npos; npos - start is then larger than what is left, and
    // substr stops at the end of the line.
    return line.substr(start, line.find('"', start) - start);
}

// The traces of `event`, less the Desktop selection's samples that find it
// unchanged: the staged Desktops hold no window, so arriving on one puts
// its empty WorkArea's panel up to take the keyboard, and this
// application's activation samples the selection once more.
std::vector<std::string> tracesTellingOfAChange(StartupHarness& app, const std::string& event) {
    std::vector<std::string> traces = app.traces(event);
    std::erase_if(traces, [](const std::string& line) {
        // The space after the event name keeps longer names from matching. Lines of other events
        // stay, so the sleep, wake and session cases pass through unfiltered. A sample with
        // neither field counts as unchanged, since two empty values are equal.
        return line.find("event=workspace.desktop-selection.sample ") != std::string::npos &&
               traceValue(line, "current") == traceValue(line, "previous");
    });
    return traces;
}

TEST(SystemEventHandlerTest, EachNotificationReachesOneHandlerOfOurs) {
    struct Case {
        const char* name;
        std::function<void(StartupHarness&, const StagedDesktops&)> post;
        std::string trace;
    };
    const Case cases[] = {
        {"active Space changed", [](StartupHarness& app, const StagedDesktops& staged) { app.world()->showSpace(staged.spaces[1]); },
         "workspace.desktop-selection.sample"},
        {"will sleep", [](StartupHarness& app, const StagedDesktops&) { app.world()->systemWillSleep(); }, "system.will-sleep"},
        {"did wake", [](StartupHarness& app, const StagedDesktops&) { app.world()->systemDidWake(); }, "system.did-wake"},
        {"session became active", [](StartupHarness& app, const StagedDesktops&) { app.world()->sessionDidBecomeActive(); },
         "session.did-become-active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness app;
        const StagedDesktops staged = stageDesktops(app, {kFirstUUID, kSecondUUID});
        app.at(1, [&] { c.post(app, staged); });
        app.quitAt(2);

        app.run();

        // None would mean a notification that no handler took, two a notification handled twice.
        EXPECT_EQ(tracesTellingOfAChange(app, c.trace).size(), 1u);
    }
}

TEST(SystemEventHandlerTest, OnlyTheLatestSpaceChangeDuringMissionControlReachesTheSelectionMonitorAfterItCloses) {
    StartupHarness app;
    const StagedDesktops staged = stageDesktops(app, {kFirstUUID, kSecondUUID, kThirdUUID});
    const ProcessID dock = app.world()->launchApplication({.bundleIdentifier = "com.apple.dock", .name = "Dock"});
    std::optional<WindowNumber> overview;
    // 99 cannot pass for the expected 0, so the check fails if the callback at 5 is not reached.
    std::size_t samplesWhileShown = 99;
    app.at(1, [&] {
        // Mission Control is simulated by a window of the Dock that covers the display and belongs
        // to all three Desktops, so it stays in view across both Space changes.
        overview = app.world()->openWindow({.pid = dock,
                                            .frame = kDisplayBounds,
                                            .spaces = {staged.spaces.begin(), staged.spaces.end()},
                                            .layer = 18,
                                            .focused = false});
    });
    app.at(2, [&] { app.world()->showSpace(staged.spaces[1]); });
    app.at(3, [&] { app.world()->showSpace(staged.spaces[2]); });
    app.at(5, [&] {
        // Counted before the window closes, because closing it is what lets the held-back change
        // through.
        samplesWhileShown = app.traces("workspace.desktop-selection.sample").size();
        app.world()->closeWindow(*overview);
    });
    app.quitAt(7);

    app.run();

    // This count is unfiltered: while the overview is up, not even a sample that finds the
    // selection unchanged is expected.
    EXPECT_EQ(samplesWhileShown, 0u);
    const std::vector<std::string> samples = tracesTellingOfAChange(app, "workspace.desktop-selection.sample");
    ASSERT_EQ(samples.size(), 1u);
    // The second Desktop, shown at 2 and left at 3, must have been dropped in favour of the third.
    EXPECT_NE(samples[0].find(" current=\"" + desktopKey(kThirdUUID) + "\""), std::string::npos) << samples[0];
}

TEST(SystemEventHandlerTest, AWakeWithTraceDumpsOnWritesAWakeDumpTwentySecondsLater) {
    StartupHarness app;
    stageDesktops(app, {kFirstUUID});
    app.userDefaults().setValue("traceDumps", DefaultsValue(true));
    const auto dumps = [&] {
        std::vector<std::string> names;
        const auto folder = app.settingsFolder() / std::string(TraceDump::kFolderName);
        // directory_iterator throws on a folder that does not exist, so a missing folder is
        // answered as no dumps.
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    };
    std::vector<std::string> dumpsBefore;
    app.at(1, [&] { app.world()->systemWillSleep(); });
    app.at(2, [&] { app.world()->systemDidWake(); });
    // The wake at 2 puts the dump at 22. Looking at 21.5, 19.5 seconds after the wake, catches an
    // early dump, and quitting at 23 leaves a second for it to be written.
    app.at(21.5, [&] { dumpsBefore = dumps(); });
    app.quitAt(23);

    app.run();

    EXPECT_EQ(app.traces("system.will-sleep").size(), 1u);
    EXPECT_EQ(app.traces("system.did-wake").size(), 1u);
    EXPECT_TRUE(dumpsBefore.empty());
    const std::vector<std::string> after = dumps();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0].ends_with("-wake-20s.log")) << after[0];
}

TEST(SystemEventHandlerTest, LosingTheAccessibilityPermissionPausesAndRestartsTheSelectionMonitor) {
    StartupHarness app;
    stageDesktops(app, {kFirstUUID});
    std::vector<SafetyPauseSnapshot> pauses;
    app.at(1, [&] { app.world()->setTrusted(false); });
    app.at(4, [&] { pauses = app.session()->components().managementState->safetyPauses(); });
    app.quitAt(5);

    app.run();

    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].source, safety_pause_source::kAccessibility);
    EXPECT_EQ(app.traces("management.pause.entered").size(), 1u);
    const auto queues = app.createdQueues();
    // Queues are counted by label over the whole run: one from start-up and one from the restart
    // make 2.
    EXPECT_EQ(std::count_if(queues.begin(), queues.end(), [](const auto& queue) { return queue.label == "corvane.desktop-input-event-tap"; }), 2)
        << "the selection monitor's keyboard tap is started again";
}

TEST(SystemEventHandlerTest, APauseSetOnAnotherThreadIsReconciledOnTheMainThread) {
    StartupHarness app;
    stageDesktops(app, {kFirstUUID});
    std::vector<bool> reconciledOnMain;
    std::optional<std::size_t> enteredWhileSetting;
    app.whenBuilt([&](CorvaneAppSession& session) {
        // Notes the thread on which the runtime reports a change; a false entry would be a report
        // made on the setter's thread.
        session.components().managementRuntime->setChangeHandler([&] { reconciledOnMain.push_back(app.runtime().isMainThread()); });
    });
    std::shared_ptr<DispatchQueue> other = app.runtime().makeSerialQueue("test.settings-import");
    app.at(1, [&] {
        // Drops reports made during start-up, leaving the ones that follow the pause.
        reconciledOnMain.clear();
        ManagementStateController& state = *app.session()->components().managementState;
        other->async([&] {
            state.setSafetyPause(safety_pause_source::kSettingsImport, "A settings import is running.");
            // Read right after the setter returns, on the same queue: 0 here and 1 after the run
            // show that the pause was handed on instead of being entered inside the call.
            enteredWhileSetting = app.traces("management.pause.entered").size();
        });
    });
    app.quitAt(2);

    app.run();

    EXPECT_EQ(enteredWhileSetting, 0u);
    EXPECT_EQ(app.traces("management.pause.entered").size(), 1u);
    EXPECT_EQ(reconciledOnMain, std::vector<bool>{true});
}

TEST(ActivationPresentationHandoffTest, WaitsForTheMainThreadAtMostAQuarterSecond) {
    struct Case {
        const char* name;
        bool mainBusy;
        std::string result;
    };
    const Case cases[] = {{"main thread free", false, "drained"}, {"main thread busy", true, "timed-out"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeterministicRuntime runtime(deterministicTestOptions());
        SessionHealthMonitor health;
        AppLog log(runtime.clock(), runtime.systemLog(), health);
        const auto handoff = makeActivationPresentationHandoff(runtime, log);
        handoff(FocusTransitionID{3});  // on the main thread: nothing to drain
        std::optional<double> returnedAfter;
        runtime.makeSerialQueue("test.focus")->async([&] {
            const double start = runtime.uptime();
            handoff(FocusTransitionID{7});
            returnedAfter = runtime.uptime() - start;
        });
        // The test body is the main thread, so advancing the clock here lets 0.5 seconds pass
        // while it serves nothing. That exceeds the quarter second the handoff waits, which gives
        // timed-out; without it, runUntilIdle lets the main thread answer in time.
        if (c.mainBusy) runtime.advance(0.5);
        runtime.runUntilIdle();

        std::vector<std::string> traces;
        for (const LogEntry& entry : runtime.logEntries()) {
            if (entry.message.find("event=focus.activation-presentation-handoff") != std::string::npos) traces.push_back(entry.message);
        }
        // Two handoffs were made but one trace is expected: transaction 3, called on the main
        // thread, leaves none.
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_TRUE(traces[0].ends_with("trace event=focus.activation-presentation-handoff transaction=7 result=" + c.result)) << traces[0];
        ASSERT_TRUE(returnedAfter);
        EXPECT_LE(*returnedAfter, 0.25);
    }
}

}  // namespace
}  // namespace corvane::testing
