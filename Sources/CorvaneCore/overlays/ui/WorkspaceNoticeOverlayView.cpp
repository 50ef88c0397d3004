#include "CorvaneCore/overlays/ui/WorkspaceNoticeOverlayView.hpp"

#include <QPainter>
#include <cmath>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"

namespace corvane {

WorkspaceNoticeOverlayView::WorkspaceNoticeOverlayView(std::shared_ptr<const OverlayNoticeViewState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void WorkspaceNoticeOverlayView::paintEvent(QPaintEvent*) {
    const auto& state = *state_;
    if (!state.state) return;
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    // The message is another component's text: shown as it is, never as markup.
    const QString message = QString::fromStdString(state.state->message);
    const QRectF measured = QFontMetricsF(font).boundingRect(QRectF(0, 0, kNoticeTextWidth, 1e6), Qt::TextWordWrap, message);
    const Size textSize{std::ceil(measured.width()), std::ceil(measured.height())};
    const Rect panel = noticePanelFrame(textSize, overlay_geometry::local(state.state->frame, state.screenFrame), Rect(0, 0, width(), height()));
    const QRectF panelRect(panel.minX(), height() - panel.maxY(), panel.width(), panel.height());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.76f));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16f), 1));
    painter.drawRoundedRect(panelRect, 16, 16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(panelRect.left() + 22, panelRect.top() + 16, textSize.width, textSize.height), Qt::TextWordWrap, message);
}

}  // namespace corvane
