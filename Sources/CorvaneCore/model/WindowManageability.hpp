#pragma once

// Whether the system may manage a window, and why not when it may not. The
// reason is "manageable" for a manageable window.

#include <string>
#include <utility>

namespace corvane {

struct WindowManageability {
    bool isManageable = false;
    std::string reason;

    static WindowManageability manageable() { return {true, "manageable"}; }
    static WindowManageability unmanageable(std::string reason) { return {false, std::move(reason)}; }
    // A launcher's or a user-excluded application's window.
    static WindowManageability ignoredApplication(const std::string& appName) { return unmanageable("ignored app " + appName); }

    friend bool operator==(const WindowManageability&, const WindowManageability&) = default;
};

}  // namespace corvane
