#pragma once

// The project's icon table: the symbols the palette names, drawn as simple
// line figures in one colour at a point size. A name the table does not
// know has no image.

#include <QColor>
#include <QImage>
#include <string>

namespace corvane {

bool hasCommandPaletteSymbol(const std::string& name);
// A square image `pointSize` points wide; a null image for an unknown name.
QImage commandPaletteSymbolImage(const std::string& name, double pointSize, const QColor& color, double devicePixelRatio = 1);

}  // namespace corvane
