/*
 * Two widgets that hold copies of their values and leave both the geometry and the painting to
 * shared functions. Setters store a value and schedule a repaint; the drawing items are computed
 * anew from the current size on each paint, so a resize needs no extra work here.
 */
#include "CorvaneCore/palette/ui/CommandPaletteDiagramView.hpp"

#include <QPainter>

#include "CorvaneCore/palette/ui/CommandPalettePainting.hpp"

namespace corvane {

CommandPaletteDiagramView::CommandPaletteDiagramView(QWidget* parent) : QWidget(parent) {}

void CommandPaletteDiagramView::setAction(std::optional<CommandPaletteAction> action) {
    action_ = std::move(action);
    update();
}

void CommandPaletteDiagramView::setLayout(std::optional<LayoutDefinition> layout) {
    layout_ = std::move(layout);
    update();
}

void CommandPaletteDiagramView::setAccentColor(const OverlayColor& accent) {
    accent_ = accent;
    update();
}

// The items have a bottom-left origin; `paintEvent` must flip them with the same `height()` as is
// used here.
std::vector<CommandPaletteDrawItem> CommandPaletteDiagramView::drawing() const {
    return commandPaletteDiagramDrawing(Rect(0, 0, width(), height()), action_, layout_, accent_);
}

void CommandPaletteDiagramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCommandPaletteItems(painter, drawing(), height());
}

// Definition and ink are fixed for the life of the swatch; another ink takes a new view.
CommandPaletteLayoutSwatchView::CommandPaletteLayoutSwatchView(LayoutDefinition definition, const CommandPaletteInk& ink, QWidget* parent)
    : QWidget(parent), definition_(std::move(definition)), ink_(ink) {}

void CommandPaletteLayoutSwatchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCommandPaletteItems(painter, commandPaletteSwatchDrawing(Rect(0, 0, width(), height()), definition_, ink_), height());
}

}  // namespace corvane
