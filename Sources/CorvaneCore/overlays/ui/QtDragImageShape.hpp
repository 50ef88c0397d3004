#pragma once

// Qt shows the image of a drag in a window of its own, which has no alpha
// on a display that does not composite: the image's clear pixels then show
// as a white square around it. For such a display the image is made opaque
// or clear in each pixel, and Qt's window is shaped to its opaque pixels
// while the drag lasts, so that what lies beneath shows around it. Main
// thread only.

#include <QImage>
#include <QObject>
#include <QRegion>

class QEvent;

namespace corvane {

// `image` with every pixel opaque or clear: a pixel at least half covered
// keeps its colour, no longer darkened by its coverage; any other is clear.
QImage qtHardEdgedImage(const QImage& image);

// While it lives, every drag image window Qt shows is shaped to the opaque
// pixels of `image`, the image it shows; hidden again, the window is whole.
class QtDragImageShape final : public QObject {
public:
    explicit QtDragImageShape(const QImage& image);
    ~QtDragImageShape() override;
    QtDragImageShape(const QtDragImageShape&) = delete;
    QtDragImageShape& operator=(const QtDragImageShape&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRegion shape_;
};

}  // namespace corvane
