#pragma once

// Corvane's own windows fit the display they open on at any scale: a window
// larger than the display's work area is sized down to it, with room left
// for the window manager's frame, and its content scrolls or wraps; it opens
// centred there, never off screen. Main thread only.

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace corvane {

// The display `window` opens on: its own, else the primary one.
const QScreen* qtScreenOf(const QWidget& window);

// Sizes `window` down to `screen`'s work area and moves it to the middle of it.
void fitQtWindowToScreen(QWidget& window, const QScreen& screen);

// Grows `window` to `wanted` (never shrinks it), as far as `screen`'s work
// area has room, and moves it to the middle of it: a window whose words
// need more room at a larger scale gets it before its page has to scroll.
void growQtWindowToFit(QWidget& window, QSize wanted, const QScreen& screen);

// How tall `widget` is at `width`, its words wrapped to it.
int qtHeightAtWidth(const QWidget& widget, int width);

// `geometry` moved, and sized down if it must be, into the display that
// holds its centre.
QRect qtGeometryKeptOnScreen(const QRect& geometry);

}  // namespace corvane
