#pragma once

// Two parts of a page beside each other while the page is wide enough for
// the first at its own width and the second at its least, else the first
// above the second, each as wide as the page lets it be. At a large
// interface scale a page so keeps to its window instead of scrolling
// sideways. A part aligned to the top keeps its own height; any other takes
// the whole height of the row it stands in. Main thread only.

#include <QLayout>
#include <QList>

namespace corvane {

class SideBySideLayout : public QLayout {
public:
    explicit SideBySideLayout(int spacing);
    ~SideBySideLayout() override;

    // The first part added leads: on the left, or on top when stacked.
    void addItem(QLayoutItem* item) override;
    void addLayout(QLayout* layout);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    // Whether the parts stand beside each other at `width` (margins included).
    bool besideAt(int width) const;

private:
    struct Placement {
        QRect first;
        QRect second;
    };
    // Where the parts go in `area` (margins excluded); with `rowHeight`
    // unset, each part is as tall as its own words need.
    Placement placeIn(const QRect& area, int rowHeight) const;
    bool besideWithin(int innerWidth) const;

    QList<QLayoutItem*> items_;
};

}  // namespace corvane
