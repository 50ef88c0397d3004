#pragma once

// The check for a newer release, as the menu offers it. Main thread.

#include <functional>
#include <string>

namespace corvane {

class UpdateCoordinator {
public:
    virtual ~UpdateCoordinator() = default;

    // "Check for Updates…", or "Update Available: " and the newer version.
    virtual std::string menuItemTitle() const = 0;
    // Remembers an interactive request when asked to, and starts a check
    // unless one is already running.
    virtual void check(bool interactive) = 0;

    // Called on the main thread when the update state changes.
    std::function<void()> onChange;
};

}  // namespace corvane
