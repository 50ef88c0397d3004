#include "CorvaneCore/overlays/ui/QtContentFit.hpp"

#include <QEvent>
#include <QWidget>

#include "CorvaneCore/overlays/ui/QtShapedView.hpp"

namespace corvane {

QtContentFit* QtContentFit::install(QWidget& window, QWidget& view, const QtShapedView& shaped) { return new QtContentFit(window, view, shaped); }

QtContentFit::QtContentFit(QWidget& window, QWidget& view, const QtShapedView& shaped) : QObject(&window), window_(window), view_(view), shaped_(shaped) {
    window_.installEventFilter(this);
}

void QtContentFit::setFrame(const QRect& frame) {
    frame_ = frame;
    view_.resize(frame.size());
    fit();
}

// A window is never empty: with nothing painted it keeps one clear pixel.
QRect QtContentFit::wantedPart() const {
    const QRect part = shaped_.paintedExtent() & view_.rect();
    return part.isEmpty() ? QRect(0, 0, 1, 1) : part;
}

void QtContentFit::fit() {
    const QRect part = wantedPart();
    const QRect shown(-view_.pos(), window_.size());
    if (part == shown && window_.pos() == frame_.topLeft() + part.topLeft()) return;
    window_.setGeometry(QRect(frame_.topLeft() + part.topLeft(), part.size()));
    view_.move(-part.topLeft());
    // The window's picture is the view's from another origin now.
    window_.update();
}

// Before the repaint that a change of the view asked for, so that the
// window already covers what it paints.
bool QtContentFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::UpdateRequest) fit();
    return false;
}

}  // namespace corvane
