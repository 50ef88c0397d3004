// An exclusion's round trip end to end: corvane runs in this process on the
// X11 backend against a private display split 50/50, an xterm in each half
// and the second WorkArea selected. Excluding XTerm on the Settings window's
// Excluded Apps page releases both terminals and leaves the keyboard in
// Settings; removing the exclusion takes each back into its own WorkArea at
// once, without a click; a layout set from the Corvane Menu right after
// applies to them. Every wait ends on what it waits for, with a deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/settings/AppExclusionSettingsController.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/shell/StartupTuning.hpp"
#include "CorvaneCore/shell/ui/QtOwnWindowRegistration.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneLive/InProcessSession.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/LinuxStackSampler.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/shell/DrawNothingHostServices.hpp"

namespace corvane {
namespace {

using testing::X11TestDisplay;
using testing::X11TestWindow;

// One stage of the scenario. `act` may be empty, for a stage that merely waits. `until` is asked
// again and again on the main queue until it first returns true, so it may also record what it
// saw, such as a time, on the call that succeeds. `name` is what the test reports when the stage
// runs out of time.
struct ExclusionStep {
    std::string name;
    std::function<void()> act;
    std::function<bool()> until;
    // Seconds the outcome may take.
    double within = 20;
};

// Runs the steps one after another without blocking the main queue, on which corvane runs too:
// each check is a delayed block that either moves on to the next index, gives up or queues the
// next check. `done` gets an empty string after the last step, or the name of the step that timed
// out, and no later step runs then. `runtime` and `steps` are held by reference across those
// blocks, so both must outlive the run.
void runExclusionSteps(ProductionRuntime& runtime, const std::vector<ExclusionStep>& steps, std::size_t index, std::function<void(const std::string&)> done) {
    if (index == steps.size()) return done("");
    const ExclusionStep& step = steps[index];
    if (step.act) step.act();
    // The clock starts once `act` has returned, so a slow action takes nothing from the time its
    // outcome has.
    const double deadline = runtime.uptime() + testing::testDeadlineSeconds(step.within);
    // A local struct because the check has to queue itself again by name, which a plain lambda
    // cannot do.
    struct Poller {
        static void next(ProductionRuntime& runtime, const std::vector<ExclusionStep>& steps, std::size_t index, double deadline,
                         std::function<void(const std::string&)> done) {
            // The first check also comes 0.05 s after the action, never in the same call, so that
            // what the action queued can run in between. `done` is copied into each block, as the
            // caller's own may be gone by then.
            runtime.mainQueue()->asyncAfter(0.05, [&runtime, &steps, index, deadline, done] {
                // Asked before the deadline is looked at: an outcome that has come about by the
                // last check counts, even if that check itself ran late.
                if (steps[index].until()) return runExclusionSteps(runtime, steps, index + 1, done);
                if (runtime.uptime() > deadline) return done(steps[index].name);
                next(runtime, steps, index, deadline, done);
            });
        }
    };
    Poller::next(runtime, steps, index, deadline, done);
}

TEST(ExcludedAppsLive, AnExclusionRemovedPutsEachTerminalBackInItsOwnWorkAreaWithoutAClick) {
    X11TestDisplay display(Size{1600, 1000});
    testing::ScratchFolder home;
    testing::stageCompletedOnboarding(home.path());
    std::filesystem::create_directories(home / "data" / "Corvane");
    // Written before the session starts, which is to find it as its default layout: on the
    // 1600-pixel screen WorkArea 1 spans 0 to 800 and WorkArea 2 spans 800 to 1600. The temporary
    // stream closes at the end of the statement, so the file is complete from there on.
    std::ofstream(home.path() / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    // XTerm as the system's own desktop entry names it.
    std::filesystem::create_directories(home / "data" / "applications");
    const auto xtermEntry = home / "data" / "applications" / "xterm.desktop";
    // StartupWMClass is the class both terminals are opened with, so this one entry stands for the
    // two of them when it is excluded.
    std::ofstream(xtermEntry) << "[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nStartupWMClass=XTerm\n";
    // Each starts inside its own half but only 360 wide, which `inHalf` refuses, so the first step
    // cannot pass on the untiled frames.
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "left", .className = "XTerm", .frame = Rect(60, 600, 360, 200), .background = "#20C040"},
        {.title = "right", .className = "XTerm", .frame = Rect(1180, 600, 360, 200), .background = "#2040C0"},
    });

    ::setenv("DISPLAY", display.displayName().c_str(), 1);
    // Declared ahead of the services, the main loop and the sampler's users, which refer to it:
    // locals are destroyed in reverse order, so it goes last.
    ProductionRuntime runtime;
    LinuxStackSampler stackSampler;
    SimulatedPlatformOptions options;
    options.environment = testing::inProcessSessionEnvironment(display.displayName(), home.path());
    QtMainLoop qtMainLoop(runtime, options.environment, false);
    auto platform = makeX11Platform(runtime, options, display.displayName());
    ASSERT_TRUE(platform);
    // The platform is moved out here; from now on it is reached through `services.platform`.
    CorvaneAppServices services{runtime, std::move(*platform)};
    // As the program does: the Settings window's activation is Corvane's own,
    // no application's, so it holds back no automatic pass after it.
    const std::shared_ptr<void> ownWindowRegistration = registerQtOwnWindows(services.platform.ownWindows);
    services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
    services.stackSampler = &stackSampler;
    // Null until the Settings window exists, which is why `settingsHasKeyboard` tests it first.
    QtSettingsWindow* window = nullptr;
    testing::keepSettingsWindow(services, window);
    CorvaneAppSession* session = nullptr;
    // The session is built inside `CorvaneApp::run`, so this pointer is null when the first step
    // starts; that step tests it before anything reads the components.
    services.onComponentsBuilt = [&session](CorvaneAppSession& built) { session = &built; };

    const auto frameOf = [&services](const X11TestWindow& terminal) { return testing::accessibleFrameOf(services, terminal); };
    // The process id of each window in each WorkArea of the shown layer, as the model holds them.
    const auto stacks = [&]() -> std::map<std::int64_t, std::set<std::int32_t>> {
        const auto& components = session->components();
        // The model is read on its own queue, and plain process ids are handed back, so nothing
        // that belongs to the model is touched from the main queue afterwards. WorkAreas with the
        // same id in several profiles share one set, and an empty WorkArea has no entry; indexing
        // the returned copy then gives an empty set.
        return components.modelRuntime->queue()->syncResult([&] {
            std::map<std::int64_t, std::set<std::int32_t>> held;
            for (const auto& [key, profile] : components.profileStore->profilesBySpaceID()) {
                for (const auto& [id, workArea] : profile->activeLayer()->workAreas()) {
                    for (const auto& managed : workArea->windows()) held[id].insert(managed->pid());
                }
            }
            return held;
        });
    };
    // Goes by process id, so it tells the terminals apart though their class is the same.
    const auto holds = [&](std::int64_t workArea, const X11TestWindow& terminal) { return stacks()[workArea].contains(terminal.pid); };
    // Allows 4 pixels either way at the left edge: with 8 expected, 4 to 12 passes. The width must
    // lie between 700 and 800, which fits a half of 1600 less its gaps, but neither the opening
    // 360 nor the full width.
    const auto inHalf = [&](const X11TestWindow& terminal, double minX) {
        const Rect frame = frameOf(terminal);
        return std::abs(frame.minX() - minX) <= 4 && frame.width() > 700 && frame.width() < 800;
    };
    // Asks the X server where the input focus is, not Qt, so it also notices focus that went to a
    // terminal.
    const auto settingsHasKeyboard = [&] { return window && window->isVisible() && display.inputFocusIsIn(static_cast<xcb_window_t>(window->winId())); };
    const auto type = [&](std::uint32_t key, std::uint32_t held) { display.typeKey(x11KeyCode(key).value(), {x11KeyCode(held).value()}); };

    std::shared_ptr<AppExclusionSettingsController> exclusions;
    // Set both when the exclusion is added and when it is removed, so `sinceChange` counts from
    // the later of the two.
    double changedAt = 0;
    const auto sinceChange = [&] { return runtime.uptime() - changedAt; };
    double readmittedAfter = 0;
    // Automatic passes wait for an application's activation to settle; the
    // removal comes after the terminal's has, so that what it is timed on
    // is its own pass.
    double activatedAt = 0;
    // `activatedAt` is taken when a check sees the terminal active, at or after the activation
    // itself, so this can err only towards waiting longer.
    const auto activationSettled = [&] { return runtime.uptime() - activatedAt > startup_tuning::kSpaceOwnershipActivationSettlingInterval; };
    const std::vector<ExclusionStep> steps{
        {"both terminals tiled, one in each half", {},
         [&] { return session && holds(1, terminals[0]) && holds(2, terminals[1]) && inHalf(terminals[0], 8) && inHalf(terminals[1], 804); }},
        {"Alt+L selecting WorkArea 2", [&] { type(testing::kVirtualKeyL, testing::kVirtualKeyOption); },
         [&] {
             // The time is stored on the one call that returns true; the runner does not ask this
             // step again.
             if (display.activeWindow() != terminals[1].id) return false;
             activatedAt = runtime.uptime();
             return true;
         }},
        {"Settings open on Excluded Apps with the keyboard",
         [&] {
             auto settings = session->components().unifiedSettings;
             settings->setSelectedPage(SettingsPage::excludedApps);
             settings->show();
         },
         [&] {
             // Fetched here for the two later steps that add and remove the exclusion; holding the
             // shared pointer keeps the controller alive for them.
             exclusions = session->components().unifiedSettings->exclusionController();
             return exclusions && settingsHasKeyboard();
         }},
        {"excluding XTerm releasing both terminals",
         [&] {
             exclusions->addApplications({xtermEntry});
             changedAt = runtime.uptime();
         },
         [&] { return stacks()[1].empty() && stacks()[2].empty(); }},
        // The released terminals stay where they are, past the automatic
        // passes that follow, and the keyboard where the user is.
        {"the keyboard still in Settings half a second on and once the activation has settled", {},
         [&] {
             // Losing the keyboard does not end the step at once: it is asked again until the
             // deadline. To pass, one check must find the focus in Settings, both waits over and
             // the terminals still at their tiled frames, though no WorkArea holds them any more.
             if (!settingsHasKeyboard()) return false;
             return sinceChange() > 0.5 && activationSettled() && settingsHasKeyboard() && inHalf(terminals[0], 8) && inHalf(terminals[1], 804);
         }},
        {"removing the exclusion taking each terminal back into its own WorkArea",
         [&] {
             // Taken before the removal, to show the excluded state, and before `changedAt` is
             // set, so that writing the picture does not count towards the readmission time.
             testing::writeX11Screenshot(display.connection(), display.root(), testing::testArtefactsFolder() / "excluded-apps-excluded.png");
             // `removeSelectedApps` is given no argument, so the selection has to be made first;
             // row 0 is the entry added above.
             exclusions->selectionChanged({0});
             exclusions->removeSelectedApps();
             changedAt = runtime.uptime();
         },
         [&] {
             // Each terminal must be back in the WorkArea it came from: both in one, or the two
             // swapped, does not pass.
             if (!holds(1, terminals[0]) || !holds(2, terminals[1])) return false;
             // Measured at the check that sees it, so it may exceed the true time by about one
             // polling interval.
             readmittedAfter = sinceChange();
             return true;
         },
         1.0},
        {"Full from the Corvane Menu at once applying to both", [&] { session->components().menuBar->perform(StatusMenuAction::setLayout, "full"); },
         [&] {
             // The second terminal has to move from about 804 to about 8 as well as widen, so a
             // layout that reached just one of the two fails.
             const Rect left = frameOf(terminals[0]);
             const Rect right = frameOf(terminals[1]);
             return left.width() > 1500 && right.width() > 1500 && std::abs(left.minX() - 8) <= 4 && std::abs(right.minX() - 8) <= 4;
         }},
    };
    std::string failure;
    // Ends the run by posting the termination notification, after which `CorvaneApp::run` can
    // return and the expectations below are reached.
    const auto quit = [&] { services.platform.defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate)); };
    // Queued before the loop runs, so the steps begin inside `CorvaneApp::run`. The locals
    // captured by reference stay valid because that call does not return until the run has ended.
    runtime.mainQueue()->async([&] {
        runExclusionSteps(runtime, steps, 0, [&](const std::string& failed) {
            failure = failed;
            // The picture is taken before quitting, while the windows are still up, whether the
            // steps succeeded or not.
            testing::writeX11Screenshot(display.connection(), display.root(),
                                        testing::testArtefactsFolder() / (failed.empty() ? "excluded-apps-readmitted.png" : "excluded-apps-failed.png"));
            quit();
        });
    });
    // Has to come before `run`, which takes the services as they are then.
    corvane::testing::supplyDrawNothingHosts(services);
    EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kExitedNormally);

    EXPECT_EQ(failure, "") << "the step that did not come to pass";
    // Stays at 0.00 if the readmission step was not passed.
    std::printf("readmitted %.2f s after the exclusion was removed\n", readmittedAfter);
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane
