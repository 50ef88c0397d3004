/*
 * Flows items from left to right and breaks to a new line when the next one does not fit. arrange
 * walks the items for both measuring and placing, so heightForWidth and setGeometry break lines at
 * the same points for the same width. Empty items, such as hidden widgets, are skipped throughout
 * and take no gap.
 */
#include "CorvaneCore/shell/ui/WrappingRowLayout.hpp"

#include <algorithm>

namespace corvane {

WrappingRowLayout::WrappingRowLayout(int horizontalSpacing, int verticalSpacing) : verticalSpacing_(verticalSpacing) {
    setSpacing(horizontalSpacing);
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the items it still holds; those taken out earlier belong to whoever took them.
WrappingRowLayout::~WrappingRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int WrappingRowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* WrappingRowLayout::itemAt(int index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }

QLayoutItem* WrappingRowLayout::takeAt(int index) { return index >= 0 && index < count() ? items_.takeAt(index) : nullptr; }

// All in one line.
QSize WrappingRowLayout::sizeHint() const {
    QSize wanted;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        wanted.rwidth() += item->sizeHint().width();
        wanted.rheight() = std::max(wanted.height(), item->sizeHint().height());
        ++shown;
    }
    wanted.rwidth() += spacing() * std::max(0, shown - 1);
    const QMargins margins = contentsMargins();
    return wanted + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// One item to a line: as wide as the widest.
QSize WrappingRowLayout::minimumSize() const {
    QSize least;
    for (const QLayoutItem* item : items_) {
        // Uses the same size arrange gives an item, so at this width even the widest one fits on a
        // line.
        if (!item->isEmpty()) least = least.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    }
    const QMargins margins = contentsMargins();
    return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations WrappingRowLayout::expandingDirections() const { return {}; }

bool WrappingRowLayout::hasHeightForWidth() const { return true; }

int WrappingRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The zero height does no harm, since arrange reads only the position and width of its area.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    // Must precede contentsRect(), which derives from the rectangle stored here.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int WrappingRowLayout::arrange(const QRect& area, bool place) const {
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint().expandedTo(item->minimumSize());
        // The first test keeps an item wider than the area on its line instead of leaving an empty
        // line above it. With a width of 200, a spacing of 10 and items 90 wide, two fit (0 to 90,
        // 100 to 190) and the third would end at 290, so it wraps.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += lineHeight + verticalSpacing_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        lineHeight = std::max(lineHeight, size.height());
    }
    // The last line is still open after the loop, so its height is added here; without visible
    // items the result is 0.
    return y + lineHeight - area.y();
}

}  // namespace corvane
