/*
 * Paints resize mode's outline and handles with QPainter, on translucent widgets. The edge handle
 * draws in layers: the glass base class paints the capsule, the handle adds a separator and an
 * inner ring, and its two child labels appear on top. Switching a handle between its two modes
 * goes through setContracting, which changes the letter at once and hands the arrow to
 * updateArrow, where it is either replaced directly or faded out and in.
 */
#include "CorvaneCore/palette/ui/ResizeModeViews.hpp"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPointer>

#include "CorvaneCore/palette/ResizeModeGeometry.hpp"

namespace corvane {

namespace {

constexpr double kOutlineCornerRadius = 14;
// Length of one half of the change: 90 ms out and 90 ms in make 180 ms for a whole arrow swap.
constexpr int kArrowFadeMilliseconds = 90;

// Takes red, green and blue from the colour and the opacity from the argument. Components run from
// 0 to 1, as setRgbF expects.
QColor qColor(const OverlayColor& color, double alpha) {
    QColor result;
    result.setRgbF(static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue), static_cast<float>(alpha));
    return result;
}

QColor white(double alpha) { return qColor(OverlayColor::white(), alpha); }

// White text, because the labels sit on the dark capsule.
QLabel* makeHandleLabel(QWidget* parent, int pointSize) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

}  // namespace

ResizeModeOverlayView::ResizeModeOverlayView(const OverlayColor& accentColor, QWidget* parent) : QWidget(parent), accentColor_(accentColor) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ResizeModeOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = ResizeModeGeometry::kOutlineMargin;
    const QRectF frame = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    // Shrinking by the margin on both sides leaves nothing once the view is no larger than twice
    // the margin, so there is no outline to draw.
    if (frame.width() <= 0 || frame.height() <= 0) return;
    QPainterPath path;
    path.addRoundedRect(frame, kOutlineCornerRadius, kOutlineCornerRadius);
    painter.fillPath(path, qColor(accentColor_, 0.13));
    // The 2 wide pen is centred on the path, so 1 falls outside the frame, into the margin.
    painter.setPen(QPen(qColor(accentColor_, 0.82), 2));
    painter.drawPath(path);
}

ResizeModeGlassView::ResizeModeGlassView(double radius, double topAlpha, double bottomAlpha, QWidget* parent)
    : QWidget(parent), glassRadius_(radius), topAlpha_(topAlpha), bottomAlpha_(bottomAlpha) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ResizeModeGlassView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, glassRadius_, glassRadius_);
    // The platform's dark HUD material, which Qt cannot blur.
    painter.fillPath(capsule, QColor(28, 28, 30, 200));
    // The clip keeps the gradient and the highlight inside the rounded shape. It is lifted before
    // the outline is drawn, since it would cut off the outer half of that stroke.
    painter.save();
    painter.setClipPath(capsule);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, white(topAlpha_));
    gradient.setColorAt(1, white(bottomAlpha_));
    painter.fillRect(bounds, gradient);
    painter.fillRect(QRectF(8, 0, std::max(bounds.width() - 16, 0.0), 1), white(0.5));
    painter.restore();
    painter.setPen(QPen(white(0.3), 0.5));
    painter.drawPath(capsule);
}

// The accent colour is not used. The first arrow is set without a fade.
ResizeModeEdgeHandleView::ResizeModeEdgeHandleView(WorkAreaFocusDirection direction, const OverlayColor&, QWidget* parent)
    : ResizeModeGlassView(17, 0.32, 0.12, parent),
      direction_(direction),
      keyLabel_(makeHandleLabel(this, 12)),
      arrowLabel_(makeHandleLabel(this, 11)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    keyLabel_->setText(QString::fromStdString(ResizeModeGeometry::handleKeyLetter(direction_, false)));
    resize(static_cast<int>(ResizeModeGeometry::kHandleSize.width), static_cast<int>(ResizeModeGeometry::kHandleSize.height));
    updateArrow(false);
}

// isContracting_ has to be stored before updateArrow runs, which reads it to pick the arrow. An
// equal value is not filtered out, so an animated call fades even when the mode stays the same.
void ResizeModeEdgeHandleView::setContracting(bool contracting, bool animated) {
    isContracting_ = contracting;
    keyLabel_->setText(QString::fromStdString(ResizeModeGeometry::handleKeyLetter(direction_, contracting)));
    updateArrow(animated);
}

void ResizeModeEdgeHandleView::updateArrow(bool animated) {
    const QString arrow = QString::fromStdString(ResizeModeGeometry::handleArrow(direction_, isContracting_));
    if (!animated || (reducesMotion && reducesMotion())) {
        arrowLabel_->setText(arrow);
        return;
    }
    // The label owns its effect, and setting a new one deletes the old. The animations are
    // children of the effect, so a second animated switch during a fade also drops the first fade
    // and its pending text.
    auto* effect = new QGraphicsOpacityEffect(arrowLabel_);
    arrowLabel_->setGraphicsEffect(effect);
    auto* fadeOut = new QPropertyAnimation(effect, "opacity", effect);
    fadeOut->setDuration(kArrowFadeMilliseconds);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    // The text changes at opacity 0, between the two halves, so the swap itself is not seen. The
    // arrow is captured by value and is the one chosen when the fade began.
    QObject::connect(fadeOut, &QPropertyAnimation::finished, arrowLabel_, [label = QPointer<QLabel>(arrowLabel_), effect, arrow] {
        if (!label) return;
        label->setText(arrow);
        auto* fadeIn = new QPropertyAnimation(effect, "opacity", effect);
        fadeIn->setDuration(kArrowFadeMilliseconds);
        fadeIn->setStartValue(0.0);
        fadeIn->setEndValue(1.0);
        fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    });
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void ResizeModeEdgeHandleView::resizeEvent(QResizeEvent* event) {
    ResizeModeGlassView::resizeEvent(event);
    // The letter keeps its distance from the left edge and the arrow from the right: at width 60
    // the arrow spans 35 to 54, leaving 6 free.
    keyLabel_->setGeometry(9, 0, 13, height());
    arrowLabel_->setGeometry(width() - 25, 0, 19, height());
}

void ResizeModeEdgeHandleView::paintEvent(QPaintEvent* event) {
    ResizeModeGlassView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Qt's y grows downward: the separator's bottom-left y of 8 is height - 26 here.
    const double midX = width() / 2.0;
    // At a height of 34 the line runs from 8 to 26, which centres it vertically.
    painter.fillRect(QRectF(midX - 0.25, height() - 8 - 18, 0.5, 18), white(0.22));
    QPainterPath inner;
    // The ring is inset by 1.25 and its radius is reduced by the same amount, 17 - 1.25 = 15.75,
    // so its corners stay concentric with the capsule's.
    inner.addRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 15.75, 15.75);
    painter.setPen(QPen(white(0.12), 0.5));
    painter.drawPath(inner);
}

}  // namespace corvane
