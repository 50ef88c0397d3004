#pragma once

// Watches this process's Accessibility permission, which the user grants or
// revokes in the system settings while the program runs. While it is missing
// management stays in the "accessibility" safety pause; every change is
// logged once and handed to the change handler.
//
// The monitor lives on the main thread: construction, start(), stop(),
// refresh() and the polling timer all run there, and so does the handler.

#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <memory>

namespace corvane {

enum class AccessibilityHealth { trusted, unavailable };

class AccessibilityHealthMonitor {
public:
    using TrustProvider = std::function<bool()>;

    static constexpr double kPollingInterval = 2.0;

    // Reads the trust at once and sets or clears the safety pause to match,
    // without a log line or a handler call. The pause's reason and the log
    // lines name the permission in the platform's words.
    AccessibilityHealthMonitor(Runtime& runtime, const AppLog& log, ManagementStateController& managementState, TrustProvider trustProvider,
                               SystemAccessTexts texts = {});
    ~AccessibilityHealthMonitor();
    AccessibilityHealthMonitor(const AccessibilityHealthMonitor&) = delete;
    AccessibilityHealthMonitor& operator=(const AccessibilityHealthMonitor&) = delete;

    // Polls once now and then every 2 s; a second start while polling does nothing.
    void start();
    // Ends polling and drops the change handler.
    void stop();
    // One poll: the pause is set or cleared on every poll, the log line and
    // the handler follow only a change.
    void refresh();

    AccessibilityHealth health() const { return health_; }
    // Called on the main thread with the new health after each change.
    LockedCallback<AccessibilityHealth>& changeHandler() { return changeHandler_; }

private:
    void applySafetyPause(bool trusted);

    Runtime& runtime_;
    const AppLog& log_;
    ManagementStateController& managementState_;
    TrustProvider trustProvider_;
    const SystemAccessTexts texts_;
    AccessibilityHealth health_;
    std::shared_ptr<WorkHandle> timer_;
    LockedCallback<AccessibilityHealth> changeHandler_;
    // The timer holds only a weak link to this, so a tick already queued
    // when the monitor goes away finds nothing to poll.
    std::shared_ptr<AccessibilityHealthMonitor*> lifetime_ = std::make_shared<AccessibilityHealthMonitor*>(this);
};

}  // namespace corvane
