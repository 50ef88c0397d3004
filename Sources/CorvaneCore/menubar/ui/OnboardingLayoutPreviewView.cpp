/*
 * Draws a fixed-size miniature of one layout definition. areaRect turns an area's ratios into a
 * rectangle inside the frame, and paintEvent draws a box there for each area with the number
 * WorkAreaDisplayNumbering gives it. The rectangle depends only on the area and the size passed
 * in, so it can be worked out without a view.
 */
#include "CorvaneCore/menubar/ui/OnboardingLayoutPreviewView.hpp"

#include <QPainter>
#include <QPalette>

#include "CorvaneCore/layout/WorkAreaDisplayNumbering.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace {

// The frame is inset 1 point, the WorkAreas a further 7.
QRectF onboardingPreviewFrame(QSizeF size) { return QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1); }
// At 180 by 92 the frame is 178 by 90 at 1, 1 and the content 164 by 76 at 8, 8.
QRectF onboardingPreviewContent(QSizeF size) { return onboardingPreviewFrame(size).adjusted(7, 7, -7, -7); }

}  // namespace

OnboardingLayoutPreviewView::OnboardingLayoutPreviewView(LayoutDefinition definition, QWidget* parent)
    : QWidget(parent), definition_(std::move(definition)) {
    setFixedSize(kWidth, kHeight);
}

QRectF OnboardingLayoutPreviewView::areaRect(const WorkAreaDefinition& area, QSizeF size) {
    const QRectF content = onboardingPreviewContent(size);
    // For the right half of a 180 by 92 view, the left edge is 8 + 0.5 * 164 = 90 and the width
    // 82; the inset then makes it 78 by 72 at 92, 10.
    const QRectF rect(content.left() + area.xRatio * content.width(), content.top() + area.yRatio * content.height(),
                      area.widthRatio * content.width(), area.heightRatio * content.height());
    return rect.adjusted(2, 2, -2, -2);
}

void OnboardingLayoutPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = palette();
    QColor separator = colours.color(QPalette::WindowText);
    separator.setAlphaF(0.2f);
    painter.setPen(QPen(separator, 1));
    painter.setBrush(colours.color(QPalette::Window));
    painter.drawRoundedRect(onboardingPreviewFrame(size()), 8, 8);

    const WorkAreaNumbers numbers = WorkAreaDisplayNumbering::spatialNumbers(definition_.workAreas);
    QColor fill = colours.color(QPalette::PlaceholderText);
    fill.setAlphaF(0.1f);
    // Chosen against the fill laid over the window colour, since the numbers stand on that mix.
    const QColor secondary = secondaryTextColour(colours, colourOver(fill, colours.color(QPalette::Window)));
    QFont font = this->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    for (const WorkAreaDefinition& area : definition_.workAreas) {
        const QRectF rect = areaRect(area, size());
        // Set again for each box, because drawing the previous number left the text colour in the
        // pen.
        painter.setPen(QPen(separator, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, 5, 5);
        const auto number = numbers.find(area.id);
        painter.setPen(secondary);
        // An area whose id has no entry in the numbering is labelled 1.
        painter.drawText(rect, Qt::AlignCenter, QString::number(number == numbers.end() ? 1 : number->second));
    }
}

}  // namespace corvane
