#pragma once

// Keeps the program's windows off the desktop's task bar, as an accessory
// application without a Dock icon: each window asks the window manager to
// skip it there every time it is shown. Off X11 it does nothing.
//
// Frameless windows that may take the keyboard (the command palette,
// resize mode's guide) keep their entry: some window managers (openbox) do
// not give the focus to a window that skips the task bar when it is mapped.
// The empty-WorkArea panel, which takes the keyboard only through the
// program's own activation, skips it (skipQtWindowOnTaskBarAndPager).

#include <memory>

class QWidget;

namespace corvane {

// Whether the shown top-level window asks to be left off the task bar.
bool qtWindowSkipsTaskBar(const QWidget& window);

// After the Qt application exists, on the main thread; until the handle is
// released.
std::shared_ptr<void> excludeQtWindowsFromTaskBar();

// For a window of the program's own that may take the keyboard and is no
// task of the user's (the empty-WorkArea panel): left off the task bar, the
// pager and the window manager's window cycling, each time before it is
// shown. Off X11 it does nothing.
void skipQtWindowOnTaskBarAndPager(QWidget& window);

}  // namespace corvane
