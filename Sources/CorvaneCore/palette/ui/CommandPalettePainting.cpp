/*
 * Paints the palette's drawing items with Qt and sets up its fonts and labels.
 * `paintCommandPaletteItems` picks a painter function by the kind of each item, and each of those
 * flips the item's y coordinate itself. The flip needs the height the items were computed for, or
 * everything shifts vertically.
 */
#include "CorvaneCore/palette/ui/CommandPalettePainting.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"

namespace corvane {

namespace {

// Qt wants the top edge, which is `maxY` here: in a view 100 high, a rect from y 10 to 30 gets its
// top at 70.
QRectF paletteFlipped(const Rect& rect, double viewHeight) { return QRectF(rect.minX(), viewHeight - rect.maxY(), rect.width(), rect.height()); }

void paintPaletteRoundedRect(QPainter& painter, const CommandPaletteRoundedRect& shape, double viewHeight) {
    const QRectF rect = paletteFlipped(shape.rect, viewHeight);
    // The pen is set even without a stroke, since the painter still holds the one of the item
    // before.
    painter.setPen(shape.stroke ? QPen(overlayQColor(*shape.stroke), shape.lineWidth) : QPen(Qt::NoPen));
    painter.setBrush(overlayQColor(shape.fill));
    painter.drawRoundedRect(rect, shape.radius, shape.radius);
}

void paintPaletteGlowBar(QPainter& painter, const CommandPaletteGlowBar& bar, double viewHeight) {
    const QRectF rect = paletteFlipped(bar.rect, viewHeight);
    painter.save();
    // The shadow's glow: the bar's shape widened step by step, fainter outwards.
    painter.setPen(Qt::NoPen);
    constexpr int kGlowSteps = 4;
    for (int step = kGlowSteps; step >= 1; --step) {
        // With a blur of 8 the spreads are 4, 3, 2 and 1, widest first.
        const double spread = bar.shadowBlur * step / kGlowSteps / 2;
        // Each layer has a quarter of the shadow's alpha and they overlap towards the bar: for
        // 0.4, the outermost ring shows 0.1 and the innermost about 0.34.
        painter.setBrush(overlayQColor(bar.shadowColor.withAlpha(bar.shadowColor.alpha / kGlowSteps)));
        painter.drawRoundedRect(rect.adjusted(-spread, -spread, spread, spread), bar.radius + spread, bar.radius + spread);
    }
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    for (const auto& stop : bar.gradient) gradient.setColorAt(stop.location, overlayQColor(stop.color));
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect, bar.radius, bar.radius);
    painter.restore();
}

void paintPaletteSymbol(QPainter& painter, const CommandPaletteSymbol& symbol, double viewHeight) {
    // Rendered at the device's pixel ratio to stay sharp, so it has to be centred by its
    // device-independent size, not its pixel count.
    const QImage image = commandPaletteSymbolImage(symbol.name, symbol.pointSize, overlayQColor(symbol.color), painter.device()->devicePixelRatioF());
    if (image.isNull()) return;
    const QSizeF size = image.deviceIndependentSize();
    const QPointF centre(symbol.center.x, viewHeight - symbol.center.y);
    painter.drawImage(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), image);
}

}  // namespace

// Later items cover earlier ones. Antialiasing stays switched on for the caller's painter
// afterwards.
void paintCommandPaletteItems(QPainter& painter, const std::vector<CommandPaletteDrawItem>& items, double viewHeight) {
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& item : items) {
        if (const auto* shape = std::get_if<CommandPaletteRoundedRect>(&item)) paintPaletteRoundedRect(painter, *shape, viewHeight);
        else if (const auto* bar = std::get_if<CommandPaletteGlowBar>(&item)) paintPaletteGlowBar(painter, *bar, viewHeight);
        else if (const auto* symbol = std::get_if<CommandPaletteSymbol>(&item)) paintPaletteSymbol(painter, *symbol, viewHeight);
    }
}

QFont commandPaletteFont(double size, QFont::Weight weight, bool monospaced) {
    QFont font = monospaced ? QFont(QStringLiteral("monospace")) : QFont();
    if (monospaced) font.setStyleHint(QFont::Monospace);
    // Pixel sizes are whole numbers, so 11.5 becomes 12 and 12.4 becomes 12.
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

void styleCommandPaletteLabel(QLabel& label, const QFont& font, const OverlayColor& color) {
    label.setTextFormat(Qt::PlainText);
    label.setFont(font);
    // Starts from the label's own palette so that its other colours stay as they are.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, overlayQColor(color));
    label.setPalette(palette);
}

}  // namespace corvane
