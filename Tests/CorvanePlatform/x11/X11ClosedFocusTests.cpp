// How the live backend reports the close of the focused window: the close
// first, read while the closed window still holds the focus; the window
// manager's own fallback to another application only once the closed
// window's application has quit, and never when a focus asked for in the
// meantime took its place.

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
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

class X11ClosedFocus : public ::testing::Test {
protected:
    void SetUp() override {
        auto live = testing::makeTestX11Platform(runtime, display.displayName());
        ASSERT_TRUE(live.has_value());
        services = std::move(*live);
        display.showDesktop(0);
        // Focused B, C, A: when A closes, the window manager falls back to C.
        terminals = display.openTerminals({{"kept", "ClosedFocusB"}, {"fallback", "ClosedFocusC"}, {"closing", "ClosedFocusA"}});
        for (const std::string_view name : {workspace_notification::kApplicationDidActivate, workspace_notification::kApplicationDidTerminate}) {
            tokens.push_back(services.workspaceNotifications->addObserver(std::string(name), [this, name](const Notification& notification) {
                const std::string what = name == workspace_notification::kApplicationDidActivate ? "activated " : "terminated ";
                heard.push_back(what + pidName(closedFocusNotifiedPID(notification)));
            }));
        }
        // Away from every terminal: a window destroyed under the focus hands
        // it back to the pointer's window for a moment, before the window
        // manager's fallback.
        display.movePointer(Point{testing::kTestScreenWidth - 2, testing::kTestScreenHeight - 2});
        // Each activation is taken in by the backend before the next: on a
        // busy machine it may still be reading the focus changes of the
        // opening, which ended on A too.
        for (const auto& terminal : terminals) {
            display.activate(terminal);
            ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() == terminal.id; }, 10));
            ASSERT_TRUE(runtime.runMainLoopUntil([&] { return isFocusedInTheBackend(terminal); }, 10)) << ::testing::PrintToString(heard);
        }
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

}  // namespace
}  // namespace corvane
