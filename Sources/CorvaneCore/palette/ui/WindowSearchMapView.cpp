/*
 * Paints the map from a value model and gives assistive technologies a single name for it.
 * Configuring replaces the whole model, while a change of ink replaces only that part; both merely
 * schedule a repaint, and painting then derives the tiles from the widget's current size.
 */
#include "CorvaneCore/palette/ui/WindowSearchMapView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/palette/ui/CommandPalettePainting.hpp"

namespace corvane {
namespace {

// The whole map is one picture to assistive technologies.
QAccessibleInterface* windowSearchMapAccessibleFactory(const QString&, QObject* object) {
    auto* view = dynamic_cast<WindowSearchMapView*>(object);
    // Null for any other object leaves it to Qt's remaining factories.
    return view ? new QAccessibleWidget(view, QAccessible::Graphic) : nullptr;
}

}  // namespace

WindowSearchMapView::WindowSearchMapView(QWidget* parent) : QWidget(parent) {
    // A function-local static runs the lambda once per process, so the first view installs the
    // factory for all later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(windowSearchMapAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromStdString(map_.accessibilityLabel()));
}

void WindowSearchMapView::configure(const CommandPaletteModel& model, const OverlayColor& accentColor, const CommandPaletteInk& ink) {
    map_ = WindowSearchMapModel::configured(model, accentColor, ink);
    setAccessibleName(QString::fromStdString(map_.accessibilityLabel()));
    update();
}

void WindowSearchMapView::setInk(const CommandPaletteInk& ink) {
    map_.ink = ink;
    update();
}

void WindowSearchMapView::paintEvent(QPaintEvent*) {
    // Laid out afresh on each paint, so a resize needs no stored geometry.
    const auto tiles = map_.tiles(Rect(0, 0, width(), height()));
    if (tiles.empty()) return;
    QPainter painter(this);
    std::vector<CommandPaletteDrawItem> shapes;
    for (const auto& tile : tiles) shapes.emplace_back(tile.shape);
    paintCommandPaletteItems(painter, shapes, height());

    painter.setFont(commandPaletteFont(WindowSearchMapModel::kLabelFontSize, QFont::DemiBold));
    painter.setPen(overlayQColor(map_.ink.label()));
    const QFontMetricsF metrics(painter.font());
    for (const auto& tile : tiles) {
        // The model's frames grow upwards; the widget's downwards.
        const Rect& frame = tile.labelFrame;
        // With height 100, a label frame from y 60 to 80 gets top 100 - 80 = 20 and covers 20 to
        // 40 in the widget.
        const QRectF box(frame.minX(), height() - frame.maxY(), frame.width(), frame.height());
        const QString text = metrics.elidedText(QString::fromStdString(tile.label), Qt::ElideRight, box.width());
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

}  // namespace corvane
