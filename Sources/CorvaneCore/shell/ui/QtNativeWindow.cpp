#include "CorvaneCore/shell/ui/QtNativeWindow.hpp"

#include <QWidget>
#include <QWindow>

namespace corvane {

std::uintptr_t qtNativeWindowID(QWidget& window) {
    const WId made = window.winId();
    const QWindow* handle = window.windowHandle();
    return static_cast<std::uintptr_t>(handle ? handle->winId() : made);
}

}  // namespace corvane
