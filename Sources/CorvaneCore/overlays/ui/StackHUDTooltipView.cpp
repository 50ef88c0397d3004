/*
 * Paints a single line of text on a rounded dark panel and tells the host how wide that text is.
 * textWidth() and paintEvent() share textFont(), so the measured and the painted text agree; a
 * font change belongs there. The state is read at each paint.
 */
#include "CorvaneCore/overlays/ui/StackHUDTooltipView.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "CorvaneCore/overlays/ui/OverlayPixels.hpp"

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

// Rounded up, so a fractional advance is not cut short: 83.2 becomes 84.
double StackHUDTooltipView::textWidth(const std::string& text) {
    return std::ceil(QFontMetricsF(textFont()).horizontalAdvance(QString::fromStdString(text)));
}

void StackHUDTooltipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Sized in the display's pixels from textWidth(): drawn in them too.
    paintInOverlayPixels(painter, *this);
    const QSizeF size = overlayPixelSize(*this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The platform's tool-tip material has no blur here: a dark translucent fill.
    painter.setBrush(QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.9f));
    painter.drawRoundedRect(QRectF(QPointF(), size), 6, 6);
    painter.setFont(textFont());
    painter.setPen(Qt::white);
    // The text starts after the 8 pixels of padding; a panel narrower than that gets a width of 0,
    // not a negative one.
    painter.drawText(QRectF(8, 0, std::max(size.width() - 8, 0.0), size.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(state_->text));
}

}  // namespace corvane
