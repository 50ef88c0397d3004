/*
 * Turns a drag on a thin strip into target points for its centre line. The press stores how far
 * from that line the pointer went down, and each move combines this offset with the pointer's
 * global position and hands the result to onDrag. The view never moves itself; that is left to the
 * callback's owner.
 */
#include "CorvaneCore/overlays/ui/WorkAreaResizeDividerView.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"
#include "CorvaneCore/overlays/ui/OverlayPixels.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"

namespace corvane {

WorkAreaResizeDividerView::WorkAreaResizeDividerView(std::function<double()> firstScreenMaxY, QWidget* parent)
    : QWidget(parent), firstScreenMaxY_(std::move(firstScreenMaxY)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString::fromUtf8(kDividerToolTip));
    // Goes through the setter so that the cursor fits the orientation from the start.
    setVertical(false);
}

void WorkAreaResizeDividerView::setVertical(bool vertical) {
    vertical_ = vertical;
    setCursor(vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    update();
}

void WorkAreaResizeDividerView::mousePressEvent(QMouseEvent* event) {
    // In the display's pixels, as the strip's frame is.
    const QPointF pixels = overlayPixelPoint(event->position(), *this);
    const QSizeF size = overlayPixelSize(*this);
    // The y is flipped to count from the bottom: 3 from the top of a strip 12 high becomes 9.
    offset_ = dividerPressOffset(vertical_, Point{pixels.x(), size.height() - pixels.y()}, Rect(0, 0, size.width(), size.height()));
}

void WorkAreaResizeDividerView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !onDrag) return;
    // Asked for at each move, so a screen change during a drag is picked up; without the callback
    // 0 is used.
    const double maxY = firstScreenMaxY_ ? firstScreenMaxY_() : 0;
    onDrag(dividerDragTarget(vertical_, offset_, platformPointFromQt(event->globalPosition(), maxY)));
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
