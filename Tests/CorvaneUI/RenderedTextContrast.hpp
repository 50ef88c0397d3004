#pragma once

// How readable each text of a view is as it is drawn: the view is rendered
// offscreen and each text's box read back. The colour most of the box shows
// is the text's background; the text's colour is the pixel of the box that
// differs most from it (the middle of a stroke, where anti-aliasing leaves
// the full colour). Their ratio is what WCAG measures.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace corvane::testing {

// WCAG AA for body text.
inline constexpr double kReadableTextContrast = 4.5;

struct RenderedText {
    std::string text;
    QColor ink;
    QColor background;
    double ratio = 0;
};

// The text drawn inside `box` of `image`.
RenderedText readRenderedText(const QImage& image, const QRect& box, const QString& text);

// Every text a user reads in `root` as rendered now: labels, buttons, check
// boxes and radio buttons, list and table rows and their headers, a line
// edit's text or placeholder. Hidden and disabled widgets, and texts empty
// or made of rich-text links only, are left out.
std::vector<RenderedText> renderedTexts(QWidget& root);
// The same, read from `image`, `root` as rendered over a backdrop of the test's own.
std::vector<RenderedText> renderedTexts(QWidget& root, const QImage& image);

// One row of a contrast table: "<pane>  <appearance>  <ratio>  <ink> on <background>  <text>".
std::string contrastTableRow(const std::string& pane, bool dark, const RenderedText& text);
// Prints the pane's least readable text as its row of the contrast table,
// and fails for every text below kReadableTextContrast and for a pane with
// no text at all.
void expectEveryTextReadable(const std::string& pane, bool dark, const std::vector<RenderedText>& texts);

}  // namespace corvane::testing
