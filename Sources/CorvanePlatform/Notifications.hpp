#pragma once

// Notification centres of the platform: the workspace centre (applications
// launching, activating, hiding, quitting; Space changes; sleep, wake and
// session changes), the application's default centre (named in-process
// notifications, screen parameter changes, quitting, the application's own
// windows), distributed notifications from other processes (screen lock) and
// name-only Darwin notifications.
//
// Observers are blocks. The workspace and default centres deliver on the main
// queue, Darwin notifications too; the distributed centre delivers on its own
// thread. Delivery is always asynchronous, in posting order, and a block whose
// observer was removed before its turn is not called: once removeObserver
// returns on the observer's queue, that observer sees nothing more.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace corvane {

class RunningApplication;

// An observed object is compared by identity only; the centre never
// dereferences or retains it.
using NotificationSender = const void*;

// A user-info value. Receivers check the kind: a workspace notification may
// arrive without its application or with a value of another kind.
using NotificationValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<RunningApplication>>;
using NotificationUserInfo = std::map<std::string, NotificationValue, std::less<>>;

struct Notification {
    std::string name;
    NotificationSender sender = nullptr;
    NotificationUserInfo userInfo;
};

// Identifies one registered observer; 0 is never handed out.
struct NotificationObserverToken {
    std::uint64_t value = 0;
    bool isValid() const { return value != 0; }
    friend bool operator==(const NotificationObserverToken&, const NotificationObserverToken&) = default;
};

using NotificationBlock = std::function<void(const Notification&)>;

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Observes every notification of this name, whoever sent it.
    virtual NotificationObserverToken addObserver(std::string name, NotificationBlock block) = 0;
    // Observes only the notifications of this name sent by `sender`.
    virtual NotificationObserverToken addObserver(std::string name, NotificationSender sender, NotificationBlock block) = 0;
    // Removing an unknown or already removed token does nothing.
    virtual void removeObserver(NotificationObserverToken token) = 0;

    virtual void post(Notification notification) = 0;

    void post(std::string name, NotificationUserInfo userInfo = {}) { post(Notification{std::move(name), nullptr, std::move(userInfo)}); }
    void post(std::string name, NotificationSender sender, NotificationUserInfo userInfo = {}) {
        post(Notification{std::move(name), sender, std::move(userInfo)});
    }
};

// Name-only notifications: the distributed centre (delivered on the centre's
// own thread) and the Darwin centre (delivered on the main queue at once,
// never held back while the application is inactive).
using NamedNotificationBlock = std::function<void(const std::string& name)>;

class NamedNotificationCenter {
public:
    virtual ~NamedNotificationCenter() = default;
    virtual NotificationObserverToken addObserver(std::string name, NamedNotificationBlock block) = 0;
    virtual void removeObserver(NotificationObserverToken token) = 0;
    virtual void post(std::string name) = 0;
};

// Workspace centre: the running application travels in the user info under
// kApplicationKey for the five application notifications.
namespace workspace_notification {
inline constexpr std::string_view kApplicationKey = "application";
inline constexpr std::string_view kApplicationDidLaunch = "workspace.applicationDidLaunch";
inline constexpr std::string_view kApplicationDidActivate = "workspace.applicationDidActivate";
inline constexpr std::string_view kApplicationDidHide = "workspace.applicationDidHide";
inline constexpr std::string_view kApplicationDidUnhide = "workspace.applicationDidUnhide";
inline constexpr std::string_view kApplicationDidTerminate = "workspace.applicationDidTerminate";
inline constexpr std::string_view kActiveSpaceDidChange = "workspace.activeSpaceDidChange";
inline constexpr std::string_view kWillSleep = "workspace.willSleep";
inline constexpr std::string_view kDidWake = "workspace.didWake";
inline constexpr std::string_view kSessionDidBecomeActive = "workspace.sessionDidBecomeActive";
inline constexpr std::string_view kWillPowerOff = "workspace.willPowerOff";
}  // namespace workspace_notification

// Default centre: the application's own notifications. The window
// notifications are sent by one of this application's windows (the sender).
namespace default_notification {
inline constexpr std::string_view kManagedWindowOverlayGeometryDidChange = "managedWindowOverlayGeometryDidChange";
inline constexpr std::string_view kApplicationDidChangeScreenParameters = "application.didChangeScreenParameters";
inline constexpr std::string_view kApplicationWillTerminate = "application.willTerminate";
inline constexpr std::string_view kLaunchersDidChange = "corvane.launchers-did-change";
inline constexpr std::string_view kUserAppExclusionsDidChange = "corvane.user-app-exclusions-did-change";
inline constexpr std::string_view kWindowRulesDidChange = "corvane.window-rules-did-change";
inline constexpr std::string_view kWindowDidMove = "window.didMove";
inline constexpr std::string_view kWindowDidBecomeKey = "window.didBecomeKey";
inline constexpr std::string_view kWindowDidResize = "window.didResize";
inline constexpr std::string_view kWindowDidMiniaturize = "window.didMiniaturize";
inline constexpr std::string_view kWindowDidDeminiaturize = "window.didDeminiaturize";
inline constexpr std::string_view kWindowWillClose = "window.willClose";
// Posted by this application's menus when one opens.
inline constexpr std::string_view kMenuDidBeginTracking = "menu.didBeginTracking";
}  // namespace default_notification

namespace distributed_notification {
inline constexpr std::string_view kScreenIsLocked = "com.apple.screenIsLocked";
inline constexpr std::string_view kScreenIsUnlocked = "com.apple.screenIsUnlocked";
}  // namespace distributed_notification

namespace darwin_notification {
inline constexpr std::string_view kDumpTraces = "com.halvorne.corvane.dump-traces";
}  // namespace darwin_notification

}  // namespace corvane
