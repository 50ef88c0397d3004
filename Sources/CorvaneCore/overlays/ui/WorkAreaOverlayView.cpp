/*
 * Draws the layout preview from a shared state, in one of two looks: translucent tiles over a
 * dimmed screen, or opaque outlines with label boxes. The helpers tiles(), lightBar() and
 * cutouts() turn the model's bottom-left rectangles into view pixels, and both paintEvent() and
 * drawnRegion() build on them, so that what is painted and what the region reports stay in step.
 * Nothing is cached: each call works from the current state, which must not be null. A change to
 * the opaque drawing has to be made in drawnRegion() as well.
 */
#include "CorvaneCore/overlays/ui/WorkAreaOverlayView.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/overlays/ui/OverlayPixels.hpp"

namespace corvane {

namespace {

// Used for painting the tiles and for their region; the two must round alike.
constexpr double kTileRadius = 16;
// Drawn opaque, a tile is its outline alone, this wide.
constexpr double kOpaqueOutlineWidth = 2;

QFont previewLabelFont() {
    QFont font;
    font.setPixelSize(28);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

WorkAreaOverlayView::WorkAreaOverlayView(std::shared_ptr<const OverlayLayoutPreviewViewState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

// Flips the y axis: in a view 1000 pixels high, a rectangle with maxY 900 has its top at 100. The
// size stays the same.
QRectF WorkAreaOverlayView::toView(const Rect& rect) const {
    return QRectF(rect.minX(), overlayPixelSize(*this).height() - rect.maxY(), rect.width(), rect.height());
}

QRectF WorkAreaOverlayView::pixelBounds() const { return QRectF(QPointF(), overlayPixelSize(*this)); }

// Centres each label on its tile. The font measured here must be the one paintEvent() sets, or the
// text would no longer fit its box.
std::vector<WorkAreaOverlayView::Tile> WorkAreaOverlayView::tiles() const {
    const QFontMetricsF metrics(previewLabelFont());
    std::vector<Tile> tiles;
    for (const auto& tile : workAreaPreviewTiles(state_->geometries, state_->screenFrame)) {
        const QRectF frame = toView(tile.frame);
        // The spaces are measured with the text and so serve as the label box's side padding.
        const QString label = QStringLiteral(" ") + QString::fromStdString(tile.label) + QStringLiteral(" ");
        const QSizeF size(metrics.horizontalAdvance(label), metrics.height());
        tiles.push_back({frame, QRectF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(), size.height()), label});
    }
    return tiles;
}

// No value when the model yields no bar; callers then skip it.
std::optional<QRectF> WorkAreaOverlayView::lightBar() const {
    const auto& state = *state_;
    const auto bar = previewLightBar(state.geometries, state.selectedWorkAreaID, state.screenFrame, state.appearance);
    if (!bar) return std::nullopt;
    return toView(*bar);
}

// The excluded frames are first made relative to the screen's frame, then flipped. Those that miss
// the view are dropped, and fractional edges are rounded outwards so that no sliver of an excluded
// window is covered.
QRegion WorkAreaOverlayView::cutouts() const {
    const Rect bounds(0, 0, pixelBounds().width(), pixelBounds().height());
    QRegion region;
    for (const Rect& cutout : state_->cutoutFrames) {
        const Rect local = overlay_geometry::local(cutout, state_->screenFrame);
        if (overlay_geometry::intersects(local, bounds)) region += toView(local).toAlignedRect();
    }
    return region;
}

QRegion WorkAreaOverlayView::drawnRegion() const {
    QRegion region;
    for (const Tile& tile : tiles()) {
        // The hole stops short of the outline's antialiased inner edge.
        const double inset = kOpaqueOutlineWidth + 3;
        const QRectF hole = tile.frame.adjusted(inset, inset, -inset, -inset);
        // A tile adds only its ring and, next, its label box; the middle stays out of the region.
        region += roundedRectRegion(tile.frame, kTileRadius) - roundedRectRegion(hole, kTileRadius - inset);
        region += tile.labelRect.toAlignedRect();
    }
    if (const auto bar = lightBar()) region += roundedRectRegion(*bar, std::min(bar->width(), bar->height()) / 2);
    // The cut-outs come off last, so they also win over the labels and the light bar. The result
    // is converted from display pixels for the caller.
    return overlayLogicalRegion(region - cutouts(), *this);
}

void WorkAreaOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInOverlayPixels(painter, *this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Every excluded window stays clear: the bounds minus each cut-out.
    QPainterPath clip;
    // Set after the switch to display pixels, since QPainter takes a clip in the coordinates in
    // force at that moment and cutouts() is in pixels.
    clip.addRegion(QRegion(pixelBounds().toAlignedRect()) - cutouts());
    painter.setClipPath(clip);

    // Without compositing a dimmed screen would be a black one: the tiles'
    // outlines and labels stand alone.
    if (!drawsOpaque()) painter.fillRect(pixelBounds(), QColor::fromRgbF(0, 0, 0, 0.12f));
    painter.setFont(previewLabelFont());
    for (const Tile& tile : tiles()) {
        if (drawsOpaque()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(0xc8, 0xcc, 0xd2), kOpaqueOutlineWidth));
            // A pen is centred on its path. Moving the path in by 1, half the outline, puts the
            // whole stroke inside the frame, where drawnRegion() expects it; the radius shrinks
            // from 16 to 15 to match.
            const double inset = kOpaqueOutlineWidth / 2;
            painter.drawRoundedRect(tile.frame.adjusted(inset, inset, -inset, -inset), kTileRadius - inset, kTileRadius - inset);
            painter.fillRect(tile.labelRect, QColor(0x1c, 0x1c, 0x1e));
        } else {
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.14f));
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
            painter.drawRoundedRect(tile.frame, kTileRadius, kTileRadius);
            painter.fillRect(tile.labelRect, QColor::fromRgbF(0, 0, 0, 0.56f));
        }
        painter.setPen(Qt::white);
        painter.drawText(tile.labelRect, Qt::AlignCenter | Qt::TextSingleLine, tile.label);
    }

    // Painted after the tiles, so it lies over their outlines.
    if (const auto bar = lightBar()) {
        const OverlayColor color = borderColor(state_->appearance, overlayAccentColor(*this));
        if (drawsOpaque()) {
            painter.setPen(Qt::NoPen);
            // The border colour's own alpha is dropped, as there is nothing to blend with. Half
            // the shorter side as radius gives round ends: 3 for a bar of 120 by 6.
            painter.setBrush(overlayQColor({color.red, color.green, color.blue, 1.0}));
            painter.drawRoundedRect(*bar, std::min(bar->width(), bar->height()) / 2, std::min(bar->width(), bar->height()) / 2);
        } else {
            paintOverlayLightBar(painter, *bar, false, color);
        }
    }
}

}  // namespace corvane
