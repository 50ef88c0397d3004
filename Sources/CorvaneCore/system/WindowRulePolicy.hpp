#pragma once

// Whether the user's window rules let the system manage one window now. The
// policy remembers, per window, its last definite answer and the rules it
// rested on, and holds a window for a short while when a rule may depend on
// a title or Desktop that is not known yet. One policy exists per process;
// both operations are safe from any thread and never fail.

#include "CorvaneCore/model/NativeWindowIdentity.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace corvane {

class WindowRulePolicy {
public:
    enum class Decision {
        // No enabled rule keeps the window out.
        manage,
        // A dontManage rule keeps the window out.
        exclude,
        // A rule may depend on a title or Desktop that is still missing; the
        // caller holds the window.
        pending,
    };

    virtual ~WindowRulePolicy() = default;

    // `desktopID` is the Desktop key of the one Space that holds the window;
    // `fallbackIdentity` names a window that has no native identity yet
    // ("pid:launch-seconds-since-1970:element-hash"); `now` is uptime.
    virtual Decision decision(const std::optional<NativeWindowIdentity>& identity, const std::string& bundleIdentifier,
                              const std::optional<std::string>& title, const std::optional<std::string>& desktopID,
                              const std::optional<std::string>& fallbackIdentity, double now) = 0;

    // The window numbers of the windows a dontManage rule currently keeps out.
    virtual std::set<std::int64_t> excludedWindowIDs() = 0;
};

}  // namespace corvane
