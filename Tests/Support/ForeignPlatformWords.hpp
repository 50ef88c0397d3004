#pragma once

// The words that name the platform the simulated desktop stands in for, its
// programs, its permission, its Spaces or its key symbols: none belongs in a
// text shown on X11. One pattern, read by std::regex and QRegularExpression
// alike (case matters, but for the identifier an application is known by).

namespace corvane::testing {

inline constexpr const char* kForeignPlatformWords =
    "\\bMac\\b|macOS|SkyLight|Mission Control|\\bAccessibility\\b|native Space|trackpad|Spotlight|ServiceManagement|System Settings|"
    "Login Items|\\bDock\\b|menu-bar|[Bb]undle [Ii]dentifier|\u2318|\u2325|\u2303|\u21E7";

}  // namespace corvane::testing
