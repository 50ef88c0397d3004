#pragma once

// Tells the window system which windows are this program's own: every
// top-level window the program shows, by its native window, before it is
// mapped and whenever the toolkit replaces its native window. They take the
// keyboard as panels do, activating nothing. A window that activates the
// program itself when it takes the keyboard (the empty WorkArea's panel)
// is marked so and left out: its activation is the program's.

#include <memory>

class QWidget;

namespace corvane {

class OwnWindows;

void markQtWindowActivatesProgram(QWidget& window);

// After the Qt application exists, on the main thread; until the handle is
// released. A null `ownWindows` registers nothing.
std::shared_ptr<void> registerQtOwnWindows(std::shared_ptr<OwnWindows> ownWindows);

}  // namespace corvane
