// The program's own windows on the live backend: taking the keyboard in one
// activates no application and changes no managed window's focus, and when
// one lets the keyboard go it goes back to the window that had it, or to the
// one a focus request or the user chose meanwhile.

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/OwnWindows.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "Support/X11ActiveWindowNoticeHook.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11TestPlatform.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

namespace {

ProcessID notifiedPID(const Notification& notification) {
    const auto found = notification.userInfo.find(std::string(workspace_notification::kApplicationKey));
    if (found == notification.userInfo.end()) return 0;
    const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
    return application && *application ? (*application)->processIdentifier() : 0;
}

// A window of the program's own, told to the backend by `note` before it
// shows, with the keyboard on the server once this returns.
testing::X11TestWindow showOwnWindowWithKeyboard(testing::X11TestDisplay& display, const std::string& title,
                                                 std::vector<testing::X11TestProperty> properties, std::function<void(xcb_window_t)> note) {
    const auto window = display.openWindow(
        {.title = title, .className = "CorvaneOwn", .frame = Rect(300, 200, 320, 240), .properties = std::move(properties), .beforeMapping = std::move(note)});
    display.activate(window);
    EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == window.id; }, 10));
    return window;
}

// Public: the cases' steps reach into it.
class X11OwnWindows : public ::testing::Test {
public:
    void SetUp() override {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        ASSERT_TRUE(live.has_value());
        services = std::move(*live);
        ASSERT_NE(services.ownWindows, nullptr);
        display.showDesktop(0);
        terminals = display.openTerminals(
            {{"other", "OwnWindowsB", Rect(760, 100, 360, 260)}, {"working", "OwnWindowsA", Rect(60, 100, 360, 260)}});
        for (const auto& terminal : terminals) {
            display.activate(terminal);
            ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id; }, 10));
        }
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return focusedApplication() == working().pid && frontmostPID() == working().pid; }, 10))
            << "active " << display.activeWindow() << ", focused application " << focusedApplication() << ", frontmost " << frontmostPID()
            << "; the working terminal " << working().id << " of " << working().pid << ", the other " << other().id << " of " << other().pid;
        token = services.workspaceNotifications->addObserver(std::string(workspace_notification::kApplicationDidActivate),
                                                             [this](const Notification& notification) { activated.push_back(notifiedPID(notification)); });
        // The terminals' own activations may still be on their way.
        runtime.runMainLoopFor(0.3);
        activated.clear();
    }
    void TearDown() override {
        services.workspaceNotifications->removeObserver(token);
        display.closeWindows(terminals);
    }

    const testing::X11TestWindow& other() const { return terminals.at(0); }
    const testing::X11TestWindow& working() const { return terminals.at(1); }

    ProcessID focusedApplication() const { return testing::focusedApplicationPID(services); }
    ProcessID frontmostPID() const { return testing::frontmostApplicationPID(services); }

    // A window of the program's own, told to the backend before it shows,
    // with the keyboard once this returns.
    testing::X11TestWindow openOwnWindowWithKeyboard(const std::string& title, std::vector<testing::X11TestProperty> properties = {}) {
        const auto window =
            showOwnWindowWithKeyboard(display, title, std::move(properties), [&](xcb_window_t id) { services.ownWindows->noteOwnWindow(id); });
        ownWindow = window.id;
        // The backend has read the activation: the focus still reads as the terminal's.
        runtime.runMainLoopFor(0.3);
        EXPECT_EQ(focusedApplication(), working().pid);
        EXPECT_EQ(frontmostPID(), working().pid);
        return window;
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    PlatformServices services;
    std::vector<testing::X11TestWindow> terminals;
    NotificationObserverToken token;
    std::vector<ProcessID> activated;
    xcb_window_t ownWindow = XCB_WINDOW_NONE;
};

struct LetGoCase {
    const char* name;
    // What happens while the own window has the keyboard, before it closes.
    std::function<void(X11OwnWindows&)> meanwhile;
    bool endsWithOther;
};

class X11OwnWindowLetsGo : public X11OwnWindows, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(X11OwnWindowLetsGo, theKeyboardGoesWhereTheUserExpectsAndOnlyAnotherApplicationsActivationIsTold) {
    const LetGoCase& letGo = GetParam();
    const auto own = openOwnWindowWithKeyboard(letGo.name);
    if (letGo.meanwhile) letGo.meanwhile(*this);
    display.closeWindow(own);
    const auto& expected = letGo.endsWithOther ? other() : working();
    EXPECT_TRUE(runtime.runMainLoopUntil(
        [&] { return display.activeWindow() == expected.id && display.inputFocusIsIn(expected.id) && focusedApplication() == expected.pid; }, 10))
        << "active " << display.activeWindow() << ", expected " << expected.id;
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(display.activeWindow(), expected.id);
    const std::vector<ProcessID> told = letGo.endsWithOther ? std::vector<ProcessID>{other().pid} : std::vector<ProcessID>{};
    EXPECT_EQ(activated, told);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X11OwnWindowLetsGo,
    ::testing::Values(
        // The window manager gives the keyboard to nobody, or to a window of
        // its choice: the window that had it gets it back.
        LetGoCase{"closed", nullptr, false},
        LetGoCase{"closedAfterTheKeyboardWentToNobody", [](X11OwnWindows& test) { test.display.clearFocus(); }, false},
        // The program asks for another window while its own has the keyboard.
        LetGoCase{"closedAfterAFocusRequest",
                  [](X11OwnWindows& test) {
                      EXPECT_EQ(test.services.accessibility->setAttributeValue(AXElement::uiObject(test.other().pid, test.other().id),
                                                                               ax_attribute::kMain, PlistValue(true)),
                                AXError::success);
                  },
                  true},
        // The user clicks another application's window.
        LetGoCase{"closedAfterAClickOnAnotherWindow",
                  [](X11OwnWindows& test) {
                      // Where the own window, placed by the window manager, does not cover it.
                      const Rect area = test.display.clientArea(test.other().id);
                      const Rect own = test.display.clientArea(test.ownWindow);
                      const std::vector<Point> corners{{area.minX() + 10, area.minY() + 10}, {area.maxX() - 10, area.minY() + 10},
                                                       {area.minX() + 10, area.maxY() - 10}, {area.maxX() - 10, area.maxY() - 10}};
                      const auto uncovered = std::ranges::find_if(corners, [&](const Point& corner) { return !own.contains(corner); });
                      ASSERT_NE(uncovered, corners.end());
                      test.display.click(*uncovered, 1);
                      EXPECT_TRUE(test.display.waitUntil([&] { return test.display.activeWindow() == test.other().id; }, 10));
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// An own window opened over another own window (a file chooser or the
// palette over the Settings window) gives the keyboard back to the one
// under it, not to the managed window that had it before both; that one
// gets it when the last own window closes.
struct OverAnotherCase {
    const char* name;
    // Told as a dialog of the window under it.
    bool isDialog;
    // Before the window over it opens.
    std::function<void(X11OwnWindows&)> beforeOpening;
};

class X11OwnWindowOverAnother : public X11OwnWindows, public ::testing::WithParamInterface<OverAnotherCase> {};

TEST_P(X11OwnWindowOverAnother, givesTheKeyboardBackToTheOneUnderItAndTheLastToTheManagedWindow) {
    const OverAnotherCase& over = GetParam();
    const auto under = openOwnWindowWithKeyboard("under");
    std::vector<testing::X11TestProperty> properties;
    if (over.isDialog) properties.push_back({"WM_TRANSIENT_FOR", "WINDOW", {under.id}});
    if (over.beforeOpening) over.beforeOpening(*this);
    const auto window = openOwnWindowWithKeyboard("over", std::move(properties));
    display.closeWindow(window);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return display.activeWindow() == under.id && display.inputFocusIsIn(under.id); }, 10))
        << "active " << display.activeWindow() << ", expected " << under.id;
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(display.activeWindow(), under.id);
    EXPECT_EQ(focusedApplication(), working().pid);
    display.closeWindow(under);
    EXPECT_TRUE(runtime.runMainLoopUntil(
        [&] { return display.activeWindow() == working().id && display.inputFocusIsIn(working().id) && focusedApplication() == working().pid; }, 10))
        << "active " << display.activeWindow() << ", expected " << working().id;
    EXPECT_EQ(activated, std::vector<ProcessID>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X11OwnWindowOverAnother,
    ::testing::Values(OverAnotherCase{"aWindowOfItsOwn", false, nullptr}, OverAnotherCase{"aDialogOfIt", true, nullptr},
                      // The window manager takes the keyboard from everyone
                      // before it gives it to the window it shows.
                      OverAnotherCase{"afterTheKeyboardWentToNobody", false, [](X11OwnWindows& test) { test.display.clearFocus(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A window of the program's own that the window manager manages (a file
// chooser over the Settings window) may come and go before the backend
// reads its activation, as on a busy machine. The window manager then
// gives the keyboard to the terminal as it goes, passing over the own
// window under it, which is kept off the task bar as the program's windows
// are; that one still gets the keyboard back.
// The backend with a hook on its active-window notices, started over the
// test's terminals; its own windows are told to it before they show.
class X11HookedOwnWindows : public ::testing::Test {
protected:
    void startDesktop() {
        auto started = testing::startX11DesktopWithNoticeHook(runtime, display.displayName(), centers);
        ASSERT_NE(started.desktop, nullptr);
        hook = std::move(started.hook);
        desktop = std::move(started.desktop);
    }
    void TearDown() override {
        if (desktop) desktop->stop();
        display.closeWindows(terminals);
    }

    testing::X11TestWindow openOwnWindowWithKeyboard(const std::string& title, std::vector<testing::X11TestProperty> properties = {}) {
        return showOwnWindowWithKeyboard(display, title, std::move(properties), [&](xcb_window_t id) { desktop->noteOwnWindow(id); });
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::vector<testing::X11TestWindow> terminals;
    // Outlives the desktop, whose event thread reads through it.
    std::unique_ptr<testing::X11ActiveWindowNoticeHook> hook;
    std::shared_ptr<X11Desktop> desktop;
};

class X11OwnWindowGoneUnseen : public X11HookedOwnWindows {
protected:
    void SetUp() override {
        display.showDesktop(0);
        terminals = {display.openTerminal({"working", "OwnUnseenA", Rect(60, 100, 360, 260)})};
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal().id; }, 10));
        startDesktop();
    }

    const testing::X11TestWindow& terminal() const { return terminals.at(0); }

    // Kept off the task bar, as the program's windows are, with the
    // keyboard once the backend has read that.
    testing::X11TestWindow openUnlistedOwnWindowWithKeyboard(const std::string& title, std::vector<testing::X11TestProperty> properties) {
        properties.push_back({"_NET_WM_STATE", "ATOM", {display.atom("_NET_WM_STATE_SKIP_TASKBAR")}});
        const auto window = openOwnWindowWithKeyboard(title, std::move(properties));
        runtime.runMainLoopFor(0.3);
        return window;
    }
};

TEST_F(X11OwnWindowGoneUnseen, theOwnWindowUnderItGetsTheKeyboardBackFromTheWindowManagersChoice) {
    const auto under = openUnlistedOwnWindowWithKeyboard("under", {});
    const auto dialog = openUnlistedOwnWindowWithKeyboard("dialog", {{"WM_TRANSIENT_FOR", "WINDOW", {under.id}}});
    // The window under has the keyboard again when the dialog shows anew.
    display.activate(under);
    runtime.runMainLoopFor(0.3);
    std::atomic<bool> gone = false;
    hook->beforeNextNotice([&] {
        display.activate(dialog);
        display.closeWindow(dialog);
        display.waitUntil([&] { return display.activeWindow() == terminal().id; }, 10);
        gone = true;
    });
    // The window manager writes the active window again on every focus
    // change it takes in, the same window too; here the test writes it.
    display.setRawProperty(display.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, &under.id, 1);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return gone.load(); }, 15));
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return display.activeWindow() == under.id && display.inputFocusIsIn(under.id); }, 10))
        << "active " << display.activeWindow() << ", the terminal " << terminal().id << ", the window under " << under.id;
    runtime.runMainLoopFor(0.6);
    EXPECT_EQ(display.activeWindow(), under.id);
    display.closeWindow(under);
}

// A focus move asks for the window and then for its application. On a busy
// machine the application's request can reach the window manager after a
// window of the program's own took the keyboard (the palette opened over
// the window just focused): the own window keeps it, whether or not the
// backend had taken in the window's activation by then.
struct LateActivationCase {
    const char* name;
    bool windowsActivationTakenIn;
};

class X11OwnWindowAfterAFocusMove : public X11HookedOwnWindows, public ::testing::WithParamInterface<LateActivationCase> {
protected:
    void SetUp() override {
        display.showDesktop(0);
        terminals = display.openTerminals(
            {{"other", "LateActivationB", Rect(760, 100, 360, 260)}, {"working", "LateActivationA", Rect(60, 100, 360, 260)}});
        display.activate(working());
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == working().id; }, 10));
        startDesktop();
    }

    const testing::X11TestWindow& other() const { return terminals.at(0); }
    const testing::X11TestWindow& working() const { return terminals.at(1); }
};

TEST_P(X11OwnWindowAfterAFocusMove, keepsTheKeyboardFromTheApplicationsLateActivation) {
    std::optional<testing::X11TestWindow> own;
    // Read by the hook's act on the event thread, which may still be looking
    // at them as the branch that sets them ends: they live as long as the test.
    std::atomic<bool> ownHasKeyboard = false;
    std::atomic<bool> applicationAskedFor = false;
    if (GetParam().windowsActivationTakenIn) {
        ASSERT_TRUE(desktop->requestActivation(other().id));
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return desktop->frontmostPID() == other().pid; }, 10));
        own = openOwnWindowWithKeyboard("palette");
        runtime.runMainLoopFor(0.3);
        EXPECT_TRUE(desktop->activateApplication(other().pid));
    } else {
        // The backend reads the window's activation only once the own window
        // has the keyboard and the application's request has gone out.
        hook->beforeNextNotice([&] {
            own = openOwnWindowWithKeyboard("palette");
            ownHasKeyboard = true;
            display.waitUntil([&] { return applicationAskedFor.load(); }, 10);
        });
        ASSERT_TRUE(desktop->requestActivation(other().id));
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return ownHasKeyboard.load(); }, 15));
        EXPECT_TRUE(desktop->activateApplication(other().pid));
        applicationAskedFor = true;
    }
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(runtime.runMainLoopUntil([&] { return display.activeWindow() != own->id; }, 1.0))
        << "active " << display.activeWindow() << ", the own window " << own->id << ", the other terminal " << other().id;
    EXPECT_TRUE(display.inputFocusIsIn(own->id));
    display.closeWindow(*own);
}

INSTANTIATE_TEST_SUITE_P(Cases, X11OwnWindowAfterAFocusMove,
                         ::testing::Values(LateActivationCase{"afterTheBackendTookInTheWindowsActivation", true},
                                           LateActivationCase{"beforeTheBackendTookInTheWindowsActivation", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
