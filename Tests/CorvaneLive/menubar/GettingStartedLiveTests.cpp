// Getting Started on a first launch, end to end: corvane runs in this
// process on the X11 backend against a private display with two terminals
// open. The window shows on screen while the terminals stay where they
// are; pressing Continue through its pages ends the hold, and both
// terminals are tiled. The screen is saved as test-artefacts/
// getting-started.png. Every wait ends on what it waits for, with a deadline.

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/Accessibility.hpp"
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

constexpr double kGettingStartedPoll = 0.05;
constexpr double kGettingStartedTolerance = 4;

bool nearPoint(Point actual, Point expected) {
    return std::abs(actual.x - expected.x) <= kGettingStartedTolerance && std::abs(actual.y - expected.y) <= kGettingStartedTolerance;
}

void pollGettingStarted(ProductionRuntime& runtime, double deadline, std::function<bool()> condition, std::function<void()> next,
                        std::function<void()> failed) {
    runtime.mainQueue()->asyncAfter(kGettingStartedPoll, [&runtime, deadline, condition, next, failed] {
        if (condition()) return next();
        if (runtime.uptime() > deadline) return failed();
        pollGettingStarted(runtime, deadline, condition, next, failed);
    });
}

int channelDistance(const testing::X11Pixel& a, QRgb b) {
    return std::max({std::abs(a.red - qRed(b)), std::abs(a.green - qGreen(b)), std::abs(a.blue - qBlue(b))});
}

TEST(GettingStartedLive, AFirstLaunchShowsGettingStartedAndFinishingItTilesTheTerminals) {
    X11TestDisplay display(Size{1600, 1000});
    testing::ScratchFolder home;
    std::filesystem::create_directories(home / "data" / "Corvane");
    std::ofstream(home.path() / "data" / "Corvane" / "layouts.json")
        << R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
           R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "left", .className = "CorvaneOnboardingLeft", .frame = Rect(60, 700, 360, 200)},
        {.title = "right", .className = "CorvaneOnboardingRight", .frame = Rect(1180, 700, 360, 200)},
    });

    ProductionRuntime runtime;
    LinuxStackSampler stackSampler;
    SimulatedPlatformOptions options;
    options.environment = {{"DISPLAY", display.displayName()},
                           {"HOME", home.path().string()},
                           {"XDG_DATA_HOME", (home / "data").string()},
                           {"XDG_CONFIG_HOME", (home / "config").string()}};
    // Qt's windows go to the test display: the user has to see this one.
    qputenv("DISPLAY", QByteArray::fromStdString(display.displayName()));
    QtMainLoop qtMainLoop(runtime, options.environment, false);
    auto platform = makeX11Platform(runtime, options, display.displayName());
    ASSERT_TRUE(platform);
    CorvaneAppServices services{runtime, std::move(*platform)};
    services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
    services.stackSampler = &stackSampler;
    QPointer<QtOnboardingWindow> window;
    services.makeOnboardingWindow = [&window](std::weak_ptr<OnboardingWindowDelegate> delegate) {
        auto made = makeQtOnboardingWindowFactory()(std::move(delegate));
        window = std::dynamic_pointer_cast<QtOnboardingWindow>(made).get();
        return made;
    };
    CorvaneAppSession* session = nullptr;
    services.onComponentsBuilt = [&session](CorvaneAppSession& built) { session = &built; };

    const auto frameOf = [&services](const X11TestWindow& terminal) {
        const auto element = AXElement::uiObject(terminal.pid, terminal.id);
        const auto position = services.platform.accessibility->copyAttributeValue(element, ax_attribute::kPosition);
        const auto size = services.platform.accessibility->copyAttributeValue(element, ax_attribute::kSize);
        if (!position || !size || !position->pointValue() || !size->sizeValue()) return Rect{};
        return Rect(*position->pointValue(), *size->sizeValue());
    };
    const auto left = [&] { return frameOf(terminals[0]); };
    const auto right = [&] { return frameOf(terminals[1]); };
    const Rect leftAtStart = left();
    const Rect rightAtStart = right();

    std::string failure;
    std::optional<Rect> leftWhileShown;
    std::optional<Rect> rightWhileShown;
    int matchingSamples = 0;
    const auto quit = [&] { services.platform.defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate)); };
    const auto artefacts = testing::corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    const auto fail = [&](std::string what) {
        return [&, what] {
            // What the screen showed when the wait gave up.
            testing::writeX11Screenshot(display.connection(), display.root(), artefacts / "getting-started-failed.png");
            failure = what + (window ? (window->isVisible() ? " (window visible at " + std::to_string(window->geometry().x()) + "," +
                                                                  std::to_string(window->geometry().y()) + " size " + std::to_string(window->width()) + "x" + std::to_string(window->height()) +
                                                                  (window->windowHandle() && window->windowHandle()->isExposed() ? " exposed" : " not exposed") + ")"
                                                            : " (window hidden)")
                                     : " (no window)") +
                      ": left " + std::to_string(left().minX()) + "," + std::to_string(left().minY()) + ", right " + std::to_string(right().minX()) +
                      "," + std::to_string(right().minY());
            quit();
        };
    };
    const double deadline = testing::testDeadlineSeconds(20);

    // What the window draws is what the screen shows where the window is.
    const auto windowIsOnScreen = [&] {
        if (!window || !window->isVisible()) return false;
        const QImage drawn = window->grab().toImage();
        const testing::X11ScreenImage screen = testing::readX11Screen(display.connection(), display.root());
        const QPoint origin = window->geometry().topLeft();
        int matching = 0;
        for (const QPoint sample : {QPoint(20, 20), QPoint(380, 300), QPoint(700, 400), QPoint(40, 690), QPoint(740, 700)}) {
            if (channelDistance(screen.pixel(origin.x() + sample.x(), origin.y() + sample.y()), drawn.pixel(sample)) <= 8) ++matching;
        }
        matchingSamples = matching;
        return matching == 5;
    };

    runtime.mainQueue()->async([&] {
        pollGettingStarted(
            runtime, runtime.uptime() + deadline, [&] { return session && windowIsOnScreen(); },
            [&] {
                testing::writeX11Screenshot(display.connection(), display.root(), artefacts / "getting-started.png");
                leftWhileShown = left();
                rightWhileShown = right();
                // Continue through the four pages, then once more on Controls.
                for (int page = 0; page < 5; ++page) {
                    if (!window) return fail("the window closed early")();
                    window->nextButton()->click();
                }
                pollGettingStarted(
                    runtime, runtime.uptime() + deadline,
                    [&] {
                        // Both halves: origins at the gaps, each about half the screen wide.
                        return !window && nearPoint(left().origin, {8, 8}) && nearPoint(right().origin, {800 + 4, 8}) && left().size.width > 700 &&
                               right().size.width > 700;
                    },
                    [&] {
                        testing::writeX11Screenshot(display.connection(), display.root(), artefacts / "getting-started-finished.png");
                        quit();
                    },
                    fail("finishing Getting Started did not tile the terminals"));
            },
            fail("Getting Started did not show"));
    });
    corvane::testing::supplyDrawNothingHosts(services);
    EXPECT_EQ(CorvaneApp::run(services), CorvaneApp::kExitedNormally);

    EXPECT_EQ(failure, "") << matchingSamples << " of 5 samples matched";
    ASSERT_TRUE(leftWhileShown && rightWhileShown);
    EXPECT_TRUE(nearPoint(leftWhileShown->origin, leftAtStart.origin)) << "nothing moves while Getting Started holds management";
    EXPECT_TRUE(nearPoint(rightWhileShown->origin, rightAtStart.origin));
    std::ifstream defaults(home / "config" / "Corvane" / "user-defaults.json");
    const std::string stored((std::istreambuf_iterator<char>(defaults)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("\"onboardingCompletedVersion\": 4"), std::string::npos) << stored;
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane
