// The start-up bootstrap in the running program: the windows on screen are
// taken in as the first workspace event, focus goes back to the window the
// user had at launch unless the user moved on meanwhile, management is
// activated once and the layout is shown once.

#include "StartupHarness.hpp"

#include "CorvaneCore/model/ManagementRuntimeController.hpp"
#include "CorvaneCore/workspace/WorkspaceEventLoop.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <regex>

namespace corvane::testing {
namespace {

// Two windows of two applications on one Desktop, the second in front;
// the user's Desktop switch, when a test makes one, goes to a second Desktop.
struct BootstrapRun {
    StartupHarness app;
    SpaceID otherDesktop{};
    ProcessID editor{};
    WindowNumber draft{}, notes{};
    int activations = 0;
    std::vector<std::string> messagesAtOneSecond;

    explicit BootstrapRun(std::map<std::string, std::string> environment = {}) : app({.environment = std::move(environment)}) {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "BOOTSTRAP-DESKTOP-1"});
        otherDesktop = app.world()->addSpace(display, {.uuid = "BOOTSTRAP-DESKTOP-2"});
        editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
        draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(100, 100, 600, 500)});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        notes = app.world()->openWindow({.pid = mail, .title = "Notes", .frame = Rect(700, 100, 600, 500)});
        app.world()->focusWindow(notes);
        app.whenBuilt([this](CorvaneAppSession& session) {
            session.components().managementRuntime->setChangeHandler([this] { ++activations; });
        });
        app.at(1, [this] { messagesAtOneSecond = app.allMessages(); });
        app.quitAt(2);
    }

    // Keeps the workspace events queue busy for its first `seconds`, so the
    // bootstrap runs only after what the test does on the main thread
    // meanwhile (a wait that nothing ends but its deadline).
    void holdWorkspaceEventsFor(double seconds) {
        auto gate = app.runtime().makeSemaphore(0);
        app.whenBuilt([gate, seconds](CorvaneAppSession& session) {
            session.components().workspaceEventLoop->submit(WorkspaceEventKind::timer, [gate, seconds](const WorkspaceEvent&) { gate->wait(seconds); });
        });
    }

    // The layout shown by the bootstrap's follow-up: the overlay update that
    // no focus change carries, within the first second.
    long layoutsShown() const {
        return std::ranges::count_if(messagesAtOneSecond, [](const std::string& line) {
            return line.find(" event=overlay.update ") != std::string::npos && line.find("verifiedActiveWorkArea=structural-preservation-only") != std::string::npos;
        });
    }
    std::size_t position(const std::string& fragment) const {
        const auto found = std::ranges::find_if(messagesAtOneSecond, [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
        EXPECT_NE(found, messagesAtOneSecond.end()) << "missing: " << fragment;
        return static_cast<std::size_t>(found - messagesAtOneSecond.begin());
    }
};

TEST(StartupBootstrap, ACleanStartTakesTheWindowsInPutsFocusBackAndShowsTheLayoutOnce) {
    BootstrapRun run;

    run.app.run();

    const std::size_t begin = run.position("event=startup.bootstrap.begin");
    const std::size_t completed = run.position("event=startup.bootstrap.completed");
    const std::size_t restored = run.position("Focused Desktop 1, WorkArea");
    EXPECT_LT(begin, completed);
    EXPECT_LT(completed, restored);
    EXPECT_TRUE(std::regex_search(run.messagesAtOneSecond[completed], std::regex(" durationMs=[0-9]+$"))) << run.messagesAtOneSecond[completed];
    EXPECT_NE(run.messagesAtOneSecond[restored].find("Mail - Notes"), std::string::npos) << run.messagesAtOneSecond[restored];
    EXPECT_TRUE(run.app.traces("startup.focus-restoration.superseded").empty());
    EXPECT_EQ(run.activations, 1);
    EXPECT_EQ(run.layoutsShown(), 1);
}

// Without the bootstrap the start-up activates management itself, once.
TEST(StartupBootstrap, ASwitchedOffBootstrapLeavesTheActivationToTheStartUp) {
    BootstrapRun run(std::map<std::string, std::string>{{"CORVANE_BOOTSTRAP", "0"}});

    run.app.run();

    EXPECT_TRUE(run.app.traces("startup.bootstrap.begin").empty());
    EXPECT_EQ(run.activations, 1);
}

// The user went to another Desktop while the bootstrap ran: their choice
// stays, and management is still activated once.
TEST(StartupBootstrap, ADesktopSwitchDuringTheBootstrapSupersedesTheFocusRestoration) {
    BootstrapRun run;
    run.holdWorkspaceEventsFor(0.3);
    run.app.at(0.1, [&] { run.app.world()->showSpace(run.otherDesktop); });

    run.app.run();

    EXPECT_EQ(run.app.traces("startup.focus-restoration.superseded").size(), 1u);
    const auto restored = std::ranges::find_if(run.messagesAtOneSecond, [](const std::string& line) { return line.starts_with("Focused Desktop 1,"); });
    EXPECT_EQ(restored, run.messagesAtOneSecond.end());
    EXPECT_EQ(run.activations, 1);
}

// A pager activated the Draft while the bootstrap ran: the start's focus
// gives way to it, and the model takes the Draft's WorkArea as focused, as
// the window manager shows it, though its focus change came before
// management was active.
TEST(StartupBootstrap, AnActivationAnotherProgramAskedForDuringTheBootstrapIsTheFocusTheModelTakes) {
    BootstrapRun run;
    auto requested = std::make_shared<std::atomic<std::uint64_t>>(0);
    run.app.platform().requestedActivationRevision = [requested] { return requested->load(); };
    run.holdWorkspaceEventsFor(0.3);
    run.app.at(0.1, [&] {
        ++*requested;
        run.app.world()->focusWindow(run.draft);
    });

    run.app.run();

    EXPECT_EQ(run.app.traces("startup.focus-restoration.superseded").size(), 1u);
    EXPECT_EQ(run.app.traces("startup.focus-restoration.adopts-activated-focus").size(), 1u);
    EXPECT_FALSE(run.app.traces("model.focus.committed").empty()) << "the model never took a focus";
    const auto restored = std::ranges::find_if(run.messagesAtOneSecond, [](const std::string& line) { return line.find("Mail - Notes") != std::string::npos; });
    EXPECT_EQ(restored, run.messagesAtOneSecond.end()) << "the start's own focus went over the activation: " << *restored;
    EXPECT_EQ(run.activations, 1);
}

// The window focused at launch belongs to an excluded application, so the
// restoration has to bring the selected WorkArea's window forward, and that
// window's application refuses to come to the front: the restoration fails
// after the bootstrap succeeded. The failure is logged, the layout is shown
// once so the user sees where things are, and management is still
// activated once.
TEST(StartupBootstrap, AFailedFocusRestorationIsLoggedAndShowsTheLayoutOnce) {
    BootstrapRun run;
    std::filesystem::create_directories(run.app.settingsFolder());
    writeFile(run.app.settingsFolder() / "excluded-apps.json",
              std::string(R"({"schemaVersion": 1, "exclusions": [{"bundleIdentifier": "com.example.mail", "displayName": "Mail"}]})"));
    run.app.world()->configureApplication(run.editor, [](SimApplication& application) { application.acceptsActivation = false; });

    run.app.run();

    const std::size_t skipped =
        run.position("Startup focus restoration skipped: Could not confirm focused-window and front-order convergence for Editor - Draft.");
    EXPECT_LT(run.position("event=startup.bootstrap.completed"), skipped);
    EXPECT_TRUE(run.app.traces("startup.focus-restoration.superseded").empty());
    EXPECT_EQ(run.activations, 1);
    EXPECT_EQ(run.layoutsShown(), 1);
}

}  // namespace
}  // namespace corvane::testing
