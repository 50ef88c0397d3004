/*
 * Paints the stack bar from a finished layout, as an expanded tray of chips or as a compact strip,
 * and computes the region that picture covers. Layout rectangles pass through the caller's mapper,
 * which decides the coordinates; the tray's paddings, radii and fonts are multiplied by the
 * layout's scale instead. Icons come from one cache shared with the drag image. The region
 * function repeats the painter's test for an empty bar and its outer sizes, and the interaction
 * panel's window is shaped from it, so a change to the outline has to be made in both.
 */
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cstddef>
#include <string>

#include "CorvaneCore/overlays/StackHUDIconCache.hpp"
#include "CorvaneCore/overlays/ui/QtShapedView.hpp"

namespace corvane {

namespace {

QColor painterColor(double r, double g, double b, double a) { return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)); }

QImage drawGenericStackHUDIcon(const QString& initial) {
    QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(painterColor(0.55, 0.58, 0.62, 1));
    painter.setPen(Qt::NoPen);
    // The tile spans 4 to 68 of the 72 pixels, leaving a clear margin of 4 on every side.
    painter.drawRoundedRect(QRectF(4, 4, 64, 64), 14, 14);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(4, 4, 64, 64), Qt::AlignCenter, initial);
    return image;
}

// The generic icon shows nothing but the initial of the application's name,
// so every application with the same initial shares one image: the icon
// cache holds an entry for each process, and forty terminals, each in a
// process of its own, otherwise held forty copies of the same pixels.
QImage genericStackHUDIcon(const StackHUDItem& item) {
    // The hash has no lock, so calls must stay on one thread.
    static QHash<QString, QImage> byInitial;
    // "terminal" gives "T", and an empty name gives "?".
    const QString initial = QString::fromStdString(item.appName.empty() ? std::string("?") : item.appName).left(1).toUpper();
    // QImage shares its pixels between copies, so returning one by value copies no picture.
    if (const auto drawn = byInitial.constFind(initial); drawn != byInitial.constEnd()) return *drawn;
    // Checked before the insert, so the hash holds at most kEmptiedAbove + 1 images. Clearing
    // drops only the hash's own references; images already handed out stay valid.
    if (static_cast<std::size_t>(byInitial.size()) > StackHUDIconCache<QImage>::kEmptiedAbove) byInitial.clear();
    return *byInitial.insert(initial, drawGenericStackHUDIcon(initial));
}

// Created on first use and kept until the program ends.
StackHUDIconCache<QImage>& stackHUDIconCache() {
    static StackHUDIconCache<QImage> cache(genericStackHUDIcon);
    return cache;
}

// Draws both the overflow chip and the "Done" control. A radius of half the height gives fully
// round ends.
void paintOverflowChip(QPainter& painter, const QRectF& rect, const std::string& text, double scale) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(painterColor(1, 1, 1, 0.14));
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    QFont font;
    // Pixel sizes are whole numbers, so the product is cut down: 10 at scale 1, 21 at scale 2.
    font.setPixelSize(static_cast<int>(10.5 * scale));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, QString::fromStdString(text));
}

// The chip must have an item. The backdrop of an active one goes below the icon, so it is painted
// first.
void paintStackHUDChipIcon(QPainter& painter, const StackHUDChip& chip, const QRectF& rect, double s) {
    if (chip.item->isActive) {
        painter.setPen(QPen(painterColor(1, 1, 1, 0.1), 0.5 * s));
        painter.setBrush(painterColor(1, 1, 1, 0.18));
        painter.drawRoundedRect(rect.adjusted(-4 * s, -4 * s, 4 * s, 4 * s), 11 * s, 11 * s);
    }
    painter.drawImage(rect, stackHUDIcon(*chip.item));
    if (chip.item->isActive) {
        painter.setPen(QPen(painterColor(0, 0, 0, 0.75), 2 * s));
        painter.setBrush(Qt::white);
        // The dot is 5 wide and starts 3 below the icon, in scaled units: at scale 1, an icon
        // ending at 50 has its dot from 53 to 58.
        painter.drawEllipse(QRectF(rect.center().x() - 2.5 * s, rect.bottom() + 8 * s - 5 * s, 5 * s, 5 * s));
    }
}

void paintExpandedTray(QPainter& painter, const StackHUDLayout& layout, const StackHUDRectMapper& map) {
    const double s = layout.scale;
    const QRectF bar = map(layout.barRect);
    // A dark translucent fill stands in for the blurred material.
    painter.setPen(Qt::NoPen);
    painter.setBrush(painterColor(0.09, 0.1, 0.12, 0.82));
    painter.drawRoundedRect(bar, 16 * s, 16 * s);
    painter.setPen(QPen(painterColor(1, 1, 1, 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the whole of the 1-wide outline inside the bar's rectangle.
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 16 * s, 16 * s);
    for (const auto& chip : layout.chips) {
        // A chip without an item stands for the overflow and shows its text instead of an icon.
        if (chip.item) {
            paintStackHUDChipIcon(painter, chip, map(chip.rect), s);
        } else {
            paintOverflowChip(painter, map(chip.rect), chip.text, s);
        }
    }
    if (layout.isCompact) return;
    const QRectF control = map(layout.resizeControlRect);
    painter.setPen(QPen(painterColor(1, 1, 1, 0.35), 1));
    // The separator runs across the bar, 10 scaled units before the resize control: above it on a
    // vertical bar, to its left on a horizontal one.
    if (layout.isVerticalBar()) {
        const double y = control.top() - 10 * s;
        painter.drawLine(QPointF(bar.left() + 10 * s, y), QPointF(bar.right() - 10 * s, y));
    } else {
        const double x = control.left() - 10 * s;
        painter.drawLine(QPointF(x, bar.top() + 10 * s), QPointF(x, bar.bottom() - 10 * s));
    }
    if (layout.isResizing) {
        paintOverflowChip(painter, control, "Done", s);
        return;
    }
    // "Edit layout": a square with a pencil across its corner.
    const QRectF glyph = control.adjusted(7 * s, 7 * s, -7 * s, -7 * s);
    painter.setPen(QPen(Qt::white, 1.6 * s));
    painter.setBrush(Qt::NoBrush);
    // At scale 1, a control 30 square leaves a glyph from 7 to 23. The square takes its lower left
    // 12 by 12, and the pencil runs from (13, 17) to the top right corner at (23, 7).
    painter.drawRoundedRect(glyph.adjusted(0, 4 * s, -4 * s, 0), 3 * s, 3 * s);
    painter.drawLine(QPointF(glyph.center().x() - 2 * s, glyph.center().y() + 2 * s), QPointF(glyph.right(), glyph.top()));
}

// The corner radii here are fixed and do not follow the layout's scale. The floating style is
// translucent and marks active segments by alpha; the other is solid and marks them by colour.
void paintCompactForm(QPainter& painter, const StackHUDLayout& layout, const StackHUDRectMapper& map) {
    painter.setPen(Qt::NoPen);
    if (layout.style == StackBarStyle::floating) {
        painter.setBrush(painterColor(12 / 255.0, 16 / 255.0, 22 / 255.0, 0.76));
        painter.drawRoundedRect(map(layout.compactRect), 7.5, 7.5);
        for (const auto& segment : layout.compactSegments) {
            painter.setBrush(painterColor(1, 1, 1, segment.active ? 0.95 : 0.34));
            painter.drawRoundedRect(map(segment.rect), 2.5, 2.5);
        }
        return;
    }
    painter.setBrush(painterColor(0.14, 0.15, 0.17, 1));
    painter.drawRoundedRect(map(layout.compactRect), 2, 2);
    for (const auto& segment : layout.compactSegments) {
        painter.setBrush(segment.active ? QColor(Qt::white) : painterColor(0.7, 0.73, 0.77, 1));
        painter.drawRoundedRect(map(segment.rect), 1, 1);
    }
}

}  // namespace

QImage stackHUDIcon(const StackHUDItem& item) { return stackHUDIconCache().icon(item); }

// The marker is painted last so that it lies over the chips, and the compact form returns before
// reaching it.
void paintStackHUD(QPainter& painter, const StackHUDLayout& layout, const std::optional<Rect>& insertionMarker, const StackHUDRectMapper& map) {
    if (!layout.state || layout.state->items.empty()) return;
    if (layout.isCompact) {
        paintCompactForm(painter, layout, map);
        return;
    }
    paintExpandedTray(painter, layout, map);
    if (!insertionMarker) return;
    const QRectF marker = map(*insertionMarker);
    painter.setPen(Qt::NoPen);
    painter.setBrush(painterColor(0, 0, 0, 0.8));
    // A dark rim, 1 wider on each side, sets the white marker off from light icons beneath it.
    painter.drawRoundedRect(marker.adjusted(-1, -1, 1, 1), 2, 2);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(marker, 1, 1);
}

// Chips are not added separately, so only what they paint within the bar's outline falls inside
// the region.
QRegion stackHUDRegion(const StackHUDLayout& layout, const std::optional<Rect>& insertionMarker, const StackHUDRectMapper& map) {
    if (!layout.state || layout.state->items.empty()) return {};
    QRegion region = layout.isCompact ? roundedRectRegion(map(layout.compactRect), 7.5) : roundedRectRegion(map(layout.barRect), 16 * layout.scale);
    // The marker is widened by 1 to take in the dark rim that paintStackHUD draws around it.
    if (insertionMarker) region += roundedRectRegion(map(*insertionMarker).adjusted(-1, -1, 1, 1), 2);
    return region;
}

}  // namespace corvane
