// A placement rule end to end: corvane runs in this process on the X11
// backend against a private display with three columns. On the Settings
// window's Rules page "Add Rule…" opens the editor, the "build log"
// terminal is picked in its Window menu, "Place in WorkArea" and WorkArea 3
// are chosen and the rule saved; a new "build log" terminal then opens in
// the third column while the first column holds the selection. Frames are
// read back from the server, the result checked in the screen's pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialog.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialogHost.hpp"
#include "CorvaneCore/settings/ui/WindowRulesSettingsView.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneLive/InProcessSession.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/LinuxStackSampler.hpp"
#include "CorvanePlatform/x11/X11Platform.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/shell/DrawNothingHostServices.hpp"

namespace corvane {
namespace {

using testing::X11TestDisplay;
using testing::X11TestWindow;

// Returns at once: each check is a new main-queue block 50 ms later, so the app's loop keeps
// running between checks. The condition is tested before the deadline, so one that holds on a late
// tick still counts. Either `next` or `failed` runs, once. `deadline` is an absolute uptime, and
// `runtime` is held by reference, so it must outlive the pending block.
void pollRuleUntil(ProductionRuntime& runtime, double deadline, std::function<bool()> condition, std::function<void()> next, std::function<void()> failed) {
    runtime.mainQueue()->asyncAfter(0.05, [&runtime, deadline, condition, next, failed] {
        if (condition()) return next();
        if (runtime.uptime() > deadline) return failed();
        pollRuleUntil(runtime, deadline, condition, next, failed);
    });
}

// Looks at the top-level widgets themselves and at their children, since the editor may be either.
// A hidden dialog is passed over, and null means none is visible.
WindowRuleEditorDialog* shownRuleEditor() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = dynamic_cast<WindowRuleEditorDialog*>(top); dialog && dialog->isVisible()) return dialog;
        for (auto* dialog : top->findChildren<WindowRuleEditorDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
    }
    return nullptr;
}

TEST(WindowRuleLive, APlacementRuleOpensTheNextBuildLogInTheThirdColumn) {
    X11TestDisplay display(Size{1500, 1000});
    testing::ScratchFolder home;
    testing::stageCompletedOnboarding(home.path());
    std::filesystem::create_directories(home / "data" / "Corvane");
    // Written before the app starts, so that it finds this layout as its default. On the
    // 1500-pixel-wide display each column is about 500 wide, and WorkArea 3 begins at 0.6667 ×
    // 1500 ≈ 1000.
    std::ofstream(home.path() / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "thirds", "layouts": [{"id": "thirds", "title": "Thirds",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.3333}, {"id": 2, "xRatio": 0.3333, "widthRatio": 0.3334},)"
           R"( {"id": 3, "xRatio": 0.6667, "widthRatio": 0.3333}]}]})";
    // Opens 360 wide, narrower than a column, so that a later width near 500 shows it has been
    // tiled.
    const std::vector<X11TestWindow> first =
        display.openTerminals({{.title = "build log", .className = "CorvaneRuleLog", .frame = Rect(60, 60, 360, 260), .background = "#20C040"}});

    ::setenv("DISPLAY", display.displayName().c_str(), 1);
    ProductionRuntime runtime;
    LinuxStackSampler stackSampler;
    SimulatedPlatformOptions options;
    options.environment = testing::inProcessSessionEnvironment(display.displayName(), home.path());
    QtMainLoop qtMainLoop(runtime, options.environment, false);
    auto platform = makeX11Platform(runtime, options, display.displayName());
    ASSERT_TRUE(platform);
    CorvaneAppServices services{runtime, std::move(*platform)};
    // Services keeps plain pointers to the runtime's observers and to the sampler, so both are
    // declared before it and outlive it.
    services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
    services.stackSampler = &stackSampler;
    QtSettingsWindow* window = nullptr;
    testing::keepSettingsWindow(services, window);
    services.makeWindowRuleEditorHost = makeWindowRuleEditorDialogHost;
    CorvaneAppSession* session = nullptr;
    // `session` stays null until the app has built its components, which happens inside run(); the
    // first poll therefore tests it before anything else.
    services.onComponentsBuilt = [&session](CorvaneAppSession& built) { session = &built; };

    const auto frameOf = [&services](const X11TestWindow& terminal) { return testing::accessibleFrameOf(services, terminal); };
    std::vector<X11TestWindow> second;
    std::optional<Rect> placed;
    testing::X11Pixel thirdColumn;
    testing::X11Pixel firstColumn;
    std::string failure;
    const auto folder = std::filesystem::canonical("/proc/self/exe").parent_path() / "test-artefacts";
    std::filesystem::create_directories(folder);
    // Success and failure both end the run this way, so the exit code does not tell them apart;
    // `failure` does.
    const auto quit = [&] { services.platform.defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate)); };
    // Builds a callback and reports nothing until that is called. `what` is captured by copy
    // because the parameter is gone by the time a poll fails.
    const auto fail = [&](std::string what) {
        return [&, what] {
            failure = what;
            testing::writeX11Screenshot(display.connection(), display.root(), folder / "window-rule-failed.png");
            quit();
        };
    };
    const double deadline = testing::testDeadlineSeconds(20);
    std::shared_ptr<WindowRulesSettingsController> rules;
    // Queued before run() and carried out by its loop. The steps nest, each starting from the
    // callback of the one before, and they reach the test's locals by reference, which holds
    // because run() returns before those locals go.
    runtime.mainQueue()->async([&] {
        // Each step adds the deadline to the current uptime, so a slow step takes no time from the
        // next. A width between 400 and 560 rules out both the opening 360 and the full 1500.
        pollRuleUntil(
            runtime, runtime.uptime() + deadline, [&] { return session && frameOf(first[0]).width() > 400 && frameOf(first[0]).width() < 560; },
            [&] {
                auto settings = session->components().unifiedSettings;
                settings->setSelectedPage(SettingsPage::rules);
                settings->show();
                rules = settings->rulesController();
                // A missing window or a content view of another kind gives null here, and the run
                // then ends with a message instead of a crash.
                auto* pane = window ? dynamic_cast<WindowRulesSettingsView*>(window->contentView()) : nullptr;
                if (!pane || !rules) return fail("no Rules page")();
                // If no button carries this exact label, nothing is clicked and the poll below
                // reports it by running out of time.
                for (auto* button : pane->findChildren<QPushButton*>()) {
                    if (button->text() == "Add Rule\u2026") button->click();
                }
                pollRuleUntil(
                    runtime, runtime.uptime() + deadline, [&] { return shownRuleEditor() && shownRuleEditor()->saveButton()->isEnabled(); },
                    [&] {
                        WindowRuleEditorDialog* editor = shownRuleEditor();
                        for (QAction* action : editor->windowMenu()->menu()->actions()) {
                            if (action->text().trimmed() == "build log") action->trigger();
                        }
                        // These choices go to the controller's editor, not through the dialog's
                        // widgets, so the dialog is refreshed before Save is clicked; click() does
                        // nothing on a disabled button.
                        rules->editor()->setActionIndex(1);
                        rules->editor()->chooseWorkArea(3);
                        editor->refresh();
                        editor->saveButton()->click();
                        // The controller having no editor any more is the sign that the dialog is
                        // done; the file read after the run shows what was stored.
                        pollRuleUntil(
                            runtime, runtime.uptime() + deadline, [&] { return !rules->editor(); },
                            [&] {
                                // Opened only after the save, with the first terminal's title and
                                // class but another colour. It asks for x = 60, so ending up in
                                // the third column cannot be its own doing.
                                second = display.openTerminals(
                                    {{.title = "build log", .className = "CorvaneRuleLog", .frame = Rect(60, 400, 360, 260), .background = "#2040C0"}});
                                // The frame moves before the terminal paints what it
                                // gained: the screen is read until it shows the move.
                                const auto sampleScreen = [&] {
                                    // Stored on every poll, so after a timeout the checks below
                                    // still see the last frame read. The 900 limit lies past the
                                    // second column's start at about 500 and short of the third's
                                    // at 1000.
                                    placed = frameOf(second[0]);
                                    if (placed->minX() <= 900) return false;
                                    const auto image = testing::readX11Screen(display.connection(), display.root());
                                    // Both points are 20 pixels above the bottom edge. The
                                    // terminals first reach down only to 320 and 660, so their
                                    // colours appear here only once they have grown to fill their
                                    // columns.
                                    thirdColumn = image.pixel(1300, 980);
                                    firstColumn = image.pixel(200, 980);
                                    if (thirdColumn != testing::X11Pixel{0x20, 0x40, 0xC0} || firstColumn != testing::X11Pixel{0x20, 0xC0, 0x40}) return false;
                                    testing::writeX11Screenshot(image, folder / "window-rule-placed.png");
                                    return true;
                                };
                                pollRuleUntil(runtime, runtime.uptime() + deadline, sampleScreen, quit,
                                              fail("the new build log did not open in the third column"));
                            },
                            fail("the rule was not saved"));
                    },
                    fail("the rule editor did not load"));
            },
            fail("the terminal was not tiled into the first column"));
    });
    corvane::testing::supplyDrawNothingHosts(services);
    // Blocks until `quit` is called; every poll above runs inside this call.
    EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kExitedNormally);

    EXPECT_EQ(failure, "");
    // Empty if an earlier step failed, so the test stops here before reading it.
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->minX(), 1000, 20);
    // A file that is absent reads as an empty string, which fails the search below.
    const std::string saved = [&] {
        std::ifstream file(home / "data" / "Corvane" / "window-rules.json");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    EXPECT_TRUE(saved.find("\"workAreaID\": 3") != std::string::npos || saved.find("\"workAreaID\":3") != std::string::npos) << saved;
    // The new terminal's blue fills the third column; the first keeps its green.
    EXPECT_EQ(thirdColumn, (testing::X11Pixel{0x20, 0x40, 0xC0})) << describe(thirdColumn);
    // Green here also shows that the new terminal did not cover the first one.
    EXPECT_EQ(firstColumn, (testing::X11Pixel{0x20, 0xC0, 0x40})) << describe(firstColumn);
    display.closeWindows(first);
    display.closeWindows(second);
}

}  // namespace
}  // namespace corvane
