#pragma once

// The launchers a platform's users already have: programs that open a
// search panel to start other programs. Their windows are never managed,
// and the Launchers pane lists them as built in. The defaults are the
// simulated desktop's, which knows the launchers of the system it stands in
// for; on X11 they are the common launchers of a Linux desktop.

#include <string>
#include <vector>

namespace corvane {

struct PlatformLauncher {
    // The identity a running application reports (a bundle identifier, or
    // on X11 the WM_CLASS class).
    std::string identifier;
    // The name the Launchers pane shows, and a running application's name
    // that also counts as this launcher.
    std::string name;
    friend bool operator==(const PlatformLauncher&, const PlatformLauncher&) = default;
};

struct PlatformLaunchers {
    std::vector<PlatformLauncher> builtIn{
        {"com.apple.Spotlight", "Spotlight"},
        {"com.raycast.macos", "Raycast"},
        {"com.raycast.macos.beta", "Raycast Beta"},
        {"com.raycast-x.macos", "Raycast Beta"},
        {"com.runningwithcrayons.Alfred", "Alfred"},
    };
    // Whether identities and names match without regard to letter case: on
    // X11 a program's window class ("Rofi") differs in case from the
    // program ("rofi"); bundle identifiers match exactly.
    bool identitiesIgnoreCase = false;
    friend bool operator==(const PlatformLaunchers&, const PlatformLaunchers&) = default;
};

}  // namespace corvane
