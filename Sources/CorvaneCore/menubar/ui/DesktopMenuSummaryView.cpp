/*
 * Draws the whole summary by hand in paintEvent from the DesktopMenuSummary it was built with,
 * which does not change afterwards. The status pill is measured first, because the title gets the
 * width the pill leaves over; the layout title and the miniature follow below at fixed heights.
 * The miniature scales each area's fractions to the map, and the text colour is chosen against the
 * tint that lies behind the pill and the plain tiles.
 */
#include "CorvaneCore/menubar/ui/DesktopMenuSummaryView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace {

// Dark enough that the white label on it reads at 4.5:1.
constexpr QColor kSummaryHighlight(0, 100, 220);

QFont summaryFont(const QFont& base, double points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

}  // namespace

DesktopMenuSummaryView::DesktopMenuSummaryView(DesktopMenuSummary summary, QWidget* parent) : QWidget(parent), summary_(std::move(summary)) {
    // The parameter has been moved from by now, so the body reads summary_ and not summary.
    setMinimumSize(DesktopMenuSummary::kWidth, summary_.height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(summary_.accessibilityLabel));
    setToolTip(QString::fromStdString(summary_.toolTip).toHtmlEscaped());
}

QString DesktopMenuSummaryView::areaLabel(const DesktopMenuSummaryArea& area, bool highlighted, double width) {
    QString label = QString::number(area.number);
    // paintEvent passes the tile's width after its inset, so an area must span 48 points of the
    // map before the tick appears.
    if (highlighted && width >= 44) label += QString::fromUtf8(" ✓");
    return label;
}

void DesktopMenuSummaryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    // The menu keeps the summary out of the keyboard's way by disabling it;
    // it reads as it always does all the same.
    QPalette colours = palette();
    colours.setCurrentColorGroup(QPalette::Active);
    const QColor label = colours.color(QPalette::WindowText);
    QColor faint = label;
    faint.setAlphaF(0.07f);
    // The tint is nearly transparent, so the secondary tone is worked out against the tint laid
    // over the window colour, which is what the reader sees behind the text.
    const QColor secondary = secondaryTextColour(colours, colourOver(faint, colours.color(QPalette::Window)));

    // The status pill at the top right, then the titles beside and below it.
    const QFont pillFont = summaryFont(font(), 10, QFont::Medium);
    const QString status = QString::fromStdString(summary_.status);
    // The pill leaves 7 points on either side of its text. For a 46 point text in a 300 point view
    // it is 60 wide and starts at 220; the title then runs from 20 to 212, 8 points short of it.
    const double pillWidth = QFontMetricsF(pillFont).horizontalAdvance(status) + 14;
    const QRectF pill(width - 20 - pillWidth, 13, pillWidth, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(pill, 10, 10);
    painter.setFont(pillFont);
    painter.setPen(secondary);
    painter.drawText(pill, Qt::AlignCenter, status);
    painter.setFont(summaryFont(font(), 13, QFont::DemiBold));
    painter.setPen(label);
    const QRectF title(20, 13, pill.left() - 28, 20);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(QString::fromStdString(summary_.desktop), Qt::ElideRight, static_cast<int>(title.width())));
    painter.setFont(summaryFont(font(), 12, QFont::Normal));
    painter.setPen(secondary);
    const QRectF layout(20, 36, width - 40, 19);
    painter.drawText(layout, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(QString::fromStdString(summary_.layoutTitle), Qt::ElideRight, static_cast<int>(layout.width())));

    // The miniature.
    const QRectF map(20, 65, width - 40, 72);
    for (const DesktopMenuSummaryArea& area : summary_.areas) {
        // Fractions of the map become points, then each side gives up 2, so neighbours stand 4
        // apart. In a 340 point view the map is 300 by 72, and the right half (x 0.5, width 0.5,
        // full height) becomes a tile 146 by 68 at 172, 67.
        const QRectF rect = QRectF(map.x() + area.x * map.width(), map.y() + area.y * map.height(), area.width * map.width(), area.height * map.height())
                                .adjusted(2, 2, -2, -2);
        // An area of 4 points or less in either direction has nothing left after the inset and is
        // not drawn.
        if (rect.width() <= 0 || rect.height() <= 0) continue;
        const bool highlighted = area.isActive && summary_.managed;
        QColor fill = highlighted ? kSummaryHighlight : label;
        QColor stroke = highlighted ? kSummaryHighlight : label;
        if (!highlighted) {
            fill.setAlphaF(0.06f);
            stroke.setAlphaF(0.15f);
        }
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, 5, 5);
        painter.setFont(summaryFont(font(), 12, highlighted ? QFont::DemiBold : QFont::Medium));
        painter.setPen(highlighted ? QColor(Qt::white) : secondary);
        painter.drawText(rect, Qt::AlignCenter, areaLabel(area, highlighted, rect.width()));
    }
}

}  // namespace corvane
