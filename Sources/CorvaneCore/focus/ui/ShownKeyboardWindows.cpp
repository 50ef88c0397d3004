/*
 * Keeps the list of waiting windows by filtering show, hide and activation events of the whole
 * application. Each such event first takes the window off the list, and a show puts it back if the
 * window can take the keyboard and is not active yet.
 */
#include "CorvaneCore/focus/ui/ShownKeyboardWindows.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace corvane {

namespace {

bool takesTheKeyboard(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    if (window.windowType() == Qt::ToolTip || window.testAttribute(Qt::WA_ShowWithoutActivating)) return false;
    return !flags.testFlag(Qt::WindowDoesNotAcceptFocus) && !flags.testFlag(Qt::X11BypassWindowManagerHint) &&
           !flags.testFlag(Qt::WindowTransparentForInput);
}

}  // namespace

ShownKeyboardWindows::ShownKeyboardWindows() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool ShownKeyboardWindows::anyOtherThan(const QWidget* except) const {
    // A destroyed window leaves a null QPointer behind; it is skipped here and erased at the next
    // watched event.
    return std::ranges::any_of(waiting_, [except](const QPointer<QWidget>& window) { return window && window != except && window->isVisible(); });
}

bool ShownKeyboardWindows::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow()) return false;
    // Erasing before adding keeps a window that is shown twice from being listed twice.
    std::erase_if(waiting_, [window](const QPointer<QWidget>& waiting) { return !waiting || waiting == window; });
    if (type == QEvent::Show && !window->isActiveWindow() && takesTheKeyboard(*window)) waiting_.emplace_back(window);
    return false;
}

}  // namespace corvane
