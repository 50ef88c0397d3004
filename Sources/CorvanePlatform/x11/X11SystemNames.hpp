#pragma once

// How the X11 backend's texts name its platform (the window manager's
// workspaces, the desktop session's autostart, the system tray, this
// computer, and the keys Super, Alt, Ctrl and Shift), and the launchers a
// Linux desktop's users have.

#include "CorvanePlatform/DesktopSystemNames.hpp"
#include "CorvanePlatform/PlatformLaunchers.hpp"

namespace corvane {

DesktopSystemNames x11DesktopSystemNames();
// The launchers of a Linux desktop, by the WM_CLASS class of their panels.
PlatformLaunchers x11PlatformLaunchers();

}  // namespace corvane
