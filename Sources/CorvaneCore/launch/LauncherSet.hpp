#pragma once

// The effective launchers: the bundle identifiers (the user's joined with
// the built-in ones) and the launcher application names.

#include <set>
#include <string>
#include <string_view>

namespace corvane {

struct LauncherSet {
    std::set<std::string, std::less<>> bundleIdentifiers;
    std::set<std::string, std::less<>> appNames;

    // A non-empty bundle identifier among the launchers', else a non-empty
    // name among the launcher names.
    bool contains(std::string_view bundleIdentifier, std::string_view appName) const {
        if (!bundleIdentifier.empty() && bundleIdentifiers.contains(bundleIdentifier)) return true;
        return !appName.empty() && appNames.contains(appName);
    }
};

}  // namespace corvane
