#pragma once

// The effective launchers: the bundle identifiers (the user's joined with
// the built-in ones) and the launcher application names. Both are compared
// without regard to letter case: an X11 program reports its WM_CLASS class
// ("Rofi") where the user chose the program "rofi", and bundle identifiers
// do not tell letter case apart either.

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace corvane {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const {
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](unsigned char a, unsigned char b) {
            return std::tolower(a) < std::tolower(b);
        });
    }
};

struct LauncherSet {
    std::set<std::string, CaseInsensitiveLess> bundleIdentifiers;
    std::set<std::string, CaseInsensitiveLess> appNames;

    // A non-empty bundle identifier among the launchers', else a non-empty
    // name among the launcher names.
    bool contains(std::string_view bundleIdentifier, std::string_view appName) const {
        if (!bundleIdentifier.empty() && bundleIdentifiers.contains(bundleIdentifier)) return true;
        return !appName.empty() && appNames.contains(appName);
    }
};

}  // namespace corvane
