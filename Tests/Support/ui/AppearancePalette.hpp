#pragma once

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace corvane::testing {

// The window's background, its texts and their quiet variant in each
// appearance; the light one is the style's own.
inline QPalette appearancePalette(bool dark) {
    QPalette palette = QApplication::style()->standardPalette();
    if (!dark) return palette;
    palette.setColor(QPalette::Window, QColor(40, 40, 42));
    palette.setColor(QPalette::Base, QColor(30, 30, 32));
    palette.setColor(QPalette::AlternateBase, QColor(48, 48, 50));
    palette.setColor(QPalette::WindowText, QColor(236, 236, 236));
    palette.setColor(QPalette::Text, QColor(236, 236, 236));
    palette.setColor(QPalette::ButtonText, QColor(236, 236, 236));
    palette.setColor(QPalette::Button, QColor(58, 58, 60));
    palette.setColor(QPalette::PlaceholderText, QColor(236, 236, 236, 110));
    return palette;
}

}  // namespace corvane::testing
