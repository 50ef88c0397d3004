// The layout editor end to end: corvane runs in this process on the X11
// backend against a private display and tiles two terminals into a custom
// "halves" layout; on the Settings window's Layouts page the second
// WorkArea's handle is dragged to 30 % of the width, the layout saved and
// applied, and the second terminal narrows while the first stays. Frames
// are read back from the server; every wait ends on what it waits for,
// with a deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/settings/ui/LayoutPreviewView.hpp"
#include "CorvaneCore/settings/ui/LayoutSettingsView.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"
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

constexpr double kEditorPollInterval = 0.05;

// Checks `condition` every 0.05 s on the main queue and then calls one of `next` and `failed`,
// once. Between checks the queue is free, so the session and Qt go on working. `deadline` is a
// point on the runtime's uptime clock, not a length. The callbacks are copied into each block, but
// what they capture by reference must live until the last check.
void pollEditorUntil(ProductionRuntime& runtime, double deadline, std::function<bool()> condition, std::function<void()> next, std::function<void()> failed) {
    runtime.mainQueue()->asyncAfter(kEditorPollInterval, [&runtime, deadline, condition, next, failed] {
        // The condition goes first, so an outcome found on a late check still counts as success.
        if (condition()) return next();
        if (runtime.uptime() > deadline) return failed();
        pollEditorUntil(runtime, deadline, condition, next, failed);
    });
}

// Hands the event straight to the widget, past the X server, and returns after it was handled, so
// consecutive calls make one drag in order. `buttons` is what is held after the event: the left
// button for press and move, none for release. A move names no button of its own, as Qt expects.
void sendPreviewMouse(QWidget* preview, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, preview->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(preview, &event);
}

TEST(LayoutEditorLive, ANarrowerWorkAreaSavedAndAppliedNarrowsItsTerminal) {
    X11TestDisplay display(Size{1600, 1000});
    testing::ScratchFolder home;
    testing::stageCompletedOnboarding(home.path());
    std::filesystem::create_directories(home / "data" / "Corvane");
    // The layout must be on disk before the session starts. WorkArea 2 begins at 0.5 of the width,
    // and the drag below changes its width alone, from 0.5 to 0.3. The id "halves" comes back in
    // the status text checked at the end.
    std::ofstream(home.path() / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    // Both open 360 wide, well under the 700 the first wait asks for, so that wait cannot end
    // before the terminals are tiled.
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "left", .className = "CorvaneEditorLeft", .frame = Rect(60, 60, 360, 260)},
        {.title = "right", .className = "CorvaneEditorRight", .frame = Rect(900, 60, 360, 260)},
    });

    // Qt connects to the process's display: the Settings window must show on this one.
    ::setenv("DISPLAY", display.displayName().c_str(), 1);
    // Comes before what refers to it, so that it is destroyed after them.
    ProductionRuntime runtime;
    LinuxStackSampler stackSampler;
    SimulatedPlatformOptions options;
    options.environment = testing::inProcessSessionEnvironment(display.displayName(), home.path());
    QtMainLoop qtMainLoop(runtime, options.environment, false);
    auto platform = makeX11Platform(runtime, options, display.displayName());
    ASSERT_TRUE(platform);
    CorvaneAppServices services{runtime, std::move(*platform)};
    services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
    services.stackSampler = &stackSampler;
    // Both this and `session` are filled in while the application runs; the callbacks test them
    // for null before use.
    QtSettingsWindow* window = nullptr;
    testing::keepSettingsWindow(services, window);
    CorvaneAppSession* session = nullptr;
    services.onComponentsBuilt = [&session](CorvaneAppSession& built) { session = &built; };

    const auto frameOf = [&services](const X11TestWindow& window) { return testing::accessibleFrameOf(services, window); };
    const auto left = [&] { return frameOf(terminals[0]); };
    const auto right = [&] { return frameOf(terminals[1]); };
    // Stays empty if the tiling was never reached, which the assertion after the run checks before
    // reading it.
    std::optional<Rect> leftBefore;
    std::string saved;
    testing::X11Pixel farRightBefore;
    testing::X11Pixel farRightAfter;
    testing::X11Pixel insideAfter;
    std::string failure;
    // Resolved from the running executable, so the pictures land beside it whatever the working
    // directory is.
    const auto folder = std::filesystem::canonical("/proc/self/exe").parent_path() / "test-artefacts";
    std::filesystem::create_directories(folder);
    const auto quit = [&] { services.platform.defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate)); };
    // Makes a callback and fails nothing by itself: the frames in the message are read when the
    // callback runs, so they show the state at the timeout. `what` is copied because the callback
    // outlives this call. Where a failure is known at once, the result is called on the spot with
    // a second pair of parentheses.
    const auto fail = [&](std::string what) {
        return [&, what] {
            failure = what + ": left " + std::to_string(left().minX()) + " wide " + std::to_string(left().width()) + ", right " +
                      std::to_string(right().minX()) + " wide " + std::to_string(right().width());
            quit();
        };
    };
    // A length of time, in spite of its name: each wait adds it to the uptime at its own start, so
    // a slow first stage does not shorten the later ones.
    const double deadline = testing::testDeadlineSeconds(20);
    // Declared out here because the later callbacks use it after the one that sets it has
    // returned.
    LayoutSettingsView* editor = nullptr;
    runtime.mainQueue()->async([&] {
        pollEditorUntil(
            runtime, runtime.uptime() + deadline, [&] { return session && left().width() > 700 && right().minX() > 780 && right().width() > 700; },
            [&] {
                // The tiled frame, not the one the terminal opened with: it is what the first
                // terminal is compared with after the change.
                leftBefore = left();
                auto settings = session->components().unifiedSettings;
                settings->setSelectedPage(SettingsPage::layouts);
                settings->show();
                // The page was selected before this, so the content should be the layout editor;
                // with no window, or another page, the result is null and the test ends with a
                // message instead of using it.
                editor = window ? dynamic_cast<LayoutSettingsView*>(window->contentView()) : nullptr;
                if (!editor) return fail("no Layouts page")();
                // WorkArea 2 fills the right half of the 536-point drawing area:
                // its handle zone ends at the corner (548, 248).
                QWidget* preview = editor->preview();
                // 6 points in from the corner on both axes, so the press lands inside the handle
                // zone and not on its edge.
                const QPointF handle(542, 242);
                sendPreviewMouse(preview, QEvent::MouseButtonPress, handle, Qt::LeftButton);
                // 0.2 × 536 is 107.2 points to the left. The WorkArea's right edge goes from 548
                // to 440.8 while its left edge stays at 280, the middle of the area: 160.8 of 536
                // is a width of 0.3.
                sendPreviewMouse(preview, QEvent::MouseMove, handle - QPointF(0.2 * 536, 0), Qt::LeftButton);
                // Released where the move ended, so the release adds no distance.
                sendPreviewMouse(preview, QEvent::MouseButtonRelease, handle - QPointF(0.2 * 536, 0), Qt::NoButton);
                editor->button("Save")->click();
                // Read directly after the click, before any later action can replace the text; it
                // is compared once the run is over.
                saved = editor->statusLabel()->text().toStdString();
                pollEditorUntil(
                    runtime, runtime.uptime() + deadline,
                    [&] {
                        // Showing the window does not put its pixels on the screen at once. The
                        // middle of the 1600 × 1000 screen is watched until it is no longer black,
                        // so that the picture shows a drawn window.
                        const auto image = testing::readX11Screen(display.connection(), display.root());
                        return image.pixel(800, 500) != testing::X11Pixel{0, 0, 0};
                    },
                    [&] {
                        const auto image = testing::readX11Screen(display.connection(), display.root());
                        testing::writeX11Screenshot(image, folder / "layout-editor.png");
                        // A point in the right half that the second terminal covers now and will
                        // not cover at 30 %, when it ends near 1280. It is read before Apply is
                        // clicked, as afterwards the terminal may already have moved.
                        farRightBefore = image.pixel(1500, 975);
                        editor->button("Apply")->click();
                        // The terminal's new frame, then its pixels: the right fifth of the screen shows the desktop again.
                        pollEditorUntil(
                            runtime, runtime.uptime() + deadline,
                            [&] {
                                // Passes between 440 and 520 pixels; a terminal still filling its
                                // half is far wider. The screen is read only once the frame fits,
                                // since a window's new geometry can be there before its pixels
                                // are.
                                if (std::abs(right().width() - 0.3 * 1600) >= 40) return false;
                                const auto applied = testing::readX11Screen(display.connection(), display.root());
                                // Both points come from one reading, so they belong to the same
                                // moment. x = 1000 lies inside the narrowed terminal, x = 1500 to
                                // the right of it.
                                farRightAfter = applied.pixel(1500, 975);
                                insideAfter = applied.pixel(1000, 975);
                                return farRightAfter != farRightBefore;
                            },
                            [&] {
                                testing::writeX11Screenshot(display.connection(), display.root(), folder / "layout-editor-applied.png");
                                quit();
                            },
                            fail("the second terminal did not narrow"));
                    },
                    [&] {
                        // The picture is written first, because the failure callback asks the
                        // application to quit.
                        testing::writeX11Screenshot(display.connection(), display.root(), folder / "layout-editor-failed.png");
                        fail("the Settings window was not drawn")();
                    });
            },
            fail("the terminals were not tiled into halves"));
    });
    // Needed before `run`, which is where the queued stages above begin to work.
    corvane::testing::supplyDrawNothingHosts(services);
    EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kExitedNormally);

    EXPECT_EQ(failure, "");
    // Shows that Save itself reported success, apart from what Apply did to the windows.
    EXPECT_EQ(saved, "Saved layout halves.");
    EXPECT_TRUE(std::filesystem::exists(folder / "layout-editor.png"));
    ASSERT_TRUE(leftBefore);
    // The terminals are still open after corvane has ended, so their final frames can be read
    // here; they are closed last for that reason.
    EXPECT_NEAR(left().minX(), leftBefore->minX(), 4);
    EXPECT_NEAR(left().width(), leftBefore->width(), 4) << "the first terminal stays";
    EXPECT_NEAR(right().width(), 0.3 * 1600, 40) << "the second terminal narrows to about 30 % of the screen";
    // Below the Settings window: the terminal's white background left the right edge and stays inside its new frame.
    EXPECT_EQ(farRightBefore, insideAfter) << describe(farRightBefore) << " " << describe(insideAfter);
    // Together with the check above: the same colour still shows at x = 1000 and has gone from x =
    // 1500, so the terminal was really redrawn narrower and not just reported so.
    EXPECT_NE(farRightAfter, farRightBefore) << describe(farRightAfter);
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane
