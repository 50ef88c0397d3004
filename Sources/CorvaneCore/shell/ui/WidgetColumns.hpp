#pragma once

// Lines widgets up as one column as wide as the widest one's own size hint,
// so a column of labels (or of buttons) follows the font and cuts no text.

#include <QList>
#include <QWidget>

#include <algorithm>

namespace corvane {

template <typename Widget>
void alignToWidest(const QList<Widget*>& column, int atLeast = 0) {
    int widest = atLeast;
    for (const Widget* widget : column) widest = std::max(widest, widget->sizeHint().width());
    for (Widget* widget : column) widget->setMinimumWidth(widest);
}

}  // namespace corvane
