/*
 * Measures ever shorter forms of a label against a box and returns the first that fits.
 */
#include "CorvaneCore/settings/ui/WorkAreaPreviewLabel.hpp"

#include <QRectF>
#include <QStringList>

namespace corvane {

namespace {

bool fits(const QString& text, const QFontMetricsF& metrics, const QSizeF& box) {
    // With no flags set, line breaks count, so a two-line label needs the height of both lines.
    const QSizeF needed = metrics.size(0, text);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

// "WorkArea 12" gives "12"; a line without a number gives itself.
QString numberOf(const QString& line) {
    const auto space = line.lastIndexOf(' ');
    return space < 0 ? line : line.mid(space + 1);
}

}  // namespace

QString fittedWorkAreaLabel(const QString& label, const QFontMetricsF& metrics, const QSizeF& box) {
    const QString firstLine = label.section('\n', 0, 0);
    // "WorkArea 12\nMail" is tried whole, then as "WorkArea 12", then as "12".
    for (const QString& candidate : {label, firstLine, numberOf(firstLine)}) {
        if (fits(candidate, metrics, box)) return candidate;
    }
    return {};
}

}  // namespace corvane
