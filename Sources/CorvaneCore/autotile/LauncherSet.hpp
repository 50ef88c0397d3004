#pragma once

// The effective launchers: the bundle identifiers (the user's joined with
// the built-in ones) and the launcher application names. They match
// exactly, or, where the platform reports an application's identity in
// another letter case than the user chose it (on X11 the WM_CLASS class
// "Rofi" of the program "rofi"), without regard to letter case.

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace corvane {

struct LauncherIdentityLess {
    using is_transparent = void;
    bool ignoresCase = false;

    bool operator()(std::string_view left, std::string_view right) const {
        if (!ignoresCase) return left < right;
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](unsigned char a, unsigned char b) {
            return std::tolower(a) < std::tolower(b);
        });
    }
    bool same(std::string_view left, std::string_view right) const { return !(*this)(left, right) && !(*this)(right, left); }
};

struct LauncherSet {
    std::set<std::string, LauncherIdentityLess> bundleIdentifiers;
    std::set<std::string, LauncherIdentityLess> appNames;

    // Empty sets that match as `ignoresCase` says.
    static LauncherSet matching(bool ignoresCase) {
        const LauncherIdentityLess less{ignoresCase};
        return {std::set<std::string, LauncherIdentityLess>(less), std::set<std::string, LauncherIdentityLess>(less)};
    }
    bool ignoresCase() const { return bundleIdentifiers.key_comp().ignoresCase; }

    // A non-empty bundle identifier among the launchers', else a non-empty
    // name among the launcher names.
    bool contains(std::string_view bundleIdentifier, std::string_view appName) const {
        if (!bundleIdentifier.empty() && bundleIdentifiers.contains(bundleIdentifier)) return true;
        return !appName.empty() && appNames.contains(appName);
    }
};

}  // namespace corvane
