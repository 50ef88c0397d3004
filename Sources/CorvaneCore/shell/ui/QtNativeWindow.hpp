#pragma once

// The native window that shows a top-level widget now. Qt can replace a
// window's native window behind the widget's back: on X11 it makes a new
// one when the window is shown after its stays-on-top or stays-on-bottom
// hint changed. QWidget::winId() keeps naming the first one, which no
// longer exists, so every native call on a window goes through this.

#include <cstdint>

class QWidget;

namespace corvane {

// Makes the native window if there is none yet, unless the connection to
// the display is lost: nothing is made on it then, and the answer is the
// window's existing native window (0 for none).
std::uintptr_t qtNativeWindowID(QWidget& window);

// The native window that shows the window now, without making one; 0 while
// it has none (not shown yet, or being destroyed).
std::uintptr_t qtExistingNativeWindowID(const QWidget& window);

}  // namespace corvane
