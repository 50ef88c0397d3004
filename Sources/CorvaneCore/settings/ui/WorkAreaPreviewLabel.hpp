#pragma once

// The label a WorkArea's box in a preview shows: the whole label when it
// fits the box, else its first line ("WorkArea 2"), else only the number,
// as the small layout previews show it. A box too small even for the
// number shows nothing rather than text over its neighbours.

#include <QFontMetricsF>
#include <QSizeF>
#include <QString>

namespace corvane {

QString fittedWorkAreaLabel(const QString& label, const QFontMetricsF& metrics, const QSizeF& box);

}  // namespace corvane
