#pragma once

// The launcher applications (Spotlight, Raycast, Alfred and those the user
// adds): their windows are never managed, and activations they hand over are
// routed to the WorkArea the user launched from. One store exists per
// process; every call is safe from any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace corvane {

class LauncherStore {
public:
    virtual ~LauncherStore() = default;

    // True when the non-empty bundle identifier is a built-in launcher's,
    // else when the non-empty application name is a built-in launcher's,
    // else when the bundle identifier is among the launchers the user added;
    // false when both are empty.
    virtual bool isLauncher(std::string_view bundleIdentifier, std::string_view appName) const = 0;

    // Launcher list changes: the launchers the user added, and the warning
    // of a launchers file that could not be read (none otherwise).
    virtual std::set<std::string> userBundleIdentifiers() const = 0;
    virtual std::optional<std::string> unavailableWarning() const = 0;
};

}  // namespace corvane
