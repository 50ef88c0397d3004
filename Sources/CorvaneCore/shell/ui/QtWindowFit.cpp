/*
 * Sizes and places windows by arithmetic on Qt's logical geometry. Growing goes through fitting:
 * growQtWindowToFit first resizes without regard to the screen, then fitQtWindowToScreen cuts the
 * result to the work area and centres it.
 */
#include "CorvaneCore/shell/ui/QtWindowFit.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace corvane {

namespace {

// What the window manager's title bar and borders take: known once it has
// framed the window, else as much as a scaled-up title bar takes.
QSize frameAllowance(const QWidget& window) {
    const QSize known = window.frameGeometry().size() - window.size();
    return known.expandedTo(QSize(8, 40));
}

}  // namespace

const QScreen* qtScreenOf(const QWidget& window) { return window.screen() ? window.screen() : QGuiApplication::primaryScreen(); }

void fitQtWindowToScreen(QWidget& window, const QScreen& screen) {
    const QRect available = screen.availableGeometry();
    const QSize allowance = frameAllowance(window);
    const QSize room = (available.size() - allowance).expandedTo(QSize(1, 1));
    // The minimum goes down first, since Qt would not resize the window below it; the lowered
    // minimum stays.
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(window.size().boundedTo(room));
    // Read after the resize: an 800x600 window with allowance 8x40 in a 1920x1040 work area lands
    // at 556, 200.
    const QSize framed = window.size() + allowance;
    // A top-level window's position is its frame's.
    window.move(available.x() + (available.width() - framed.width()) / 2, available.y() + (available.height() - framed.height()) / 2);
}

void growQtWindowToFit(QWidget& window, QSize wanted, const QScreen& screen) {
    window.resize(wanted.expandedTo(window.size()).expandedTo(window.minimumSize()));
    fitQtWindowToScreen(window, screen);
}

int qtHeightAtWidth(const QWidget& widget, int width) {
    if (widget.hasHeightForWidth()) return widget.heightForWidth(width);
    return widget.sizeHint().height();
}

QRect qtGeometryKeptOnScreen(const QRect& geometry) {
    const QScreen* screen = QGuiApplication::screenAt(geometry.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return geometry;
    const QRect bounds = screen->geometry();
    // Bounded before the clamps, which need a lower limit no greater than the upper one.
    QRect kept(geometry.topLeft(), geometry.size().boundedTo(bounds.size()));
    // Left plus width, as QRect::right() is one less: on a display from 0 to 1920, a 400 wide
    // rectangle at 1700 moves to 1520.
    kept.moveLeft(std::clamp(kept.left(), bounds.left(), bounds.left() + bounds.width() - kept.width()));
    kept.moveTop(std::clamp(kept.top(), bounds.top(), bounds.top() + bounds.height() - kept.height()));
    return kept;
}

}  // namespace corvane
