/*
 * Paints two samples of a work area side by side, compact on the left and expanded on the right,
 * from one stored AppearanceSettings. New settings only ask for a repaint, and paintEvent then
 * works out geometry, colours and sample items afresh. The stack bar goes through layoutStackHUD
 * and paintStackHUD, whose rectangles count from the bottom left, so each is flipped to Qt's
 * top-left origin before it is drawn.
 */
#include "CorvaneCore/menubar/ui/AppearancePreviewView.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "CorvaneCore/overlays/StackHUDLayout.hpp"
#include "CorvaneCore/overlays/ui/StackHUDPainter.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace {

constexpr double kPaneSpacing = 16;
constexpr double kTitleHeight = 30;
// Both samples at the size they were drawn for.
constexpr QSize kFullSize(620, 220);

QColor lightBarColour(const AppearanceSettings& settings, const QWidget& widget) {
    if (settings.borderColorMode == WorkAreaBorderColorMode::custom) {
        const auto& colour = settings.customBorderColor;
        return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue));
    }
    return widget.palette().color(QPalette::Highlight);
}

// The second item starts as a copy of the first, so it needs a trackingID of its own to count as a
// separate entry; only the first is active. The ids are new on each call and so differ from one
// paint to the next.
std::vector<StackHUDItem> sampleItems() {
    RandomUuidGenerator uuids;
    StackHUDItem first;
    first.trackingID = uuids.makeUuid();
    first.bundleIdentifier = "preview.app";
    first.appName = "App";
    first.isActive = true;
    StackHUDItem second = first;
    second.trackingID = uuids.makeUuid();
    second.isActive = false;
    return {first, second};
}

}  // namespace

AppearancePreviewView::AppearancePreviewView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The two samples share the width the page has, up to their full size.
    setFixedHeight(kFullSize.height());
    setMinimumWidth(400);
    setMaximumWidth(kFullSize.width());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AppearancePreviewView::sizeHint() const { return kFullSize; }

void AppearancePreviewView::setAppearanceSettings(const AppearanceSettings& settings) {
    // Equal settings cost no repaint; a caller that wants one anyway calls update() itself.
    if (settings == settings_) return;
    settings_ = settings;
    update();
}

void AppearancePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the full width of 620 each pane gets (620 - 16) / 2 = 302 points, at the minimum of 400
    // it gets 192.
    const double paneWidth = (width() - kPaneSpacing) / 2;
    paintPane(painter, QRectF(0, 0, paneWidth, height()), true);
    paintPane(painter, QRectF(paneWidth + kPaneSpacing, 0, paneWidth, height()), false);
}

void AppearancePreviewView::paintPane(QPainter& painter, const QRectF& pane, bool compact) const {
    painter.save();
    painter.translate(pane.topLeft());
    const double width = pane.width();
    const double barHeight = pane.height() - kTitleHeight;
    painter.setPen(secondaryTextColour(palette()));
    painter.drawText(QRectF(4, 4, width - 8, 18), Qt::AlignLeft | Qt::AlignVCenter, compact ? "Compact" : "Expanded");

    // The sample lies in a bottom-left coordinate space, as the overlays' do.
    const QRectF stage(0, kTitleHeight, width, barHeight);
    // Flips the vertical axis: with a stage from y 30 to 220, a rectangle whose maxY is 174 gets
    // its top edge at 220 - 174 = 46.
    const auto map = [&](const Rect& rect) { return QRectF(rect.minX(), stage.bottom() - rect.maxY(), rect.width(), rect.height()); };
    QPainterPath frame;
    frame.addRoundedRect(stage, 12, 12);
    painter.fillPath(frame, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(frame);

    // Half the gap lies on each side of the work area, plus 10 points of margin. A gap of 12 gives
    // an inset of 16, so a 302 by 190 stage leaves an area of 270 by 158.
    const double inset = static_cast<double>(settings_.windowGap) / 2 + 10;
    const Rect area(inset, inset, width - 2 * inset, barHeight - 2 * inset);
    QPainterPath workArea;
    workArea.addRoundedRect(map(area), 8, 8);
    painter.fillPath(workArea, palette().color(QPalette::Window));

    if (settings_.showWorkAreaBorders) {
        const QColor colour = lightBarColour(settings_, *this);
        const QRectF bar = map(indicatorFrame(settings_.stackBarPosition, area, settings_.windowGap));
        const bool vertical = isVertical(settings_.stackBarPosition);
        // The gradient follows the bar's long side and fades over the first and last 14 percent.
        // Its end colour is the same colour at alpha 0, so the fade does not shift the hue.
        QLinearGradient gradient(bar.topLeft(), vertical ? bar.bottomLeft() : bar.topRight());
        QColor clear = colour;
        clear.setAlphaF(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(0.14, colour);
        gradient.setColorAt(0.86, colour);
        gradient.setColorAt(1, clear);
        QPainterPath path;
        path.addRoundedRect(bar, 2, 2);
        painter.fillPath(path, gradient);
    }

    StackHUDLayoutInput input;
    input.bounds = Rect(0, 0, width, barHeight);
    input.screenFrame = input.bounds;
    input.state = StackHUDState{1, area, sampleItems()};
    input.appearance = settings_;
    input.isCompact = compact;
    // The flip passed to paintStackHUD counts from the stage's top, not the pane's, so the origin
    // moves below the title first. Without this the stack bar would sit 30 points too high against
    // the area drawn above.
    painter.translate(0, kTitleHeight);
    paintStackHUD(painter, layoutStackHUD(input), std::nullopt,
                  [barHeight](const Rect& rect) { return QRectF(rect.minX(), barHeight - rect.maxY(), rect.width(), rect.height()); });
    painter.restore();
}

}  // namespace corvane
