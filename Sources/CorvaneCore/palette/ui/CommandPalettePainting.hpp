#pragma once

// What the palette's Qt views share: painting the drawing models (flipped
// once from their bottom-left origin), the palette's fonts and plain-text
// labels. Main thread only.

#include <QFont>
#include <QLabel>
#include <vector>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"

class QPainter;

namespace corvane {

// Paints the items in order into a view `viewHeight` high.
void paintCommandPaletteItems(QPainter& painter, const std::vector<CommandPaletteDrawItem>& items, double viewHeight);

// Sizes are points, one pixel each, as everywhere in our views.
QFont commandPaletteFont(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false);

// A label that never interprets its text, in the font and colour given.
void styleCommandPaletteLabel(QLabel& label, const QFont& font, const OverlayColor& color);

}  // namespace corvane
