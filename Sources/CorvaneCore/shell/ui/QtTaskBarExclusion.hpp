#pragma once

// Keeps the program's windows off the desktop's task bar, as an accessory
// application without a Dock icon: each window asks the window manager to
// skip it there every time it is shown. Off X11 it does nothing.

#include <memory>

namespace corvane {

// After the Qt application exists, on the main thread; until the handle is
// released.
std::shared_ptr<void> excludeQtWindowsFromTaskBar();

}  // namespace corvane
