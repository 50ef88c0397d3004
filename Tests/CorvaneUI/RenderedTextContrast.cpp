/*
 * Measures how readable the texts of a widget tree are, from the pixels they are drawn with.
 * renderedTexts walks the labels, buttons, line edits, item views and headers under a root, works
 * out each text's box in the root's coordinates and has readRenderedText count the colours there.
 * Those boxes index the image directly, so the image must show the root in its present layout, one
 * pixel to a unit. expectEveryTextReadable then judges the collected list.
 */
#include "CorvaneUI/RenderedTextContrast.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane::testing {

namespace {

// Plain text of a label that may hold rich text.
QString shownText(const QLabel& label) {
    // Only markup goes through a document, which drops the tags and keeps the words: "<b>Hi</b>"
    // comes back as "Hi".
    if (!Qt::mightBeRichText(label.text())) return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// isVisibleTo asks whether the widget would show if the root did, so a root that was never shown
// on screen can still be read. A disabled parent disables its children, which leaves them out too.
bool isShown(const QWidget& widget, const QWidget& root) { return widget.isVisibleTo(&root) && widget.isEnabled() && widget.width() > 0 && widget.height() > 0; }

// The part of `rect` the user sees, in the root's pixels: each parent clips
// its children, so a widget scrolled out of its scroll area's view shows
// nothing.
QRect inRoot(const QWidget& widget, const QWidget& root, const QRect& rect) {
    // The walk starts at the widget itself, so a rect larger than its widget is cut first, and it
    // stops short of the root, which clips last. A 20 high label at y 90 of a 100 high root keeps
    // 10 rows.
    QRect seen(widget.mapTo(&root, rect.topLeft()), rect.size());
    for (const QWidget* clip = &widget; clip && clip != &root; clip = clip->parentWidget()) {
        seen = seen.intersected(QRect(clip->mapTo(&root, QPoint(0, 0)), clip->size()));
    }
    return seen.intersected(root.rect());
}

// A text its scroll area cuts shows a sliver of its glyphs, whose edge
// pixels say nothing of the ink: it is read once scrolled into view.
QRect wholeInRoot(const QWidget& widget, const QWidget& root, const QRect& rect) {
    const QRect seen = inRoot(widget, root, rect);
    // Losing even one row or column gives an empty rect, which the callers skip: 80x16 cut to
    // 80x15 is not read.
    return seen.size() == rect.size() ? seen : QRect();
}

// The part of a button that holds its text, not its frame or indicator.
QRect buttonTextRect(const QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Check boxes and radio buttons are asked for first because their contents leave out the
    // indicator, whose pixels could pass for ink. The other buttons, tool buttons among them, get
    // the push button's contents.
    if (qobject_cast<const QCheckBox*>(&button)) return button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
    if (qobject_cast<const QRadioButton*>(&button)) return button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

// Cells are painted on the viewport and are no child widgets, so their texts come from the model
// and their boxes from the view. Unlike labels, a cell that is partly scrolled out is read from
// the part that shows.
void readItemViews(QWidget& root, const QImage& image, std::vector<RenderedText>& texts) {
    for (QAbstractItemView* view : root.findChildren<QAbstractItemView*>()) {
        if (!isShown(*view, root) || !view->model()) continue;
        QWidget* viewport = view->viewport();
        const QRect visible = viewport->rect();
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const QString text = index.data(Qt::DisplayRole).toString();
                const QRect box = view->visualRect(index).intersected(visible);
                // A cell outside the viewport has an empty box here. The flag does for a cell what
                // isEnabled does for a widget.
                if (text.trimmed().isEmpty() || box.isEmpty() || !(model->flags(index) & Qt::ItemIsEnabled)) continue;
                const QRect seen = inRoot(*viewport, root, box);
                if (!seen.isEmpty()) texts.push_back(readRenderedText(image, seen, text));
            }
        }
    }
    // Header texts are headerData, not data of an index, so they need a loop of their own.
    for (QHeaderView* header : root.findChildren<QHeaderView*>()) {
        if (!isShown(*header, root) || !header->model()) continue;
        for (int section = 0; section < header->count(); ++section) {
            const QString text = header->model()->headerData(section, header->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty() || header->isSectionHidden(section)) continue;
            // The position follows scrolling and can be negative: a section at -30 that is 100
            // wide keeps x 0 to 69 after the cut below.
            const int start = header->sectionViewportPosition(section);
            const int size = header->sectionSize(section);
            const QRect box = header->orientation() == Qt::Horizontal ? QRect(start, 0, size, header->height()) : QRect(0, start, header->width(), size);
            const QRect visible = box.intersected(header->viewport()->rect());
            const QRect seen = inRoot(*header->viewport(), root, visible);
            if (!seen.isEmpty()) texts.push_back(readRenderedText(image, seen, text));
        }
    }
}

}  // namespace

RenderedText readRenderedText(const QImage& image, const QRect& box, const QString& text) {
    const QRect bounded = box.intersected(image.rect());
    RenderedText reading{.text = text.toStdString()};
    // A box outside the image keeps ratio 0 and invalid colours, which is below the readable limit
    // and so fails the check.
    if (bounded.isEmpty()) return reading;
    std::map<QRgb, int> counts;
    for (int y = bounded.top(); y <= bounded.bottom(); ++y) {
        // Setting the alpha bits makes pixels that differ in alpha alone count as one colour.
        for (int x = bounded.left(); x <= bounded.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    }
    if (counts.empty()) return reading;
    // On a tie the lower pixel value wins, as the map is sorted: half black, half white gives
    // black as the background.
    reading.background = QColor::fromRgb(std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first);
    reading.ink = reading.background;
    // 1 is the ratio of a colour to itself. A box of one flat colour keeps it, so text drawn in
    // its background's colour fails.
    reading.ratio = 1;
    for (const auto& [pixel, count] : counts) {
        const double ratio = textContrastRatio(QColor::fromRgb(pixel), reading.background);
        // The count plays no part here: with 300 white, 40 grey and 5 black pixels, white is the
        // background and black the ink.
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.ink = QColor::fromRgb(pixel);
        }
    }
    return reading;
}

// The grab is done before the other overload measures any box.
std::vector<RenderedText> renderedTexts(QWidget& root) { return renderedTexts(root, root.grab().toImage().convertToFormat(QImage::Format_RGB32)); }

std::vector<RenderedText> renderedTexts(QWidget& root, const QImage& image) {
    std::vector<RenderedText> texts;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        const QString text = shownText(*label).trimmed();
        if (!isShown(*label, root) || text.isEmpty()) continue;
        const QRect box = wholeInRoot(*label, root, label->contentsRect());
        if (!box.isEmpty()) texts.push_back(readRenderedText(image, box, text));
    }
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (!isShown(*button, root) || button->text().trimmed().isEmpty()) continue;
        const QRect box = wholeInRoot(*button, root, buttonTextRect(*button));
        if (!box.isEmpty()) texts.push_back(readRenderedText(image, box, button->text()));
    }
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) {
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (!isShown(*field, root) || text.trimmed().isEmpty()) continue;
        // The inset keeps the frame's pixels from being taken for ink: a 100x24 field is read as
        // 96x20.
        const QRect box = wholeInRoot(*field, root, field->rect().adjusted(2, 2, -2, -2));
        if (!box.isEmpty()) texts.push_back(readRenderedText(image, box, text));
    }
    readItemViews(root, image, texts);
    return texts;
}

std::string contrastTableRow(const std::string& pane, bool dark, const RenderedText& text) {
    char ratio[16];
    // The padding lines the rows up: 4.5 prints as " 4.50:1" and 21 as "21.00:1".
    std::snprintf(ratio, sizeof ratio, "%5.2f:1", text.ratio);
    return pane + "  " + (dark ? "dark " : "light") + "  " + ratio + "  " + text.ink.name().toStdString() + " on " + text.background.name().toStdString() + "  " +
           text.text.substr(0, 60);
}

void expectEveryTextReadable(const std::string& pane, bool dark, const std::vector<RenderedText>& texts) {
    // The assertion leaves the function, so the least element below is never taken from an empty
    // list.
    ASSERT_FALSE(texts.empty()) << pane << " shows no text";
    const auto least = std::ranges::min_element(texts, {}, &RenderedText::ratio);
    std::cout << contrastTableRow(pane, dark, *least) << "\n";
    for (const RenderedText& text : texts) EXPECT_GE(text.ratio, kReadableTextContrast) << contrastTableRow(pane, dark, text);
}

}  // namespace corvane::testing
