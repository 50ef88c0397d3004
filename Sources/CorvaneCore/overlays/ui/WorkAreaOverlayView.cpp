#include "CorvaneCore/overlays/ui/WorkAreaOverlayView.hpp"

#include <QPainter>
#include <QPainterPath>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/PlaceholderOverlayModel.hpp"
#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"

namespace corvane {

WorkAreaOverlayView::WorkAreaOverlayView(std::shared_ptr<const OverlayLayoutPreviewViewState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void WorkAreaOverlayView::paintEvent(QPaintEvent*) {
    const auto& state = *state_;
    // View coordinates of a local rectangle (origin bottom-left).
    const auto toView = [this](const Rect& r) { return QRectF(r.minX(), height() - r.maxY(), r.width(), r.height()); };
    const Rect bounds(0, 0, width(), height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Every excluded window stays clear: the bounds minus each cut-out.
    QPainterPath clip;
    clip.addRect(toView(bounds));
    for (const Rect& cutout : state.cutoutFrames) {
        const Rect local = overlay_geometry::local(cutout, state.screenFrame);
        if (!overlay_geometry::intersects(local, bounds)) continue;
        QPainterPath hole;
        hole.addRect(toView(local));
        clip = clip.subtracted(hole);
    }
    painter.setClipPath(clip);

    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.12f));
    QFont labelFont;
    labelFont.setPixelSize(28);
    labelFont.setWeight(QFont::DemiBold);
    painter.setFont(labelFont);
    const QFontMetricsF metrics(labelFont);
    for (const auto& tile : workAreaPreviewTiles(state.geometries, state.screenFrame)) {
        const QRectF frame = toView(tile.frame);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.14f));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.14f), 1));
        painter.drawRoundedRect(frame, 16, 16);
        const QString label = QStringLiteral(" ") + QString::fromStdString(tile.label) + QStringLiteral(" ");
        const QSizeF size(metrics.horizontalAdvance(label), metrics.height());
        const QRectF text(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(), size.height());
        painter.fillRect(text, QColor::fromRgbF(0, 0, 0, 0.56f));
        painter.setPen(Qt::white);
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, label);
    }

    if (const auto bar = previewLightBar(state.geometries, state.selectedWorkAreaID, state.screenFrame, state.appearance)) {
        paintOverlayLightBar(painter, toView(*bar), false, borderColor(state.appearance, overlayAccentColor(*this)));
    }
}

}  // namespace corvane
