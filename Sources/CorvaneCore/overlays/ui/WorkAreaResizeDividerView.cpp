#include "CorvaneCore/overlays/ui/WorkAreaResizeDividerView.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"

namespace corvane {

WorkAreaResizeDividerView::WorkAreaResizeDividerView(std::function<double()> firstScreenMaxY, QWidget* parent)
    : QWidget(parent), firstScreenMaxY_(std::move(firstScreenMaxY)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString::fromUtf8(kDividerToolTip));
    setVertical(false);
}

void WorkAreaResizeDividerView::setVertical(bool vertical) {
    vertical_ = vertical;
    setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    update();
}

void WorkAreaResizeDividerView::mousePressEvent(QMouseEvent* event) {
    const Point local{event->position().x(), height() - event->position().y()};
    offset_ = dividerPressOffset(vertical_, local, Rect(0, 0, width(), height()));
}

void WorkAreaResizeDividerView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !onDrag) return;
    const QPointF global = event->globalPosition();
    const double maxY = firstScreenMaxY_ ? firstScreenMaxY_() : 0;
    onDrag(dividerDragTarget(vertical_, offset_, Point{global.x(), maxY - global.y()}));
}

void WorkAreaResizeDividerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor line = palette().color(QPalette::Highlight);
    line.setAlphaF(0.7f);
    painter.setBrush(line);
    const QRectF bounds(rect());
    painter.drawRoundedRect(vertical_ ? bounds.adjusted(5, 0, -5, 0) : bounds.adjusted(0, 5, 0, -5), 1, 1);
    const QSizeF grip = vertical_ ? QSizeF(6, 36) : QSizeF(36, 6);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(bounds.center() - QPointF(grip.width() / 2, grip.height() / 2), grip), 3, 3);
}

}  // namespace corvane
