#include "CorvaneCore/overlays/ui/QtDragImageShape.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTransform>
#include <QWindow>

#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"

namespace corvane {

namespace {

// The class of the window Qt shows a drag's image in.
constexpr const char* kQtDragImageWindowClass = "QShapedPixmapWindow";

}  // namespace

QImage qtHardEdgedImage(const QImage& image) {
    QImage hard = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < hard.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(hard.scanLine(y));
        for (int x = 0; x < hard.width(); ++x) row[x] = qAlpha(row[x]) >= 128 ? (row[x] | 0xff000000U) : 0U;
    }
    return hard;
}

QtDragImageShape::QtDragImageShape(const QImage& image) : shape_(qtOpaquePixelRegion(image)) {
    // The window shows the image at its device pixel ratio; shapes are in the window's points.
    if (const double scale = image.devicePixelRatio(); scale != 1.0) shape_ = QTransform::fromScale(1 / scale, 1 / scale).map(shape_);
    QCoreApplication::instance()->installEventFilter(this);
}

QtDragImageShape::~QtDragImageShape() { QCoreApplication::instance()->removeEventFilter(this); }

bool QtDragImageShape::eventFilter(QObject* watched, QEvent* event) {
    const bool isShown = event->type() == QEvent::Show;
    if ((isShown || event->type() == QEvent::Hide) && watched->inherits(kQtDragImageWindowClass)) {
        if (auto* window = qobject_cast<QWindow*>(watched)) window->setMask(isShown ? shape_ : QRegion());
    }
    return false;
}

}  // namespace corvane
