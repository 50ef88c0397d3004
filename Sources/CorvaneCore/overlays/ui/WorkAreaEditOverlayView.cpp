/*
 * Draws one tile with its badge and reports presses on it, from the mouse or from assistive
 * technology, through the same onSelect callback. A press leaves `selected` untouched: the owner
 * reacts to the callback, sets the field and requests the repaint. The accessibility side is an
 * interface that a Qt factory creates for views of this type, and it forwards its press action to
 * the view.
 */
#include "CorvaneCore/overlays/ui/WorkAreaEditOverlayView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "CorvaneCore/overlays/WorkAreaOverlayDrawing.hpp"
#include "CorvanePlatform/AccessibilityDisplayPreferences.hpp"

namespace corvane {

namespace {

// The tile as an accessibility button whose press action selects it.
class WorkAreaEditTileAccessible : public QAccessibleWidget {
public:
    // Only ever built around a WorkAreaEditOverlayView, which is what makes the static_cast in
    // doAction() valid.
    explicit WorkAreaEditTileAccessible(WorkAreaEditOverlayView* view) : QAccessibleWidget(view, QAccessible::Button) {}

    // Replaces the base class's list, so press is the one action offered; doAction() ignores other
    // names.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) static_cast<WorkAreaEditOverlayView*>(widget())->accessibilityPerformPress();
    }
};

// Qt asks installed factories about objects of many kinds; null for anything but a tile leaves the
// object to the others.
QAccessibleInterface* editTileAccessibleFactory(const QString&, QObject* object) {
    auto* view = dynamic_cast<WorkAreaEditOverlayView*>(object);
    return view ? new WorkAreaEditTileAccessible(view) : nullptr;
}

QColor editTileAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QFont editTileFont(int size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

}  // namespace

WorkAreaEditOverlayView::WorkAreaEditOverlayView(std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences, QWidget* parent)
    : QWidget(parent), displayPreferences_(std::move(displayPreferences)) {
    // Factories are registered for the whole application, so the static's initializer installs
    // this one once, with the first view built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(editTileAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAttribute(Qt::WA_TranslucentBackground);
}

bool WorkAreaEditOverlayView::accessibilityPerformPress() {
    if (onSelect) onSelect();
    return true;
}

void WorkAreaEditOverlayView::mousePressEvent(QMouseEvent*) {
    if (onSelect) onSelect();
}

bool WorkAreaEditOverlayView::reducesTransparency() const { return displayPreferences_ && displayPreferences_->reducesTransparency(); }

void WorkAreaEditOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor background = palette().color(QPalette::Window);
    const QColor label = palette().color(QPalette::WindowText);

    QPainterPath tile;
    // The inset of 3 is half the widest pen below (6), so the outline's outer half stays inside
    // the widget.
    tile.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 12, 12);
    painter.fillPath(tile, editTileAlpha(background, reducesTransparency() ? 1.0 : 0.54));
    painter.fillPath(tile, editTileAlpha(accent, selected ? 0.16 : 0.08));
    // The dark stroke goes first and is 2 wider than the accent stroke over it (6 under 4, or 4
    // under 2), which leaves a dark rim 1 wide on both sides of the accent line.
    painter.strokePath(tile, QPen(QColor::fromRgbF(0, 0, 0, 0.28f), selected ? 6 : 4));
    painter.strokePath(tile, QPen(editTileAlpha(accent, 0.95), selected ? 4 : 2));

    // The badge's frame is bottom-left based; Qt's y runs down.
    const Rect badge = editTileBadge({static_cast<double>(width()), static_cast<double>(height())});
    // In a tile 400 high, a badge whose maxY is 390 starts 10 below the top.
    const QRectF badgeRect(badge.minX(), height() - badge.maxY(), badge.width(), badge.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(badgeRect, 10, 10);

    const QRectF chip(badgeRect.left() + 6, badgeRect.bottom() - 6 - 28, 28, 28);
    painter.setBrush(editTileAlpha(accent, 0.22));
    painter.drawRoundedRect(chip, 7, 7);
    painter.setPen(label);
    painter.setFont(editTileFont(15, QFont::DemiBold));
    painter.drawText(chip, Qt::AlignCenter, QString::fromStdString(editTileNumberText(displayNumber, workAreaID)));

    // 44 is the chip's margin of 6, its width of 28 and a gap of 10; taking 50 off the width
    // leaves 6 free on the right. A badge narrower than 50 gives the title no width.
    const QRectF title(badgeRect.left() + 44, badgeRect.bottom() - 10 - 22, std::max(badgeRect.width() - 50, 0.0), 22);
    painter.setFont(editTileFont(14, selected ? QFont::DemiBold : QFont::Medium));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(editTileTitle(selected)));
}

}  // namespace corvane
