#pragma once

// Gives the keyboard to a window this program shows for the user's own key,
// the palette say, as the user's act. Qt asks the window manager for it as
// an application does, stamped with the last event Qt's connection saw; the
// hot key came on another connection, so that time can be older than the
// user's last key in the window they left, and a window manager that keeps
// applications from stealing focus then refuses it (the keyboard stays in a
// full-screen window under the palette). A request from a source that acts
// for the user, as a pager does, is not refused. Off X11 only Qt's request
// is made.

class QWidget;

namespace corvane {

// Activates the window as QWidget::activateWindow() does and asks the window
// manager for it as the user's act, once the window shows on the screen.
void activateWindowForTheUser(QWidget& window);

}  // namespace corvane
