// How the live backend reports the close of the focused window: the close
// first, read while the closed window still holds the focus; the window
// manager's own fallback to another application only once the closed
// window's application has quit, and never when a focus asked for in the
// meantime took its place.

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Accessibility.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "Support/X11ActiveWindowNoticeHook.hpp"
#include "Support/X11TestPlatform.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

namespace {

ProcessID closedFocusNotifiedPID(const Notification& notification) {
    const auto found = notification.userInfo.find(std::string(workspace_notification::kApplicationKey));
    if (found == notification.userInfo.end()) return 0;
    const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
    return application && *application ? (*application)->processIdentifier() : 0;
}

// Opens the terminals one after another, each focused by the window manager
// as it maps and named active before the next opens. Opened at once, they
// map in an order of their own, and a window manager that is behind on a
// busy machine names each active in turn well after: an activation asked
// for then may seem done by one of those, and be carried out later still.
std::vector<testing::X11TestWindow> openFocusedInTurn(testing::X11TestDisplay& display, const std::vector<testing::X11TestWindowSpec>& specs) {
    std::vector<testing::X11TestWindow> opened;
    for (const auto& spec : specs) {
        opened.push_back(display.openTerminal(spec));
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == opened.back().id; }, 10)) << spec.title << " is focused as it maps";
    }
    return opened;
}

class X11ClosedFocus : public ::testing::Test {
protected:
    void SetUp() override {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        ASSERT_TRUE(live.has_value());
        services = std::move(*live);
        display.showDesktop(0);
        // Away from every terminal: a window destroyed under the focus hands
        // it back to the pointer's window for a moment, before the window
        // manager's fallback.
        display.movePointer(Point{testing::kTestScreenWidth - 2, testing::kTestScreenHeight - 2});
        // Focused B, C, A: when A closes, the window manager falls back to C.
        terminals = openFocusedInTurn(display, {{"kept", "ClosedFocusB"}, {"fallback", "ClosedFocusC"}, {"closing", "ClosedFocusA"}});
        for (const std::string_view name : {workspace_notification::kApplicationDidActivate, workspace_notification::kApplicationDidTerminate}) {
            tokens.push_back(services.workspaceNotifications->addObserver(std::string(name), [this, name](const Notification& notification) {
                const std::string what = name == workspace_notification::kApplicationDidActivate ? "activated " : "terminated ";
                heard.push_back(what + pidName(closedFocusNotifiedPID(notification)));
            }));
        }
        // On a busy machine the backend may still be taking in the focus
        // changes of the opening.
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return isFocusedInTheBackend(closing()); }, 10)) << ::testing::PrintToString(heard);
    }
    void TearDown() override {
        for (const auto& token : tokens) services.workspaceNotifications->removeObserver(token);
        if (observer) observer->invalidate();
        display.closeWindows({kept(), fallback()});
    }

    const testing::X11TestWindow& kept() const { return terminals.at(0); }
    const testing::X11TestWindow& fallback() const { return terminals.at(1); }
    const testing::X11TestWindow& closing() const { return terminals.at(2); }

    std::string pidName(ProcessID pid) const {
        if (pid == kept().pid) return "B";
        if (pid == fallback().pid) return "C";
        if (pid == closing().pid) return "A";
        return std::to_string(pid);
    }

    // The backend's answer, not the server's: the terminal's application in
    // front and focused, naming the terminal as its focused window.
    bool isFocusedInTheBackend(const testing::X11TestWindow& terminal) {
        const auto frontmost = services.applications->frontmostApplication();
        return frontmost && frontmost->processIdentifier() == terminal.pid && focusedApplication() == terminal.pid && namesItsWindowFocused(terminal);
    }

    ProcessID focusedApplication() {
        const auto value = services.accessibility->copyAttributeValue(AXElement::systemWide(), ax_attribute::kFocusedApplication);
        const auto element = value ? value->elementValue() : std::nullopt;
        return element ? element->creatorPID() : 0;
    }

    // Whether the terminal's application names the terminal as focused.
    bool namesItsWindowFocused(const testing::X11TestWindow& terminal) {
        const auto value = services.accessibility->copyAttributeValue(AXElement::application(terminal.pid), ax_attribute::kFocusedWindow);
        const auto element = value ? value->elementValue() : std::nullopt;
        return element && element->objectID() == terminal.id;
    }

    // What was heard from A's close on: the activations before it may
    // still arrive after the last of them was heard.
    std::vector<std::string> heardFromClose() const {
        const auto close = std::ranges::find_if(heard, [](const std::string& item) { return item.starts_with("destroyed "); });
        return {close, heard.end()};
    }
    bool heardFromClose(const std::string& item) const { return std::ranges::count(heardFromClose(), item) > 0; }

    // Watches A's close; `onClose` runs inside its callback.
    void watchClose(std::function<void()> onClose) {
        auto made = services.accessibility->createObserver(closing().pid, [this, onClose](AXObserver&, const AXElement&, const std::string& name, std::uint64_t) {
            if (name != ax_notification::kUIElementDestroyed) return;
            heard.push_back(std::string("destroyed A, focus on ") + (focusedApplication() == closing().pid && namesItsWindowFocused(closing()) ? "A" : "another"));
            if (onClose) onClose();
        });
        ASSERT_TRUE(made.has_value());
        observer = *made;
        observer->attachToMainRunLoop();
        ASSERT_EQ(observer->addNotification(AXElement::uiObject(closing().pid, closing().id), ax_notification::kUIElementDestroyed, 1),
                  AXError::success);
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    PlatformServices services;
    std::vector<testing::X11TestWindow> terminals;
    std::vector<NotificationObserverToken> tokens;
    std::shared_ptr<AXObserver> observer;
    std::vector<std::string> heard;
};

TEST_F(X11ClosedFocus, theCloseIsToldWhileTheClosedWindowHoldsFocusAndTheFallbackOnlyAfterItsApplicationQuit) {
    watchClose(nullptr);
    display.closeWindow(closing());
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return heardFromClose("activated C"); }, 10)) << ::testing::PrintToString(heard);
    EXPECT_EQ(heardFromClose(), (std::vector<std::string>{"destroyed A, focus on A", "terminated A", "activated C"}));
    EXPECT_EQ(focusedApplication(), fallback().pid);
}

TEST_F(X11ClosedFocus, aFocusAskedForWhileTheCloseIsHeldIsReportedAndTheWindowManagersFallbackIsNot) {
    watchClose([this] {
        EXPECT_EQ(services.accessibility->setAttributeValue(AXElement::uiObject(kept().pid, kept().id), ax_attribute::kMain, PlistValue(true)),
                  AXError::success);
    });
    display.closeWindow(closing());
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return heardFromClose("activated B"); }, 10)) << ::testing::PrintToString(heard);
    // Past the longest hold, the fallback is still untold.
    runtime.runMainLoopFor(2);
    ASSERT_FALSE(heardFromClose().empty());
    EXPECT_EQ(heardFromClose().front(), "destroyed A, focus on A");
    EXPECT_FALSE(heardFromClose("activated C")) << ::testing::PrintToString(heard);
    EXPECT_EQ(focusedApplication(), kept().pid);
    EXPECT_EQ(display.activeWindow(), kept().id);
}

// A's process is left to the test to reap: it stays a child of the test
// (stopped, or exited and not reaped) until the end of each case.
class X11ClosedFocusOfAnUnreapedProcess : public X11ClosedFocus {
protected:
    void TearDown() override {
        X11ClosedFocus::TearDown();
        ::kill(static_cast<pid_t>(closing().pid), SIGKILL);
        display.stopProgram(static_cast<pid_t>(closing().pid));
    }

    // A's application keeps running once A is gone: its process is stopped
    // before its window is destroyed, so nothing but time or the user ends
    // the hold.
    void closeWhileItsApplicationRuns() {
        ASSERT_EQ(::kill(static_cast<pid_t>(closing().pid), SIGSTOP), 0);
        xcb_destroy_window(display.connection(), closing().id);
        xcb_flush(display.connection());
    }
};

// An exited process its parent has not reaped yet still answers a signal,
// but the application has ended: a terminal's parent may reap it late.
TEST_F(X11ClosedFocusOfAnUnreapedProcess, anApplicationWhoseProcessExitedIsToldToHaveEndedBeforeItsParentReapsIt) {
    watchClose(nullptr);
    ASSERT_EQ(::kill(static_cast<pid_t>(closing().pid), SIGTERM), 0);
    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return heardFromClose("activated C"); }, 10)) << ::testing::PrintToString(heard);
    EXPECT_EQ(heardFromClose(), (std::vector<std::string>{"destroyed A, focus on A", "terminated A", "activated C"}));
}

// The main loop is not run between the close and the check, so the hold's
// own time cannot end it: only the click can.
TEST_F(X11ClosedFocusOfAnUnreapedProcess, aClickOnTheFallbackWindowDuringTheHoldEndsItAndTheClickedWindowIsReported) {
    watchClose(nullptr);
    closeWhileItsApplicationRuns();
    ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == fallback().id; }, 10)) << "the window manager falls back to C";
    EXPECT_EQ(focusedApplication(), closing().pid) << "held: A's application stays in front";

    const Rect clicked = display.clientArea(fallback().id);
    display.click(Point{clicked.minX() + clicked.width() / 2, clicked.minY() + clicked.height() / 2}, 1);
    EXPECT_TRUE(display.waitUntil([&] { return focusedApplication() == fallback().pid; }, 10)) << "the click ends the hold";

    ASSERT_TRUE(runtime.runMainLoopUntil([&] { return heardFromClose("activated C"); }, 10)) << ::testing::PrintToString(heard);
    EXPECT_TRUE(heardFromClose().front().starts_with("destroyed A")) << ::testing::PrintToString(heard);
    EXPECT_EQ(std::ranges::count(heardFromClose(), "activated C"), 1) << ::testing::PrintToString(heard);
}

// A notice of the active window taken in after the focused window closed
// and the window manager fell back to another: the window read then is the
// fallback, and the close, sent by the server before the fallback, is
// still to be handled. It is told first, with the closed window holding
// the focus, and the fallback after it.
class X11ClosedFocusReadLate : public ::testing::Test {
protected:
    void SetUp() override {
        display.showDesktop(0);
        // Focused C, A: when A closes, the window manager falls back to C.
        terminals = openFocusedInTurn(display, {{"fallback", "ClosedFocusLateC"}, {"closing", "ClosedFocusLateA"}});
        auto started = testing::startX11DesktopWithNoticeHook(runtime, display.displayName(), centers);
        ASSERT_NE(started.desktop, nullptr);
        hook = std::move(started.hook);
        desktop = std::move(started.desktop);
        accessibility = std::make_shared<X11Accessibility>(desktop);
        ASSERT_TRUE(runtime.runMainLoopUntil([&] { return desktop->frontmostPID() == closing().pid; }, 10));
    }
    void TearDown() override {
        if (token) centers.workspace->removeObserver(*token);
        if (observer) observer->invalidate();
        if (desktop) desktop->stop();
        ::kill(static_cast<pid_t>(closing().pid), SIGKILL);
        display.stopProgram(static_cast<pid_t>(closing().pid));
        display.closeWindows({fallback()});
    }

    const testing::X11TestWindow& fallback() const { return terminals.at(0); }
    const testing::X11TestWindow& closing() const { return terminals.at(1); }

    // What the backend tells of A's close and of C's activation.
    void listen() {
        token = centers.workspace->addObserver(std::string(workspace_notification::kApplicationDidActivate), [this](const Notification& notification) {
            heard.push_back(closedFocusNotifiedPID(notification) == fallback().pid ? "activated C" : "activated another");
        });
        auto made = accessibility->createObserver(closing().pid, [this](AXObserver&, const AXElement&, const std::string& name, std::uint64_t) {
            if (name != ax_notification::kUIElementDestroyed) return;
            const auto value = accessibility->copyAttributeValue(AXElement::systemWide(), ax_attribute::kFocusedApplication);
            const auto focused = value ? value->elementValue() : std::nullopt;
            heard.push_back(focused && focused->creatorPID() == closing().pid ? "destroyed A, focus on A" : "destroyed A, focus on another");
        });
        ASSERT_TRUE(made.has_value());
        observer = *made;
        observer->attachToMainRunLoop();
        ASSERT_EQ(observer->addNotification(AXElement::uiObject(closing().pid, closing().id), ax_notification::kUIElementDestroyed, 1),
                  AXError::success);
    }

    testing::X11TestDisplay& display = testing::sharedX11TestDisplay();
    ProductionRuntime runtime;
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::vector<testing::X11TestWindow> terminals;
    // Outlives the desktop, whose event thread reads through it.
    std::unique_ptr<testing::X11ActiveWindowNoticeHook> hook;
    std::shared_ptr<X11Desktop> desktop;
    std::shared_ptr<X11Accessibility> accessibility;
    std::optional<NotificationObserverToken> token;
    std::shared_ptr<AXObserver> observer;
    std::vector<std::string> heard;
};

// A notice of the active window taken in after the focused window closed
// and the window manager fell back to another: the window read then is the
// fallback, and the close, sent by the server before the fallback, is
// still to be handled. It is told first, with the closed window holding
// the focus, and the fallback after it.
TEST_F(X11ClosedFocusReadLate, aNoticeTakenInAfterTheCloseAndTheFallbackIsToldAfterTheClose) {
    listen();
    // A's process stopped, so that only the hold's time ends it.
    hook->beforeNextNotice([this] {
        ::kill(static_cast<pid_t>(closing().pid), SIGSTOP);
        xcb_destroy_window(display.connection(), closing().id);
        xcb_flush(display.connection());
        display.waitUntil([&] { return display.activeWindow() == fallback().id; }, 10);
    });
    // The window manager writes the active window again on every focus
    // change it takes in, the same window too; here the test writes it.
    display.setRawProperty(display.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, &closing().id, 1);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return std::ranges::count(heard, "activated C") > 0; }, 10)) << ::testing::PrintToString(heard);
    EXPECT_EQ(heard, (std::vector<std::string>{"destroyed A, focus on A", "activated C"}));
}

}  // namespace
}  // namespace corvane
