// Getting Started on a first launch, end to end: corvane runs in this
// process on the X11 backend against a private display with terminals
// open. The window shows on screen while the terminals stay where they
// are; pressing Continue through its pages ends the hold, and the
// terminals are tiled. A keyboard user on a desktop without a system tray
// gets through it with Return alone, and after Escape finds it again
// through the palette's Corvane Menu. The screens are saved in
// test-artefacts/. Every wait ends on what it waits for, with a deadline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"
#include "CorvaneCore/menubar/ui/QtStatusItem.hpp"
#include "CorvaneCore/menubar/ui/QtStatusItemFactory.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/palette/CommandPaletteModel.hpp"
#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"
#include "CorvaneCore/shell/CorvaneApp.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneLive/InProcessSession.hpp"
#include "CorvanePlatform/Accessibility.hpp"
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
    options.environment = testing::inProcessSessionEnvironment(display.displayName(), home.path());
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

    const auto frameOf = [&services](const X11TestWindow& terminal) { return testing::accessibleFrameOf(services, terminal); };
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
    EXPECT_NE(stored.find("\"onboardingCompletedVersion\":4"), std::string::npos) << stored;
    display.closeWindows(terminals);
}

// One thing a user does and what must be true before the next.
struct LiveStep {
    std::string name;
    std::function<void()> act;
    std::function<bool()> until;
};

// Runs the steps in order on the main queue, each waiting for its outcome;
// `done` hears the name of the first step whose outcome never came, or "".
void runLiveSteps(ProductionRuntime& runtime, const std::vector<LiveStep>& steps, std::size_t index, double wait,
                  std::function<void(const std::string&)> done) {
    if (index == steps.size()) return done("");
    const LiveStep& step = steps[index];
    if (step.act) step.act();
    pollGettingStarted(
        runtime, runtime.uptime() + wait, step.until, [&runtime, &steps, index, wait, done] { runLiveSteps(runtime, steps, index + 1, wait, done); },
        [done, name = step.name] { done(name); });
}

// corvane in this process on the display, with a fresh settings folder,
// the Qt windows of Getting Started and the status item within reach.
class KeyboardGettingStartedRun {
public:
    KeyboardGettingStartedRun(X11TestDisplay& display, const std::vector<X11TestWindow>& terminals) : display_(display), terminals_(terminals) {}

    // Runs the session through `steps` (made once the session is built) and
    // quits; the name of the step that failed, or "".
    std::string run(const std::function<std::vector<LiveStep>()>& makeSteps) {
        testing::ScratchFolder home;
        ProductionRuntime runtime;
        LinuxStackSampler stackSampler;
        SimulatedPlatformOptions options;
        options.environment = testing::inProcessSessionEnvironment(display_.displayName(), home.path());
        qputenv("DISPLAY", QByteArray::fromStdString(display_.displayName()));
        QtMainLoop qtMainLoop(runtime, options.environment, false);
        auto platform = makeX11Platform(runtime, options, display_.displayName());
        if (!platform) return "the X11 platform";
        CorvaneAppServices services{runtime, std::move(*platform)};
        services.mainRunLoopObservers = &runtime.mainRunLoopObservers();
        services.stackSampler = &stackSampler;
        accessibility_ = services.platform.accessibility;
        services.makeOnboardingWindow = [this](std::weak_ptr<OnboardingWindowDelegate> delegate) {
            auto made = makeQtOnboardingWindowFactory()(std::move(delegate));
            window = std::dynamic_pointer_cast<QtOnboardingWindow>(made).get();
            return made;
        };
        services.makeStatusItem = [this, screens = services.platform.screens](std::weak_ptr<StatusItemDelegate> delegate) {
            auto made = makeQtStatusItemFactory(firstScreenMaxYReader(screens))(std::move(delegate));
            const auto* item = std::dynamic_pointer_cast<QtStatusItem>(made).get();
            statusMenu = item->menu();
            hasTrayIcon = item->showsInSystemTray();
            return made;
        };
        // The palette is the program's own Qt panel, as the executable makes it.
        services.makeCommandPalettePanel = makeQtCommandPalettePanelFactory(runtime.mainQueue(), services.platform.screens, qtCommandPaletteAppearance);
        services.onComponentsBuilt = [this](CorvaneAppSession& built) { session = &built; };
        const auto quit = [&services] { services.platform.defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate)); };
        std::string failure;
        std::vector<LiveStep> steps;
        runtime.mainQueue()->async([&] {
            steps = makeSteps();
            runLiveSteps(runtime, steps, 0, testing::testDeadlineSeconds(20), [&](const std::string& failed) {
                if (!failed.empty()) testing::writeX11Screenshot(display_.connection(), display_.root(), artefacts() / "keyboard-getting-started-failed.png");
                failure = failed;
                quit();
            });
        });
        corvane::testing::supplyDrawNothingHosts(services);
        if (CorvaneApp::run(services) != CorvaneApp::kExitedNormally && failure.empty()) failure = "a normal exit";
        session = nullptr;
        accessibility_.reset();
        return failure;
    }

    static std::filesystem::path artefacts() {
        const auto folder = testing::corvaneProgram().parent_path() / "test-artefacts";
        std::filesystem::create_directories(folder);
        return folder;
    }

    void type(std::uint32_t virtualKey, const std::vector<std::uint32_t>& held = {}) {
        std::vector<xcb_keycode_t> heldKeys;
        for (const std::uint32_t key : held) heldKeys.push_back(x11KeyCode(key).value());
        display_.typeKey(x11KeyCode(virtualKey).value(), heldKeys);
    }

    // The window shows this page and has the keyboard.
    bool showsPage(int step) const {
        return window && window->isVisible() && window->progressLabel()->text() == QString("STEP %1 OF 5").arg(step) && hasKeyboard(*window);
    }
    // Typed keys go to this window.
    bool hasKeyboard(const QWidget& widget) const { return display_.inputFocusIsIn(static_cast<xcb_window_t>(widget.winId())); }
    // The active Qt window is the one at x and has the keyboard.
    bool keyboardIsInWindowAt(double x) const {
        const QWidget* active = QApplication::activeWindow();
        return active && active->isVisible() && std::abs(active->geometry().x() - x) <= kGettingStartedTolerance && hasKeyboard(*active);
    }
    bool isHeld() const {
        for (const auto& pause : session->components().managementState->safetyPauses()) {
            if (pause.source == safety_pause_source::kOnboarding) return true;
        }
        return false;
    }
    Rect frameOf(const X11TestWindow& terminal) const {
        const auto element = AXElement::uiObject(terminal.pid, terminal.id);
        const auto position = accessibility_->copyAttributeValue(element, ax_attribute::kPosition);
        const auto size = accessibility_->copyAttributeValue(element, ax_attribute::kSize);
        if (!position || !size || !position->pointValue() || !size->sizeValue()) return Rect{};
        return Rect(*position->pointValue(), *size->sizeValue());
    }
    // Full: every terminal fills the screen inside the gaps.
    bool terminalsFillTheScreen() const {
        return std::all_of(terminals_.begin(), terminals_.end(), [&](const X11TestWindow& terminal) {
            const Rect frame = frameOf(terminal);
            return nearPoint(frame.origin, {8, 8}) && frame.size.width > 1500 && frame.size.height > 900;
        });
    }
    // 30/70, the recommended layout a first Getting Started starts on: every
    // terminal fills the left 30 % or the right 70 % inside the gaps, and
    // both hold one.
    bool terminalsAreInThirtySeventy() const {
        bool left = false;
        bool right = false;
        for (const X11TestWindow& terminal : terminals_) {
            const Rect frame = frameOf(terminal);
            if (frame.size.height < 900) return false;
            const bool inLeft = nearPoint(frame.origin, {8, 8}) && frame.size.width > 440 && frame.size.width < 500;
            const bool inRight = nearPoint(frame.origin, {480 + 4, 8}) && frame.size.width > 1080 && frame.size.width < 1130;
            if (!inLeft && !inRight) return false;
            left = left || inLeft;
            right = right || inRight;
        }
        return left && right;
    }
    // What Qt drew for the widget is what the screen shows where it is.
    bool isOnScreen(QWidget& widget) const {
        const QImage drawn = widget.grab().toImage();
        const testing::X11ScreenImage screen = testing::readX11Screen(display_.connection(), display_.root());
        const QPoint origin = widget.geometry().topLeft();
        int matching = 0, samples = 0;
        for (int y = 10; y < drawn.height(); y += drawn.height() / 4) {
            for (int x = 10; x < drawn.width(); x += drawn.width() / 4) {
                ++samples;
                if (channelDistance(screen.pixel(origin.x() + x, origin.y() + y), drawn.pixel(x, y)) <= 8) ++matching;
            }
        }
        return samples > 0 && matching == samples;
    }

    // Every terminal fills the left or the right half inside the gaps, and
    // both halves hold one.
    bool terminalsAreInTwoColumns() const {
        bool left = false;
        bool right = false;
        for (const X11TestWindow& terminal : terminals_) {
            const Rect frame = frameOf(terminal);
            if (frame.origin.y > 8 + kGettingStartedTolerance || frame.size.width < 700 || frame.size.width > 800 || frame.size.height < 900) return false;
            left = left || nearPoint(frame.origin, {8, 8});
            right = right || nearPoint(frame.origin, {800 + 4, 8});
            if (!nearPoint(frame.origin, {8, 8}) && !nearPoint(frame.origin, {800 + 4, 8})) return false;
        }
        return left && right;
    }
    // Which of the layout page's choices has the keyboard focus, if one has.
    std::optional<std::size_t> focusedLayoutChoice() const {
        if (!window || !hasKeyboard(*window)) return std::nullopt;
        const auto& choices = window->layoutButtons();
        for (std::size_t index = 0; index < choices.size(); ++index) {
            if (choices[index]->hasFocus()) return index;
        }
        return std::nullopt;
    }
    // The layout page's choice with the keyboard focus and its mark.
    bool layoutChoiceIsFocusedAndOn(std::size_t index) const {
        if (!window || index >= window->layoutButtons().size()) return false;
        const QRadioButton* choice = window->layoutButtons()[index];
        return choice->hasFocus() && choice->isChecked();
    }

    // The steps that finish Getting Started from its first page with Return
    // alone: the first time on the recommended 30/70; once it was finished
    // before, on the default the layouts file holds (Full, in a new folder).
    std::vector<LiveStep> returnThroughEveryPage(bool finishedBefore) {
        std::vector<LiveStep> steps;
        for (int page = 2; page <= 5; ++page) {
            steps.push_back({"Return to page " + std::to_string(page), [this] { type(testing::kVirtualKeyReturn); }, [this, page] { return showsPage(page); }});
        }
        steps.push_back({"Return finishing Getting Started and tiling the terminals", [this] { type(testing::kVirtualKeyReturn); },
                         [this, finishedBefore] {
                             return !window && !isHeld() && (finishedBefore ? terminalsFillTheScreen() : terminalsAreInThirtySeventy());
                         }});
        return steps;
    }

    QPointer<QtOnboardingWindow> window;
    QPointer<QMenu> statusMenu;
    bool hasTrayIcon = false;
    CorvaneAppSession* session = nullptr;

private:
    X11TestDisplay& display_;
    const std::vector<X11TestWindow>& terminals_;
    std::shared_ptr<Accessibility> accessibility_;
};

TEST(GettingStartedLive, WithoutATrayTheKeyboardFinishesGettingStartedAndTheCorvaneMenuBringsItBack) {
    X11TestDisplay display(Size{1600, 1000});
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "one", .className = "CorvaneKeyboardOne", .frame = Rect(60, 620, 360, 200)},
        {.title = "two", .className = "CorvaneKeyboardTwo", .frame = Rect(620, 620, 360, 200)},
        {.title = "three", .className = "CorvaneKeyboardThree", .frame = Rect(1180, 620, 360, 200)},
    });
    KeyboardGettingStartedRun corvane(display, terminals);
    const auto artefacts = KeyboardGettingStartedRun::artefacts();

    // First run: Return on each page, waiting for the next.
    const std::string first = corvane.run([&] {
        std::vector<LiveStep> steps{{"Getting Started on screen with the keyboard",
                                     {},
                                     [&] { return corvane.session && corvane.showsPage(1) && corvane.isOnScreen(*corvane.window); }}};
        for (auto& step : corvane.returnThroughEveryPage(false)) steps.push_back(std::move(step));
        return steps;
    });
    EXPECT_EQ(first, "") << "first run";
    EXPECT_FALSE(corvane.hasTrayIcon) << "openbox alone has no system tray";
    testing::writeX11Screenshot(display.connection(), display.root(), artefacts / "keyboard-getting-started-finished.png");

    // Second run, settings folder empty again: Escape, then the palette's
    // Corvane Menu and its Continue Getting Started….
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        display.moveWindow(terminals[index], Rect(60 + 560 * static_cast<double>(index), 620, 360, 200));
    }
    std::optional<Rect> paletteFrame;
    std::optional<QString> activeWhenPressed;
    const auto palette = [&]() -> CommandPaletteWindowController& { return *corvane.session->components().commandPalette; };
    const auto selectedRow = [&]() -> std::string {
        const auto& model = palette().model();
        if (!model || !palette().panel() || !palette().panel()->isVisible()) return "";
        const auto rows = model->visibleCommands();
        if (model->selectedIndex < 0 || static_cast<std::size_t>(model->selectedIndex) >= rows.size()) return "";
        paletteFrame = palette().panel()->frame();
        return rows[static_cast<std::size_t>(model->selectedIndex)].title;
    };
    const auto activeItem = [&] { return corvane.statusMenu && corvane.statusMenu->activeAction() ? corvane.statusMenu->activeAction()->text() : QString(); };
    const std::string second = corvane.run([&] {
        std::vector<LiveStep> steps{
            {"Getting Started on screen with the keyboard", {}, [&] { return corvane.session && corvane.showsPage(1); }},
            {"Escape closing it, management still held", [&] { corvane.type(testing::kVirtualKeyEscape); },
             [&] { return !corvane.window && corvane.isHeld(); }},
            {"Super+/ opening the palette", [&] { corvane.type(testing::kVirtualKeySlash, {testing::kVirtualKeyCommand}); },
             [&] { return !selectedRow().empty() && paletteFrame && corvane.keyboardIsInWindowAt(paletteFrame->minX()); }},
            {"typing \"menu\" selecting Corvane Menu",
             [&] {
                 for (const std::uint32_t key : {testing::kVirtualKeyM, testing::kVirtualKeyE, testing::kVirtualKeyN, testing::kVirtualKeyU}) corvane.type(key);
             },
             [&] { return selectedRow() == "Corvane Menu"; }},
            // Open, on screen and holding the keyboard: the next key is the menu's.
            {"Return opening the menu where the palette was", [&] { corvane.type(testing::kVirtualKeyReturn); },
             [&] {
                 if (!corvane.statusMenu || !corvane.statusMenu->isVisible() || !paletteFrame) return false;
                 const QPoint at = corvane.statusMenu->geometry().topLeft();
                 return std::abs(at.x() - paletteFrame->minX()) <= kGettingStartedTolerance && corvane.isOnScreen(*corvane.statusMenu) &&
                        display.keyboardIsGrabbed();
             }},
            // Up from the bottom, one item at a time, as a user walks a menu.
            {"the arrow keys reaching Continue Getting Started…", {},
             [&] {
                 const QString active = activeItem();
                 if (active == "Continue Getting Started…") return true;
                 // The next press once the last one has moved the highlight.
                 if (activeWhenPressed == active) return false;
                 activeWhenPressed = active;
                 corvane.type(testing::kVirtualKeyUpArrow);
                 return false;
             }},
            {"Return reopening Getting Started at its first page",
             [&] {
                 testing::writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-menu.png");
                 corvane.type(testing::kVirtualKeyReturn);
             },
             [&] { return corvane.showsPage(1) && corvane.statusMenu && !corvane.statusMenu->isVisible(); }},
        };
        for (auto& step : corvane.returnThroughEveryPage(true)) steps.push_back(std::move(step));
        return steps;
    });
    EXPECT_EQ(second, "") << "second run";
    display.closeWindows(terminals);
}

// A new user's choice of 50/50 on the layout page, made with the keyboard,
// is what the Desktop shows once Getting Started is finished, though the
// Desktop was met, and given the start-up default Full, before the choice.
TEST(GettingStartedLive, TheLayoutChosenByKeyboardIsTheOneTheTerminalsEndIn) {
    X11TestDisplay display(Size{1600, 1000});
    const std::vector<X11TestWindow> terminals = display.openTerminals({
        {.title = "one", .className = "CorvaneChoiceOne", .frame = Rect(60, 620, 360, 200)},
        {.title = "two", .className = "CorvaneChoiceTwo", .frame = Rect(420, 620, 300, 200)},
        {.title = "three", .className = "CorvaneChoiceThree", .frame = Rect(1180, 620, 360, 200)},
    });
    KeyboardGettingStartedRun corvane(display, terminals);
    std::optional<QWidget*> tabbedFrom;
    std::optional<std::size_t> pressedAt;
    const std::string failed = corvane.run([&] {
        return std::vector<LiveStep>{
            {"Getting Started on screen with the keyboard", {}, [&] { return corvane.session && corvane.showsPage(1) && corvane.isOnScreen(*corvane.window); }},
            {"Return to the concepts page", [&] { corvane.type(testing::kVirtualKeyReturn); }, [&] { return corvane.showsPage(2); }},
            {"Return to the layout page", [&] { corvane.type(testing::kVirtualKeyReturn); }, [&] { return corvane.showsPage(3); }},
            // Tab walks the page's choices and buttons; once a choice has
            // the focus the arrow keys move among them, one press at a time.
            {"Tab reaching a layout choice", {},
             [&] {
                 if (corvane.focusedLayoutChoice()) return true;
                 QWidget* focus = QApplication::focusWidget();
                 if (tabbedFrom && *tabbedFrom == focus) return false;
                 tabbedFrom = focus;
                 corvane.type(testing::kVirtualKeyTab);
                 return false;
             }},
            {"the arrow keys choosing 50/50", {},
             [&] {
                 const auto focused = corvane.focusedLayoutChoice();
                 if (!focused) return false;
                 if (*focused == 2) return corvane.layoutChoiceIsFocusedAndOn(2);
                 if (pressedAt == focused) return false;
                 pressedAt = focused;
                 corvane.type(*focused < 2 ? testing::kVirtualKeyDownArrow : testing::kVirtualKeyUpArrow);
                 return false;
             }},
            {"Return to the appearance page", [&] { corvane.type(testing::kVirtualKeyReturn); }, [&] { return corvane.showsPage(4); }},
            {"Return to the controls page", [&] { corvane.type(testing::kVirtualKeyReturn); }, [&] { return corvane.showsPage(5); }},
            {"Return finishing Getting Started with the terminals in two columns", [&] { corvane.type(testing::kVirtualKeyReturn); },
             [&] { return !corvane.window && !corvane.isHeld() && corvane.terminalsAreInTwoColumns(); }},
        };
    });
    testing::writeX11Screenshot(display.connection(), display.root(), KeyboardGettingStartedRun::artefacts() / "getting-started-chosen-layout.png");
    EXPECT_EQ(failed, "");
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane
