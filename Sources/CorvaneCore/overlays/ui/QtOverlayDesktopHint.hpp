#pragma once

// Whether a window joins every Desktop: on X11 its _NET_WM_DESKTOP becomes
// 0xFFFFFFFF (sticky), or the current desktop when it should stay on the
// active one. Other platforms have no such hint; the call does nothing.

class QWidget;

namespace corvane {

void setOverlayWindowOnAllDesktops(QWidget& window, bool allDesktops);

}  // namespace corvane
