#pragma once

// How a stored shortcut is shown on a button: "Unassigned" when there is
// none, otherwise its keys as the platform names them ("Option+Shift+H" is
// "⌥ ⇧ H" on the simulated desktop, "Alt+Shift+H" on X11).

#include <optional>
#include <string>

#include "CorvanePlatform/KeyNames.hpp"

namespace corvane {

inline std::string shortcutDisplayTitle(const std::optional<std::string>& display, const KeyNames& keyNames) {
    if (!display) return "Unassigned";
    return keyNames.shortcutTitle(*display);
}

}  // namespace corvane
