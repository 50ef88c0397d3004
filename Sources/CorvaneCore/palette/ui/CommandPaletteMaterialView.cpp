/*
 * Reads the system's appearance from Qt's palette and paints the panel's background from it.
 * `updateTint()` is the centre: the constructor and both event hooks call it, and it stores the
 * appearance and tint that painting and `ink()` use. Resizing is separate and only renews the
 * window's mask.
 */
#include "CorvaneCore/palette/ui/CommandPaletteMaterialView.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>

#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"

namespace corvane {

CommandPaletteAppearance qtCommandPaletteAppearance() {
    const QPalette palette = QGuiApplication::palette();
    const QColor accent = palette.color(QPalette::Highlight).toRgb();
    // Lightness runs from 0 to 255, so a window colour of lightness 32 counts as dark and one of
    // 240 as light. The highlight's own alpha is dropped for 1.0.
    return {.isDark = palette.color(QPalette::Window).lightness() < 128,
            .reducesTransparency = false,
            .controlAccentColor = {accent.redF(), accent.greenF(), accent.blueF(), 1.0}};
}

CommandPaletteMaterialView::CommandPaletteMaterialView(std::function<CommandPaletteAppearance()> readAppearance, QWidget* parent)
    : QWidget(parent), readAppearance_(std::move(readAppearance)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // No change handler can be set yet, so this first read is not announced; the owner asks
    // `ink()` for the starting colour.
    updateTint();
}

void CommandPaletteMaterialView::updateTint() {
    const CommandPaletteAppearance appearance = readAppearance_ ? readAppearance_() : CommandPaletteAppearance{};
    const bool changed = appearance != appearance_;
    // Stored before the handler runs, so that `ink()` called from it gives the new colour, and a
    // nested call that reads the same appearance finds no change and does not call it again.
    appearance_ = appearance;
    tint_ = commandPaletteMaterialTint(appearance_);
    update();
    if (changed && appearanceChanged_) appearanceChanged_();
}

void CommandPaletteMaterialView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen's width of 0.5, so that the outline is not cut off at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(overlayQColor(ink().withAlpha(0.18)), 0.5));
    painter.setBrush(overlayQColor(tint_));
    painter.drawRoundedRect(bounds, kCommandPaletteMaterialCornerRadius, kCommandPaletteMaterialCornerRadius);
}

void CommandPaletteMaterialView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    if (size.width() <= 0 || size.height() <= 0 || size == maskedSize_) return;
    maskedSize_ = size;
    // Clicks beside the rounded corners reach what lies behind, and a
    // screen without translucency still shows the rounded shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kCommandPaletteMaterialCornerRadius, kCommandPaletteMaterialCornerRadius);
    // A region has whole-pixel edges, so the curve is rounded to integer points here; the smooth
    // edge comes from the antialiased painting.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CommandPaletteMaterialView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) updateTint();
}

bool CommandPaletteMaterialView::event(QEvent* event) {
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange) updateTint();
    // The base class must still see each event: it is what passes palette and style changes on to
    // `changeEvent()`.
    return QWidget::event(event);
}

}  // namespace corvane
