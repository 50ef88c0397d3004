// The start-up routine as a whole: what it logs, when management becomes
// active, how damaged settings pause it, and the quit.

#include "StartupHarness.hpp"

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvaneCore/events/ActiveDesktopSelectionMonitor.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/events/ExcludedWindowObserver.hpp"
#include "CorvaneCore/focus/FocusTransitionCoordinator.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppRunStateStore.hpp"
#include "CorvaneCore/shell/MainRunLoopTurnMonitor.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvanePlatform/DisplayConnectionNotice.hpp"
#include "CorvanePlatform/KeyNames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace corvane::testing {
namespace {

constexpr const char* kDesktopUUID = "6F1C1A2E-0000-4000-8000-00000000D001";

void stageOneDesktopWithUUID(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string(kDesktopUUID)});
}

// Where `wanted` appear in `all`, in order; fails the test when one is missing.
std::vector<std::size_t> positions(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    std::vector<std::size_t> found;
    for (const std::string& line : wanted) {
        const auto at = std::find(all.begin(), all.end(), line);
        EXPECT_NE(at, all.end()) << "missing: " << line;
        found.push_back(static_cast<std::size_t>(at - all.begin()));
    }
    return found;
}

// How often management was activated: the runtime's change handler calls
// made before the main loop began (the pause reconciliations queued during
// start-up run only inside the loop).
class ActivationCounter {
public:
    explicit ActivationCounter(StartupHarness& app) : app_(app) {
        app.whenBuilt([this](CorvaneAppSession& session) {
            session.components().managementRuntime->setChangeHandler([this] { callsAtLogSize_.push_back(app_.allMessages().size()); });
        });
    }
    int activations() const {
        const std::vector<std::string> all = app_.allMessages();
        const auto started = std::find(all.begin(), all.end(), "Corvane started.");
        const auto loopBegan = static_cast<std::size_t>(started - all.begin());
        return static_cast<int>(std::count_if(callsAtLogSize_.begin(), callsAtLogSize_.end(), [&](std::size_t size) { return size <= loopBegan; }));
    }

private:
    StartupHarness& app_;
    std::vector<std::size_t> callsAtLogSize_;
};

TEST(StartupSequenceTest, ActivatesManagementOnceWhateverTheBootstrapDecides) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        bool trusted;
        std::optional<std::string> bootstrapLine;
        std::set<std::string> safetySources;
        // The bootstrap activates management itself, once it has run
        // inside the main loop; every other path activates it at start-up.
        int activationsBeforeLoop;
    };
    const Case cases[] = {
        {"available", {}, true, std::nullopt, {}, 0},
        {"bootstrap switched off", {{"CORVANE_BOOTSTRAP", "0"}}, true, "Startup bootstrap disabled with CORVANE_BOOTSTRAP=0.", {}, 1},
        {"not trusted",
         {},
         false,
         "Startup bootstrap skipped because management is unavailable on the active Desktop.",
         {safety_pause_source::kAccessibility},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness app({.environment = c.environment});
        stageOneDesktopWithUUID(app);
        app.world()->setTrusted(c.trusted);
        ActivationCounter counter(app);
        std::optional<bool> active;
        std::set<std::string> sources;
        app.at(1, [&] {
            active = app.session()->components().managementRuntime->isActive();
            for (const SafetyPauseSnapshot& pause : app.session()->components().managementState->safetyPauses()) sources.insert(pause.source);
        });
        app.quitAt(2);

        app.run();

        EXPECT_EQ(counter.activations(), c.activationsBeforeLoop);
        EXPECT_EQ(active, true);
        EXPECT_EQ(sources, c.safetySources);
        const std::vector<std::string> all = app.allMessages();
        const std::vector<std::size_t> order = positions(all, {"Native Space resolved as Desktop 1.",
                                                               "Desktop switching is handled by macOS; Corvane observes native changes to update WorkArea focus.",
                                                               "Press Control-C to stop.", "Corvane started."});
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        const std::vector<std::string> app_lines = app.messages("app");
        for (const char* line : {"Startup bootstrap disabled with CORVANE_BOOTSTRAP=0.",
                                 "Startup bootstrap skipped because management is unavailable on the active Desktop."}) {
            const bool expected = c.bootstrapLine == line;
            EXPECT_EQ(std::count(app_lines.begin(), app_lines.end(), line), expected ? 1 : 0) << line;
        }
    }
}

// One line on the hotkey log names each default shortcut in use, in the
// platform's names of the keys, or says the environment switched the hot
// keys off.
TEST(StartupSequenceTest, LogsTheDefaultHotKeysOrThatTheyAreSwitchedOff) {
    struct Case {
        std::string name;
        bool enabled;
        KeyNames keyNames;
        std::string first;
        std::string last;
    };
    const Case cases[] = {
        {"simulated desktop", true, KeyNames{}, "Default hotkeys: Command-/ Show Command Palette, Option-F Find Window",
         "Option-P Focus previous window in active WorkArea."},
        {"X11", true, KeyNames::x11(), "Default hotkeys: Super+/ Show Command Palette, Alt+F Find Window",
         "Alt+P Focus previous window in active WorkArea."},
        {"switched off", false, KeyNames{}, "Hotkeys disabled with CORVANE_HOTKEYS=0.", "Hotkeys disabled with CORVANE_HOTKEYS=0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupHarness app({.environment = c.enabled ? std::map<std::string, std::string>{} : std::map<std::string, std::string>{{"CORVANE_HOTKEYS", "0"}}});
        app.platform().desktopSystemNames.keyNames = c.keyNames;
        stageOneDesktopWithUUID(app);
        app.quitAt(1);

        app.run();

        const std::vector<std::string> lines = app.messages("hotkey");
        const auto summary = std::ranges::find_if(lines, [](const std::string& line) {
            return line.starts_with("Default hotkeys: ") || line == "Hotkeys disabled with CORVANE_HOTKEYS=0.";
        });
        ASSERT_NE(summary, lines.end()) << ::testing::PrintToString(lines);
        EXPECT_TRUE(summary->starts_with(c.first)) << *summary;
        EXPECT_TRUE(summary->ends_with(c.last)) << *summary;
    }
}

// Every damaged file is kept; those with nothing to restore give way to
// their defaults, except the layouts, which wait for the user's reset and
// hold management under their own names meanwhile.
TEST(StartupSequenceTest, DamagedSettingsFilesAreKeptAndTheLayoutsPauseManagementUnderTheirOwnNames) {
    StartupHarness app;
    stageOneDesktopWithUUID(app);
    std::filesystem::create_directories(app.settingsFolder());
    const std::vector<std::string> files{"launchers.json", "layouts.json", "space-layouts.json", "desktop-management.json", "window-rules.json", "excluded-apps.json"};
    for (const std::string& file : files) writeFile(app.settingsFolder() / file, Bytes{'{', 'x'});
    app.quitAt(1);

    app.run();

    std::vector<std::string> sourcesSet;
    for (const std::string& trace : app.traces("management.safety-pause.set")) {
        const auto at = trace.find(" source=");
        sourcesSet.push_back(trace.substr(at + 8, trace.find(' ', at + 8) - at - 8));
    }
    EXPECT_EQ(sourcesSet, (std::vector<std::string>{"layouts", "space-layouts"}));
    for (const std::string& file : files) {
        const std::string stem = file.substr(0, file.size() - 5) + ".corrupt-";
        bool quarantined = false;
        for (const auto& entry : std::filesystem::directory_iterator(app.settingsFolder())) {
            quarantined = quarantined || entry.path().filename().string().starts_with(stem);
        }
        EXPECT_TRUE(quarantined) << file;
    }
}

// The model runtime holds the session's own layout controller, enrollment
// controller, layout store and display geometry; the layout controller lays
// WorkAreas out on the staged display with the default gap of 8; the model
// is marked shutting down at quit.
TEST(StartupSequenceTest, BuildsTheWorkspaceModelThatLaysOutWithTheDefaultGap) {
    StartupHarness app;
    stageOneDesktopWithUUID(app);
    std::shared_ptr<WorkspaceModelRuntime> model;
    std::shared_ptr<WorkspaceOperationCoordinator> operations;
    std::optional<Rect> leftHalf;
    std::optional<Rect> rightHalf;
    app.at(1, [&] {
        const CorvaneAppSession::Components& c = app.session()->components();
        model = c.modelRuntime;
        operations = c.operationCoordinator;
        ASSERT_TRUE(model && operations && c.commitArbitration && c.focusTransitions && c.windowEnrollment && c.workspaceLayout);
        EXPECT_EQ(model->components().workspaceLayoutController, c.workspaceLayout);
        EXPECT_EQ(model->components().windowEnrollmentController, c.windowEnrollment);
        EXPECT_EQ(model->components().layoutStore, c.layoutStore);
        EXPECT_EQ(model->components().displayGeometryProvider, c.displayGeometry);
        EXPECT_EQ(c.focusTransitions->currentTransitionID(), std::nullopt);
        EXPECT_FALSE(model->isShuttingDown());
        leftHalf = c.workspaceLayout->applier().accessibilityFrameForWorkArea(*WorkArea::make(1, 0, 0, 0.5, 1), std::nullopt);
        rightHalf = c.workspaceLayout->applier().accessibilityFrameForWorkArea(*WorkArea::make(2, 0.5, 0, 0.5, 1), std::nullopt);
    });
    app.quitAt(2);

    app.run();

    ASSERT_TRUE(leftHalf && rightHalf);
    EXPECT_EQ(leftHalf->minX(), 8);
    EXPECT_EQ(leftHalf->maxX(), 716);
    EXPECT_EQ(rightHalf->minX(), 724);
    EXPECT_EQ(rightHalf->maxX(), 1432);
    EXPECT_TRUE(model->isShuttingDown());
    EXPECT_FALSE(operations->automaticOperationLease());
    const auto queues = app.createdQueues();
    EXPECT_TRUE(std::any_of(queues.begin(), queues.end(), [](const auto& queue) { return queue.label == WorkspaceModelRuntime::kModelQueueLabel; }));
}

// With `everyMonitor` the hang sampler's thread and the trace-dump listener
// run too.
void quitStopsEverythingAndLeavesNothingToRun(std::uint64_t seed, bool everyMonitor) {
    std::map<std::string, std::string> environment;
    if (everyMonitor) environment["CORVANE_HANG_SAMPLER"] = "1";
    StartupHarness app({.seed = seed, .environment = environment});
    if (everyMonitor) app.userDefaults().setValue("traceDumps", DefaultsValue(true));
    stageOneDesktopWithUUID(app);
    const std::filesystem::path marker = AppRunStateStore::markerURL(app.platform().applicationSupportDirectory);
    std::shared_ptr<ActiveDesktopSelectionMonitor> selection;
    std::shared_ptr<ExcludedWindowObserver> excluded;
    std::shared_ptr<LayoutManager> layoutManager;
    std::optional<bool> runningBeforeQuit;
    // What had happened by the time each observer went away.
    struct Removal {
        std::string name;
        std::size_t inputMonitors;
        bool shuttingDown;
        bool markerExists;
    };
    std::vector<Removal> removals;
    app.whenObserverRemoved([&](const std::string& name) {
        removals.push_back({name, app.input().monitorCount(),
                            layoutManager && layoutManager->effectiveManagementAvailability().as<EffectiveManagementAvailability::ShuttingDown>() != nullptr,
                            std::filesystem::exists(marker)});
    });
    app.at(1, [&] {
        const CorvaneAppSession::Components& components = app.session()->components();
        selection = components.desktopSelection;
        excluded = components.excludedWindows;
        layoutManager = components.layoutManager;
        runningBeforeQuit = selection->isRunning() && app.input().monitorCount() > 0 && excluded->isRunning() && std::filesystem::exists(marker) &&
                            app.session()->components().turnMonitor->isSamplerRunning() == everyMonitor;
    });
    app.quitAt(2);

    app.run();
    const std::size_t linesAtReturn = app.allMessages().size();

    EXPECT_EQ(runningBeforeQuit, true);
    EXPECT_FALSE(selection->isRunning());
    EXPECT_FALSE(excluded->isRunning());
    EXPECT_TRUE(layoutManager->effectiveManagementAvailability().as<EffectiveManagementAvailability::ShuttingDown>());
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(app.messages("app").back(), "Corvane stopped.");
    // The selection monitor stops and the model shuts down before the
    // excluded-window observer lets go of its notifications; our own
    // observers go last, each once, before the run marker.
    const std::vector<std::string> ours{std::string(workspace_notification::kActiveSpaceDidChange),
                                        std::string(workspace_notification::kWillSleep),
                                        std::string(workspace_notification::kDidWake),
                                        std::string(workspace_notification::kSessionDidBecomeActive),
                                        std::string(workspace_notification::kWillPowerOff),
                                        std::string(workspace_notification::kApplicationDidLaunch),
                                        std::string(workspace_notification::kApplicationDidTerminate),
                                        std::string(default_notification::kApplicationDidChangeScreenParameters),
                                        std::string(default_notification::kApplicationWillTerminate),
                                        "corvane.layers-did-change",
                                        std::string(AutoTileController::kTrackedWindowTitleDidChange),
                                        std::string(default_notification::kDisplayConnectionWasLost),
                                        std::string(default_notification::kLaunchersDidChange),
                                        std::string(default_notification::kWindowRulesDidChange)};
    ASSERT_GT(removals.size(), ours.size());
    std::vector<std::string> lastNames;
    for (std::size_t index = removals.size() - ours.size(); index < removals.size(); ++index) lastNames.push_back(removals[index].name);
    EXPECT_EQ(lastNames, ours);
    EXPECT_EQ(removals.front().inputMonitors, 0u);
    EXPECT_TRUE(removals.front().shuttingDown);
    EXPECT_TRUE(removals.back().markerExists);

    // No observer is left: these notices find nobody, and nothing else is due.
    app.world()->systemWillSleep();
    app.world()->systemDidWake();
    app.platform().defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate));
    EXPECT_TRUE(app.runtime().runUntilIdle(60));
    EXPECT_EQ(app.allMessages().size(), linesAtReturn);
    EXPECT_TRUE(app.runtime().faults().empty());

    std::set<std::string> labels;
    // The window event source reads Accessibility on the two concurrent
    // queues it is designed around, and layer hiding minimises a batch's
    // windows all at once; the empty-WorkArea panel computes its targets off
    // a concurrent queue, the command palette captures what it shows on
    // another, the full-screen focus return runs its attempts on a third,
    // and the layer curtain and window covers wait for their windows side
    // by side, as do the polls of an external activation's window claim and
    // the parts of a diagnostics document, and the handoff attempts of
    // withheld launch activations; every other queue is serial.
    const std::set<std::string> concurrent{"corvane.ax-registration",         "corvane.ax-window-enumeration", "corvane.layer-hiding",
                                           "corvane.empty-workarea-focus",    "corvane.palette.capture",       "corvane.fullscreen-return.attempts",
                                           "corvane.layer-curtain.settle",    "corvane.external-activation-claim", "corvane.diagnostics",
                                           "corvane.launch-handoff.attempts"};
    for (const auto& queue : app.createdQueues()) {
        if (!concurrent.contains(queue.label)) {
            EXPECT_EQ(queue.width, 1) << queue.label;
        }
        EXPECT_TRUE(labels.insert(queue.label).second) << "two queues named " << queue.label;
    }
    EXPECT_TRUE(labels.contains("corvane.excluded-window-frames"));
    EXPECT_TRUE(labels.contains("corvane.workspace-events"));
}

TEST(StartupSequenceTest, QuitStopsEverythingAndLeavesNothingToRun) {
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        quitStopsEverythingAndLeavesNothingToRun(seed, seed % 2 == 1);
    }
}

}  // namespace
}  // namespace corvane::testing
