/*
 * Measures a notice's message, places a panel for it and paints both. layout() is the single
 * source of the geometry: paintEvent() draws its rectangles and drawnRegion() reports its panel,
 * so the two cannot drift apart. It is worked out anew at each call from the shared state, which
 * must not be null but may hold no notice.
 */
#include "CorvaneCore/overlays/ui/WorkspaceNoticeOverlayView.hpp"

#include <QPainter>
#include <cmath>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/ui/OverlayPixels.hpp"

namespace corvane {

namespace {

constexpr double kNoticeCornerRadius = 16;

QFont noticeFont() {
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

WorkspaceNoticeOverlayView::WorkspaceNoticeOverlayView(std::shared_ptr<const OverlayNoticeViewState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

// No value without a notice; both callers then do nothing or report an empty region.
std::optional<WorkspaceNoticeOverlayView::Layout> WorkspaceNoticeOverlayView::layout() const {
    const auto& state = *state_;
    if (!state.state) return std::nullopt;
    const QString message = QString::fromStdString(state.state->message);
    // The width limit makes the message wrap, while the height of 1e6 leaves room for any
    // realistic number of lines.
    const QRectF measured = QFontMetricsF(noticeFont()).boundingRect(QRectF(0, 0, kNoticeTextWidth, 1e6), Qt::TextWordWrap, message);
    // Rounded up so that the text wraps the same way when painted into this size: 211.3 becomes
    // 212.
    const Size textSize{std::ceil(measured.width()), std::ceil(measured.height())};
    // In the display's pixels, as the frames are.
    const QSizeF size = overlayPixelSize(*this);
    // The notice's frame is made relative to the screen first, as the panel is placed within
    // bounds that start at 0, 0.
    const Rect panel = noticePanelFrame(textSize, overlay_geometry::local(state.state->frame, state.screenFrame), Rect(0, 0, size.width(), size.height()));
    const QRectF panelRect(panel.minX(), size.height() - panel.maxY(), panel.width(), panel.height());
    // The text's top-left corner lies 22 right of and 16 below the panel's.
    return Layout{panelRect, QRectF(panelRect.left() + 22, panelRect.top() + 16, textSize.width, textSize.height)};
}

QRegion WorkspaceNoticeOverlayView::drawnRegion() const {
    const auto shown = layout();
    return shown ? overlayLogicalRegion(roundedRectRegion(shown->panel, kNoticeCornerRadius), *this) : QRegion();
}

void WorkspaceNoticeOverlayView::paintEvent(QPaintEvent*) {
    const auto shown = layout();
    if (!shown) return;
    QPainter painter(this);
    paintInOverlayPixels(painter, *this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(drawsOpaque() ? QColor(0x1c, 0x1c, 0x1e) : QColor::fromRgbF(0, 0, 0, 0.76f));
    painter.setPen(QPen(drawsOpaque() ? QColor(0x4a, 0x4a, 0x4c) : QColor::fromRgbF(1, 1, 1, 0.16f), 1));
    painter.drawRoundedRect(shown->panel, kNoticeCornerRadius, kNoticeCornerRadius);
    // Must be the font layout() measured with, or lines could break elsewhere and overrun the text
    // rectangle.
    painter.setFont(noticeFont());
    painter.setPen(Qt::white);
    // The message is another component's text: shown as it is, never as markup.
    painter.drawText(shown->text, Qt::TextWordWrap, QString::fromStdString(state_->state->message));
}

}  // namespace corvane
