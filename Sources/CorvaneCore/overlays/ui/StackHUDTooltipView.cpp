#include "CorvaneCore/overlays/ui/StackHUDTooltipView.hpp"

#include <QPainter>
#include <cmath>

namespace corvane {

StackHUDTooltipView::StackHUDTooltipView(std::shared_ptr<const OverlayTooltipViewState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont StackHUDTooltipView::textFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
}

double StackHUDTooltipView::textWidth(const std::string& text) {
    return std::ceil(QFontMetricsF(textFont()).horizontalAdvance(QString::fromStdString(text)));
}

void StackHUDTooltipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The platform's tool-tip material has no blur here: a dark translucent fill.
    painter.setBrush(QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.9f));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setFont(textFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(8, 0, std::max(width() - 8, 0), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(state_->text));
}

}  // namespace corvane
