#pragma once

// How texts name the system whose Desktops Corvane works on: macOS itself,
// or what stands in its place on another platform (on X11, the window
// manager). Texts that name the system take these words, so that each
// platform's users read about their own.

#include <string>

namespace corvane {

struct DesktopSystemNames {
    // As a sentence names it: "Desktop switching is handled by macOS".
    std::string name = "macOS";
    // Before "Desktop": "the current macOS Desktop".
    std::string desktopQualifier = "macOS";
    // What the program runs on, as About names it: "for macOS".
    std::string platformName = "macOS";

    friend bool operator==(const DesktopSystemNames&, const DesktopSystemNames&) = default;
};

}  // namespace corvane
