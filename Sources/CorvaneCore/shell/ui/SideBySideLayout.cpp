/*
 * Places up to two items either in a row or stacked, and reports the height that results. placeIn
 * makes that decision and computes both rectangles; heightForWidth calls it to measure and
 * setGeometry calls it to place, so the height promised to the parent and the final positions
 * follow the same rules. A negative row height means measuring, where nothing is stretched.
 * Margins are taken off before placeIn and added back to the reported sizes.
 */
#include "CorvaneCore/shell/ui/SideBySideLayout.hpp"

#include <algorithm>

namespace corvane {

namespace {

// The width a part takes when it has room: its own, within its limits.
int preferredWidth(const QLayoutItem& item) {
    // The inner max keeps the upper limit from dropping below the lower one, which std::clamp
    // requires. With a hint of 80, a minimum of 120 and a maximum of 100, the width is 120.
    return std::clamp(item.sizeHint().width(), item.minimumSize().width(), std::max(item.minimumSize().width(), item.maximumSize().width()));
}

// How tall a part is at `width`, its words wrapped to it.
int heightAt(const QLayoutItem& item, int width) {
    const int own = item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
    return std::max(own, item.minimumSize().height());
}

// Any vertical alignment flag counts here, not just the top one.
bool keepsItsOwnHeight(const QLayoutItem& item) { return (item.alignment() & Qt::AlignVertical_Mask) != 0; }

int verticalMargins(const QMargins& margins) { return margins.top() + margins.bottom(); }

int horizontalMargins(const QMargins& margins) { return margins.left() + margins.right(); }

}  // namespace

SideBySideLayout::SideBySideLayout(int spacing) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
SideBySideLayout::~SideBySideLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void SideBySideLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

// addChildLayout gives the nested layout its parent, and addItem then enters it in the list that
// is measured and placed.
void SideBySideLayout::addLayout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

int SideBySideLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* SideBySideLayout::itemAt(int index) const { return index >= 0 && index < count() ? items_[index] : nullptr; }

// The item leaves the list, so deleting it falls to the caller.
QLayoutItem* SideBySideLayout::takeAt(int index) { return index >= 0 && index < count() ? items_.takeAt(index) : nullptr; }

QSize SideBySideLayout::sizeHint() const {
    QSize wanted;
    for (const QLayoutItem* item : items_) {
        wanted.rwidth() += item->sizeHint().width();
        wanted.rheight() = std::max(wanted.height(), item->sizeHint().height());
    }
    wanted.rwidth() += spacing() * std::max(0, count() - 1);
    return wanted + QSize(horizontalMargins(contentsMargins()), verticalMargins(contentsMargins()));
}

// The least of the stacked form: as wide as the wider part's least. Its
// height is the side-by-side one; how tall the stack is follows from the
// width it is given.
QSize SideBySideLayout::minimumSize() const {
    QSize least;
    for (const QLayoutItem* item : items_) least = least.expandedTo(item->minimumSize());
    return least + QSize(horizontalMargins(contentsMargins()), verticalMargins(contentsMargins()));
}

Qt::Orientations SideBySideLayout::expandingDirections() const {
    Qt::Orientations directions;
    for (const QLayoutItem* item : items_) directions |= item->expandingDirections();
    return directions;
}

bool SideBySideLayout::hasHeightForWidth() const { return true; }

int SideBySideLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const Placement placement = placeIn(QRect(0, 0, width - horizontalMargins(margins), 0), -1);
    // QRect::bottom() is top + height - 1, hence the + 1. Stacked parts of 40 and 60 with a
    // spacing of 10 end at 109, giving 110. A missing part has a null rectangle whose bottom is -1
    // and so adds nothing.
    return std::max(placement.first.bottom(), placement.second.bottom()) + 1 + verticalMargins(margins);
}

bool SideBySideLayout::besideAt(int width) const { return besideWithin(width - horizontalMargins(contentsMargins())); }

bool SideBySideLayout::besideWithin(int innerWidth) const {
    if (count() < 2) return true;
    // With a preferred first width of 200, a spacing of 10 and a second minimum of 150, the row
    // form starts at an inner width of 360.
    return innerWidth >= preferredWidth(*items_[0]) + spacing() + items_[1]->minimumSize().width();
}

SideBySideLayout::Placement SideBySideLayout::placeIn(const QRect& area, int rowHeight) const {
    Placement placement;
    if (items_.isEmpty()) return placement;
    const QLayoutItem& first = *items_[0];
    const auto heightOf = [&](const QLayoutItem& item, int width, int room) {
        // Stretching never goes below the height a part needs, so in a row that is too short the
        // part reaches past the area rather than being squeezed.
        return room < 0 || keepsItsOwnHeight(item) ? heightAt(item, width) : std::max(room, heightAt(item, width));
    };
    if (count() < 2) {
        placement.first = QRect(area.topLeft(), QSize(area.width(), heightOf(first, area.width(), rowHeight)));
        return placement;
    }
    const QLayoutItem& second = *items_[1];
    if (besideWithin(area.width())) {
        const int firstWidth = preferredWidth(first);
        const int secondWidth = std::min(area.width() - firstWidth - spacing(), second.maximumSize().width());
        placement.first = QRect(area.topLeft(), QSize(firstWidth, heightOf(first, firstWidth, rowHeight)));
        placement.second = QRect(area.x() + firstWidth + spacing(), area.y(), secondWidth, heightOf(second, secondWidth, rowHeight));
        return placement;
    }
    const int firstWidth = std::min(area.width(), first.maximumSize().width());
    const int secondWidth = std::min(area.width(), second.maximumSize().width());
    // When stacked, the first part gets just its own height, and spare height goes to the second.
    placement.first = QRect(area.topLeft(), QSize(firstWidth, heightAt(first, firstWidth)));
    const int secondTop = placement.first.bottom() + 1 + spacing();
    // In an area 300 tall with a first part of 100 and a spacing of 10, the second has 190 left.
    // If the first already fills the area this turns negative, and heightOf falls back to the
    // second part's own height.
    const int roomBelow = rowHeight < 0 ? -1 : area.bottom() + 1 - secondTop;
    placement.second = QRect(area.x(), secondTop, secondWidth, heightOf(second, secondWidth, roomBelow));
    return placement;
}

void SideBySideLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that contentsRect() reads next, so this call has to come
    // first.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const Placement placement = placeIn(area, area.height());
    if (count() > 0) items_[0]->setGeometry(placement.first);
    if (count() > 1) items_[1]->setGeometry(placement.second);
}

}  // namespace corvane
