#pragma once

// A row of buttons (or groups of them) that goes on in a new line where the
// page is too narrow for the next one, so no button is cut or pushed past
// the window's edge at a large interface scale. Each keeps its own size.
// Main thread only.

#include <QLayout>
#include <QList>

namespace corvane {

class WrappingRowLayout : public QLayout {
public:
    WrappingRowLayout(int horizontalSpacing, int verticalSpacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `area`, moving them only when `place` is set;
    // returns how tall the lines are.
    int arrange(const QRect& area, bool place) const;

    QList<QLayoutItem*> items_;
    int verticalSpacing_;
};

}  // namespace corvane
