#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"
#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"

namespace corvane {

namespace {

void paintPill(QPainter& painter, const QRectF& centredOn, const QString& text, const QFont& font, const OverlayColor& fill, const OverlayColor& textColor,
               QRectF* pillOut) {
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    const QRectF pill(centredOn.center().x() - w / 2 - 10, centredOn.center().y() - h / 2 - 6, w + 20, h + 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlayQColor(fill));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(font);
    painter.setPen(overlayQColor(textColor));
    painter.drawText(pill, Qt::AlignCenter, text);
    if (pillOut) *pillOut = pill;
}

}  // namespace

PlaceholderOverlayView::PlaceholderOverlayView(std::shared_ptr<PlaceholderOverlayModel> model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    setAttribute(Qt::WA_TranslucentBackground);
    model_->accentColor = overlayAccentColor(*this);
}

void PlaceholderOverlayView::updatePresentation(bool animated, bool revealsStackBar) {
    model_->contentsScale = devicePixelRatioF();
    model_->updatePresentation(animated, revealsStackBar);
    update();
}

QRectF PlaceholderOverlayView::toView(const Rect& rect) const { return QRectF(rect.minX(), height() - rect.maxY(), rect.width(), rect.height()); }

Point PlaceholderOverlayView::toModel(QPointF point) const { return {point.x(), height() - point.y()}; }

void PlaceholderOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont labelFont;
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::DemiBold);
    QFont captionFont;
    captionFont.setPixelSize(11);
    captionFont.setWeight(QFont::Medium);
    for (const auto& empty : model_->emptyWorkAreas()) {
        const QRectF frame = toView(empty.frame);
        QLinearGradient fill(frame.bottomLeft(), frame.topLeft());
        fill.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.03f));
        fill.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.09f));
        painter.setBrush(fill);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.11f), 1));
        painter.drawRoundedRect(frame, 12, 12);
        QRectF pill;
        paintPill(painter, frame, QString::fromStdString(empty.text), labelFont, empty.fill, empty.textColor, &pill);
        if (empty.caption) {
            painter.setFont(captionFont);
            painter.setPen(QColor::fromRgbF(1, 1, 1, 0.62f));
            const QFontMetricsF metrics(captionFont);
            const QString caption = QString::fromStdString(*empty.caption);
            const double w = std::ceil(metrics.horizontalAdvance(caption)), h = std::ceil(metrics.height());
            painter.drawText(QRectF(frame.center().x() - w / 2, pill.bottom() + 4, w, h), Qt::AlignCenter, caption);
        }
    }

    const auto& lightBar = model_->lightBar();
    if (lightBar.visible) {
        paintOverlayLightBar(painter, toView(lightBar.frame), lightBar.vertical, lightBar.color);
    }

    const auto& host = *model_->stackBar();
    paintStackHUD(painter, host.layout(), host.insertionMarker(), [this](const Rect& r) { return toView(r); });

    // The mask: nothing stays drawn over an excluded window. Clearing the
    // rectangles afterwards costs far less than clipping every fill to a
    // region with dozens of holes.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    for (const Rect& cutout : model_->cutouts()) painter.fillRect(toView(cutout), Qt::transparent);
}

}  // namespace corvane
