#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"

#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

#include <QWidget>
#include <QWindow>

namespace corvane {

std::uintptr_t qtExistingNativeWindowID(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle != nullptr && handle->handle() != nullptr) return static_cast<std::uintptr_t>(handle->winId());
    return static_cast<std::uintptr_t>(window.internalWinId());
}

std::uintptr_t qtNativeWindowID(QWidget& window) {
    // A window made on a lost connection is a request Xlib can no longer
    // send, which ends the process in the middle of its quit.
    if (qtDisplayConnectionIsLost()) return qtExistingNativeWindowID(window);
    const WId made = window.winId();
    const QWindow* handle = window.windowHandle();
    return static_cast<std::uintptr_t>(handle ? handle->winId() : made);
}

}  // namespace corvane
