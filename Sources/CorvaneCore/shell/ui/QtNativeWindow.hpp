#pragma once

// The native window that shows a top-level widget now. Qt can replace a
// window's native window behind the widget's back: on X11 it makes a new
// one when the window is shown after its stays-on-top or stays-on-bottom
// hint changed. QWidget::winId() keeps naming the first one, which no
// longer exists, so every native call on a window goes through this.

#include <cstdint>

class QWidget;

namespace corvane {

// Makes the native window if there is none yet.
std::uintptr_t qtNativeWindowID(QWidget& window);

}  // namespace corvane
